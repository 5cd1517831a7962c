// Keystroke macros: every escape, separators, the pause, the end of
// playback draining typed-ahead keys, and the unknown-escape box.
#include <gtest/gtest.h>

#include "platform/display.h"
#include "screen/kbd.h"
#include "screen/msg.h"
#include "screen/win.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace {

struct MacroCase {
    const char* text;
    std::vector<KeyCode> keys;  // what the macro plays, in order
};

class MacroTable : public ::testing::TestWithParam<MacroCase> {};

TEST_P(MacroTable, PlaysKeys) {
    zt::Headless h;
    settings.macro_no_prompt = 1;  // unknown escapes play on without the box
    const MacroCase& c = GetParam();
    kbd_start_macro(c.text);
    for (size_t i = 0; i < c.keys.size(); ++i)
        EXPECT_EQ(kbd_get_key(), c.keys[i]) << "macro '" << c.text << "' key " << i;
    // Then playback ends and the keyboard speaks.
    h.keys({0x1E61});
    EXPECT_EQ(kbd_get_key(), 0x0061) << "macro '" << c.text << "' did not end";
    EXPECT_EQ(macro_active, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, MacroTable,
    ::testing::Values(MacroCase{"ab+^R", {'a', 'b', KEY_ENTER}}, MacroCase{"^F1^F0", {KEY_F1, KEY_F10}},
                      MacroCase{"^F2^F3^F4^F5^F6^F7^F8^F9",
                                {KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9}},
                      MacroCase{"^D^U^M^E", {KEY_DOWN, KEY_UP, KEY_ENTER, KEY_ESC}},
                      MacroCase{"abc+", {'a', 'b', 'c'}}, MacroCase{"+++x++", {'x'}}, MacroCase{"", {}},
                      MacroCase{"^Fxy", {'y'}},  // ^F with no digit: no key, the character is skipped
                      MacroCase{"a^F", {'a'}},   // trailing ^F: the terminator stays
                      MacroCase{"^X", {'X'}},    // unknown escape, continued: the letter plays
                      MacroCase{"^f1", {'f', '1'}},
                      MacroCase{"a^", {'a'}}));  // trailing '^': box, then the end

TEST(Macro, PauseWaitsSeventyHundredthsThenLeft) {
    zt::Headless h;
    kbd_start_macro("^P");
    const uint64_t before = plat::now_ms();
    EXPECT_EQ(kbd_get_key(), KEY_LEFT);
    EXPECT_GE(plat::now_ms() - before, 700u);
    EXPECT_LT(plat::now_ms() - before, 800u);
}

TEST(Macro, EndOfPlaybackDrainsTypedAheadKeys) {
    zt::Headless h;
    kbd_start_macro("a");
    EXPECT_EQ(kbd_get_key(), 'a');
    plat::push_key(0x1F73);  // typed while the macro played
    plat::push_key(0x2064);
    h.keys({0x1265});
    EXPECT_EQ(kbd_get_key(), 'e');
}

TEST(Macro, LongTextIsCutAtTheBufferSize) {
    zt::Headless h;
    kbd_start_macro(std::string(300, 'z'));
    EXPECT_EQ(macro_buffer.size(), MACRO_MAX);
}

TEST(Macro, KeyboardKeysKeepTheirForm) {
    zt::Headless h;
    h.keys({0x1E00, 0x1E01, 0x1E61, 0x3B00, 0x1C0D});
    EXPECT_EQ(kbd_get_key(), 0x1E00);  // Alt+A
    EXPECT_EQ(kbd_get_key(), 0x0001);  // Ctrl+A
    EXPECT_EQ(kbd_get_key(), 0x0061);
    EXPECT_EQ(kbd_get_key(), KEY_F1);
    EXPECT_EQ(kbd_get_key(), KEY_ENTER);
}

TEST(Macro, FlushAndPeek) {
    zt::Headless h;
    EXPECT_EQ(kbd_flush(), -1);
    plat::push_key(0x3B00);
    EXPECT_EQ(kbd_flush(), 0x3B00);
    EXPECT_EQ(kbd_flush(), -1);
}

// The unknown-escape box over a drawn screen: ignored keys, then A or C.
class MacroBox : public ::testing::Test {
protected:
    zt::Headless h;
    void SetUp() override {
        screen_setup(window_table, pane_table, 3, "ZRM Starter Kit - Halcyne - %s", "v3.00");
        win_open(PANE_MESSAGE);
        win_open(PANE_INPUT);
        win_printf(PANE_MESSAGE, 2, 'C', "under the box");
    }
};

TEST_F(MacroBox, ContinueRestoresScreenAndPlaysTheLetter) {
    kbd_start_macro("^Xb");
    std::string with_box;
    h.backend.on_idle = [&] {
        if (with_box.empty()) {
            with_box = h.dump();
            h.keys({'x', 'c'});
        }
    };
    // The box is drawn over a cleared Message Center showing the number.
    EXPECT_EQ(kbd_get_key(), 'X');
    EXPECT_NE(with_box.find("Press A to ABORT Macro Execution"), std::string::npos);
    EXPECT_NE(with_box.find("Information Window"), std::string::npos);
    EXPECT_EQ(h.at(6, 54, 14), "Message # 1027");
    EXPECT_EQ(h.row(5).find("Press A"), std::string::npos);  // box gone
    EXPECT_EQ(h.at(4, 20, 1), " ");
    EXPECT_EQ(kbd_get_key(), 'b');
}

TEST_F(MacroBox, BoxRestoresEveryCellExactly) {
    // Fill the screen with a pattern so any cell not restored shows.
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            plat::put_cell(r, c, {static_cast<uint8_t>('A' + (r + c) % 26), static_cast<uint8_t>(r + c)});
    const plat::CellBuffer before = plat::frame().cells;
    msg_box_open();
    EXPECT_NE(plat::frame().cells, before);
    msg_box_close();
    EXPECT_EQ(plat::frame().cells, before);
}

TEST_F(MacroBox, AbortReturnsToTheKeyboard) {
    kbd_start_macro("^Qzz");
    h.keys({'a', 0x1265});
    EXPECT_EQ(kbd_get_key(), 'e');
    EXPECT_EQ(macro_active, 0);
    EXPECT_EQ(macro_index, 0);
}

TEST_F(MacroBox, NoPromptSettingSkipsTheBox) {
    settings.macro_no_prompt = 1;
    kbd_start_macro("^Q");
    EXPECT_EQ(kbd_get_key(), 'Q');
    EXPECT_EQ(h.at(6, 54, 14), "Message # 1027");
}

}  // namespace
