// The menu engine: movement with wrap, hotkeys folded to lower case, Enter,
// Esc, description placement, the bar's cells, and the macro keys.
#include <gtest/gtest.h>

#include "menu/menu.h"
#include "menu/next_state.h"
#include "screen/vid.h"
#include "screen/win.h"
#include "settings/settings.h"
#include "support/keys.h"
#include "support/test_support.h"

namespace {

using namespace zt::keys;

const MenuItem kItems[] = {
    {'a', 1, 1, 1, {"one line"}},
    {'b', 2, 1, 3, {"three", "lines", "here"}},
    {'1', 3, 1, 8, {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8"}},
    {kF5, 65, 1, 1, {""}},
    {0, 0, 0, 1, {""}},
};

class Menu : public ::testing::Test {
protected:
    zt::Headless h;
    void SetUp() override {
        screen_setup(window_table, pane_table, 3, "%s", "t");
        win_open(PANE_MESSAGE);
        win_open(PANE_MAIN_MENU);
    }
    int16_t run(std::initializer_list<uint16_t> keys, int count = 3) {
        h.keys(keys);
        return menu_select(count, kItems, 1);
    }
};

struct MoveCase {
    int16_t start;
    std::vector<uint16_t> keys;
    int16_t result;
    int16_t escape;
};

class MenuMoves : public Menu, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MenuMoves, EndsOnItem) {
    const MoveCase& c = GetParam();
    current_item = c.start;
    h.backend.type(std::initializer_list<uint16_t>{});
    for (uint16_t k : c.keys) h.keys({k});
    EXPECT_EQ(menu_select(3, kItems, 1), c.result);
    EXPECT_EQ(menu_escape, c.escape);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuMoves,
    ::testing::Values(MoveCase{1, {kUp, kEnter}, 3, 0},    // Up on the first wraps to the last
                      MoveCase{3, {kDown, kEnter}, 1, 0},  // Down on the last wraps to the first
                      MoveCase{1, {kDown, kDown, kEnter}, 3, 0},
                      MoveCase{2, {kEsc}, 2, 1},                               // Esc keeps the position
                      MoveCase{1, {'B'}, 2, 0},                                // upper case folds to lower
                      MoveCase{1, {'b'}, 2, 0}, MoveCase{1, {0x0011}, 3, 0},   // Ctrl+Q | 0x20 is '1'
                      MoveCase{1, {kHome, 'z', kLeft, kRight, kEnter}, 1, 0},  // unknown keys ignored
                      MoveCase{2, {kF5}, 65, 0}));                             // F5 record

TEST_F(Menu, DescriptionLinesAreCentredByCount) {
    current_item = 2;
    h.backend.on_idle = [&] {
        EXPECT_EQ(h.row(6).substr(41, 38).find("three"), 16u);  // rows 4..6
        EXPECT_NE(h.row(7).find("lines"), std::string::npos);
        EXPECT_NE(h.row(8).find("here"), std::string::npos);
        h.backend.on_idle = nullptr;
        h.keys({kEsc});
    };
    menu_select(3, kItems, 1);
}

TEST_F(Menu, EightLinesStartOnRowTwo) {
    current_item = 3;
    h.backend.on_idle = [&] {
        EXPECT_NE(h.row(4).find("l1"), std::string::npos);  // Message Center row 2
        EXPECT_NE(h.row(11).find("l8"), std::string::npos);
        h.backend.on_idle = nullptr;
        h.keys({kEsc});
    };
    menu_select(3, kItems, 1);
}

TEST_F(Menu, BarIsPaintedAndRemoved) {
    current_item = 2;
    h.backend.on_idle = [&] {
        // Item 2: screen row 5, columns 4 to 37.
        for (int col = 4; col <= 37; ++col) EXPECT_EQ(h.attr(5, col), 0x71) << col;
        EXPECT_EQ(h.attr(5, 3), 0x17);
        EXPECT_EQ(h.attr(5, 38), 0x17);
        h.backend.on_idle = nullptr;
        h.keys({kEnter});
    };
    menu_select(3, kItems, 1);
    for (int col = 4; col <= 37; ++col) EXPECT_EQ(h.attr(5, col), 0x17);
    EXPECT_EQ(plat::cursor_shape(), (cursor_start_line << 8) | cursor_end_line);
}

TEST_F(Menu, KeepMessageModeLeavesTheMessageUntilTheFirstKey) {
    win_printf(PANE_MESSAGE, 4, 'C', "kept");
    int waits = 0;
    h.backend.on_idle = [&] {
        ++waits;
        if (waits == 1) {
            EXPECT_NE(h.row(6).find("kept"), std::string::npos);
            h.keys({kHome});  // ignored key
        } else {
            EXPECT_EQ(h.row(6).find("kept"), std::string::npos);
            EXPECT_NE(h.row(7).find("one line"), std::string::npos);
            h.backend.on_idle = nullptr;
            h.keys({kEsc});
        }
    };
    menu_select(3, kItems, STATE_KEEP_MESSAGE);
    EXPECT_EQ(waits, 2);
}

TEST_F(Menu, OutOfTableHighlightDrawsNoBar) {
    current_item = 65;
    h.backend.on_idle = [&] {
        for (int row = 3; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) EXPECT_NE(h.attr(row, col), 0x71) << row << "," << col;
        h.backend.on_idle = nullptr;
        h.keys({kEsc});
    };
    EXPECT_EQ(menu_select(3, kItems, STATE_KEEP_MESSAGE), 65);
}

TEST_F(Menu, MacroKeys) {
    settings.macro_texts[1] = "ab";
    h.keys({kF7});  // F7 plays "ab": 'a' selects item 1 at once
    EXPECT_EQ(menu_select(3, kItems, 1), 1);
    EXPECT_NE(h.row(24).find("\x11"
                             "ab\x10"),
              std::string::npos);
    EXPECT_EQ(kbd_get_key(), 'b');  // the rest of the macro goes to the next reader
    // F6 with nothing configured: nothing visible, the menu waits on.
    current_item = 1;
    h.keys({kF6, 'b'});
    const std::string before = h.row(24);
    EXPECT_EQ(menu_select(3, kItems, 1), 2);
    EXPECT_EQ(h.row(24), before);
    // F8 with nothing configured leaves the frame as it is.
    h.keys({kF8, 'a'});
    const std::string shown = h.row(24);
    menu_select(3, kItems, 1);
    EXPECT_EQ(h.row(24), shown);
}

}  // namespace

namespace {

using plat::MouseKind;

// Screen cell of item n's line (0-based), a column inside the bar.
uint16_t on_item(MouseKind kind, int n, int col = 10) { return plat::mouse_key(kind, MENU_ROWS[n] + 1, col); }

// Clicks act as keys: a click on a line moves the bar there (and redraws
// the description), a click on the highlighted line or a double click
// selects; clicks beside the lines and the wheel change nothing; the
// double click that completes a selecting click is dropped, so it cannot
// act on what follows; keys typed around the events keep their order.
TEST_F(Menu, ClicksActAsKeys) {
    current_item = 1;
    EXPECT_EQ(run({on_item(MouseKind::Click, 3), on_item(MouseKind::Click, 3)}), 3);
    EXPECT_EQ(menu_escape, 0);
    EXPECT_EQ(h.attr(MENU_ROWS[1] + 2, 5), h.attr(MENU_ROWS[2] + 2, 5))
        << "the bar left no trace where it was";

    EXPECT_EQ(run({on_item(MouseKind::DoubleClick, 2)}), 2);  // a double click on another line

    // Beside the bar, below the last item, the wheel: nothing; then Down, Enter.
    current_item = 1;
    EXPECT_EQ(run({on_item(MouseKind::Click, 2, MENU_COLUMNS[1] + BAR_WIDTH), on_item(MouseKind::Click, 5),
                   on_item(MouseKind::WheelDown, 1), kDown, kEnter}),
              2);

    // The click that selected leaves its double click behind: dropped.
    current_item = 1;
    EXPECT_EQ(run({on_item(MouseKind::Click, 1), on_item(MouseKind::DoubleClick, 1), kDown, kEnter}), 1);
    EXPECT_EQ(menu_select(3, kItems, 1), 2);
}

}  // namespace
