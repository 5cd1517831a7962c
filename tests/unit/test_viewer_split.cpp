// The viewer's reading rule: line ends, pieces of 76, Ctrl-Z, NUL bytes,
// the kept empty line, the size cap, and which files are opened at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "viewer/viewer.h"

namespace {

using Lines = std::vector<std::string>;

Lines lines_of(const ViewDocument& doc) { return doc.fetch(0, doc.lines()); }

// Where each line begins and how much of it shows.
std::vector<std::pair<size_t, size_t>> index_of(const ViewDocument& doc) {
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i < doc.lines(); ++i) out.emplace_back(doc.start(i), doc.length(i));
    return out;
}

struct SplitCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

const std::string k76(76, 'a');

const SplitCase kCases[] = {
    {"empty document is one empty line", "", {""}},
    {"text without a line end", "abc", {"abc"}},
    {"final LF adds no line", "abc\n", {"abc"}},
    {"LF keeps the next line's first character", "first\nsecond\n", {"first", "second"}},
    {"CR LF", "a\r\nb\r\n", {"a", "b"}},
    {"lone CR", "a\rb\r", {"a", "b"}},
    {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
    {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
    {"lone LF document", "\n", {""}},
    {"two empty lines", "\n\n", {"", ""}},
    {"76 characters", k76, {k76}},
    {"76 characters and LF keep an empty line", k76 + "\n", {k76, ""}},
    {"76 characters and CR LF keep one empty line", k76 + "\r\nz", {k76, "", "z"}},
    {"152 characters", k76 + k76 + "\n", {k76, k76, ""}},
    {"77 characters", k76 + "b", {k76, "b"}},
    {"Ctrl-Z ends the document",
     "ab\x1a"
     "cd\nef",
     {"ab"}},
    {"Ctrl-Z alone", "\x1a", {""}},
    {"Ctrl-Z after a line end", "ab\n\x1a", {"ab"}},
    {"NUL ends the visible text", std::string("a\0b\nc", 5), {"a", "c"}},
    {"a lone NUL is a kept empty line", std::string("\0", 1), {""}},
    {"a NUL after the last line end is a line", std::string("ab\n\0", 4), {"ab", ""}},
    {"a NUL as the 76th byte still ends the piece",
     std::string(75, 'a') + std::string(1, '\0') + "bc",
     {std::string(75, 'a'), "bc"}},
    {"tabs and high bytes are kept", "\t\xC9\xFF", {"\t\xC9\xFF"}},
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, WholeAndByteByByte) {
    const SplitCase& c = GetParam();
    ViewDocument whole;
    ASSERT_EQ(view_load_bytes(c.bytes, whole, 1 << 20), ViewLoad::Ok);
    EXPECT_EQ(lines_of(whole), c.lines);
    for (size_t i = 0; i < whole.lines(); ++i)
        EXPECT_EQ(whole.line(i), c.bytes.substr(whole.start(i), whole.length(i))) << "line " << i;
    // Block boundaries anywhere (between CR and LF too) change nothing.
    ViewDocument pieces;
    ViewSplitter split(pieces, 1 << 20);
    for (char ch : c.bytes) ASSERT_TRUE(split.feed(std::string_view(&ch, 1)));
    ASSERT_TRUE(split.finish());
    EXPECT_EQ(index_of(pieces), index_of(whole));
}

INSTANTIATE_TEST_SUITE_P(Rules, Split, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

TEST(ViewCap, CountsWhatTheDocumentHolds) {
    // "abc" and "de" from memory: the 6 bytes held, and an offset and a
    // length for each of the two lines and one more.
    ViewDocument doc;
    EXPECT_EQ(view_load_bytes("abc\nde", doc, 6 + 3 * 5), ViewLoad::Ok);
    EXPECT_EQ(doc.footprint(), 21u);
    EXPECT_EQ(view_load_bytes("abc\nde", doc, 20), ViewLoad::NoMemory);
    // Many empty lines cost their index entries although they hold no text.
    EXPECT_EQ(view_load_bytes(std::string(1000, '\n'), doc, 2000), ViewLoad::NoMemory);
}

class ViewFiles : public ::testing::Test {
protected:
    zt::TempDir dir;
};

TEST_F(ViewFiles, OpensOnlyRegularFiles) {
    const std::string fifo = dir.path + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(view_open(fifo), -1);  // must not block waiting for a writer
    EXPECT_EQ(view_open(dir.dir("sub")), -1);
    EXPECT_EQ(view_open(dir.path + "/missing"), -1);
    EXPECT_EQ(view_open("/dev/null"), -1);
    const int fd = view_open(dir.file("doc", "x\ny\n"));
    ASSERT_GE(fd, 0);
    ViewDocument doc;
    EXPECT_EQ(view_load(fd, doc, 1 << 20), ViewLoad::Ok);
    EXPECT_EQ(lines_of(doc), (Lines{"x", "y"}));
}

TEST_F(ViewFiles, ReadsAcrossBlocks) {
    // More than one read block, with a CR LF pair split at 1 MiB, a block edge.
    std::string text;
    while (text.size() < (1u << 20) - 1) text += "0123456789\r\n";
    text.resize((1u << 20) - 1);
    text += "\r\nlast";
    const int fd = view_open(dir.file("big", text));
    ASSERT_GE(fd, 0);
    ViewDocument doc;
    ASSERT_EQ(view_load(fd, doc, 1 << 22), ViewLoad::Ok);
    ASSERT_GE(doc.lines(), 2u);
    EXPECT_EQ(doc.line(doc.lines() - 1), "last");
    EXPECT_EQ(doc.line(doc.lines() - 2), "012");  // no empty line from the split pair
}

}  // namespace
