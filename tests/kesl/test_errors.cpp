// Faulty designs, one fault a row: the message, its line and column, the
// source line and caret under it; one run reports every independent error,
// and nothing that only follows from another.
#include <gtest/gtest.h>

#include "kesl_support.h"

namespace {

// Pins on a P16R4: inputs A..F, registers Q3..Q0, combinational Y, Z.
const char* kHead =
    "DEVICE P16R4\nPINS\n CLK = 1\n A = 2\n B = 3\n C = 4\n D = 5\n E = 6\n F = 7\n OE = 11\n"
    " Q[3..0] = 17..14\n Y = 19\n Z = 18\nEQUATIONS\n";  // equations start on line 15

struct Case {
    const char* what;
    std::string body;     // after kHead, or a whole file when it starts with "!"
    std::string message;  // the first message, after "D.PLD"
    int errors = 1;       // how many errors the run reports
};

struct Result {
    kesl::Outcome out;
    std::string source;
    std::vector<std::string> errors, warnings;
};

Result compile(const std::string& body) {
    ktest::TempDir dir;
    Result r;
    r.source = body[0] == '!' ? body.substr(1) : kHead + body;
    dir.file("D.PLD", r.source);
    kesl::Compilation c;
    r.out = ktest::compile_in(dir, "D", "jl", "", c);
    const std::string prefix = (dir.path / "D.PLD").string();
    for (std::string e : r.out.errors) {
        if (e.rfind(prefix, 0) == 0) e = "D.PLD" + e.substr(prefix.size());
        (e.find(": warning: ") != std::string::npos ? r.warnings : r.errors).push_back(e);
    }
    return r;
}

TEST(FaultyDesigns, EachFaultIsReportedWhereItIs) {
    const Case cases[] = {
        // Syntax, at the place of the fault.
        {"two operands without an operator", "Y = A B\nZ = C\nEND\n",
         ":15:7: syntax error: expected an operator or a new equation, found 'B'"},
        {"an operand at the start of the next line", "Y = A\nB\nZ = C\nEND\n",
         ":16:1: syntax error: expected an operator or a new equation, found 'B'"},
        {"an unclosed parenthesis", "Y = (A #\n  (B & C)\nZ = C\nEND\n",
         ":15:5: syntax error: '(' is not closed"},
        {"an unclosed set", "Y = [A, B\nEND\n", ":15:5: syntax error: '[' is not closed"},
        {"+ from another notation", "Y = A + B\nEND\n",
         ":15:7: syntax error: unexpected character '+' (OR is # or |)"},
        {"* from another notation", "Y = A * B\nEND\n",
         ":15:7: syntax error: unexpected character '*' (AND is &)"},
        {"/ from another notation", "Y = /A\nEND\n",
         ":15:5: syntax error: unexpected character '/' (NOT is !)"},
        {"a bad hexadecimal number", "Y = Q[3..0] == 0x1G\nEND\n",
         ":15:16: syntax error: 0x1G is not a number: 0x takes hexadecimal digits (0-9, A-F)"},
        {"a misspelt section", "!DEVICE P16R4\nPINS\n A = 2\n Y = 19\nEQUATION\n Y = A\nEND\n",
         ":5:1: syntax error: unknown keyword EQUATION; did you mean EQUATIONS?"},
        {"a misspelt keyword of EQUATIONS", "TABEL [A, B] -> Y\n 11 -> 1\nEND\nEND\n",
         ":15:1: syntax error: unknown keyword TABEL; did you mean TABLE?"},
        {"a misspelt name", "Y = Q3 & Q5\nEND\n", ":15:10: unknown name Q5; did you mean Q3?"},
        {"a misspelt target", "YY = A\nEND\n",
         ":15:1: unknown name YY (not declared in PINS); did you mean Y?"},
        // Sets and numbers.
        {"sets of different widths", "Y = A\nQ[3..0] := Q[3..0] & [A, B]\nEND\n",
         ":16:20: '&' between sets of different widths: 4 members on the left, 2 members on the right"},
        {"a target and its expression of different widths", "Q[3..0] := [A, B]\nEND\n",
         ":15:1: the target has 4 members, its expression 2 members"},
        {"a value that does not fit", "Y = Q[3..0] == 0x11\nEND\n",
         ":15:13: 0x11 needs 5 bits; the set before '==' has 4"},
        {"an index outside the set", "Y = Q[4..1] == 3\nEND\n",
         ":15:5: Q[4..1] reaches outside Q[3..0]: index 4, 4 members asked, 4 declared"},
        {"a set of pins and too few pins", "!DEVICE P16R4\nPINS\n S[3..0] = 2..4\nEQUATIONS\nEND\n",
         ":3:12: S[3..0] has 4 members, 3 pins are given"},
        {"a number where a constant stands", "Y = 5\nEND\n",
         ":15:5: syntax error: expected 0 or 1, found '5' (a number stands after == or !=)"},
        // LET.
        {"a LET that uses itself", "LET M = N & A\nLET N = B # M\nY = M\nEND\n",
         ":16:13: LET M uses itself: M -> N -> M"},
        {"a LET named like a pin", "LET A = B\nY = A\nEND\n",
         ":15:5: name A declared twice (first on line 4)"},
        // TABLE.
        {"a decimal number in a table", "TABLE [A, B] -> Y\n 3 -> 1\nEND\nEND\n",
         ":16:2: 3 is not bits: a row takes bits such as 01-1, or 0x.. or 0b.. numbers (a decimal number "
         "would "
         "read as bits)"},
        {"bits of the wrong width", "TABLE [A, B] -> Y\n 101 -> 1\nEND\nEND\n",
         ":16:2: 101 has 3 bits; the table's inputs have 2"},
        {"rows that overlap and disagree", "TABLE [A, B] -> [Y, Z]\n 1- -> 10\n 11 -> 00\nEND\nEND\n",
         ":17:2: rows on lines 16 and 17 overlap and give Y different values"},
        {"a table output with another equation", "TABLE [A, B] -> Y\n 11 -> 1\nEND\nY = C\nEND\n",
         ":18:1: Y is an output of the TABLE on line 15: it takes no other = or := equation"},
        {"a table with the other arrow", "TABLE [A, B] => [Q1, Q0]\n 11 -> 01\nEND\nEND\n",
         ":16:5: syntax error: expected '=>' (the table is registered), found '->'"},
        // STATES.
        {"a code used twice", "STATES Q[1..0]\n S0 = 0\n S1 = 0b00\n S0 -> S1\n S1 -> S0\nEND\nEND\n",
         ":17:7: code 0b00 of S1 is S0's too (line 16)"},
        {"a state in no transition",
         "STATES Q[1..0]\n S0 = 0\n S1 = 1\n S2 = 2\n S0 -> S1\n S1 -> S0\nEND\nEND\n",
         ":18:2: state S2 is in no transition"},
        {"a transition to an unknown state",
         "STATES Q[1..0]\n S0 = 0\n S1 = 1\n S0 -> S1\n S1 -> SO\nEND\nEND\n",
         ":19:8: unknown state SO; did you mean S0?"},
        {"state bits that are not registered", "STATES [Y, Z]\n S0 = 0\n S1 = 1\n S0 -> S1\nEND\nEND\n",
         ":15:9: Y := needs a registered output: pin 19 of P16R4 is combinational", 2},
        {"a code that does not fit", "STATES Q[1..0]\n S0 = 0\n S1 = 4\n S0 -> S1\nEND\nEND\n",
         ":17:7: code 4 of S1 needs 3 bits; the state has 2"},
        // Don't-cares.
        {"a don't-care without an equation", "Y.DC = A\nEND\n", ":15:1: Y.DC without an equation for Y"},
        {"two don't-cares", "Y = A\nY.DC = B\nY.DC = C\nEND\n",
         ":17:1: second equation for Y.DC (first on line 16)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = compile(c.body);
        EXPECT_EQ(r.out.status, 1);
        ASSERT_FALSE(r.errors.empty());
        EXPECT_EQ(ktest::first_line(r.errors[0]), "D.PLD" + c.message);
        EXPECT_EQ(r.errors.size(), static_cast<size_t>(c.errors)) << r.errors.back();
        ktest::expect_excerpt(r.errors[0], r.source);
    }
}

TEST(FaultyDesigns, ThreeIndependentSyntaxErrorsAreAllReported) {
    const Result r = compile(
        "Y = A B\n"        // 15: no operator
        "Z = (C # D\n"     // 16: not closed
        "Q0 := E\n"        //     fine
        "Q1 := F + A\n"    // 18: another notation
        "Q2 := Q1 & Q0\n"  //     fine
        "END\n");
    ASSERT_EQ(r.errors.size(), 3u);
    EXPECT_EQ(ktest::first_line(r.errors[0]),
              "D.PLD:15:7: syntax error: expected an operator or a new equation, found 'B'");
    EXPECT_EQ(ktest::first_line(r.errors[1]), "D.PLD:16:5: syntax error: '(' is not closed");
    EXPECT_EQ(ktest::first_line(r.errors[2]),
              "D.PLD:18:9: syntax error: unexpected character '+' (OR is # or |)");
    for (const std::string& e : r.errors) ktest::expect_excerpt(e, r.source);
    EXPECT_TRUE(r.warnings.empty()) << r.warnings[0];  // nothing about unused pins of a design in error
}

TEST(FaultyDesigns, ARefusedLineCausesNoFurtherErrors) {
    const std::pair<const char*, const char*> cases[] = {
        // The name of a refused pin line is not unknown later.
        {"!DEVICE P16R4\nPINS\n A 2\n Y = 19\n Z = 18\nEQUATIONS\n Y = A\n Z = !A\nEND\n",
         "D.PLD:3:4: syntax error: expected '='"},
        {"!DEVICE P16R4\nPINS\n S[3..0] = 2..4\n Y = 19\nEQUATIONS\n Y = S[3..0] == 5\nEND\n",
         "D.PLD:3:12: S[3..0] has 4"},
        // A pin the device refuses.
        {"!DEVICE P16R4\nPINS\n A = 25\n Y = 19\nEQUATIONS\n Y = A\nEND\n",
         "D.PLD:3:2: A: pin 25 is not a pin"},
        // An equation in error: its .OE is not "without an equation".
        {"Y = A B\nY.OE = C\nEND\n", "D.PLD:15:7: syntax error: expected an operator"},
        // A LET in error: where it is used is not reported again.
        {"LET M = A & FOO\nY = M\nZ = !M\nEND\n", "D.PLD:15:13: unknown name FOO"},
        // A STATES block with a bad line is left out, and its states with it.
        {"STATES Q[1..0]\n S0 = 0\n S1 = = 1\n S0 -> S1\nEND\nY = S0\nEND\n", "D.PLD:17:7: syntax error"},
    };
    for (const auto& [body, message] : cases) {
        SCOPED_TRACE(body);
        const Result r = compile(body);
        ASSERT_FALSE(r.errors.empty());
        EXPECT_EQ(r.errors.size(), 1u) << r.errors.back();
        EXPECT_EQ(ktest::first_line(r.errors[0]).rfind(message, 0), 0u) << r.errors[0];
    }
}

TEST(FaultyDesigns, AtMostTwentyErrorsThenHowManyMore) {
    std::string body;
    for (int i = 0; i < 25; ++i) body += "Y = A $\n";
    const Result r = compile(body + "END\n");
    ASSERT_EQ(r.out.errors.size(), 21u);
    EXPECT_NE(r.out.errors.back().find(": 5 more errors"), std::string::npos) << r.out.errors.back();
}

TEST(FaultyDesigns, CombinationalLoopsAreWarnedAbout) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"Y = !Y\nEND\n", {"D.PLD:15:1: warning: combinational loop: Y -> Y"}},
        {"Y = A & Z\nZ = B # Y\nEND\n", {"D.PLD:15:1: warning: combinational loop: Y -> Z -> Y"}},
        {"LET L = Z & A\nY = L\nZ = Y # B\nEND\n", {"D.PLD:16:1: warning: combinational loop: Y -> Z -> Y"}},
        {"Q0 := !Q0\nY = Q0 & A\nEND\n", {}},  // through a register: no loop
        {"Y = Q0\nQ0 := Y\nEND\n", {}},
        // Names read in any case; of two ways round, the one through the
        // name first in order.
        {"!DEVICE P16R4\nPINS\n A = 2\n Y = 19\n Z1 = 18\n Z2 = 13\nEQUATIONS\n y = z2 # z1\n Z1 = y & A\n"
         "Z2 = Y\nEND\n",
         {"D.PLD:8:2: warning: combinational loop: y -> Z1 -> y"}},
    };
    for (const auto& [body, warnings] : cases) {
        SCOPED_TRACE(body);
        const Result r = compile(body);
        EXPECT_TRUE(r.errors.empty()) << r.errors[0];
        std::vector<std::string> loops;
        for (const std::string& w : r.warnings)
            if (w.find("loop") != std::string::npos) loops.push_back(ktest::first_line(w));
        EXPECT_EQ(loops, warnings);
    }
}

}  // namespace
