// The viewer's splitter finds runs of ordinary bytes a word at a time; it
// must give exactly what the reading rule applied byte by byte gives, for
// every special byte at every place in a word and every way the input is
// cut into pieces, and view_load on a file must agree with both.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "viewer/viewer.h"

namespace {

// The reading rule, one byte at a time.
ViewDocument reference_split(const std::string& bytes) {
    ViewDocument doc;
    size_t piece = 0;
    bool hidden = false, skip_lf = false, first = true;
    auto end_line = [&] {
        first = false;
        piece = 0;
        hidden = false;
        doc.starts.push_back(static_cast<uint32_t>(doc.text.size()));
    };
    bool ended = false;
    for (char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        if (skip_lf) {
            skip_lf = false;
            if (b == 10) continue;
        }
        if (b == 13 || b == 10) {
            skip_lf = b == 13;
            end_line();
        } else if (b == VIEW_EOF_MARK) {
            ended = true;
            if (piece > 0 || first) end_line();
            break;
        } else {
            if (b == 0) hidden = true;
            if (!hidden) doc.text.push_back(c);
            if (++piece == VIEW_LINE_MAX) end_line();
        }
    }
    if (!ended && (piece > 0 || first)) end_line();
    return doc;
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
        if (r < 900) s += kOrdinary[static_cast<size_t>(pick(rng)) % (sizeof kOrdinary - 1)];
        else if (r < 930) s += '\n';
        else if (r < 945) s += "\r\n";
        else if (r < 955) s += '\r';
        else if (r < 965) s += '\t';
        else if (r < 975) s += static_cast<char>(0x01 + pick(rng) % 0x19);  // below 27, not special
        else if (r < 985) s += static_cast<char>(0x80 + pick(rng) % 0x80);
        else if (r < 992) s += '\0';
        else if (r < 993) s += pick(rng) < 100 ? static_cast<char>(VIEW_EOF_MARK) : 'z';
        else s += std::string(static_cast<size_t>(60 + pick(rng) % 60), 'x');
    }
    return s;
}

void expect_same(const ViewDocument& got, const ViewDocument& want, const std::string& what) {
    EXPECT_EQ(got.text, want.text) << what;
    EXPECT_EQ(got.starts, want.starts) << what;
}

TEST(ViewerFastSplit, SpecialBytesAtEveryPlaceOfAWord) {
    for (char special : {'\n', '\r', '\0', static_cast<char>(VIEW_EOF_MARK), '\t', '\x1b', '\x1a', '\x1c'})
        for (size_t at = 0; at < 24; ++at) {
            std::string bytes(40, 'q');
            bytes[at] = special;
            ViewDocument doc;
            ASSERT_EQ(view_load_bytes(bytes, doc, SIZE_MAX), ViewLoad::Ok);
            expect_same(doc, reference_split(bytes), "byte " + std::to_string(static_cast<int>(special)) + " at " +
                                                         std::to_string(at));
        }
}

TEST(ViewerFastSplit, RandomTextInRandomPieces) {
    std::mt19937 rng(20261222);
    for (int round = 0; round < 300; ++round) {
        const std::string bytes = random_text(rng, static_cast<size_t>(rng() % 3000));
        const ViewDocument want = reference_split(bytes);
        ViewDocument whole;
        ASSERT_EQ(view_load_bytes(bytes, whole, SIZE_MAX), ViewLoad::Ok);
        expect_same(whole, want, "round " + std::to_string(round) + " whole");
        ViewDocument cut;
        ViewSplitter split(cut, SIZE_MAX);
        for (size_t at = 0; at < bytes.size();) {
            const size_t n = std::min(bytes.size() - at, static_cast<size_t>(1 + rng() % 97));
            split.feed(std::string_view(bytes).substr(at, n));
            at += n;
        }
        split.finish();
        expect_same(cut, want, "round " + std::to_string(round) + " in pieces");
    }
}

// A file larger than one read block, so the offset table is sized from the
// first block and the text from the file.
TEST(ViewerFastSplit, FileOfSeveralBlocks) {
    std::mt19937 rng(7);
    const std::string bytes = random_text(rng, 3 << 20);
    zt::TempDir t;
    const std::string path = t.file("VADO.DOC", bytes);
    const int fd = view_open(path);
    ASSERT_GE(fd, 0);
    ViewDocument doc;
    EXPECT_EQ(view_load(fd, doc, SIZE_MAX), ViewLoad::Ok);
    ::close(fd);
    expect_same(doc, reference_split(bytes), "file");
}

}  // namespace
