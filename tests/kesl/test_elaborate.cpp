// A statement's expression built directly when it is plain (pins and
// constants under NOT, AND, XOR and OR) must be the very tree the general
// walk builds, every node's operator, name, line and column alike; anything
// else goes the general way, with the same messages.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "kesl/elaborate.h"
#include "kesl/parser.h"

namespace {

using kesl::Expr;

std::string tree(const Expr& e) {
    std::string s = "(" + std::to_string(static_cast<int>(e.op)) + (e.value ? "T" : "F") + e.name + "@" +
                    std::to_string(e.line) + ":" + std::to_string(e.column);
    for (const Expr& a : e.args) s += " " + tree(a);
    return s + ")";
}

struct Built {
    bool ok = false;
    std::string trees;
    std::string messages;
};

// The expression of the design's one equation, by the general walk or the
// direct one.
Built build(const std::string& expression, bool direct) {
    const std::string text =
        "TITLE t\nDEVICE P16L8\nPINS\n  A = 1\n  b = 2\n  Clk3 = 3\n  LONGPINNAME = 4\n  S[1..0] = 5, 6\n"
        "  Y = 19\nEQUATIONS\n  LET L = A & b\n  Y = " +
        expression + "\nEND\n";
    kesl::Source source;
    std::vector<kesl::Diagnostic> ds;
    EXPECT_TRUE(kesl::parse_source(text, source, ds))
        << expression << ": " << (ds.empty() ? "" : ds[0].message);
    kesl::Scope scope(source, ds);
    for (const kesl::Statement& st : source.statements)
        if (const auto* let = std::get_if<kesl::LetStmt>(&st)) scope.declare_let(*let);
    Built b;
    for (const kesl::Statement& st : source.statements)
        if (const auto* eq = std::get_if<kesl::EquationStmt>(&st)) {
            kesl::Bits bits;
            b.ok = direct ? scope.expression(eq->expr, bits) : scope.bits(eq->expr, bits);
            for (const Expr& e : bits) b.trees += tree(e) + "\n";
        }
    for (const kesl::Diagnostic& d : ds) b.messages += kesl::diagnostic_text("T.PLD", d) + "\n";
    return b;
}

TEST(Elaborate, DirectlyBuiltExpressionsAreTheGeneralWalksTrees) {
    const char* cases[] = {
        // plain
        "A",
        "!A",
        "1",
        "A & 0",
        "A & b & Clk3 & !LONGPINNAME",
        "a # B # clk3",
        "!A & b # A & !b # !(A # b) & Clk3",
        "A ^ b ^ (Clk3 & A) ^ !(b # 1)",
        "((A & b) & (Clk3 & A)) # (A # (b # Clk3))",
        "!!!(A & !b)",
        "A & (b # Clk3) & LONGPINNAME # !A",
        "longpinname & LongPinName",
        // not plain: a LET name, a set, an unknown name, a comparison
        "A & L",
        "A & S[1]",
        "A # Q",
        "S[1..0] == 2",
        "A & S",
        "[A, b] & Clk3",
    };
    for (const char* c : cases) {
        const Built general = build(c, false);
        const Built direct = build(c, true);
        EXPECT_EQ(direct.ok, general.ok) << c;
        EXPECT_EQ(direct.trees, general.trees) << c;
        EXPECT_EQ(direct.messages, general.messages) << c;
    }
    // What both build: an AND at its '&', a NOT at its '!' (operators 3 and
    // 2), the names where they stand.
    EXPECT_EQ(build("!A & b", true).trees, "(3F@12:10 (2F@12:7 (1FA@12:8)) (1Fb@12:12))\n");
}

}  // namespace
