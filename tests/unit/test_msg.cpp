// Numbered messages from a message table: which records are found, and
// where their lines are drawn.
#include <gtest/gtest.h>

#include "screen/msg.h"
#include "shell/shell.h"
#include "support/test_support.h"

namespace {

// One record: number, length byte, text block.
std::string record(int number, const std::string& block) {
    std::string r;
    r += static_cast<char>(number & 0xFF);
    r += static_cast<char>(number >> 8);
    r += static_cast<char>(block.size());
    return r + block;
}

// One line of a text block: row byte, alignment, style, text, zero.
std::string line(int row, char align, const std::string& text) {
    return std::string(1, static_cast<char>('0' + row)) + align + '\x07' + text + '\0';
}

void load(const std::string& bytes) {
    msg_set_table(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    msg_loaded = 1;
}

struct FindCase {
    const char* name;
    std::string table;
    int number;
    int found;
};

const FindCase kFinds[] = {
    {"plain", record(1, line(4, 'C', "x")), 1, 1},
    {"not_there", record(1, line(4, 'C', "x")), 2, 0},
    // An empty record that others follow starts before the end: found.
    {"empty_inside", record(1027, "") + record(2, line(4, 'C', "x")), 1027, 1},
    {"empty_at_the_very_end", record(2, line(4, 'C', "x")) + record(1027, ""), 1027, 0},
    {"running_past_the_end", record(1027, line(4, 'C', "x")).substr(0, 6), 1027, 0},
};

class MsgFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(MsgFind, FindsRecordsThatStartInsideTheTable) {
    zt::Headless h;
    load(GetParam().table);
    EXPECT_EQ(msg_find(GetParam().number), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Records, MsgFind, ::testing::ValuesIn(kFinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MsgShow, EmptyRecordInsideTheTableShowsNoLines) {
    zt::Headless h;
    shell_draw_screen();
    load(record(1027, "") + record(2, line(4, 'C', "x")));
    msg_show(1027, true);
    EXPECT_EQ(h.dump().find("Message # 1027"), std::string::npos) << h.dump();
}

// Lines are drawn at the row their byte gives, below the Message Center
// too (window row r is screen row 2 + r); only what lies off the screen
// is dropped.
TEST(MsgShow, LinesBelowTheMessageCenterAreDrawn) {
    zt::Headless h;
    shell_draw_screen();
    load(record(1027, line(0, 'C', "ROW0") + line(11, 'C', "ROW11") + line(12, 'C', "ROW12") +
                          line(16, 'C', "ROW16") + line(40, 'C', "OFFSCREEN")));
    msg_show(1027, true);
    const std::pair<int, const char*> rows[] = {{2, "ROW0"}, {13, "ROW11"}, {14, "ROW12"}, {18, "ROW16"}};
    for (const auto& [screen_row, text] : rows)
        EXPECT_NE(h.row(screen_row).find(text), std::string::npos) << h.dump();
    EXPECT_EQ(h.dump().find("OFFSCREEN"), std::string::npos);
}

}  // namespace
