// Viewer search against a plain reference that looks at each line the
// viewer shows: every start line, both directions, texts with and without
// capitals, a document of several read blocks with matches on the block
// seams, matches split by the 76-byte cut or hidden after a NUL (not
// found: they are not on the screen as one run).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "viewer/viewer.h"

namespace {

bool has_capital(const std::string& s) {
    for (char c : s)
        if (c >= 'A' && c <= 'Z') return true;
    return false;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// The first (forward) or last (backward) line at or after `from`, or before
// it, that shows the text, and where.
std::optional<ViewMatch> reference(const ViewDocument& doc, const std::string& text, size_t from,
                                   bool forward) {
    const bool exact = has_capital(text);
    auto find_in = [&](size_t i) -> std::optional<ViewMatch> {
        const std::string line = exact ? doc.line(i) : lower(doc.line(i));
        const size_t at = line.find(exact ? text : lower(text));
        if (at == std::string::npos) return std::nullopt;
        return ViewMatch{i, at};
    };
    if (forward) {
        for (size_t i = from; i < doc.lines(); ++i)
            if (auto m = find_in(i)) return m;
    } else {
        for (size_t i = std::min(from, doc.lines()); i-- > 0;)
            if (auto m = find_in(i)) return m;
    }
    return std::nullopt;
}

std::string show(const std::optional<ViewMatch>& m) {
    return m ? std::to_string(m->line) + ":" + std::to_string(m->col) : "none";
}

void expect_like_reference(const ViewDocument& doc, const std::string& text, size_t from) {
    for (bool forward : {true, false})
        EXPECT_EQ(show(doc.search(text, from, forward)), show(reference(doc, text, from, forward)))
            << "text \"" << text << "\" from line " << from << (forward ? " forward" : " backward");
}

TEST(ViewerSearch, SmallDocumentEveryStartLine) {
    std::string bytes = "alpha Beta\r\ngamma beta\rdelta\n\nBETA" + std::string(1, '\0') + "beta hidden\n";
    bytes += std::string(70, 'x') + "splitbeta\n";  // "splitbeta" cut at 76: "xx..xsplit" | "beta"
    bytes += std::string(74, 'y') + "beta\n";       // the cut falls inside "beta"
    bytes +=
        "last beta\x1A"
        "beta after the end\n";
    ViewDocument doc;
    ASSERT_EQ(view_load_bytes(bytes, doc, size_t{1} << 20), ViewLoad::Ok);
    for (const char* text :
         {"beta", "Beta", "BETA", "b", "a", "alpha beta", "hidden", "after", "lpha", "yb", "split", "x"})
        for (size_t from = 0; from <= doc.lines(); ++from) expect_like_reference(doc, text, from);
    // The hidden and cut-off spellings are not found; the split one is found whole on its own line.
    EXPECT_FALSE(doc.search("hidden", 0, true));
    EXPECT_FALSE(doc.search("after", 0, true));
    EXPECT_FALSE(doc.search("ybeta", 0, true));
}

TEST(ViewerSearch, AnEmptyTextOrDocumentFindsNothing) {
    ViewDocument doc;
    ASSERT_EQ(view_load_bytes("", doc, 1024), ViewLoad::Ok);
    EXPECT_FALSE(doc.search("a", 0, true));
    ASSERT_EQ(view_load_bytes("abc\n", doc, 1024), ViewLoad::Ok);
    EXPECT_FALSE(doc.search("", 0, true));
    EXPECT_FALSE(doc.search("abcd", 0, true));
    EXPECT_EQ(show(doc.search("ABC", 0, true)), "none");  // a capital: exact
    EXPECT_EQ(show(doc.search("aBc", 0, true)), "none");
}

// A file of about 3.5 read blocks, searched through its descriptor, with
// the text planted across the seams of the first forward and the first
// backward block, and every 50001 bytes; n and N walked through every
// match, with the file searched by one thread and cut into pieces of
// several sizes searched at once (seams of pieces fall between and across
// matches).
TEST(ViewerSearch, LargeFileSeamsAndPieces) {
    constexpr size_t kBlock = size_t{256} << 10;
    std::string bytes;
    while (bytes.size() < 3 * kBlock + kBlock / 2) bytes += "some ordinary text of a line\n";
    const std::string word = "Needle";
    auto plant = [&](size_t at) { bytes.replace(at, word.size(), word); };
    for (size_t at = 50001; at + kBlock < bytes.size(); at += 50001) plant(at);
    plant(kBlock - 3);  // forward from the start: across the first seam
    // Across the seams of the 64 KiB pieces of a search from the start.
    for (size_t seam = 65536; seam < bytes.size() / 2; seam += 3 * 65536) plant(seam - 3);
    // Backward from the end (the last line feed is no text): across the first seam.
    plant(bytes.size() - 1 - (kBlock + word.size() - 1) - 1);
    char path[] = "/tmp/zidez-search-XXXXXX";
    const int out = mkstemp(path);
    ASSERT_GE(out, 0);
    ASSERT_EQ(write(out, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(out);
    ViewDocument doc;
    ASSERT_EQ(view_load(view_open(path), doc, size_t{1} << 30), ViewLoad::Ok);
    unlink(path);
    for (size_t piece : {VIEW_SEARCH_PIECE, size_t{65536}, size_t{100003}, size_t{7}}) {
        view_search_piece = piece;
        for (const std::string& text : {word, std::string("needle")}) {
            size_t forward = 0, backward = 0;
            for (size_t from = 0;; ++forward) {
                const auto m = doc.search(text, from, true);
                ASSERT_EQ(show(m), show(reference(doc, text, from, true)))
                    << text << " from line " << from << ", pieces of " << piece;
                if (!m) break;
                from = m->line + 1;
            }
            for (size_t from = doc.lines();; ++backward) {
                const auto m = doc.search(text, from, false);
                ASSERT_EQ(show(m), show(reference(doc, text, from, false)))
                    << text << " before line " << from << ", pieces of " << piece;
                if (!m) break;
                from = m->line;
            }
            EXPECT_EQ(forward, backward) << text;
            EXPECT_GE(forward, 15u) << text;
        }
    }
    view_search_piece = VIEW_SEARCH_PIECE;
}

}  // namespace
