// The quick-reference viewer in the whole program: Help from the main
// menu, moving, paging, the jumps, the help boxes, short and long
// documents, the document search along PATH and the two failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include "platform/display.h"
#include "screen/win.h"
#include "support/keys.h"
#include "support/test_support.h"
#include "viewer/viewer.h"

namespace {

using namespace zt::keys;
// The main menu's letter for Help. Each script starts with it, because the program always comes up
// in the menu.
constexpr uint16_t kHelp = 'h';

// Keys to type, then what the screen must show when the program waits again.
struct Step {
    std::vector<uint16_t> keys;
    std::function<void()> check;
};

std::string numbered(int n, const std::string& prefix = "line ") {
    std::string text;
    // The newline after the last line doesn't open another one: the viewer shows its bottom marker
    // directly below line n.
    for (int i = 1; i <= n; ++i) text += prefix + std::to_string(i) + "\n";
    return text;
}

class Viewer : public ::testing::Test {
protected:
    zt::TempDir cwd{true};
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    zt::Headless h;
    // The directory is never created, so unless a test sets PATH itself, only the current
    // directory can supply the document.
    void SetUp() override { setenv("PATH", (cwd.path + "/nowhere").c_str(), 1); }
    void TearDown() override { setenv("PATH", saved_path.c_str(), 1); }

    // Runs zidez through the steps; each check sees the screen of the wait
    // that follows its keys.
    void play(std::vector<Step> steps) {
        // Index of the step whose keys are already queued and whose check is due at the coming
        // wait.
        size_t next = 0;
        h.backend.on_idle = [&] {
            // Once the steps are used up nothing more is typed, and the run ends for want of
            // input.
            if (next >= steps.size()) return;
            // The check comes before the next keys are queued, so it sees the screen those keys
            // have not yet changed.
            steps[next].check();
            if (++next < steps.size())
                for (uint16_t k : steps[next].keys) h.backend.type(k);
        };
        // The first keys must be queued before the start; otherwise the first check would see the
        // main menu. This needs at least one step.
        for (uint16_t k : steps[0].keys) h.backend.type(k);
        EXPECT_EQ(zt::run_program(h), -1);
        // A program that stopped early would leave checks unrun, and without this they would go
        // unnoticed.
        EXPECT_EQ(next, steps.size()) << "the program ended before every step ran";
    }
    // Text row k (0-20) of the viewer, without trailing blanks.
    std::string text(int k) const {
        // Text row k is screen row 3 + k, and the text is 76 columns wide from column 3.
        std::string s = h.at(3 + k, 3, 76);
        // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // string is erased.
        return s.erase(s.find_last_not_of(' ') + 1);
    }
    // Twelve columns of the bottom border: the line number right-aligned in four, the column in
    // five, then three blanks.
    std::string position() const { return h.at(24, 66, 12); }
    void expect_cursor(int row, int col) const {
        // The display counts the cursor from 0 while h.row and h.at count from 1, so text cell (0,
        // 0) is cursor position (2, 2) but screen row 3, column 3.
        EXPECT_EQ(plat::cursor_row(), 2 + row);
        EXPECT_EQ(plat::cursor_col(), 2 + col);
    }
    bool mc_has(const std::string& s) const {
        // Searches the message pane, columns 42 to 79, one row at a time; a string broken over two
        // rows is not found.
        for (int r = 3; r <= 12; ++r)
            if (h.row(r).substr(41, 38).find(s) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Viewer, OpensAtTheTopWithItsFrame) {
    cwd.file("VADO.DOC", numbered(25));
    play({{{kHelp}, [&] {
               EXPECT_NE(h.row(2).find("KESL Viewing Screen"), std::string::npos);
               EXPECT_NE(h.row(24).find("Press F1 for HELP"), std::string::npos);
               EXPECT_NE(h.row(24).find("Press F4 to quit"), std::string::npos);
               EXPECT_EQ(position(), "   1    1   ");
               EXPECT_EQ(text(0), "line 1");
               EXPECT_EQ(text(20), "line 21");
               EXPECT_EQ(h.attr(3, 3), 0x1A);
               EXPECT_EQ(h.attr(3, 20), 0x17);  // the rest of the row in the window's colours
               expect_cursor(0, 0);
               EXPECT_FALSE(plat::frame().cursor_hidden());
           }}});
}

TEST_F(Viewer, CtrlEndAndCtrlHomeIn25Lines) {
    cwd.file("VADO.DOC", numbered(25));
    play({{{kHelp, kCtrlEnd},
           [&] {
               EXPECT_EQ(position(), "  25    1   ");
               for (int k = 0; k <= 10; ++k) EXPECT_EQ(text(k), "line " + std::to_string(14 + k));
               EXPECT_EQ(text(11), "line 25");
               EXPECT_EQ(text(12), "===Bottom of file===");
               EXPECT_EQ(text(13), "");
               expect_cursor(11, 0);
           }},
          {{kCtrlHome},
           [&] {
               EXPECT_EQ(position(), "   1    1   ");
               EXPECT_EQ(text(0), "line 1");
               expect_cursor(0, 0);
           }},
          {{kF4}, [&] { EXPECT_NE(h.row(2).find("--- MAIN MENU ---"), std::string::npos); }}});
}

TEST_F(Viewer, DownThrough21LinesBringsTheBottomIntoView) {
    // Exactly as many lines as there are text rows, so the marker is just out of view at first.
    cwd.file("VADO.DOC", numbered(21));
    std::vector<uint16_t> twenty_downs(20, kDown);
    twenty_downs.insert(twenty_downs.begin(), kHelp);
    play({{twenty_downs,
           [&] {
               EXPECT_EQ(position(), "  21    1   ");
               EXPECT_EQ(text(0), "line 1");
               EXPECT_EQ(text(20), "line 21");
               expect_cursor(20, 0);
           }},
          {{kDown},
           [&] {
               EXPECT_EQ(position(), "  21    1   ");  // the cursor stays on the last line
               EXPECT_EQ(text(0), "line 2");
               EXPECT_EQ(text(19), "line 21");
               EXPECT_EQ(text(20), "===Bottom of file===");
               expect_cursor(19, 0);
           }},
          {{kDown}, [&] {
               EXPECT_EQ(text(0), "line 2");  // nothing more to bring into view
               expect_cursor(19, 0);
           }}});
}

TEST_F(Viewer, PagingMovesTheCursorBeforeTheView) {
    cwd.file("VADO.DOC", numbered(100));
    play({{{kHelp, kPgDn},
           [&] {
               // The first PgDn only takes the cursor to the last visible line; the view stays.
               EXPECT_EQ(position(), "  21    1   ");
               EXPECT_EQ(text(0), "line 1");
               expect_cursor(20, 0);
           }},
          {{kPgDn},
           [&] {
               EXPECT_EQ(position(), "  41    1   ");
               EXPECT_EQ(text(0), "line 21");
               expect_cursor(20, 0);
           }},
          {{kPgUp},
           [&] {
               EXPECT_EQ(position(), "  21    1   ");
               EXPECT_EQ(text(0), "line 21");
               // PgUp mirrors this: the cursor first goes to the top row, and only the next PgUp
               // moves the view.
               expect_cursor(0, 0);
           }},
          {{kPgUp, kPgUp},
           [&] {
               EXPECT_EQ(position(), "   1    1   ");
               EXPECT_EQ(text(0), "line 1");
           }},
          {{kUp}, [&] { EXPECT_EQ(position(), "   1    1   "); }}});
}

TEST_F(Viewer, ColumnMovesAndTheClamp) {
    // Lines of 10, 4 and 80 characters: the first two show the column being clamped, and the third
    // is split into pieces of 76 and 4.
    cwd.file("VADO.DOC", "0123456789\nabcd\n" + std::string(80, 'w') + "\n");
    play({{{kHelp, kEnd},
           [&] {
               // End goes one past the last character: ten characters give column 11. On the
               // four-character line below, the clamp gives 5, and going back up doesn't restore
               // 11.
               EXPECT_EQ(position(), "   1   11   ");
               expect_cursor(0, 10);
           }},
          {{kRight}, [&] { EXPECT_EQ(position(), "   1   11   "); }},
          {{kDown}, [&] { EXPECT_EQ(position(), "   2    5   "); }},
          {{kUp}, [&] { EXPECT_EQ(position(), "   1    5   "); }},  // pulled left for good
          {{kLeft, kLeft}, [&] { EXPECT_EQ(position(), "   1    3   "); }},
          {{kHome, kLeft}, [&] { EXPECT_EQ(position(), "   1    1   "); }},
          {{kDown, kDown, kEnd},
           [&] {
               // A full piece of 76: Right reaches its 76th character, no further.
               EXPECT_EQ(position(), "   3   77   ");
           }},
          {{kHome, kEnd, kLeft, kRight, kRight}, [&] { EXPECT_EQ(position(), "   3   76   "); }}});
}

TEST_F(Viewer, HelpScreensRotateAndF2RemovesThem) {
    cwd.file("VADO.DOC", numbered(30));
    // Checks what the two help screens share, and prints the whole screen if the title is missing.
    auto shows = [&](const char* title) {
        EXPECT_NE(h.row(10).find(title), std::string::npos) << h.dump();
        EXPECT_NE(h.row(7).find("HELP Screen"), std::string::npos);
        EXPECT_NE(h.row(19).find("Press F2 to exit"), std::string::npos);
    };
    play({{{kHelp, kF1},
           [&] {
               shows("View Help Screen 1");
               EXPECT_NE(h.row(12).find("Cursor keys to move cursor"), std::string::npos);
               EXPECT_NE(h.row(13).find("Home = Begin line"), std::string::npos);
               EXPECT_NE(h.row(14).find("End  = End line"), std::string::npos);
               EXPECT_NE(h.row(17).find("F1  = View Help Screen Rotate"), std::string::npos);
           }},
          {{kF1},
           [&] {
               shows("View Help Screen 2");
               EXPECT_NE(h.row(12).find("PgUp - PgDn = Page up/down"), std::string::npos);
               EXPECT_NE(h.row(13).find("Ctrl-Home = Top of File"), std::string::npos);
               EXPECT_NE(h.row(14).find("Ctrl-End = Bottom of File"), std::string::npos);
           }},
          {{kF1}, [&] { shows("View Help Screen 1"); }},
          {{kF2},
           [&] {
               EXPECT_EQ(h.row(7).find("HELP Screen"), std::string::npos);
               // Text rows 4 and 7 are screen rows 7 and 10, where the box had its frame title and
               // heading, so the document must have been redrawn there. The next F1 starts again
               // at screen 1.
               EXPECT_EQ(text(4), "line 5");
               EXPECT_EQ(text(7), "line 8");
           }},
          {{kF1}, [&] { shows("View Help Screen 1"); }},
          {{kEsc}, [&] { EXPECT_NE(h.row(2).find("--- MAIN MENU ---"), std::string::npos); }}});
}

TEST_F(Viewer, EmptyDocumentIsOneEmptyLine) {
    cwd.file("VADO.DOC", "");
    play({{{kHelp},
           [&] {
               // Even with no bytes there is one line for the cursor to stand on, and the marker
               // follows it.
               EXPECT_EQ(text(0), "");
               EXPECT_EQ(text(1), "===Bottom of file===");
               EXPECT_EQ(position(), "   1    1   ");
           }},
          {{kDown, kEnd, kRight}, [&] { EXPECT_EQ(position(), "   1    1   "); }}});
}

TEST_F(Viewer, LongLineContinuesInPiecesOf76) {
    const std::string line = std::string(76, 'a') + std::string(76, 'b');
    cwd.file("VADO.DOC", line + "\nnext\n");
    play({{{kHelp}, [&] {
               EXPECT_EQ(text(0), std::string(76, 'a'));
               EXPECT_EQ(text(1), std::string(76, 'b'));
               // The line is 152 characters, exactly two pieces of 76, and its end still takes up
               // an empty row before the next line.
               EXPECT_EQ(text(2), "");
               EXPECT_EQ(text(3), "next");
               EXPECT_EQ(text(4), "===Bottom of file===");
           }}});
}

TEST_F(Viewer, BinaryDocumentIsShownByteForByte) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    cwd.file("VADO.DOC", bytes);
    play({{{kHelp}, [&] {
               // 0 ends the first line's text; LF (10), CR (13) and Ctrl-Z (26) end lines.
               EXPECT_EQ(text(0), "");
               // Bytes 11 and 12 lie between LF and CR and are shown as they are. The explicit
               // length counts them.
               EXPECT_EQ(text(1), std::string("\x0B\x0C", 2));
               EXPECT_EQ(text(2), std::string("\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19", 12));
               // Ctrl-Z ends the whole document and not just its line: bytes 27 to 255 don't
               // appear.
               EXPECT_EQ(text(3), "===Bottom of file===");
           }}});
}

struct Lookup {
    const char* name;
    std::vector<std::string> path;  // entries; "A", "B" and "C" are directories of the test
    std::vector<std::string> docs;  // where a vado.doc lies ("." the current directory)
    const char* shown;              // first text row, or the path in "Unable to open file:"
};

// In the second case C exists without a document and the empty entry supplies none, so B wins over
// A by its place in PATH. The cases without documents fail and name the last entry tried.
const Lookup kLookups[] = {
    {"current_directory_first", {"A"}, {".", "A"}, "from ."},
    {"leftmost_path_entry", {"C", "", "B", "A"}, {"A", "B"}, "from B"},
    {"not_found_names_the_last_entry", {"A", "", "C"}, {}, "C/vado.doc"},
    {"empty_entry_is_the_root", {"A", ""}, {}, "/vado.doc"},
};

class ViewerLookup : public Viewer, public ::testing::WithParamInterface<Lookup> {};

TEST_P(ViewerLookup, FindsOrNamesTheLastCandidate) {
    const Lookup& c = GetParam();
    // All three directories exist in each case, so a failed search comes from a missing document
    // and not from a missing directory.
    for (const char* d : {"A", "B", "C"}) cwd.dir(d);
    std::string path;
    // An empty entry stays empty between its colons: C, "", B, A becomes the full path of C, two
    // colons, then B and A.
    for (size_t i = 0; i < c.path.size(); ++i)
        path += (i ? ":" : "") + (c.path[i].empty() ? "" : cwd.path + "/" + c.path[i]);
    setenv("PATH", path.c_str(), 1);
    // Names on disk in the other case than the one tried first there.
    for (const std::string& d : c.docs) cwd.file(d == "." ? "vado.doc" : d + "/VADO.DOC", "from " + d + "\n");
    // Cases that list no document are the ones expected to fail.
    const bool found = !c.docs.empty();
    play({{{kHelp},
           [&] {
               if (found) {
                   EXPECT_EQ(text(0), c.shown);
                   return;
               }
               EXPECT_TRUE(mc_has("Unable to open file:")) << h.dump();
               // Names starting with a slash are taken as they are; the others lie under the
               // test's directory.
               const std::string shown = c.shown[0] == '/' ? c.shown : cwd.path + "/" + c.shown;
               // The temporary directory's path may be too long for the pane, so the expected text
               // goes through the program's own fitting function.
               EXPECT_TRUE(mc_has(win_fit_tail(PANE_MESSAGE, shown))) << h.dump();
           }},
          {{found ? kF4 : uint16_t{'x'}}, [&] {
               // Leaving the viewer, or the key after the message, returns to the main menu.
               EXPECT_NE(h.row(2).find("--- MAIN MENU ---"), std::string::npos);
           }}});
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Path, ViewerLookup, ::testing::ValuesIn(kLookups),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Viewer, WithoutPathTheCandidateIsTheBareName) {
    unsetenv("PATH");
    // A FIFO by that name is neither found nor opened (nothing blocks).
    ASSERT_EQ(::mkfifo((cwd.path + "/VADO.DOC").c_str(), 0644), 0);
    play({{{kHelp}, [&] {
               EXPECT_TRUE(mc_has("Unable to open file:"));
               // The blanks on both sides show that no directory was put in front of the name.
               EXPECT_NE(h.row(7).find(" VADO.DOC "), std::string::npos) << h.dump();
               EXPECT_EQ(h.row(2).find("KESL Viewing Screen"),
                         std::string::npos);  // nothing of the viewer drawn
           }}});
}

TEST_F(Viewer, DocumentPastTheCapIsAMemoryError) {
    cwd.file("VADO.DOC", numbered(100));
    // The document has 63 + 720 + 9 = 792 bytes, well over this cap, which has to be set before
    // the viewer opens it.
    view_size_cap = 256;
    play({{{kHelp},
           [&] { EXPECT_NE(h.row(6).find("Memory allocation error"), std::string::npos) << h.dump(); }},
          {{'x'}, [&] { EXPECT_NE(h.row(2).find("--- MAIN MENU ---"), std::string::npos); }}});
}

}  // namespace
