// Window output: frames, titles, aligned printing and bottom-line texts at
// their exact columns, attributes in colour and monochrome.
#include <gtest/gtest.h>

#include "screen/vid.h"
#include "screen/win.h"
#include "support/test_support.h"

namespace {

// Checks the window and screen routines by drawing into a zt::Headless screen and reading
// characters and attributes back at fixed positions, with rows and columns counted from 1. Each
// Win test starts after SetUp, where screen_setup draws the frames from the global window_table
// and pane_table; tests that print into a pane call win_open on it first. The expected columns
// follow from the window edges, so moving a window in the tables changes them. The Vid test makes
// its own screen and calls the vid functions directly.
class Win : public ::testing::Test {
protected:
    // Being a member, it is constructed before SetUp runs, so screen_setup already has a screen to
    // draw on.
    zt::Headless h;
    void SetUp() override {
        screen_setup(window_table, pane_table, 3, "ZRM Starter Kit - Halcyne - %s", "v3.00");
    }
};

TEST_F(Win, ScreenSetupDrawsOuterFrameTitleAndThreeWindows) {
    // 33 characters plus two markers make 35; (80 - 35) / 2 leaves 22 columns on the left, so the
    // title starts in column 23.
    EXPECT_EQ(h.at(25, 23, 35), "\xB5ZRM Starter Kit - Halcyne - v3.00\xC6");
    EXPECT_EQ(h.at(1, 1, 1), "\xC9");
    EXPECT_EQ(h.at(1, 80, 1), "\xBB");
    EXPECT_EQ(h.at(25, 1, 1), "\xC8");
    EXPECT_EQ(h.at(12, 1, 1), "\xBA");
    // Window 0: top-left corner at (2,2), bottom-right at (24,41).
    EXPECT_EQ(h.at(2, 2, 1), "\xD5");
    EXPECT_EQ(h.at(24, 41, 1), "\xD9");
    EXPECT_EQ(h.at(13, 42, 1), "\xC0");  // window 1's bottom-left
    EXPECT_EQ(h.at(14, 79, 1), "\xB8");  // window 2's top-right
    EXPECT_EQ(h.attr(2, 2), 0x17);
    EXPECT_EQ(h.attr(25, 30), 0x17);
    EXPECT_EQ(h.attr(3, 3), 0x07);  // cleared, not yet opened
}

TEST_F(Win, OpenPutsTitleBetweenMarkers) {
    win_open(PANE_MAIN_MENU);
    EXPECT_EQ(h.at(2, 13, 19), "\x11--- MAIN MENU ---\x10");
    EXPECT_EQ(h.attr(2, 14), 0x71);
    EXPECT_EQ(h.attr(2, 13), 0x17);
    EXPECT_EQ(h.attr(3, 3), 0x17);
    EXPECT_EQ(window_table[0].owner_pane, PANE_MAIN_MENU);
}

TEST_F(Win, PrintfAlignments) {
    win_open(PANE_MESSAGE);
    // Pane row 4 lands on screen row 6, as the window's top border is row 2. The inner columns are
    // 43 to 78; right-aligned text stops at 77 and leaves 78 blank.
    win_printf(PANE_MESSAGE, 4, 'R', "%s", "0123456789");
    EXPECT_EQ(h.at(6, 68, 10), "0123456789");
    EXPECT_EQ(h.at(6, 78, 1), " ");
    win_printf(PANE_MESSAGE, 5, 'L', "abc");
    EXPECT_EQ(h.at(7, 43, 3), "abc");
    win_printf(PANE_MESSAGE, 6, 'C', "Message # %04u", 1027);
    EXPECT_EQ(h.at(8, 54, 14), "Message # 1027");
    const std::string before = h.dump();
    // Neither an empty text nor an unknown alignment letter may change the screen.
    win_printf(PANE_MESSAGE, 7, 'C', "");
    win_printf(PANE_MESSAGE, 7, 'X', "ignored");
    EXPECT_EQ(h.dump(), before);
}

TEST_F(Win, BorderTextsReplaceEachOtherExactly) {
    win_open(PANE_MAIN_MENU);
    win_border_printf(PANE_MAIN_MENU, 'C', "%s", "Device = none");  // 13 characters
    // The literal is split because a hex escape takes every hex digit that follows: the D of
    // Device would otherwise become part of \x11.
    EXPECT_EQ(h.at(24, 14, 15),
              "\x11"
              "Device = none\x10");
    EXPECT_EQ(h.attr(24, 15), 0x71);
    // The left marker sits at column 21 minus half the length, rounded up: 13 characters give 14,
    // 15 and 16 both give 13.
    win_border_printf(PANE_MAIN_MENU, 'C', "%s", "Device = P20L10");  // 15: shift 12
    EXPECT_EQ(h.at(24, 13, 17),
              "\x11"
              "Device = P20L10\x10");
    win_border_printf(PANE_MAIN_MENU, 'C', "%s", "0123456789abcdef");  // 16 characters
    EXPECT_EQ(h.at(24, 13, 18),
              "\x11"
              "0123456789abcdef\x10");
    EXPECT_EQ(h.at(24, 12, 1), "\xC4");
    EXPECT_EQ(h.at(24, 31, 1), "\xC4");
}

TEST_F(Win, BorderText13Then16ErasesOldMarkers) {
    win_open(PANE_MAIN_MENU);
    win_border_printf(PANE_MAIN_MENU, 'C', "%s", "abcdefghijklm");
    EXPECT_EQ(h.at(24, 14, 1), "\x11");
    EXPECT_EQ(h.at(24, 15, 13), "abcdefghijklm");
    EXPECT_EQ(h.at(24, 28, 1), "\x10");
    // The old markers at 14 and 28 now lie under the new text, which covers columns 14 to 29.
    win_border_printf(PANE_MAIN_MENU, 'C', "%s", "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(h.at(24, 13, 1), "\x11");
    EXPECT_EQ(h.at(24, 14, 16), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(h.at(24, 30, 1), "\x10");
}

TEST_F(Win, EmptyBorderText) {
    win_open(PANE_MAIN_MENU);
    win_border_printf(PANE_MAIN_MENU, 'C', "");
    EXPECT_EQ(h.at(24, 21, 2), "\x11\x10");  // markers side by side
    win_open(PANE_MAIN_MENU);
    win_border_printf(PANE_MAIN_MENU, 'L', "%s", "abc");
    // The earlier text and its markers filled columns 3 to 7; emptying the slot must turn all five
    // back into frame line.
    win_border_printf(PANE_MAIN_MENU, 'L', "");
    EXPECT_EQ(h.at(24, 3, 5), std::string(5, '\xC4'));
    // After win_open every slot counts as empty again.
    win_border_printf(PANE_MAIN_MENU, 'R', "%s", "xy");
    win_open(PANE_MAIN_MENU);
    EXPECT_EQ(window_table[0].border_len_right, 0);
    EXPECT_EQ(h.at(24, 37, 4), std::string(4, '\xC4'));
}

TEST_F(Win, BorderRightAndLeftColumns) {
    win_open(PANE_MESSAGE);  // window 1, columns 42..79
    win_border_printf(PANE_MESSAGE, 'L', "%s", "L");
    EXPECT_EQ(h.at(13, 43, 3), "\x11L\x10");
    win_border_printf(PANE_MESSAGE, 'R', "%s", "RR");
    EXPECT_EQ(h.at(13, 75, 4), "\x11RR\x10");
}

TEST_F(Win, TextAttrStyles) {
    // The zero half of the style takes the window's background colour 1: 0x07 becomes 0x17, and
    // reversed 0x70 becomes 0x71.
    EXPECT_EQ(win_text_attr(PANE_MESSAGE, 0x07), 0x17);
    EXPECT_EQ(win_text_attr(PANE_MESSAGE, 0x70), 0x71);
    EXPECT_EQ(win_text_attr(PANE_MESSAGE, 0x0F), 0x1F);
    EXPECT_EQ(win_text_attr(PANE_MESSAGE, 0xF0), 0xF1);
    // With monochrome attributes the background is 0, so styles pass through unchanged.
    for (WindowRecord& w : window_table) w.text_attr = w.frame_attr = 0x07;
    EXPECT_EQ(win_text_attr(PANE_MESSAGE, 0x70), 0x70);
    EXPECT_EQ(title_attr(window_table[0]), 0x70);
}

TEST_F(Win, ScrollMovesPaneRowsOnly) {
    win_open(PANE_INPUT);
    win_printf(PANE_INPUT, 7, 'L', "last");
    win_printf(PANE_INPUT, 1, 'L', "first");
    win_scroll(PANE_INPUT, 1);
    EXPECT_EQ(h.at(20, 43, 4), "last");
    EXPECT_EQ(h.at(21, 43, 4), "    ");
    EXPECT_EQ(h.at(15, 43, 5), "     ");  // the first row scrolled out
    EXPECT_EQ(h.at(15, 42, 1), "\xB3");   // the frame stays
    win_scroll(PANE_INPUT, -1);
    EXPECT_EQ(h.at(21, 43, 4), "last");
    win_scroll(PANE_INPUT, -1);  // scrolled out of the area's bottom
    EXPECT_EQ(h.at(21, 43, 4), "    ");
    EXPECT_EQ(h.at(22, 43, 4), "    ");
}

TEST_F(Win, FitTailKeepsLongTextInsideTheWindow) {
    EXPECT_EQ(win_fit_tail(PANE_MESSAGE, "short"), "short");
    const std::string long_path = "/very/long/directory/name/that/never/fits/CONFIG.OVR";
    const std::string shown = win_fit_tail(PANE_MESSAGE, long_path);
    // The inner width is 78 - 43 + 1 = 36: three dots and the last 33 characters of the path.
    EXPECT_EQ(shown.size(), 36u);
    EXPECT_EQ(shown.substr(0, 3), "...");
    EXPECT_EQ(shown.substr(shown.size() - 10), "CONFIG.OVR");
}

TEST(Vid, WritersAndScroll) {
    zt::Headless h;
    vid_put_string(3, 5, 0x1F, "hi");
    EXPECT_EQ(h.at(3, 5, 2), "hi");
    // The cursor word holds row and column counted from 0, so this is row 3, column 7, just after
    // the text.
    EXPECT_EQ(vid_get_cursor_pos(0), (2 << 8) | 6);
    // Even an empty string moves the cursor to its start position.
    vid_put_string(4, 9, 0x1F, "");
    EXPECT_EQ(vid_get_cursor_pos(0), (3 << 8) | 8);
    // A negative count moves the area down; the vacated top row takes the fill attribute 0x22.
    vid_scroll(3, 5, 4, 6, -1, 0x22);
    EXPECT_EQ(h.at(4, 5, 2), "hi");
    EXPECT_EQ(h.attr(3, 5), 0x22);
    vid_put_chars(25, 79, 5, 0x07, 'x');  // runs off the screen: clipped
    EXPECT_EQ(h.at(25, 79, 2), "xx");
    vid_clear_screen();
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(h.row(r), std::string(80, ' '));
    EXPECT_EQ(h.attr(3, 5), 0x07);
}

}  // namespace
