// The design language: what the parser builds, precedence, and syntax
// errors with their line and column.
#include <gtest/gtest.h>

#include "kesl/parser.h"

namespace {

std::string show(const kesl::Expr& e) {
    using Op = kesl::Expr::Op;
    switch (e.op) {
        case Op::Const:
            return e.value ? "1" : "0";
        case Op::Name:
            return e.name;
        case Op::Not:
            return "!" + show(e.args[0]);
        case Op::And:
            return "(" + show(e.args[0]) + " & " + show(e.args[1]) + ")";
        case Op::Xor:
            return "(" + show(e.args[0]) + " ^ " + show(e.args[1]) + ")";
        case Op::Or:
            return "(" + show(e.args[0]) + " # " + show(e.args[1]) + ")";
    }
    return "?";
}

kesl::Design parse_ok(const std::string& text) {
    kesl::Design d;
    kesl::Diagnostic e;
    EXPECT_TRUE(kesl::parse_design(text, d, e)) << e.line << ":" << e.column << ": " << e.message;
    return d;
}

TEST(Parser, DemoDesign) {
    const kesl::Design d = parse_ok(
        "; counter\nTITLE  Two-bit counter ; comment\nREVISION 1.0\r\nDEVICE p16r4\n"
        "PINS\n CLK = 1\n !EN = 2\n RST = 3 Q0 = 14 CY = 19\nEQUATIONS\n Q0 := !RST &\n   (Q0 ^ EN)\n CY = "
        "Q0\n"
        " CY.OE = EN\nEND\n");
    EXPECT_EQ(d.title, "Two-bit counter");
    EXPECT_EQ(d.revision, "1.0");
    EXPECT_EQ(d.device, "P16R4");
    EXPECT_EQ(d.device_line, 4);
    ASSERT_EQ(d.pins.size(), 5u);
    EXPECT_FALSE(d.pins[0].active_low);
    EXPECT_TRUE(d.pins[1].active_low);
    EXPECT_EQ(d.pins[1].name, "EN");
    EXPECT_EQ(d.pins[1].pin, 2);
    ASSERT_EQ(d.equations.size(), 3u);
    EXPECT_EQ(d.equations[0].kind, kesl::EqKind::Reg);
    EXPECT_EQ(d.equations[0].line, 10);
    EXPECT_EQ(show(d.equations[0].expr), "(!RST & (Q0 ^ EN))");  // over two lines
    EXPECT_EQ(d.equations[1].kind, kesl::EqKind::Comb);
    EXPECT_EQ(d.equations[2].kind, kesl::EqKind::Enable);
    EXPECT_EQ(d.equations[2].name, "CY");
}

TEST(Parser, PrecedenceNotAndXorOr) {
    const std::pair<const char*, const char*> cases[] = {
        {"A # B & C", "(A # (B & C))"}, {"A ^ B & C", "(A ^ (B & C))"},
        {"A # B ^ C", "(A # (B ^ C))"}, {"A | B", "(A # B)"},
        {"!A & B", "(!A & B)"},         {"!(A # B)", "!(A # B)"},
        {"A & B & C", "((A & B) & C)"}, {"(A # B) & C", "((A # B) & C)"},
        {"!!A ^ 1", "(!!A ^ 1)"},       {"A ^ B ^ C # 0", "(((A ^ B) ^ C) # 0)"},
    };
    for (const auto& [text, tree] : cases) {
        const kesl::Design d =
            parse_ok(std::string("PINS\n A = 2 B = 3 C = 4 X = 19\nEQUATIONS\nX = ") + text + "\nEND\n");
        ASSERT_EQ(d.equations.size(), 1u) << text;
        EXPECT_EQ(show(d.equations[0].expr), tree) << text;
    }
}

TEST(Parser, KeywordsIgnoreCase) {
    const kesl::Design d = parse_ok("pins\n a = 2\nEquations\n x = a\n x.oe = 1\nend");
    ASSERT_EQ(d.equations.size(), 2u);
    EXPECT_EQ(d.equations[1].kind, kesl::EqKind::Enable);
}

TEST(Parser, SyntaxErrorsGiveLineAndColumn) {
    struct Case {
        const char* text;
        int line, column;
        const char* message;
    } cases[] = {
        {"PINS\n A = \nEQUATIONS\nEND\n", 3, 1, "expected a pin number, found 'EQUATIONS'"},
        {"PINS\n A 2\nEQUATIONS\nEND\n", 2, 4, "expected '=' after A"},
        {"PINS\nEQUATIONS\n X = A &\n Y = B\nEND\n", 4, 2, "expected an operand"},
        {"PINS\nEQUATIONS\n X = (A # B\nEND\n", 3, 6, "'(' is not closed"},
        {"PINS\nEQUATIONS\n X = (A B)\nEND\n", 3, 9, "expected ')', found 'B'"},
        {"PINS\nEQUATIONS\n X = A $ B\nEND\n", 3, 8, "unexpected character '$'"},
        {"PINS\nEQUATIONS\n X = 2\nEND\n", 3, 6, "expected 0 or 1"},
        {"PINS\nEQUATIONS\n X.EN = 1\nEND\n", 3, 4, "expected OE or DC after '.'"},
        {"PINS\nEQUATIONS\n X = A\n", 3, 0, "expected END, found the end of the file"},
        {"EQUATIONS\nEND\n", 1, 1, "expected PINS"},
        {"PINS\nEQUATIONS\nEND\nX = 1\n", 4, 1, "text after END"},
        {"PINS\n A1234567890123456789012345678901 = 2\n", 2, 2, "longer than 31 characters"},
        {"PINS\n 2A = 2\n", 2, 2, "a name must begin with a letter"},
        {"PINS\n end = 2\nEQUATIONS\nEND\n", 2, 2, "a keyword cannot be a name, found 'end'"},
        // END where an operand stands, before an operator or after the last.
        {"PINS\nEQUATIONS\n X = A & END & B\nEND\n", 3, 10, "expected an operand, found 'END'"},
        {"PINS\nEQUATIONS\n X = [A, End]\nEND\n", 3, 10, "expected an operand, found 'End'"},
        // Lines that end in CR LF, and a comment right after a name.
        {"PINS\r\n A = 2;pin\r\nEQUATIONS\r\n X = A #\r\nEND\r\n", 5, 1, "expected an operand, found 'END'"},
        {"PINS\nEQUATIONS\n X = A ^ (B & ]\nEND\n", 3, 15, "expected an operand, found ']'"},
    };
    for (const Case& c : cases) {
        kesl::Design d;
        kesl::Diagnostic e;
        ASSERT_FALSE(kesl::parse_design(c.text, d, e)) << c.text;
        EXPECT_EQ(e.line, c.line) << c.text;
        EXPECT_EQ(e.column, c.column) << c.text;
        EXPECT_NE(e.message.find(c.message), std::string::npos) << c.text << "\n" << e.message;
    }
}

// The language's limits are refused (not overflowed) with the limit and its
// number, never as a syntax error.
TEST(Parser, LimitsAreNamed) {
    std::string ops = "A";
    for (int i = 0; i < 4001; ++i) ops += " & A";
    const struct {
        std::string expr;
        const char* message;
    } cases[] = {
        {std::string(100000, '(') + "A", "expression nested too deeply: more than 200 levels"},
        {std::string(100000, '!') + "A", "expression nested too deeply: more than 200 levels"},
        {ops, "equation too long: more than 4000 operators, the limit of one equation"},
    };
    for (const auto& c : cases) {
        kesl::Design d;
        kesl::Diagnostic e;
        ASSERT_FALSE(kesl::parse_design("PINS\nEQUATIONS\nX = " + c.expr + "\nEND\n", d, e));
        EXPECT_EQ(e.message.rfind(c.message, 0), 0u) << e.message;
        EXPECT_EQ(e.line, 3);
    }
    std::string fits = "A";
    for (int i = 0; i < 4000; ++i) fits += " # A";
    kesl::Design d;
    kesl::Diagnostic e;
    EXPECT_TRUE(kesl::parse_design("PINS\n A = 2 X = 19\nEQUATIONS\nX = " + fits + "\nEND\n", d, e))
        << e.message;
}

}  // namespace
