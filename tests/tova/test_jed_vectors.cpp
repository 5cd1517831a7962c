// TOVA's vectors put into NAME.JED through the kit's JEDEC reader and
// writer: they read back, the fuses stay, and a damaged file is refused
// rather than given a checksum that hides the damage.
#include <gtest/gtest.h>

#include <fstream>

#include "base/file_io.h"
#include "base/file_set.h"
#include "pld/jedec.h"
#include "tova/jed_vectors.h"

namespace {

std::string sample() {
    pld::Jedec j;
    j.header = "T";
    j.pins = 4;
    j.fuses = pld::FuseMap(8);
    j.fuses.set(3, 1);
    return pld::jedec_write(j);
}

// The design the sample's map was simulated as.
tova::Design simulated() {
    tova::Design d;
    d.fuses = pld::FuseMap(8);
    d.fuses.set(3, 1);
    return d;
}

TEST(JedVectorsTest, VectorsGoInAndComeBack) {
    const auto j = tova::jedec_set_vectors(sample(), "T.JED", simulated(), "T.ABS", {"0C1N", "1XHL"});
    ASSERT_TRUE(j) << j.error().text();
    const auto back = pld::jedec_read(*j, "T.JED");
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(back->vectors, (std::vector<std::string>{"0C1N", "1XHL"}));
    EXPECT_EQ(back->fuses, pld::jedec_read(sample(), "T.JED")->fuses);
}

TEST(JedVectorsTest, ADamagedOrForeignFileIsAnError) {
    std::string damaged = sample();
    damaged[1] = 'X';  // the header changed, the transmission checksum not
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"QF8*\nL0000 0*\n", "no STX"}, {"\x02 no end", "no ETX"}, {damaged, "transmission checksum"}};
    for (const auto& c : cases) {
        const auto j = tova::jedec_set_vectors(c.text, "T.JED", simulated(), "T.ABS", {"0"});
        ASSERT_FALSE(j) << c.message;
        EXPECT_EQ(j.error().file, "T.JED");
        EXPECT_NE(j.error().message.find(c.message), std::string::npos) << j.error().text();
    }
}

// Vectors that would make a file larger than the kit reads back are
// refused before the file is made.
TEST(JedVectorsTest, VectorsPastWhatTheKitReadsAreRefused) {
    const std::vector<std::string> many(70000, std::string(1000, 'X'));  // 70 MB of vectors
    const auto j = tova::jedec_set_vectors(sample(), "T.JED", simulated(), "T.ABS", many);
    ASSERT_FALSE(j);
    EXPECT_EQ(j.error().message,
              "T.JED cannot take 70000 vectors: it would be larger than the 64 MB the kit reads");
    EXPECT_TRUE(tova::jedec_set_vectors(sample(), "T.JED", simulated(), "T.ABS",
                                        std::vector<std::string>(1000, std::string(1000, 'X'))));
}

}  // namespace

namespace {

// NAME.JED given its vectors a chunk at a time (read in chunks, the vectors
// from a scratch file, written through a file set) against the in-memory
// edit: the same bytes, or the same error with the same line.
base::Result<std::string> streamed(const std::string& text, const std::vector<std::string>& vectors) {
    const std::string path = ::testing::TempDir() + "S.JED";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    auto t = tova::JedecFile::read(path);
    if (!t) return t.error();
    if (auto m = (*t)->check_map(simulated(), "T.ABS"); !m) return m.error();
    tova::Scratch s;
    if (auto c = s.create(::testing::TempDir()); !c) return c.error();
    for (const std::string& v : vectors) s.write(v);
    if (auto c = (*t)->check_size(vectors.size(), 4); !c) return c.error();
    base::FileSet set;
    auto n = set.open(path);
    if (!n) return n.error();
    if (auto w = (*t)->write(set, *n, s, vectors.size(), 4); !w) return w.error();
    if (auto w = set.commit(); !w) return w.error();
    return base::read_whole(path, base::kMaxKitInput);
}

std::string with_sum(std::string t) {
    const size_t stx = t.find('\x02'), etx = t.find('\x03');
    const std::string sum =
        pld::checksum_hex(pld::jedec_byte_sum(std::string_view(t).substr(stx, etx - stx + 1)));
    return t.replace(etx + 1, 4, sum);
}

TEST(JedVectorsTest, StreamedVectorsAreTheInMemoryEdit) {
    std::vector<std::string> many, others;
    for (int i = 0; i < 40000; ++i) many.push_back(i % 3 ? "0C1N" : "1XHL");
    for (int i = 0; i < 40000; ++i) others.push_back(i % 5 ? "0C1N" : "PX0N");
    const std::string has_many = *tova::jedec_set_vectors(sample(), "T.JED", simulated(), "T.ABS", many);
    std::string crlf;
    for (char c : has_many) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string lower = has_many;
    for (size_t at = 0; (at = lower.find("\nV", at)) != std::string::npos;) lower[++at] = 'v';
    std::string after_v = has_many;
    after_v.insert(after_v.find('\x03'), "N AFTER*\nX9*\n");
    std::string unsummed = has_many;
    unsummed.replace(unsummed.find('\x03') + 1, 4, "0000");
    std::string badsum = has_many;
    badsum.replace(badsum.find('\x03') + 1, 4, "1234");
    std::string bad_after = has_many;
    bad_after.insert(bad_after.find('\x03'), "G7*\n");
    std::string spread = sample();  // V fields over several lines, runs of them between other fields
    spread.insert(spread.find('\x03'), "V1\n0C\n1N*\n\nV2 1X\nHL*N MID*\nV3 0000**\n");
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> vectors;
    } cases[] = {
        {"none before", sample(), many},
        {"the same again", has_many, many},
        {"others", has_many, others},
        {"none after", has_many, {}},
        {"CR LF", crlf, others},
        {"CR LF, the same", crlf, many},
        {"lower-case v", with_sum(lower), others},
        {"fields after the vectors", with_sum(after_v), others},
        {"no transmission checksum", unsummed, others},
        {"V fields spread", with_sum(spread), {"0C1N", "1XHL"}},
        {"junk around the frame", "junk\n" + has_many + "more junk\n", others},
        {"a wrong transmission checksum", badsum, others},
        {"a bad field after the vectors", with_sum(bad_after), others},
        {"cut short after the vectors", has_many.substr(0, has_many.find('\x03')), others},
        {"a V field without its '*'", sample().insert(sample().find('\x03'), "V1 0C1N"), others},
        {"another map", std::string(sample()).replace(sample().find("00010000"), 8, "00000000"), others},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto want =
            tova::jedec_set_vectors(c.text, ::testing::TempDir() + "S.JED", simulated(), "T.ABS", c.vectors);
        const auto got = streamed(c.text, c.vectors);
        if (!want) {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().text(), want.error().text());
            continue;
        }
        ASSERT_TRUE(got) << got.error().text();
        EXPECT_TRUE(*got == *want);
        EXPECT_TRUE(pld::jedec_read(*got, "S.JED"));
    }
}

}  // namespace
