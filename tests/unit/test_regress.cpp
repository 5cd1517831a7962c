// Regression cases of faults that fuzzing and the fault table found. Each
// names the input that showed the fault and what must hold instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "files/line_input.h"
#include "screen/msg.h"
#include "screen/win.h"
#include "support/test_support.h"

namespace {

class Regress : public ::testing::Test {
protected:
    zt::Headless h;
    zt::TempDir dir;
    void SetUp() override {
        screen_setup(window_table, pane_table, 3, "%s", "t");
        win_open(PANE_MESSAGE);
        win_open(PANE_INPUT);
    }
    // The frame columns of a screen row (1-based): the left window's right
    // side, the Message Center's sides, and the outer frame's right side.
    std::string frames(int row) const { return h.at(row, 41, 2) + h.at(row, 79, 2); }
};

// A command file named by a path longer than the Message Center: the notice
// at its end wrote the whole name over the main menu and both frames.
TEST_F(Regress, EndOfALongCommandFileNameStaysInsideTheMessageCenter) {
    const std::string name = dir.file("commands-with-a-rather-long-name.txt", "");
    cmd_file = std::fopen(name.c_str(), "r");
    ASSERT_NE(cmd_file, nullptr);
    cmd_file_name = name;
    cmd_file_active = 1;
    cmd_file_state = 1;
    const std::string before = frames(6);
    kbd_read_line(3);
    EXPECT_EQ(frames(6), before) << h.dump();
    // 36 cells: the notice and as much of the name's tail as fits.
    EXPECT_EQ(h.at(6, 43, 36), "finished reading ..." + name.substr(name.size() - 16)) << h.dump();
}

// The file error notice with a long name: the name's tail, inside the frame.
TEST_F(Regress, FileErrorWithALongNameStaysInsideTheMessageCenter) {
    const std::string name = std::string(70, 'n') + "/tail.txt";
    const std::string before = frames(7);
    msg_file_error("unexpected end of file ", name);
    EXPECT_EQ(frames(7), before) << h.dump();
    EXPECT_EQ(h.at(7, 43, 36), "..." + name.substr(name.size() - 33)) << h.dump();
}

}  // namespace
