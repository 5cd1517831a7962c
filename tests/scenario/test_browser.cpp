// The directory browser on the headless screen in real directories: pages
// of forty, the cursor-key rules, Enter on entries, typed names and moves,
// the preset, F1, F3, F4, Esc, the messages and the attributes.
#include <gtest/gtest.h>

#include <cstdio>

#include "files/browser.h"
#include "files/dir.h"
#include "platform/display.h"
#include "screen/win.h"
#include "shell/shell.h"
#include "support/keys.h"
#include "support/test_support.h"

namespace {

using plat::Cell;

using namespace zt::keys;

class Browser : public ::testing::Test {
protected:
    zt::TempDir t{true};
    zt::Headless h;
    void SetUp() override { shell_draw_screen(); }

    // Runs one pick; -1 when the keys ran out with the picker still waiting.
    int pick(std::initializer_list<uint16_t> keys, const std::string& mask = "*.*") {
        dir_mask = mask;
        h.keys(keys);
        try {
            return dir_pick_file(picked_path, current_path);
        } catch (const plat::InputExhausted&) {
            return -1;
        }
    }
    void files(int n, const std::string& prefix = "f") {
        for (int i = 0; i < n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%02d.pld", prefix.c_str(), i);
            t.file(name);
        }
    }
    // The name cells of entry k (0-based) of the page on screen.
    std::string slot(int k) const { return h.at(4 + k / 2, 4 + 15 * (k % 2), 12); }
    uint8_t slot_attr(int k) const { return h.attr(4 + k / 2, 4 + 15 * (k % 2)); }
    bool message_has(const std::string& text) const {
        for (int r = 3; r <= 12; ++r)
            if (h.at(r, 43, 36).find(text) != std::string::npos) return true;
        return false;
    }
    std::string label() const { return h.at(24, 2, 40); }
    std::string input_row(int r = 21) const { return h.at(r, 43, 36); }
};

// Sorted, so entry 1 is ".", entry 2 "..", then the files f00, f01, ...
class Pages : public Browser {
protected:
    void SetUp() override {
        Browser::SetUp();
        dir_sort_on = 1;
    }
};

TEST_F(Pages, FortyOneEntries) {
    files(39);
    struct Case {
        std::vector<uint16_t> keys;
        int cursor, page_top;
        std::string first_slot;
    } cases[] = {
        {{kPgDn}, 41, 41, "f38.pld     "},
        {{kPgDn, kDown, kRight}, 41, 41, "f38.pld     "},
        {{kPgDn, kPgUp}, 1, 1, ".           "},
        {{kPgDn, kHome}, 1, 1, ".           "},
        {{kDown, kDown, kRight, kLeft, kLeft, kUp}, 2, 1, ".           "},
        {{kPgDn, kPgDn}, 41, 41, "f38.pld     "},
    };
    for (const Case& c : cases) {
        for (uint16_t k : c.keys) h.keys({k});
        ASSERT_EQ(pick({}), -1);
        EXPECT_EQ(dir_cursor, c.cursor);
        EXPECT_EQ(dir_page_top, c.page_top);
        EXPECT_EQ(slot(0), c.first_slot);
        const int k = dir_cursor - dir_page_top;
        EXPECT_EQ(slot_attr(k), dir_entry_at(dir_cursor)->is_dir() ? 0xF1 : 0x71);
    }
    // The second page holds only entry 41; the rest of the list is blank.
    ASSERT_EQ(pick({kPgDn}), -1);
    EXPECT_EQ(slot(1), std::string(12, ' '));
    EXPECT_EQ(slot(2), std::string(12, ' '));
}

TEST_F(Pages, FortyEntriesHaveOnePage) {
    files(38);
    ASSERT_EQ(pick({kDown, kDown, kPgDn}), -1);
    EXPECT_EQ(dir_cursor, 1);
    EXPECT_EQ(dir_page_top, 1);
    EXPECT_EQ(slot(39), "f37.pld     ");  // the last entry of the page: row 23, column 19
    EXPECT_EQ(h.at(23, 19, 12), "f37.pld     ");
    ASSERT_EQ(pick({kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown,  kDown,
                    kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kRight, kDown}),
              -1);
    EXPECT_EQ(dir_cursor, 40);  // Right on the last row reaches 40; Down cannot leave the page
}

TEST_F(Pages, ThreeEntries) {
    files(1);
    struct Case {
        std::vector<uint16_t> keys;
        int cursor;
    } cases[] = {
        {{kDown}, 3},
        {{kRight, kDown}, 2},
        {{kRight, kUp}, 2},
        {{kDown, kLeft}, 2},
        {{kDown, kUp}, 1},
        {{kLeft}, 1},
        {{kRight, kRight, kRight, kRight}, 3},
        {{kDown, kDown}, 3},
    };
    for (const Case& c : cases) {
        for (uint16_t k : c.keys) h.keys({k});
        ASSERT_EQ(pick({}), -1);
        EXPECT_EQ(dir_cursor, c.cursor);
    }
}

TEST_F(Pages, Attributes) {
    t.dir("sub");
    t.file("a.pld");
    ASSERT_EQ(pick({}), -1);  // ".", "..", "sub", "a.pld"; the bar on "."
    EXPECT_EQ(slot_attr(0), 0xF1);
    EXPECT_EQ(h.attr(4, 15), 0xF1);  // the bar is twelve cells wide
    EXPECT_EQ(h.attr(4, 16), 0x17);
    EXPECT_EQ(slot_attr(1), 0x1F);
    EXPECT_EQ(slot_attr(2), 0x1F);
    EXPECT_EQ(slot_attr(3), 0x17);
    ASSERT_EQ(pick({kDown, kRight}), -1);
    EXPECT_EQ(slot_attr(0), 0x1F);
    EXPECT_EQ(slot_attr(3), 0x71);
    EXPECT_EQ(h.attr(5, 19 + 11), 0x71);
    EXPECT_EQ(h.attr(5, 19 + 12), 0x17);
}

TEST_F(Browser, EnterPicksFilesAndEntersDirectories) {
    t.file("kit/sub/deep.pld");
    t.file("top.pld");
    dir_sort_on = 1;
    // ".", "..", "kit", "top.pld": Right Right is kit, then "." ".." "sub".
    EXPECT_EQ(pick({kRight, kRight, kEnter, kRight, kRight, kEnter, kRight, kRight, kEnter}), 1);
    EXPECT_EQ(current_path, t.path + "/kit/sub/");
    EXPECT_EQ(picked_path, t.path + "/kit/sub/deep.pld");
    EXPECT_EQ(last_picked, picked_path);
    EXPECT_NE(label().find("\x11Path = ..." + current_path.substr(current_path.size() - 25) + " \x10"),
              std::string::npos);
    // The next pick starts where this one ended; ".." goes back up.
    EXPECT_EQ(pick({kRight, kEnter, kRight, kEnter, kEsc}), 0);
    EXPECT_EQ(current_path, t.path + "/");
    EXPECT_NE(label().find("\x11Path = " + current_path + " \x10"), std::string::npos);
}

TEST_F(Browser, FromTheStartDirectoryFilesKeepTheirBareName) {
    t.file("top.pld");
    t.dir("kit");
    dir_sort_on = 1;
    EXPECT_EQ(pick({kEnter}, "*.PLD"), 1);  // only top.pld matches; "." and ".." do not
    EXPECT_EQ(picked_path, "top.pld");
    EXPECT_EQ(current_path, "");
    // ".." from the start directory goes to its parent, not to the root.
    EXPECT_EQ(pick({kRight, kEnter, kEsc}), 0);
    const std::string parent = t.path.substr(0, t.path.rfind('/') + 1);
    EXPECT_EQ(current_path, parent);
}

TEST_F(Browser, TypedNames) {
    t.file("a.pld");
    t.file("kit/sub/x.pld");
    // A new file: the typed text is the pick; last_picked stays.
    last_picked = "/elsewhere/old.si";
    EXPECT_EQ(pick({'N', 'E', 'W', '.', 'P', 'L', 'D', kEnter}, "*.PLD"), 1);
    EXPECT_EQ(picked_path, "NEW.PLD");
    EXPECT_EQ(last_picked, "/elsewhere/old.si");
    // Backspace edits; Esc goes back to the list with nothing typed.
    ASSERT_EQ(pick({'a', 'b', kBackspace}), -1);
    EXPECT_EQ(input_row(), ">a" + std::string(34, ' '));
    ASSERT_EQ(pick({'q', kEsc}), -1);
    EXPECT_EQ(input_row(), ">" + std::string(35, ' '));
    EXPECT_EQ(input_row(20), ">q" + std::string(34, ' '));
    // A rooted name is taken as typed.
    dir_mask = "*.*";
    h.text(t.path + "/a.pld");
    EXPECT_EQ(pick({kEnter}), 1);
    EXPECT_EQ(picked_path, t.path + "/a.pld");
}

// A typed name is remembered as the next preset when dir_find finds a
// file for it, wildcards and all; it is picked whole as typed.
TEST_F(Browser, TypedNameThatFindsAFileIsRemembered) {
    t.file("A.PLD");
    t.file("B.PLD");
    // The preset before each pick has another extension, so it is not offered.
    const std::pair<const char*, const char*> cases[] = {
        {"?.PLD", "?.PLD"},      // a mask that matches
        {"b.pld", "b.pld"},      // another case of an existing name
        {"Z?.PLD", "keep.SI"},   // matches nothing: the last one stays
        {"NEW.PLD", "keep.SI"},  // a new file
    };
    for (const auto& [typed, remembered] : cases) {
        last_picked = "keep.SI";
        h.text(typed);
        ASSERT_EQ(pick({kEnter}, "*.PLD"), 1) << typed;
        EXPECT_EQ(picked_path, typed);
        EXPECT_EQ(last_picked, remembered) << typed;
    }
}

TEST_F(Browser, TypedMoves) {
    t.file("kit/sub/x.pld");
    current_path = t.path + "/kit/sub/";
    h.text("../..");
    EXPECT_EQ(pick({kEnter, kEsc}), 0);
    EXPECT_EQ(current_path, t.path + "/");
    // A move that leads nowhere: the message, a key, the same directory.
    current_path = t.path + "/kit/";
    h.text("../missing");
    ASSERT_EQ(pick({kEnter}), -1);
    EXPECT_TRUE(message_has("Directory does not exist:"));
    EXPECT_TRUE(message_has("../missing"));
    EXPECT_TRUE(message_has("Press any key to continue"));
    h.keys({'x', kEsc, kEsc});
    EXPECT_EQ(pick({}), 0);
    EXPECT_EQ(current_path, t.path + "/kit/");
}

TEST_F(Browser, PresetOfTheLastPick) {
    t.file("kit/a.pld");
    t.file("kit/b.si");
    dir_sort_on = 1;
    current_path = t.path + "/kit/";
    EXPECT_EQ(pick({kEnter}, "*.PLD"), 1);
    EXPECT_EQ(last_picked, t.path + "/kit/a.pld");
    // Same extension: offered in the input line, Enter takes it at once.
    ASSERT_EQ(pick({}, "*.PLD"), -1);
    EXPECT_EQ(input_row(), (">" + last_picked + std::string(36, ' ')).substr(0, 36));
    picked_path.clear();
    EXPECT_EQ(pick({kEnter}, "*.PLD"), 1);
    EXPECT_EQ(picked_path, t.path + "/kit/a.pld");
    // Another extension: list mode.
    ASSERT_EQ(pick({}, "*.SI"), -1);
    EXPECT_EQ(input_row(), ">" + std::string(35, ' '));
}

// The key that dismisses the command list moves no cursor; Home, PgUp and
// PgDn then draw the page from the entry under the cursor.
TEST_F(Browser, PageKeyAfterTheCommandListDrawsFromTheCurrentEntry) {
    for (int i = 1; i <= 41; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "A%02d.PLD", i);
        t.file(name);
    }
    for (uint16_t key : {kPgDn, kHome, kPgUp}) {
        dir_sort_on = 0;
        ASSERT_EQ(pick({kF3, kDown, kF1, key}, "*.PLD"), -1);
        EXPECT_EQ(dir_cursor, 3) << std::hex << key;
        EXPECT_EQ(slot(0) + slot(1), "A03.PLD     A04.PLD     ") << std::hex << key << h.dump();
        EXPECT_EQ(slot_attr(0), 0x71) << std::hex << key;
        EXPECT_EQ(slot_attr(2), 0x17) << std::hex << key;
    }
}

TEST_F(Browser, CommandListSortAndMask) {
    t.file("b.pld");
    t.file("a.pld");
    t.file("notes.txt");
    t.dir("sub");
    // F1 shows the commands; F3 as the dismissing key sorts at once.
    ASSERT_EQ(pick({kF1}), -1);
    EXPECT_TRUE(message_has("F3 = sort files"));
    EXPECT_TRUE(message_has("F4 = change Dir Mask"));
    EXPECT_TRUE(message_has("Press any key to continue"));
    ASSERT_EQ(pick({kF1, kF3}), -1);
    EXPECT_EQ(dir_sort_on, 1);
    EXPECT_EQ(slot(0) + slot(1) + slot(2) + slot(3) + slot(4),
              ".           ..          sub         a.pld       b.pld       ");
    EXPECT_TRUE(message_has("Select file by using Cursor Keys"));
    // F1 then Enter takes the entry under the cursor; later picks are sorted.
    EXPECT_EQ(pick({kDown, kRight, kF1, kEnter}, "*.*"), 1);
    EXPECT_EQ(picked_path, "a.pld");
    // F4: the answer is upper-cased; PLD has no wildcard and matches nothing.
    ASSERT_EQ(pick({kF4, 'p', 'l', 'd', kEnter}), -1);
    EXPECT_TRUE(message_has("No files with Dir Mask PLD"));
    EXPECT_TRUE(message_has("in this directory."));
    EXPECT_TRUE(message_has("Dir Mask set to *.*"));
    ASSERT_EQ(pick({kF4, '*', '.', 't', 'x', 't', kEnter}), -1);
    EXPECT_EQ(dir_mask, "*.TXT");
    EXPECT_EQ(slot(0), "notes.txt   ");
    EXPECT_EQ(slot(1), std::string(12, ' '));
    // An empty or blank answer keeps the mask.
    last_picked.clear();
    ASSERT_EQ(pick({kF4, kEnter}, "*.PLD"), -1);
    EXPECT_EQ(dir_mask, "*.PLD");
    ASSERT_EQ(pick({kF4, ' ', 'x', kEnter}, "*.PLD"), -1);
    EXPECT_EQ(dir_mask, "*.PLD");
}

TEST_F(Browser, EmptyListGivesNothing) {
    current_path = t.path + "/gone/";  // removed, or never there
    for (uint16_t k : {kEnter, kEsc}) {
        EXPECT_EQ(pick({k}, "*.PLD"), 0);
        EXPECT_EQ(h.at(9, 2, 40).find("Empty Directory") != std::string::npos, true);
        EXPECT_EQ(dir_mask, "*.*");
    }
}

TEST_F(Browser, DirectoryRemovedWhileShown) {
    const std::string sub = t.dir("sub");
    current_path = sub + "/";
    h.backend.on_idle = [&] {
        h.backend.on_idle = nullptr;
        ASSERT_EQ(rmdir(sub.c_str()), 0);
        h.keys({kEnter});  // "." no longer resolves: read again, silently empty
    };
    ASSERT_EQ(pick({}), -1);
    EXPECT_NE(h.at(9, 2, 40).find("Empty Directory"), std::string::npos);
    EXPECT_EQ(current_path, sub + "/");
    h.text("..");
    EXPECT_EQ(pick({kEnter, kEsc}), 0);
    EXPECT_EQ(current_path, t.path + "/");
}

TEST_F(Browser, NoMatchFallsBackToEverything) {
    t.file("a.txt");
    ASSERT_EQ(pick({}, "*.PLD"), -1);
    EXPECT_TRUE(message_has("No files with Dir Mask *.PLD"));
    EXPECT_TRUE(message_has("Press any key to continue"));
    h.keys({'k'});  // dismisses; not typed
    ASSERT_EQ(pick({}, "*.PLD"), -1);
    ASSERT_EQ(pick({}, dir_mask), -1);
    EXPECT_EQ(dir_mask, "*.*");
    EXPECT_EQ(dir_count, 3);
    EXPECT_EQ(input_row(), ">" + std::string(35, ' '));
}

TEST_F(Browser, CapReportsAndKeepsWhatWasRead) {
    files(10);
    dir_entry_cap = 4;
    ASSERT_EQ(pick({}), -1);
    EXPECT_TRUE(message_has("Directory too large."));
    EXPECT_TRUE(message_has("Not enough memory."));
    EXPECT_TRUE(message_has("Press any key to continue"));
    h.keys({kEnter});
    ASSERT_EQ(pick({}), -1);
    ASSERT_EQ(pick({}), -1);
    EXPECT_EQ(dir_count, 4);
    EXPECT_NE(slot(3), std::string(12, ' '));
    EXPECT_EQ(slot(4), std::string(12, ' '));
}

TEST_F(Browser, LongNamesAreCutOnScreenAndUsedWhole) {
    const std::string name = "a_rather_long_design_name.pld";
    t.file(name);
    dir_sort_on = 1;
    ASSERT_EQ(pick({}), -1);
    EXPECT_EQ(slot(2), name.substr(0, 11) + "~");  // a cut name shows it is cut
    EXPECT_EQ(h.at(5, 4 + 12, 3), "   ");
    EXPECT_EQ(pick({kDown, kEnter}), 1);
    EXPECT_EQ(picked_path, name);
}

// Names of 255 bytes, sorted at the read and by F3 twice more: the page
// shows their heads and Enter picks one whole.
TEST_F(Browser, LongestNamesSurviveRepeatedSorts) {
    const std::string first = "L0" + std::string(253, 'x'), second = "L1" + std::string(253, 'y');
    t.file(second);
    t.file("a.pld");
    t.file(first);
    dir_sort_on = 1;
    EXPECT_EQ(pick({kF3, kF3, kDown, kRight, kEnter}), 1);
    EXPECT_EQ(slot(2) + slot(3) + slot(4),
              first.substr(0, 11) + "~" + second.substr(0, 11) + "~" + "a.pld       ");
    EXPECT_EQ(picked_path, second);
}

// In a UTF-8 terminal a name's valid UTF-8 shows as its characters (wide
// ones in two cells), other bytes as their CP437 glyphs, and a name wider
// than the slot ends with '~' at a character's edge; Enter picks it whole.
// The bar keeps the characters. Outside UTF-8 the bytes show as before.
TEST_F(Browser, Utf8NamesAsCharacters) {
    t.file("caf\xc3\xa9.PLD");                           // 8 columns
    t.file("\xe8\xa8\xad\xe8\xa8\x88\xe5\x9b\xb3.PLD");  // three wide: 10 columns
    t.file("\xf0\x9f\x94\xa5hot.PLD");                   // emoji: 9 columns
    t.file("bad\xff\x01.PLD");                           // invalid byte and a control
    t.file("\xe8\xa8\xad\xe8\xa8\xad\xe8\xa8\xad\xe8\xa8\xad\xe8\xa8\xad\xe8\xa8\xad.PLD");  // 16 columns
    dir_sort_on = 1;
    h.backend.set_utf8(true);
    ASSERT_EQ(pick({}), -1);
    auto cell = [&](int k, int i) { return plat::get_cell(3 + k / 2, 3 + 15 * (k % 2) + i); };
    // Sorted by bytes: bad, caf, then the emoji (f0) after the CJK names (e8).
    EXPECT_EQ(slot(2), "bad\xff\x01.PLD   ");
    EXPECT_EQ(cell(2, 3).uc, 0u);
    EXPECT_EQ(cell(3, 3).uc, U'\u00e9');
    EXPECT_EQ(h.at(4 + 1, 4 + 15 + 4, 8), ".PLD    ");
    const Cell wide = cell(4, 0), tail = cell(4, 1);
    EXPECT_EQ(wide.uc, U'\u8a2d');
    EXPECT_EQ(tail.uc, plat::kWideTail);
    EXPECT_EQ(h.at(6, 4 + 6, 6), ".PLD  ");
    for (int i = 0; i < 10; i += 2) EXPECT_EQ(cell(5, i).uc, U'\u8a2d') << i;
    EXPECT_EQ(cell(5, 10).ch, ' ');  // no half of a wide character before the '~'
    EXPECT_EQ(cell(5, 10).uc, 0u);
    EXPECT_EQ(cell(5, 11).ch, '~');
    EXPECT_EQ(cell(6, 0).uc, U'\U0001F525');
    EXPECT_EQ(h.at(7, 4 + 2, 7), "hot.PLD");

    const std::string cut = "\xe8\xa8\xad\xe8\xa8\xad\xe8\xa8\xad\xe8\xa8\xad\xe8\xa8\xad\xe8\xa8\xad.PLD";
    EXPECT_EQ(pick({kDown, kDown, kRight, kEnter}), 1);
    EXPECT_EQ(picked_path, cut);
    ASSERT_EQ(pick({kDown, kDown, kRight}), -1);
    EXPECT_EQ(cell(5, 0).uc, U'\u8a2d') << "the bar keeps the characters";
    EXPECT_EQ(cell(5, 0).attr, cell(5, 11).attr);
    EXPECT_NE(cell(5, 0).attr, cell(4, 0).attr);

    h.backend.set_utf8(false);
    ASSERT_EQ(pick({}), -1);
    EXPECT_EQ(slot(3), "caf\xc3\xa9.PLD   ");
    EXPECT_EQ(cell(3, 3).uc, 0u);
}

TEST_F(Browser, LongTypedTextWrapsInsideThePane) {
    const std::string text(40, 'w');
    h.text(text);
    ASSERT_EQ(pick({}), -1);
    EXPECT_EQ(input_row(20), ">" + text.substr(0, 34) + " ");
    EXPECT_EQ(input_row(21), text.substr(34) + std::string(30, ' '));
    EXPECT_EQ(h.at(20, 79, 1), "\xb3");  // the frame is untouched
    // The 55th character ends the input at once: back to the list, nothing kept.
    picked_path = "before";
    h.text(std::string(55, 'w'));
    ASSERT_EQ(pick({}), -1);
    EXPECT_EQ(input_row(), ">" + std::string(35, ' '));
    EXPECT_EQ(picked_path, "before");
}

TEST_F(Browser, RootHasNoParentEntry) {
    current_path = "/";
    ASSERT_EQ(pick({}), -1);
    for (const DirEntry& e : dir_entries) EXPECT_NE(e.name, "..");
    EXPECT_NE(label().find("\x11Path = / \x10"), std::string::npos);
}

}  // namespace

namespace {

// A mask of the full twelve characters: the no-match line keeps inside the
// Message Center (it ran one cell over the right frame).
TEST_F(Browser, NoMatchLineWithAFullLengthMaskStaysInsideTheFrame) {
    t.file("a.txt");
    ASSERT_EQ(pick({}, "ABCDEFGH.PLD"), -1);
    EXPECT_TRUE(message_has("No files with Dir Mask ABCDEFGH.PLD"));
    EXPECT_EQ(h.at(5, 79, 1), "\xB3");
}

}  // namespace
