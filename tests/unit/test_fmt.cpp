// The formatter: every conversion, flag, width and precision rule.
#include <gtest/gtest.h>

#include "screen/fmt.h"

namespace {

// The arguments are a list of numbers and texts mixed, so a row can also give too few or the wrong
// kind.
struct FmtCase {
    const char* format;
    std::vector<FmtArg> args;
    const char* expected;
};

class FmtTable : public ::testing::TestWithParam<FmtCase> {};

TEST_P(FmtTable, Formats) {
    const FmtCase& c = GetParam();
    // The rows carry no names, so a failure prints the format to tell which one it was.
    EXPECT_EQ(fmt_format(c.format, c.args), c.expected) << "format: " << c.format;
}

// Several rows differ from C's printf. Without 'l' a number is 16 bits wide, so -1 under %u prints
// 65535. A precision cuts digits instead of adding zeros: %.2d of 12345 prints "12". The '-' flag
// must come before '0', so in "%0-5d" the '-' is taken as an unknown letter and printed, the "5d"
// follows as plain text, and the 3 is not used.
INSTANTIATE_TEST_SUITE_P(
    Examples, FmtTable,
    ::testing::Values(FmtCase{"Message # %04u", {1027}, "Message # 1027"},
                      FmtCase{"Message # %04u", {7}, "Message # 0007"},
                      FmtCase{"%4d   %2d   ", {12, 3}, "  12    3   "}, FmtCase{"%-5s|", {"ab"}, "ab   |"},
                      FmtCase{"%05d", {-42}, "-0042"}, FmtCase{"%5d", {-42}, "  -42"},
                      FmtCase{"%x", {255}, "ff"}, FmtCase{"%lx", {65536L}, "10000"}, FmtCase{"%o", {8}, "10"},
                      FmtCase{"%u", {-1}, "65535"}, FmtCase{"%d", {-32768}, "-32768"},
                      FmtCase{"%ld", {-65536L}, "-65536"}, FmtCase{"%.3s", {"abcdef"}, "abc"},
                      FmtCase{"[%.s]", {"abc"}, "[]"}, FmtCase{"%c", {65}, "A"}, FmtCase{"[%c]", {0}, "[]"},
                      FmtCase{"%q", {}, "q"}, FmtCase{"%%", {}, "%"}, FmtCase{"100%", {}, "100"},
                      FmtCase{"%.2d", {12345}, "12"}, FmtCase{"%d", {0}, "0"},
                      FmtCase{"%*d|%-*s|", {4, 7, 3, "x"}, "   7|x  |"}, FmtCase{"%.*s", {2, "abcdef"}, "ab"},
                      FmtCase{"%-05d|", {3}, "3    |"}, FmtCase{"%0-5d", {3}, "-5d"},
                      FmtCase{"%hd", {-5}, "-5"}, FmtCase{"Device = %s", {"P16L8"}, "Device = P16L8"},
                      FmtCase{"%3s|%-3s|", {"abcd", "abcd"}, "abcd|abcd|"}));

// Arguments missing or of the other kind print nothing, and never crash.
INSTANTIATE_TEST_SUITE_P(HostileArguments, FmtTable,
                         ::testing::Values(FmtCase{"[%s]", {}, "[]"}, FmtCase{"[%d]", {}, "[]"},
                                           FmtCase{"[%s]", {42}, "[]"}, FmtCase{"[%d]", {"text"}, "[]"},
                                           FmtCase{"[%c]", {"text"}, "[]"}, FmtCase{"[%n]", {1}, "[n]"},
                                           FmtCase{"[%5s]", {}, "[     ]"},
                                           FmtCase{"%s%s%s%s%s%s%s%s", {"a"}, "a"}, FmtCase{"%", {}, ""},
                                           FmtCase{"ab%-", {}, "ab"}));

// A negative base means signed, and the last argument is the size in bytes that the value is cut
// to. So 0xFFFF in two bytes is -1 in base -10 but 65535 in base 10, and 0x12345 loses its top
// digit and prints "2345".
TEST(FmtNumber, BasesAndSizes) {
    EXPECT_EQ(fmt_number(0xFFFF, -10, 2), "-1");
    EXPECT_EQ(fmt_number(0xFFFF, 10, 2), "65535");
    EXPECT_EQ(fmt_number(0xFFFFFFFF, 8, 4), "37777777777");
    EXPECT_EQ(fmt_number(0x80000000u, -10, 4), "-2147483648");
    EXPECT_EQ(fmt_number(0x12345, 16, 2), "2345");
}

TEST(Fmt, HugeWidthsAreBounded) {
    // Found by fuzzing: a width of ten digits overflowed the count.
    EXPECT_EQ(fmt("%2222222222d", 1).size(), 32767u);
    // Each width is within its own limit, but ten of them would make 327670 characters; the whole
    // output stops at 0x10000, reached in the third conversion. Only the first has an argument, so
    // the others must pad even with nothing to print.
    std::string many;
    for (int i = 0; i < 10; ++i) many += "%32767d";
    EXPECT_EQ(fmt(many, 1).size(), 0x10000u);
}

TEST(Fmt, HugeWidthFromArgumentIsBounded) {
    // A width far beyond any screen must not allocate without end.
    const std::string out = fmt("%*d", 32767, 1);
    // The first argument is the width and the second the value; 32767 is the largest width
    // allowed, so it is used in full.
    EXPECT_EQ(out.size(), 32767u);
}

}  // namespace
