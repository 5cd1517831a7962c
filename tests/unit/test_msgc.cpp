// The message compiler: the record bytes it writes, every fault it refuses
// with its line, and the kit's own message source read back through the
// message table.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../../tools/msg_compile.h"
#include "screen/msg.h"
#include "support/test_support.h"

namespace {

// Returns the record bytes for a source that must compile. EXPECT_TRUE does not stop the test, so
// after a refusal the caller goes on with whatever out holds.
std::string compiled(const std::string& source) {
    std::string out, error;
    EXPECT_TRUE(msg_compile(source, "m.txt", out, error)) << error;
    return out;
}

TEST(Msgc, WritesRecordsInSourceOrder) {
    const std::string out = compiled(
        "# comment\n"
        "\n"
        "1027\n"
        "  4 C 7 \"Bad \\\"^%c\\\" \\xC9\"\n"
        "  5 L 0x70 \"%d%%\"\n"
        "7\r\n"
        "  10 R 15 \"x\"\r\n");
    // The explicit length keeps the NULs inside the literal. A record is its number, low byte
    // first (1027 is 03 04), then the block length and the block. Here 0x17 is 23: 3 + 11 + 1 for
    // the first line and 3 + 4 + 1 for the second. Row 10 is written as '0' + 10, which is ':',
    // and a CR at a line end leaves no byte.
    const std::string expected(
        "\x03\x04\x17"
        "4C\x07"
        "Bad \"^%c\" \xC9\0"
        "5L\x70"
        "%d%%\0"
        "\x07\x00\x05"
        ":R\x0F"
        "x\0",
        3 + 23 + 3 + 5);
    EXPECT_EQ(out, expected);
}

struct Fault {
    const char* name;
    std::string source;
    const char* error;
};

// The limits count more than the visible text: a '*' takes an argument, so "%*d%*d%d" needs five,
// and each line adds three lead bytes and a NUL, so 200 and 60 characters make 204 + 64 = 268
// bytes. Limits on a whole message are reported at the line that passes them, an empty message at
// its number.
const Fault kFaults[] = {
    {"text_before_number", "  4 C 7 \"x\"\n", "m.txt:1: a text line must follow a message number"},
    {"empty_record", "1\n2\n  4 C 7 \"x\"\n", "m.txt:1: message 1 has no text lines"},
    {"empty_last_record", "1\n  4 C 7 \"x\"\n\n2\n", "m.txt:4: message 2 has no text lines"},
    {"twice", "1\n 4 C 7 \"x\"\n1\n", "m.txt:3: message 1 is defined twice"},
    {"number_too_big", "65536\n", "m.txt:1: a message number must be a number from 0 to 65535"},
    {"row_0", "1\n 0 C 7 \"x\"\n", "m.txt:2: the row must be a number from 1 to 10"},
    {"row_11", "1\n 11 C 7 \"x\"\n", "the row must be"},
    {"alignment", "1\n 4 X 7 \"x\"\n", "m.txt:2: the alignment must be C, L or R"},
    {"style", "1\n 4 C 256 \"x\"\n", "the style must be a number from 0 to 255"},
    {"unquoted", "1\n 4 C 7 x\n", "the text must be in double quotes"},
    {"inner_quote", "1\n 4 C 7 \"a\"b\"\n", "a double quote inside the text"},
    {"nul_escape", "1\n 4 C 7 \"\\x00\"\n", "NUL"},
    {"unknown_escape", "1\n 4 C 7 \"\\n\"\n", "unknown escape \\n"},
    {"percent_n", "1\n 4 C 7 \"%n\"\n", "'%' must start one of"},
    {"lone_percent", "1\n 4 C 7 \"50%\"\n", "'%' must start one of"},
    {"five_in_a_line", "1\n 4 C 7 \"%d%d%d%d%d\"\n", "at most four arguments"},
    {"star_counts", "1\n 4 C 7 \"%*d%*d%d\"\n", "at most four arguments"},
    {"seven_in_a_record", "1\n 4 C 7 \"%d%d%d%d\"\n 5 C 7 \"%s%s%s\"\n",
     "m.txt:3: a message can take at most six"},
    {"block_too_long",
     "1\n 4 C 7 \"" + std::string(200, 'a') + "\"\n 5 C 7 \"" + std::string(60, 'b') + "\"\n",
     "m.txt:3: the text of a message can hold at most 255 bytes"},
};

class MsgcRefuses : public ::testing::TestWithParam<Fault> {};

TEST_P(MsgcRefuses, WithLineAndReason) {
    std::string out, error;
    EXPECT_FALSE(msg_compile(GetParam().source, "m.txt", out, error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Faults, MsgcRefuses, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Msgc, WholeFileLimit) {
    std::string source;
    // Each record takes 3 + 244 = 247 bytes, within the limit for one message, and the numbers
    // differ, so just the total is at fault: 265 records make 65455 bytes and one more passes
    // 65535.
    for (int n = 0; n < 300; ++n)
        source += std::to_string(n) + "\n 1 C 7 \"" + std::string(240, 'x') + "\"\n";
    std::string out, error;
    EXPECT_FALSE(msg_compile(source, "m.txt", out, error));
    EXPECT_NE(error.find("would exceed 65535 bytes"), std::string::npos) << error;
}

TEST(Msgc, KitMessagesGiveMessage1027ItsText) {
    std::ifstream in(ZIDEZ_SOURCE_DIR "/kit/messages.txt", std::ios::binary);
    ASSERT_TRUE(in);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string out = compiled(source);
    zt::Headless h;
    msg_set_table(std::vector<uint8_t>(out.begin(), out.end()));
    ASSERT_EQ(msg_find(1027), 1);
    msg_show(1027, true);
    EXPECT_NE(h.row(3).find("Unknown escape in the macro"), std::string::npos) << h.dump();
    // This placeholder appears when a message has no lines to show, so its absence proves the text
    // came from the table.
    EXPECT_EQ(h.dump().find("Message # 1027"), std::string::npos);
}

}  // namespace
