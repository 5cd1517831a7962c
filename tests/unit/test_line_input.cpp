// Line input: the editor's keys and limits, the prompted answer with its
// scroll and upper-casing, and answers taken from a command file.
#include <gtest/gtest.h>

#include <cstdio>

#include "files/browser.h"
#include "files/line_input.h"
#include "platform/display.h"
#include "screen/vid.h"
#include "screen/win.h"
#include "support/keys.h"
#include "support/test_support.h"

namespace {

using namespace zt::keys;

class LineInput : public ::testing::Test {
protected:
    zt::Headless h;
    void SetUp() override {
        screen_setup(window_table, pane_table, 3, "%s", "t");
        win_open(PANE_MESSAGE);
        win_open(PANE_INPUT);
    }
};

struct ReadCase {
    size_t max;
    const char* keys;
    const char* answer;
    int result;
};

class ReadLine : public LineInput, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadLine, Answer) {
    const ReadCase& c = GetParam();
    h.text(c.keys);
    EXPECT_EQ(kbd_read_line(c.max), c.result);
    EXPECT_EQ(picked_path, c.answer);
}

INSTANTIATE_TEST_SUITE_P(Keys, ReadLine,
                         ::testing::Values(ReadCase{3, "PC\r", "PC", 13}, ReadCase{3, "atx", "ATX", 'x'},
                                           ReadCase{3,
                                                    "\x08"
                                                    "ab\x08"
                                                    "c\r",
                                                    "AC", 13},
                                           ReadCase{3, "\x1b", "", 27}, ReadCase{12, "*.pld\r", "*.PLD", 13},
                                           ReadCase{3,
                                                    "\x01\x7f"
                                                    "a\r",
                                                    "A", 13}));  // control keys are ignored

TEST_F(LineInput, PromptEchoAndScroll) {
    h.text("ab\x08z\r");
    kbd_read_line(3);
    EXPECT_EQ(h.at(20, 43, 4), ">az ");  // the answered prompt moved up one row
    EXPECT_EQ(h.at(21, 43, 4), "    ");
    EXPECT_EQ(plat::cursor_shape(), 0x2020);  // hidden again after the answer
}

TEST_F(LineInput, ExtendedKeysAreIgnored) {
    h.keys({kUp, kF1, 'o', 'k', kEnter});
    kbd_read_line(12);
    EXPECT_EQ(picked_path, "OK");
}

TEST_F(LineInput, EditLineKeepsLongTextInsideThePane) {
    // 40 characters typed after the prompt: the text wraps at the pane's
    // right edge (column 77) onto the next row, never over the frame.
    win_printf(PANE_INPUT, 6, 'L', ">");
    std::string text;
    h.text(std::string(40, 'x') + "\r");
    kbd_edit_line(text, 55, PANE_INPUT);
    EXPECT_EQ(text, std::string(40, 'x'));
    EXPECT_EQ(h.at(20, 44, 34), std::string(34, 'x'));
    EXPECT_EQ(h.at(20, 78, 2), " \xB3");
    EXPECT_EQ(h.at(21, 43, 6), "xxxxxx");
    // Backspace at the start of a row erases the last character of the row above.
    h.text(std::string(7, '\x08') + "\r");
    kbd_edit_line(text, 55, PANE_INPUT);
    EXPECT_EQ(text, std::string(33, 'x'));
    EXPECT_EQ(h.at(20, 44, 34), std::string(33, 'x') + " ");
    EXPECT_EQ(h.at(21, 43, 6), "      ");
}

TEST_F(LineInput, CommandFileLinesThenKeyboard) {
    cmd_file = std::tmpfile();
    std::fputs("at\r\nPC\n", cmd_file);
    std::rewind(cmd_file);
    cmd_file_active = 1;
    cmd_file_state = 1;
    cmd_file_name = "ANSWERS.CMD";
    kbd_read_line(3);
    EXPECT_EQ(picked_path, "AT");  // the carriage return and the line feed are dropped
    kbd_read_line(3);
    EXPECT_EQ(picked_path, "PC");
    EXPECT_EQ(cmd_file_lines, 2);
    kbd_read_line(3);  // the end of the file
    EXPECT_EQ(picked_path, "");
    EXPECT_EQ(cmd_file_active, 0);
    EXPECT_EQ(cmd_file, nullptr);
    EXPECT_NE(h.row(6).find("finished reading ANSWERS.CMD"), std::string::npos);
    h.text("xt\r");
    kbd_read_line(3);
    EXPECT_EQ(picked_path, "XT");
}

TEST_F(LineInput, CommandFileLongLineIsReadInPieces) {
    cmd_file = std::tmpfile();
    std::fputs(
        "ABCDEFG\n\x1a"
        "after",
        cmd_file);
    std::rewind(cmd_file);
    cmd_file_active = 1;
    cmd_file_state = 1;
    kbd_read_line(3);
    EXPECT_EQ(picked_path, "ABC");
    kbd_read_line(3);
    EXPECT_EQ(picked_path, "DEF");
    kbd_read_line(3);
    EXPECT_EQ(picked_path, "G");
    kbd_read_line(3);  // Ctrl-Z ends the file
    EXPECT_EQ(cmd_file_active, 0);
}

TEST_F(LineInput, CommandFileStateZeroShowsTheFileError) {
    cmd_file = std::tmpfile();
    std::fputs("PC\n", cmd_file);
    std::rewind(cmd_file);
    cmd_file_active = 1;
    cmd_file_state = 0;
    cmd_file_name = "X.CMD";
    kbd_read_line(3);
    EXPECT_EQ(picked_path, "PC");
    EXPECT_NE(h.row(4).find("FILE ERROR:"), std::string::npos);
    EXPECT_NE(h.row(6).find("unexpected end of file"), std::string::npos);
    EXPECT_NE(h.row(7).find("X.CMD"), std::string::npos);
}

TEST(StrUpper, AllBytes) {
    std::string s = "aZ9.*\xe9";
    str_upper(s);
    EXPECT_EQ(s, "AZ9.*\xe9");
}

}  // namespace
