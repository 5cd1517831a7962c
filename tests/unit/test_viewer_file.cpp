// The viewer reads the lines it shows from the open file: what it reads
// back is what the splitter found, a file cut short after loading shows
// what is left (the rest blank) and never crashes, and the file is closed
// when the viewer returns, also when the document does not fit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "menu/next_state.h"
#include "screen/kbd.h"
#include "support/test_support.h"
#include "viewer/viewer.h"

namespace {

// How many of the process's descriptors are open on the file at path.
int opened(const std::string& path) {
    const std::string want = std::filesystem::canonical(path);
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path(), ec) == want) ++n;
    }
    return n;
}

// "line 1" to "line n", LF ended, with a CR LF and a NUL-hidden tail on some.
std::string numbered(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) {
        text += "line " + std::to_string(i);
        if (i % 5 == 0) text += std::string(1, '\0') + "hidden";
        text += i % 3 == 0 ? "\r\n" : "\n";
    }
    return text;
}

class ViewerFile : public ::testing::Test {
protected:
    zt::TempDir cwd{true};
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    void SetUp() override { setenv("PATH", (cwd.path + "/nowhere").c_str(), 1); }
    void TearDown() override { setenv("PATH", saved_path.c_str(), 1); }
};

TEST_F(ViewerFile, LinesReadBackAndAfterTheFileShrank) {
    const std::string bytes = numbered(60);
    const std::string path = cwd.file("VADO.DOC", bytes);
    ViewDocument want;
    ASSERT_EQ(view_load_bytes(bytes, want, 1 << 20), ViewLoad::Ok);
    ViewDocument doc;
    ASSERT_EQ(view_load(view_open(path), doc, 1 << 20), ViewLoad::Ok);
    ASSERT_EQ(doc.lines(), 60u);
    const std::vector<std::string> lines = want.fetch(0, want.lines());
    EXPECT_EQ(doc.fetch(0, doc.lines()), lines);
    EXPECT_EQ(lines[29], "line 30");

    // Cut in the middle of line 30: the lines before it are whole, it shows
    // what is left of it, the lines after are empty.
    const size_t cut = doc.start(29) + 3;
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(cut)), 0);
    const std::vector<std::string> after = doc.fetch(0, doc.lines());
    for (size_t i = 0; i < after.size(); ++i) {
        const std::string expect = i < 29 ? lines[i] : i == 29 ? "lin" : "";
        EXPECT_EQ(after[i], expect) << "line " << i;
    }
    EXPECT_EQ(doc.line(59), "");
}

// Keys to type, then what the screen must show when the viewer waits again.
struct Step {
    std::vector<uint16_t> keys;
    std::function<void()> check;
};

TEST_F(ViewerFile, ShrunkWhileShownAndClosedAfter) {
    const std::string path = cwd.file("VADO.DOC", numbered(60));
    zt::Headless h;
    auto row = [&](int k) {  // text row k of the viewer, without trailing blanks
        std::string s = h.at(3 + k, 3, 76);
        return s.erase(s.find_last_not_of(' ') + 1);
    };
    ViewDocument probe;
    ASSERT_EQ(view_load(view_open(path), probe, 1 << 20), ViewLoad::Ok);
    const off_t cut = static_cast<off_t>(probe.start(29) + 3);
    probe = ViewDocument{};

    const std::vector<Step> steps = {
        {{},
         [&] {
             EXPECT_EQ(row(0), "line 1");
             EXPECT_EQ(opened(path), 1);
             ASSERT_EQ(::truncate(path.c_str(), cut), 0);
         }},
        {{KEY_CTRL_END},
         [&] {
             EXPECT_EQ(row(0), "");  // line 49
             EXPECT_EQ(row(12), "===Bottom of file===");
         }},
        {{KEY_CTRL_HOME, KEY_PGDN, KEY_PGDN, KEY_END},
         [&] {
             EXPECT_EQ(row(0), "line 21");
             EXPECT_EQ(row(8), "line 29");
             EXPECT_EQ(row(9), "lin");
             EXPECT_EQ(row(10), "");
         }},
    };
    size_t next = 0;
    h.backend.on_idle = [&] {
        if (next >= steps.size()) return;
        steps[next].check();
        if (++next < steps.size())
            for (uint16_t k : steps[next].keys) h.backend.type(k);
        else
            h.backend.type(KEY_F4);
    };
    EXPECT_EQ(view_quick_reference(), STATE_MENU);
    EXPECT_EQ(next, steps.size());
    EXPECT_EQ(opened(path), 0);
}

// A document read from a file is not held: the cap counts its index and
// the read buffer, so a document of many times the cap in text opens.
TEST_F(ViewerFile, TextOfAFileDoesNotCountAgainstTheCap) {
    const size_t bytes = size_t{3} << 20;
    std::string text;
    text.reserve(bytes + 80);
    while (text.size() < bytes) text += std::string(70, 'x') + "\r\n";
    const std::string path = cwd.file("VADO.DOC", text);
    ViewDocument doc;
    const size_t cap = 1 << 20;  // a third of the text; the index and buffer take about 450 KB
    ASSERT_EQ(view_load(view_open(path), doc, cap), ViewLoad::Ok);
    EXPECT_EQ(doc.lines(), text.size() / 72);
    EXPECT_LE(doc.footprint(), cap);
    EXPECT_EQ(doc.line(doc.lines() - 1), std::string(70, 'x'));
}

TEST_F(ViewerFile, ClosedWhenTheDocumentDoesNotFit) {
    const std::string path = cwd.file("VADO.DOC", numbered(60));
    ViewDocument doc;
    EXPECT_EQ(view_load(view_open(path), doc, 64), ViewLoad::NoMemory);
    EXPECT_EQ(doc.lines(), 0u);
    EXPECT_EQ(opened(path), 0);

    zt::Headless h;
    view_size_cap = 64;
    h.keys({'x'});
    EXPECT_EQ(view_quick_reference(), STATE_KEEP_MESSAGE);
    EXPECT_NE(h.dump().find("Memory allocation error"), std::string::npos);
    EXPECT_EQ(opened(path), 0);
}

}  // namespace
