// The vector-file parser: a whole file as the kit's demo writes it, the
// freedoms it allows, and a table of faults with the line and the message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "base/file_io.h"
#include "tova/vectors.h"

namespace {

const char kDemo[] =
    "; counter vectors\n"
    "design Demo\n"
    "ORDER CLK EN RST OE | Q1 Q0 CY   ; columns\n"
    "PRELOAD Q0=1 q1 = 0\n"
    "VECTORS\n"
    "    C 0 1 0 | 0 0 0     ; reset\n"
    "    c10x|zX1\n"
    "PRELOAD Q1=1\n"
    "    C 1 0 0   1 1 1\n"
    "end\n"
    "; trailing comment\n";

TEST(VectorsTest, ParsesTheDemoForm) {
    auto vf = tova::parse_vectors(kDemo, "DEMO.SI");
    ASSERT_TRUE(vf.ok()) << vf.error().text();
    EXPECT_EQ(vf->design.text, "Demo");
    EXPECT_EQ(vf->design.line, 2);
    EXPECT_EQ(vf->order_line, 3);
    ASSERT_EQ(vf->inputs.size(), 4u);
    ASSERT_EQ(vf->outputs.size(), 3u);
    EXPECT_EQ(vf->inputs[3].text, "OE");
    EXPECT_EQ(vf->outputs[0].text, "Q1");
    ASSERT_EQ(vf->vectors.size(), 3u);
    EXPECT_EQ(vf->vectors[0].line, 6);
    EXPECT_EQ(vf->vectors[0].in, "C010");
    EXPECT_EQ(vf->vectors[0].out, "000");
    EXPECT_EQ(vf->vectors[1].in, "C10X");  // blanks optional, letters in any case
    EXPECT_EQ(vf->vectors[1].out, "ZX1");
    ASSERT_EQ(vf->vectors[0].preload.size(), 2u);
    EXPECT_EQ(vf->vectors[0].preload[0].reg.text, "Q0");
    EXPECT_TRUE(vf->vectors[0].preload[0].value);
    EXPECT_FALSE(vf->vectors[0].preload[1].value);
    EXPECT_TRUE(vf->vectors[1].preload.empty());
    ASSERT_EQ(vf->vectors[2].preload.size(), 1u);  // a preload between vectors
    EXPECT_EQ(vf->vectors[2].preload[0].reg.line, 8);
}

TEST(VectorsTest, CrLfLineEndsAndAByteOrderMark) {
    std::string text = std::string("\xEF\xBB\xBF") + kDemo;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        text.replace(at, 1, "\r\n");
    auto vf = tova::parse_vectors(text, "DEMO.SI");
    ASSERT_TRUE(vf.ok()) << vf.error().text();
    EXPECT_EQ(vf->design.text, "Demo");
    ASSERT_EQ(vf->vectors.size(), 3u);
    EXPECT_EQ(vf->vectors[2].in, "C100");
    EXPECT_EQ(vf->vectors[2].out, "111");
}

TEST(VectorsTest, ZeroVectorsAndNoOutputsAreAllowed) {
    auto vf = tova::parse_vectors("DESIGN D\nORDER A B |\nVECTORS\n01\nEND\n", "D.SI");
    ASSERT_TRUE(vf.ok()) << vf.error().text();
    EXPECT_EQ(vf->vectors.at(0).out, "");
    auto jed =
        tova::parse_vectors("DESIGN d.gal.jed\nDEVICE G16V8\nORDER P2 | P19\nVECTORS\n0 | 1\nEND\n", "D.SI");
    ASSERT_TRUE(jed) << jed.error().text();
    EXPECT_EQ(jed->design.text, "d.gal.jed");
    EXPECT_EQ(jed->device.text, "G16V8");
    auto empty = tova::parse_vectors("DESIGN D\nORDER A | Y\nVECTORS\nEND", "D.SI");
    ASSERT_TRUE(empty.ok()) << empty.error().text();
    EXPECT_TRUE(empty->vectors.empty());
}

TEST(VectorsTest, FaultsNameTheirLine) {
    const std::string head = "DESIGN D\nORDER A B | Y Z\nVECTORS\n";  // vectors start on line 4
    struct Fault {
        std::string text;
        int line;
        const char* message;
    } faults[] = {
        {head + "01 1\nEND\n", 4, "too few values: 3, ORDER names 4 (2 inputs, 2 outputs)"},
        {head + "01 101\nEND\n", 4, "too many values: ORDER names 4 signals (2 inputs, 2 outputs)"},
        {head + "0Q 10\nEND\n", 4, "'Q' is not a value for input B (0, 1, C or X)"},
        {head + "0Z 10\nEND\n", 4, "'Z' is not a value for input B (0, 1, C or X)"},
        {head + "01 C0\nEND\n", 4, "'C' is not a value for output Y (0, 1, Z or X)"},
        {head + "0 | 1 10\nEND\n", 4, "'|' after 1 values; ORDER has 2 inputs"},
        {head + "01 | 1 | 0\nEND\n", 4, "a vector has one '|' at most"},
        {head + "01 10\n", 4, "no END after the vectors"},
        {head + "01 10\nEND\n01 10\n", 6, "text after END"},
        {head + "01 10\nPRELOAD Y=1\nEND\n", 6, "PRELOAD after the last vector"},
        {head + "PRELOAD Y\n01 10\nEND\n", 4, "PRELOAD Y needs =0 or =1"},
        {head + "PRELOAD Y=2\n01 10\nEND\n", 4, "PRELOAD Y needs =0 or =1"},
        {"DESIGN D\nVECTORS\nEND\n", 2, "no ORDER line: name the inputs, then '|', then the outputs"},
        {"ORDER A | Y\nVECTORS\nEND\n", 2, "VECTORS before a DESIGN line"},
        {"DESIGN D\nORDER A Y\nVECTORS\nEND\n", 2, "ORDER needs a '|' between the inputs and the outputs"},
        {"DESIGN D\nORDER A | a\n", 2, "a is named twice in ORDER"},
        {"DESIGN D\nORDER A | Y | Z\n", 2, "ORDER has a second '|'"},
        {"DESIGN D\nORDER A | 7Y\n", 2, "'7' cannot start a signal name"},
        {"DESIGN D\nORDER A | Y\nORDER A | Y\n", 3, "a second ORDER line (the first is line 2)"},
        {"DESIGN D.ABS\n", 1, "DESIGN takes a name or NAME.JED"},
        {"DESIGN D.JED\nDEVICE P16L8\nDEVICE G16V8\n", 3, "a second DEVICE line"},
        {"DESIGN D.JED\nDEVICE P16L8 X\n", 2, "DEVICE takes one name"},
        {"DESIGN D E\n", 1, "DESIGN takes one name"},
        {"DESIGN\n", 1, "DESIGN: a signal name is missing"},
        {"DESIGN D\nSIGNALS A\n", 2,
         "SIGNALS is not a statement here (DESIGN, DEVICE, ORDER, PRELOAD or VECTORS)"},
        {"DESIGN D\nORDER A | Y\nEND\n", 3, "END before VECTORS"},
        {"DESIGN D\nORDER A | Y\n", 2, "no VECTORS line"},
        {"; nothing\n", 1, "no DESIGN line"},
        {"", 1, "no DESIGN line"},
        {"DESIGN D\n= A\n", 2, "'=' cannot start a statement (DESIGN, DEVICE, ORDER, PRELOAD or VECTORS)"},
        {"DESIGN D\nORDER A | A2345678901234567890123456789012\n", 2,
         "A2345678901234567890123456789012 is longer than 31 characters"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.text);
        auto vf = tova::parse_vectors(f.text, "D.SI");
        ASSERT_FALSE(vf.ok());
        EXPECT_EQ(vf.error().text(), "D.SI:" + std::to_string(f.line) + ": " + f.message);
    }
}

}  // namespace

namespace {

std::string write_temp(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The file read a vector at a time, as TOVA runs it, against the text
// parsed whole: the same vectors (lines, values, preloads) or the same
// error, for files whose lines and vectors straddle the reader's chunks.
TEST(VectorsTest, AFileReadAVectorAtATimeIsTheTextParsedWhole) {
    const std::string head = "DESIGN D\nORDER A B | Y\nVECTORS\n";
    std::string many;
    for (int i = 0; i < 30000; ++i) many += (i % 7 == 0 ? "PRELOAD Y=1\n" : "") + std::string("01|X ; v\n");
    const std::string long_comment = "; " + std::string(200000, 'c') + "\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"many vectors", head + many + "END\n"},
        {"a line longer than many chunks", head + many + long_comment + "10 | 1\nEND\n"},
        {"a byte-order mark, CR LF, no last line end", "\xEF\xBB\xBF" + head + "01|X\r\n10|1\r\nEND"},
        {"a fault far down", head + many + "01|2\nEND\n"},
        {"no END", head + many},
        {"text after END", head + many + "END\n01|X\n"},
        {"an empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write_temp("stream.si", c.text);
        const auto whole = tova::parse_vectors(c.text, path);
        tova::VectorReader r(path);
        auto h = r.head();
        std::vector<tova::Vector> got;
        base::Result<bool> more = h ? base::Result<bool>(true) : base::Result<bool>(h.error());
        while (more && *more) {
            tova::Vector v;
            more = r.next(v);
            if (more && *more) got.push_back(std::move(v));
        }
        tova::VectorReader check(path);
        const base::Status checked = check.check();
        if (!whole) {
            ASSERT_FALSE(more);
            EXPECT_EQ(more.error().text(), whole.error().text());
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error().text(), whole.error().text());
            continue;
        }
        ASSERT_TRUE(more) << more.error().text();
        ASSERT_TRUE(checked) << checked.error().text();
        EXPECT_EQ(check.count(), whole->vectors.size());
        ASSERT_EQ(got.size(), whole->vectors.size());
        for (size_t i = 0; i < got.size(); ++i) {
            const tova::Vector &a = got[i], &b = whole->vectors[i];
            ASSERT_EQ(a.line, b.line) << i;
            ASSERT_EQ(a.in + "|" + a.out, b.in + "|" + b.out) << i;
            ASSERT_EQ(a.preload.size(), b.preload.size()) << i;
        }
        EXPECT_EQ(r.file().inputs.size(), whole->inputs.size());
        // Read again from the start, as TOVA does after its check.
        check.rewind();
        ASSERT_TRUE(check.head());
        size_t again = 0;
        tova::Vector v;
        for (auto m = check.next(v); m && *m; m = check.next(v))
            ASSERT_EQ(v.line, whole->vectors[again++].line);
        EXPECT_EQ(again, whole->vectors.size());
    }
}

// The cap of the kit's inputs holds for a file read in pieces too.
TEST(VectorsTest, AFileLargerThanTheKitReadsIsRefused) {
    const std::string path = write_temp("big.si", "DESIGN D\n");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(base::kMaxKitInput) + 1), 0);
    tova::VectorReader r(path);
    const base::Status s = r.check();
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text(), path + ": cannot read: larger than 64 MB");
}

}  // namespace
