// One conversion grammar for the formatter, the message-file loader and the
// message compiler: on every format they agree how many arguments it takes,
// the formatter prints the same text, and the compiler accepts exactly the
// formats whose every '%' is a value conversion or a bare %%.
#include <gtest/gtest.h>

#include "../../tools/msg_compile.h"
#include "screen/fmt.h"
#include "screen/fmt_conv.h"
#include "screen/msg.h"
#include "shell/shell.h"
#include "support/test_support.h"

namespace {

struct ConvCase {
    const char* name;
    const char* format;
    int args;             // arguments taken
    const char* printed;  // with that many arguments, each the number 5
    bool compiles;
};

const ConvCase kCases[] = {
    {"value", "%d", 1, "5", true},
    {"long", "%ld", 1, "5", true},
    {"star_width", "%*d", 2, "    5", true},
    {"star_width_and_precision", "%-*.*d|", 3, "5    |", true},
    {"star_text", "%.*s|", 2, "|", true},
    {"percent", "%%", 0, "%", true},
    {"percent_with_width", "%5%", 0, "    %", false},
    {"percent_with_flag", "%-%", 0, "%", false},
    {"unknown_letter", "%q", 0, "q", false},
    {"unknown_letter_with_star", "%*q", 0, "q", false},
    {"no_n", "%n", 0, "n", false},
    {"flags_out_of_order", "%0-5d", 0, "-5d", false},
    {"trailing_percent", "50%", 0, "50", false},
    {"cut_after_flag", "ab%-", 0, "ab", false},
    {"cut_after_star", "ab%*", 0, "ab", false},
    {"cut_after_size", "ab%l", 0, "ab", false},
};

bool is_cut(const char* format) {
    const std::string_view f(format);
    for (size_t i = f.find('%'); i != std::string_view::npos; i = f.find('%', i))
        if (const FmtConv c = fmt_parse_conv(f, i); c.kind == FmtConv::Kind::Cut)
            return true;
        else
            i = c.end;
    return false;
}

std::vector<FmtArg> fives(int n) { return std::vector<FmtArg>(static_cast<size_t>(n), FmtArg(5)); }

// Shows a record of two lines, the format on row 4 and "<%s>" on row 5,
// with `fives` arguments and then "NEXT".
void show_with_next(int n) {
    switch (n) {
        case 0:
            msg_show(1, true, {"NEXT"});
            break;
        case 1:
            msg_show(1, true, {5, "NEXT"});
            break;
        case 2:
            msg_show(1, true, {5, 5, "NEXT"});
            break;
        default:
            msg_show(1, true, {5, 5, 5, "NEXT"});
            break;
    }
}

std::string record(const std::string& block) {
    return std::string{'\x01', '\x00', static_cast<char>(block.size())} + block;
}

class ConvAgree : public ::testing::TestWithParam<ConvCase> {};

TEST_P(ConvAgree, FormatterLoaderAndCompiler) {
    const ConvCase& c = GetParam();
    ASSERT_LE(c.args, 3);
    EXPECT_EQ(fmt_count_args(c.format), c.args);

    // The formatter prints the text and takes exactly that many arguments:
    // a "%s" after the format gets the argument after them.
    std::vector<FmtArg> args = fives(c.args);
    EXPECT_EQ(fmt_format(c.format, args), c.printed);
    if (!is_cut(c.format)) {
        args.emplace_back("NEXT");
        EXPECT_EQ(fmt_format(std::string(c.format) + "<%s>", args), std::string(c.printed) + "<NEXT>");
    }

    // The loader hands the next line the arguments after this line's.
    zt::Headless h;
    shell_draw_screen();
    const std::string table =
        record(std::string("4L\x07") + c.format + '\0' + std::string("5L\x07<%s>") + '\0');
    msg_set_table(std::vector<uint8_t>(table.begin(), table.end()));
    show_with_next(c.args);
    EXPECT_NE(h.row(6).find(c.printed), std::string::npos) << h.dump();
    EXPECT_NE(h.row(7).find("<NEXT>"), std::string::npos) << h.dump();

    // The compiler accepts it only when every '%' is filled from an argument or is %%.
    std::string out, error;
    EXPECT_EQ(msg_compile(std::string("1\n 4 C 7 \"") + c.format + "\"\n", "m.txt", out, error), c.compiles)
        << error;
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvAgree, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The parts of a conversion as the formatter reads them.
TEST(FmtConvParse, ReadsEveryPart) {
    const FmtConv c = fmt_parse_conv("x%-012.*lxy", 1);
    EXPECT_EQ(c.kind, FmtConv::Kind::Value);
    EXPECT_TRUE(c.left);
    EXPECT_TRUE(c.zero);
    EXPECT_EQ(c.width, 12);
    EXPECT_FALSE(c.width_star);
    EXPECT_TRUE(c.has_precision);
    EXPECT_TRUE(c.precision_star);
    EXPECT_TRUE(c.is_long);
    EXPECT_EQ(c.letter, 'x');
    EXPECT_EQ(c.end, 10u);
    EXPECT_EQ(c.args(), 2);
    EXPECT_EQ(fmt_parse_conv("%99999d", 0).width, 32767);
    EXPECT_EQ(fmt_parse_conv(std::string_view("%5\0d", 4), 0).kind, FmtConv::Kind::Cut);
}

}  // namespace
