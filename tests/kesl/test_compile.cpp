// Whole compiles in a temporary directory: every error the compiler
// reports, what a failed compile leaves behind, and the files each option
// writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kesl_support.h"
#include "pld/jedec.h"

namespace {

const char* kHead =
    "TITLE t\nPINS\n CLK = 1\n A = 2\n B = 3\n C = 4\n D = 5\n E = 6\n F = 7\n OE = 11\n"
    " Q0 = 14\n Q1 = 15\n CY = 19\nEQUATIONS\n";  // equations start on line 15

using ktest::expect_excerpt;
using ktest::first_line;

struct ErrorCase {
    std::string body;     // after kHead, or a whole file when it starts with "!"
    std::string device;   // "" : the design's DEVICE line (none here)
    std::string message;  // the whole first error line
};

TEST(CompileErrors, EachErrorNamesItsPlace) {
    const ErrorCase cases[] = {
        {"Q0 := A $ B\nEND\n", "P16R4", "D.PLD:15:9: syntax error: unexpected character '$'"},
        {"Q0 := A & FOO\nEND\n", "P16R4", "D.PLD:15:11: unknown name FOO"},
        {"!TITLE t\nPINS\n A = 2\n a = 3\nEQUATIONS\nEND\n", "P16R4",
         "D.PLD:4:2: name a declared twice (first on line 3)"},
        {"!PINS\n A = 2\n B = 2\nEQUATIONS\nEND\n", "P16R4", "D.PLD:3:2: pin 2 declared twice (A and B)"},
        {"!PINS\n A = 25\nEQUATIONS\nEND\n", "P16R4", "D.PLD:2:2: A: pin 25 is not a pin of P16R4 (20 pins)"},
        {"!PINS\n G = 10\nEQUATIONS\nEND\n", "P16R4", "D.PLD:2:2: G: pin 10 of P16R4 is the ground pin"},
        {"A = B\nEND\n", "P16R4", "D.PLD:15:1: A cannot be an output: pin 2 of P16R4 is an input"},
        {"CY := A\nEND\n", "P16R4",
         "D.PLD:15:1: CY := needs a registered output: pin 19 of P16R4 is combinational"},
        {"Q0 = A\nEND\n", "P16R4",
         "D.PLD:15:1: Q0 = on a registered output: pin 14 of P16R4 is registered (write Q0 := ...)"},
        {"Q0 := A\nQ0.OE = B\nEND\n", "P16R4",
         "D.PLD:16:1: Q0.OE on a registered output: pin 14 of P16R4 is enabled by pin 11"},
        {"Q0 := A\nQ0 := B\nEND\n", "P16R4", "D.PLD:16:1: second equation for Q0 (first on line 15)"},
        {"CY = A\nCY.OE = A # B\nEND\n", "P16R4", "D.PLD:16:1: CY.OE is not one product term (it needs 2)"},
        {"CY.OE = A\nEND\n", "P16R4", "D.PLD:15:1: CY.OE without an equation for CY"},
        {"CY = CLK\nEND\n", "P16R4",
         "D.PLD:15:6: CLK cannot be used in an equation: pin 1 of P16R4 is the clock of the registered "
         "outputs"},
        {"CY = A\nQ1 = CY\nEND\n", "P16L8",
         "D.PLD:16:6: CY cannot be used in an equation: pin 19 of P16L8 has no feedback to the array"},
        // Parity of four signals needs all eight of its minterms; one more
        // unrelated term makes nine.
        {"!PINS\n A = 2\n B = 3\n C = 4\n D = 5\n E = 6\n F = 7\n !Q0 = 14\nEQUATIONS\n"
         "Q0 := A ^ B ^ C ^ D\n  # E & F\nEND\n",
         "P16R4", "D.PLD:10:1: too many product terms for Q0 (9, pin 14 of P16R4 has 8)"},
        // AR and SP: the device-wide reset and preset of a 22V10.
        {"Q0 := A\nAR = B\nEND\n", "P16R4",
         "D.PLD:16:1: AR = sets the asynchronous reset of the registers: P16R4 has none"},
        {"CY = A\nSP = B\nEND\n", "G16V8",
         "D.PLD:16:1: SP = sets the synchronous preset of the registers: G16V8 has none"},
        {"Q0 := A\nAR := B\nEND\n", "G22V10", "D.PLD:16:1: AR is written AR = expr"},
        {"Q0 := A\nSP = A # B\nEND\n", "G22V10", "D.PLD:16:1: SP is not one product term (it needs 2)"},
        {"Q0 := A\nAR = B\nAR = C\nEND\n", "G22V10", "D.PLD:17:1: second equation for AR (first on line 16)"},
        // With AR a register holds its signal as written: nine terms do not
        // fit pin 14's eight, though their complement would.
        {"!PINS\n A = 2\n B = 3\n C = 4\n D = 5\n E = 6\n F = 7\n G = 8\n H = 9\n I = 10\n R = 11\n Q = 14\n"
         "EQUATIONS\nQ := A # B # C # D # E # F # G # H # I\nAR = R\nEND\n",
         "G22V10",
         "D.PLD:14:1: too many product terms for Q (9, pin 14 of G22V10 has 8): its complement takes 1, but "
         "with AR or SP the register must hold Q as written"},
        {"CY = A\nEND\n", "", "D.PLD: no device: choose one, or name it in a DEVICE line"},
        {"CY = A\nEND\n", "P22V10",
         "D.PLD: unknown device P22V10 (" + ktest::kit_library() +
             " has P16L8 P16R4 P16R6 P16R8 P20L8 P20R4 P20R6 P20R8 P20L10 G16V8 G20V8 A16V8 G22V10 A22V10)"},
        {"!DEVICE P22V10\nPINS\nEQUATIONS\nEND\n", "",
         "D.PLD:1:8: unknown device P22V10 (" + ktest::kit_library() +
             " has P16L8 P16R4 P16R6 P16R8 P20L8 P20R4 P20R6 P20R8 P20L10 G16V8 G20V8 A16V8 G22V10 A22V10)"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.body);
        ktest::TempDir dir;
        dir.file("D.PLD", c.body[0] == '!' ? c.body.substr(1) : kHead + c.body);
        kesl::Compilation comp;
        const kesl::Outcome out = ktest::compile_in(dir, "D", "jal", c.device, comp);
        EXPECT_EQ(out.status, 1);
        const auto error = std::find_if(out.errors.begin(), out.errors.end(), [](const std::string& e) {
            return e.find(": warning: ") == std::string::npos;
        });
        ASSERT_NE(error, out.errors.end());
        EXPECT_EQ(first_line(*error), (dir.path / c.message).string());
        expect_excerpt(*error, dir.read("D.PLD"));
        // Only the listing is written, and it carries the message and its excerpt.
        EXPECT_FALSE(dir.exists("D.JED"));
        EXPECT_FALSE(dir.exists("D.ABS"));
        EXPECT_NE(dir.read("D.LST").find("*** " + *error + "\n"), std::string::npos) << dir.read("D.LST");
    }
}

TEST(CompileErrors, ListingPutsTheErrorUnderItsLine) {
    ktest::TempDir dir;
    dir.file("D.PLD", std::string(kHead) + "CY = A &\n  FOO\nEND\n");
    kesl::Compilation c;
    ktest::compile_in(dir, "D", "l", "P16R4", c);
    const std::string lst = dir.read("D.LST");
    const std::string expected = "  16    FOO\n*** " + (dir.path / "D.PLD:16:3: unknown name FOO").string() +
                                 "\n      FOO\n      ^\n  17  END\n";
    EXPECT_NE(lst.find(expected), std::string::npos) << lst;
    EXPECT_NE(lst.find("\n1 error, "), std::string::npos);
}

// A sum of minterms of A..E that level 1 leaves at 8 terms and level 2
// brings to 7, the rows of pin 19 of a P16L8: the message names the level.
TEST(CompileErrors, TooManyTermsNamesTheLevelThatFits) {
    std::string y = "Y = 0";
    for (int m : {0, 4, 9, 10, 11, 12, 13, 14, 16, 18, 19, 22, 25, 27, 30}) {
        y += "\n  #";
        for (int v = 0; v < 5; ++v)
            y += std::string(v ? " & " : " ") + ((m >> (4 - v) & 1) ? "" : "!") + "ABCDE"[v];
    }
    ktest::TempDir dir;
    dir.file("D.PLD", "PINS\n A = 2\n B = 3\n C = 4\n D = 5\n E = 6\n !Y = 19\nEQUATIONS\n" + y + "\nEND\n");
    const std::pair<const char*, std::string> cases[] = {
        {"m0", "(15, pin 19 of P16L8 has 7); fits at m2: 7 terms; use -m2"},
        {"m1", "(8, pin 19 of P16L8 has 7); fits at m2: 7 terms; use -m2"},
    };
    for (const auto& [level, tail] : cases) {
        kesl::Compilation c;
        const kesl::Outcome out = ktest::compile_in(dir, "D", std::string("j") + level, "P16L8", c);
        ASSERT_EQ(out.status, 1) << level;
        EXPECT_EQ(first_line(out.errors.at(0)),
                  (dir.path / "D.PLD").string() + ":9:1: too many product terms for Y " + tail);
    }
    kesl::Compilation c;
    EXPECT_EQ(ktest::compile_in(dir, "D", "jm2", "P16L8", c).status, 0);
}

TEST(CompileErrors, FilesAndLibrary) {
    ktest::TempDir dir;
    kesl::Compilation c;
    kesl::Outcome out = ktest::compile_in(dir, "NONE", "j", "P16R4", c);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.errors.at(0), "KESL: " + (dir.path / "NONE").string() + ".PLD: no such design file");

    dir.file("D.PLD", std::string(kHead) + "END\n");
    kesl::Request r;
    r.flags = "ju";
    r.library = (dir.path / "BAD.DL").string();
    r.device = "P16R4";
    r.design = (dir.path / "D").string();
    kesl::Compilation c2;
    out = kesl::compile(r, c2);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.errors.at(0),
              (dir.path / "D.PLD").string() + ": the device library cannot be used: " + r.library +
                  ": cannot read the device library: cannot open: No such file or directory");

    dir.file("BAD.DL", "device X\n pins 20\n");
    kesl::Compilation c3;
    out = kesl::compile(r, c3);
    EXPECT_NE(out.errors.at(0).find(r.library + ":1: device X has no end"), std::string::npos)
        << out.errors.at(0);

    r.flags = "jz";
    EXPECT_EQ(kesl::compile(r, c3).errors.at(0), "KESL: unknown option 'z'");
}

TEST(Compile, FailedCompileKeepsThePreviousOutputs) {
    ktest::TempDir dir;
    dir.file("D.PLD", std::string(kHead) + "CY = A & B\nEND\n");
    kesl::Compilation c;
    ASSERT_EQ(ktest::compile_in(dir, "D", "ja", "P16R4", c).status, 0);
    const std::string jed = dir.read("D.JED"), abs = dir.read("D.ABS");
    dir.file("D.PLD", std::string(kHead) + "CY = A & \nEND\n");
    kesl::Compilation c2;
    EXPECT_EQ(ktest::compile_in(dir, "D", "ja", "P16R4", c2).status, 1);
    EXPECT_EQ(dir.read("D.JED"), jed);
    EXPECT_EQ(dir.read("D.ABS"), abs);
}

// A recompile replaces NAME.JED whole and keeps the mode its owner gave it.
TEST(Compile, ARecompileKeepsTheJedecFilesMode) {
    ktest::TempDir dir;
    dir.file("D.PLD", std::string(kHead) + "CY = A & B\nEND\n");
    kesl::Compilation c;
    ASSERT_EQ(ktest::compile_in(dir, "D", "j", "P16R4", c).status, 0);
    const std::string jed = (dir.path / "D.JED").string(), before = dir.read("D.JED");
    ASSERT_EQ(::chmod(jed.c_str(), 0640), 0);
    dir.file("D.PLD", std::string(kHead) + "CY = A & !B\nEND\n");
    kesl::Compilation c2;
    ASSERT_EQ(ktest::compile_in(dir, "D", "j", "P16R4", c2).status, 0);
    EXPECT_NE(dir.read("D.JED"), before);
    struct stat st {};
    ASSERT_EQ(::stat(jed.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(Compile, EachOptionWritesItsFile) {
    struct Case {
        const char* flags;
        std::vector<const char*> files;
    } cases[] = {
        {"j", {"D.JED"}},
        {"h", {"D.HEX"}},
        {"i", {"D.HL"}},
        {"a", {"D.ABS"}},
        {"l", {"D.LST"}},
        {"x", {"D.DOC"}},
        {"f", {"D.DOC"}},
        {"b", {"D.PLA"}},
        {"s", {"D.ABS"}},
        {"pdrgwm2", {}},
        {"jhiablxf", {"D.JED", "D.HEX", "D.HL", "D.ABS", "D.LST", "D.DOC", "D.PLA"}},
    };
    const char* all[] = {"D.JED", "D.HEX", "D.HL", "D.ABS", "D.LST", "D.DOC", "D.PLA"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        ktest::TempDir dir;
        dir.file("D.pld", std::string(kHead) + "CY = A & !B\nQ0 := Q0 ^ C\nEND\n");  // any case of .PLD
        kesl::Compilation c;
        const kesl::Outcome out = ktest::compile_in(dir, "D", k.flags, "P16R4", c);
        ASSERT_EQ(out.status, 0) << (out.errors.empty() ? "" : out.errors[0]);
        for (const char* f : all) {
            const bool wanted = std::find_if(k.files.begin(), k.files.end(), [&](const char* w) {
                                    return std::string(w) == f;
                                }) != k.files.end();
            EXPECT_EQ(dir.exists(f), wanted) << f;
        }
    }
}

TEST(Compile, NotesForOptionsWithoutEffectHere) {
    ktest::TempDir dir;
    dir.file("D.PLD", std::string("DEVICE P16L8\n") + kHead + "CY = A\nEND\n");
    kesl::Compilation c;
    const kesl::Outcome out = ktest::compile_in(dir, "D", "pdrsm2", "P16R4", c);
    ASSERT_EQ(out.status, 0);
    const std::vector<std::string> expected = {
        "The command line names device P16R4, the DEVICE line P16L8: compiled for P16R4.",
        "Option p: this compiler does not write PDIF files.",
        "Option d: P16R4 has no programmable OR terms; its unused product terms are always left off.",
        "Option r: product-term merging is repressed at minimization level 1 only.",
    };
    for (const std::string& e : expected)
        EXPECT_NE(std::find(out.messages.begin(), out.messages.end(), e), out.messages.end()) << e;
    EXPECT_NE(std::find(out.messages.begin(), out.messages.end(), "Option s: there is no D.SI to simulate."),
              out.messages.end());
    EXPECT_TRUE(out.simulate);
    EXPECT_TRUE(out.simulation_input.empty());
}

TEST(Compile, JedecCarriesTheFitAndTheSecurityFuse) {
    ktest::TempDir dir;
    dir.file("D.PLD", std::string(kHead) + "CY = A & !B\nEND\n");
    for (const char* flags : {"j", "jg"}) {
        kesl::Compilation c;
        ASSERT_EQ(ktest::compile_in(dir, "D", flags, "P16R4", c).status, 0);
        const auto jed = pld::jedec_read(dir.read("D.JED"), "D.JED");
        ASSERT_TRUE(jed) << jed.error().text();
        EXPECT_EQ(jed->fuses, c.fit.fuses);
        EXPECT_EQ(jed->pins, 20);
        EXPECT_EQ(jed->security, std::string(flags) == "jg");
    }
}

}  // namespace

namespace {

TEST(CompileWarnings, UnusedAndIdlePinsAreWarnedAbout) {
    struct Case {
        const char* design;
        const char* device;
        std::string warning;
    } cases[] = {
        {"PINS\n A = 2\n B = 3\n Y = 19\nEQUATIONS\n Y = A\nEND\n", "P16R4",
         "D.PLD:3:2: warning: B is declared but not used"},
        {"PINS\n A = 2\n Q = 15\n Y = 19\nEQUATIONS\n Y = A & Q\nEND\n", "P16R4",
         "D.PLD:3:2: warning: Q is read but has no equation: pin 15 of P16R4 is a registered output, loading "
         "0"},
        {"PINS\n A = 2\n Q = 15\n Y = 19\nEQUATIONS\n Y = A\nEND\n", "P16R4",
         "D.PLD:3:2: warning: Q has no equation: pin 15 of P16R4 is a registered output, loading 0"},
        {"PINS\n A = 2\n Y = 19\n Z = 18\nEQUATIONS\n Z = A\nEND\n", "P16L8",
         "D.PLD:3:2: warning: Y has no equation, and pin 19 of P16L8 cannot be an input"},
        // Read in another case, and only by a don't-care.
        {"PINS\n A = 2\n B = 3\n D = 4\n Y = 19\nEQUATIONS\n Y = a\n Y.DC = b\nEND\n", "P16R4",
         "D.PLD:4:2: warning: D is declared but not used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        ktest::TempDir dir;
        dir.file("D.PLD", c.design);
        kesl::Compilation comp;
        const kesl::Outcome out = ktest::compile_in(dir, "D", "a", c.device, comp);
        EXPECT_EQ(out.status, 0);
        ASSERT_EQ(out.errors.size(), 1u);
        EXPECT_EQ(first_line(out.errors[0]), (dir.path / c.warning).string());
        expect_excerpt(out.errors[0], c.design);
    }
    // The idle register is an output of the absolute file, not an input.
    ktest::TempDir dir;
    dir.file("D.PLD", cases[2].design);
    kesl::Compilation comp;
    ktest::compile_in(dir, "D", "a", "P16R4", comp);
    EXPECT_NE(dir.read("D.ABS").find("\npin 15 Q reg high\n"), std::string::npos) << dir.read("D.ABS");
}

}  // namespace

namespace {

// On a GAL each output takes the polarity of fewer product terms, ties as
// written; with AR or SP a register keeps the polarity written. The cell's
// polarity fuse (XOR of a 16V8, S0 of a 22V10: 1 shows the OR) says which.
TEST(GalPolarity, FewerTermsWinTiesAsWritten) {
    struct Case {
        const char* device;
        const char* pins;
        const char* equations;
        int fuse;   // the polarity fuse of the output's cell
        int value;  // 1: the OR computes the signal, 0: its complement
        int terms;  // the product terms programmed
    } cases[] = {
        {"G16V8", " Y = 19\n", "Y = A # B # C # D\n", 2048, 0, 1},        // !Y is one term
        {"G16V8", " Y = 19\n", "Y = A & B\n", 2048, 1, 1},                // as written is fewer
        {"G16V8", " Y = 19\n", "Y = A ^ B\n", 2048, 1, 2},                // a tie: as written
        {"G16V8", " !Y = 19\n", "Y = A & B\n", 2048, 0, 1},               // as written (low) is fewer
        {"G16V8", " !Y = 19\n", "Y = A # B # C\n", 2048, 1, 1},           // the pin's level is one term
        {"G16V8", " !Y = 19\n", "Y = A ^ B\n", 2048, 0, 2},               // a tie: as written (low)
        {"G22V10", " Q = 23\n", "Q := A # B # C\n", 5808, 0, 1},          // the register's complement
        {"G22V10", " Q = 23\n", "Q := A # B # C\nAR = D\n", 5808, 1, 3},  // held as written by AR
        {"G22V10", " !Q = 23\n", "Q := A & B\nSP = D\n", 5808, 0, 1},     // held: low as written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + ": " + c.pins + c.equations);
        ktest::TempDir dir;
        dir.file("P.PLD", std::string("TITLE t\nPINS\n A = 2\n B = 3\n C = 4\n D = 5\n") + c.pins +
                              "EQUATIONS\n" + c.equations + "END\n");
        kesl::Compilation comp;
        const kesl::Outcome out = ktest::compile_in(dir, "P", "j", c.device, comp);
        ASSERT_EQ(out.status, 0) << (out.errors.empty() ? "" : out.errors[0]);
        EXPECT_EQ(comp.fit.fuses.get(c.fuse), c.value);
        ASSERT_EQ(comp.fit.outputs.size(), 1u);
        EXPECT_EQ(static_cast<int>(comp.fit.outputs[0].terms.size()), c.terms);
    }
}

}  // namespace
