// The viewer's splitter finds runs of ordinary bytes sixteen (or eight)
// bytes at a time; it must give exactly the index the reading rule applied
// byte by byte gives, for every special byte at every place in a step and
// every way the input is cut into pieces, and view_load on a file must
// agree with both, its lines read back being the bytes the index names.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "viewer/viewer.h"

namespace {

// A document's index: where each line begins and how much of it shows.
struct Index {
    std::vector<size_t> starts, lengths;
    bool operator==(const Index&) const = default;
};

Index index_of(const ViewDocument& doc) {
    Index index;
    for (size_t i = 0; i < doc.lines(); ++i) {
        index.starts.push_back(doc.start(i));
        index.lengths.push_back(doc.length(i));
    }
    return index;
}

// The reading rule, one byte at a time.
Index reference_split(const std::string& bytes) {
    Index index;
    size_t piece = 0, shown = 0, start = 0;
    bool hidden = false, skip_lf = false, first = true;
    auto end_line = [&](size_t next) {
        first = false;
        index.starts.push_back(start);
        index.lengths.push_back(shown);
        piece = shown = 0;
        hidden = false;
        start = next;
    };
    bool ended = false;
    for (size_t at = 0; at < bytes.size(); ++at) {
        const auto b = static_cast<uint8_t>(bytes[at]);
        if (skip_lf) {
            skip_lf = false;
            if (b == 10) {
                start = at + 1;
                continue;
            }
        }
        if (b == 13 || b == 10) {
            skip_lf = b == 13;
            end_line(at + 1);
        } else if (b == VIEW_EOF_MARK) {
            ended = true;
            if (piece > 0 || first) end_line(at + 1);
            break;
        } else {
            if (b == 0) hidden = true;
            if (!hidden) ++shown;
            if (++piece == VIEW_LINE_MAX) end_line(at + 1);
        }
    }
    if (!ended && (piece > 0 || first)) end_line(bytes.size());
    return index;
}

// Random text: mostly letters and blanks, with line ends of every kind,
// tabs and other control bytes, high bytes, NULs, rarely Ctrl-Z, and lines
// that run past 76 characters.
std::string random_text(std::mt19937& rng, size_t length) {
    static const char kOrdinary[] = "abcdefghij KLMNOP 0123456789 .;=";
    std::string s;
    std::uniform_int_distribution<int> pick(0, 999);
    while (s.size() < length) {
        const int r = pick(rng);
        if (r < 900)
            s += kOrdinary[static_cast<size_t>(pick(rng)) % (sizeof kOrdinary - 1)];
        else if (r < 930)
            s += '\n';
        else if (r < 945)
            s += "\r\n";
        else if (r < 955)
            s += '\r';
        else if (r < 965)
            s += '\t';
        else if (r < 975)
            s += static_cast<char>(0x01 + pick(rng) % 0x19);  // below 27, not special
        else if (r < 985)
            s += static_cast<char>(0x80 + pick(rng) % 0x80);
        else if (r < 992)
            s += '\0';
        else if (r < 993)
            s += pick(rng) < 100 ? static_cast<char>(VIEW_EOF_MARK) : 'z';
        else
            s += std::string(static_cast<size_t>(60 + pick(rng) % 60), 'x');
    }
    return s;
}

// The index is the reference's, and the lines read back are the bytes it names.
void expect_same(const ViewDocument& got, const std::string& bytes, const std::string& what) {
    const Index want = reference_split(bytes);
    ASSERT_EQ(index_of(got), want) << what;
    const std::vector<std::string> lines = got.fetch(0, got.lines());
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], bytes.substr(want.starts[i], want.lengths[i])) << what << ", line " << i;
}

// Every place: in each step, in the bytes after the last whole step, on
// both sides of the 76th byte.
TEST(ViewerFastSplit, SpecialBytesAtEveryPlace) {
    for (char special : {'\n', '\r', '\0', static_cast<char>(VIEW_EOF_MARK), '\t', '\x1b', '\x1a', '\x1c'})
        for (size_t at = 0; at < 90; ++at) {
            std::string bytes(90, 'q');
            bytes[at] = special;
            ViewDocument doc;
            ASSERT_EQ(view_load_bytes(bytes, doc, SIZE_MAX), ViewLoad::Ok);
            expect_same(doc, bytes,
                        "byte " + std::to_string(static_cast<int>(special)) + " at " + std::to_string(at));
        }
}

TEST(ViewerFastSplit, RandomTextInRandomPieces) {
    std::mt19937 rng(20261222);
    for (int round = 0; round < 300; ++round) {
        const std::string bytes = random_text(rng, static_cast<size_t>(rng() % 3000));
        ViewDocument whole;
        ASSERT_EQ(view_load_bytes(bytes, whole, SIZE_MAX), ViewLoad::Ok);
        expect_same(whole, bytes, "round " + std::to_string(round) + " whole");
        ViewDocument cut;
        ViewSplitter split(cut, SIZE_MAX);
        for (size_t at = 0; at < bytes.size();) {
            const size_t n = std::min(bytes.size() - at, static_cast<size_t>(1 + rng() % 97));
            split.feed(std::string_view(bytes).substr(at, n));
            at += n;
        }
        split.finish();
        EXPECT_EQ(index_of(cut), index_of(whole)) << "round " << round << " in pieces";
    }
}

// A file of several read blocks, so the index is sized from the first.
TEST(ViewerFastSplit, FileOfSeveralBlocks) {
    std::mt19937 rng(7);
    const std::string bytes = random_text(rng, 3 << 20);
    zt::TempDir t;
    const std::string path = t.file("VADO.DOC", bytes);
    const int fd = view_open(path);
    ASSERT_GE(fd, 0);
    ViewDocument doc;
    EXPECT_EQ(view_load(fd, doc, SIZE_MAX), ViewLoad::Ok);
    expect_same(doc, bytes, "file");
}

}  // namespace
