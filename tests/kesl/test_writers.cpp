// The text of the output files for one small design on P16L8: the
// listing's fitted equations and term table, the documentation's symbol
// table, fuse plot and chip diagram, the PLA, HL and HEX files.
#include <gtest/gtest.h>

#include "kesl_support.h"

namespace {

// Y on pin 19 and Z on pin 18 are inverting outputs: their ORs program the
// complements, !A # !B and !A & !B.
const char* kDesign =
    "TITLE Small\nREVISION 2\nPINS\n A = 1\n !B = 2\n Y = 19\n Z = 18\nEQUATIONS\n"
    " Y = A & B\n Z = A # B\n Z.OE = A\nEND\n";

struct Files {
    ktest::TempDir dir;
    kesl::Compilation c;
    Files() {
        dir.file("S.PLD", kDesign);
        const kesl::Outcome out = ktest::compile_in(dir, "S", "lxfbih", "P16L8", c);
        EXPECT_EQ(out.status, 0) << (out.errors.empty() ? "" : out.errors[0]);
    }
    bool has(const char* file, const std::string& text) const {
        return dir.read(file).find(text) != std::string::npos;
    }
};

TEST(Writers, ListingShowsTheFittedTermsAndTheirCount) {
    const Files f;
    const std::string lst = f.dir.read("S.LST");
    EXPECT_TRUE(f.has("S.LST", "  !Z = !A & !B\n  Z.OE = A\n")) << lst;
    EXPECT_TRUE(f.has("S.LST", "  !Y = !A\n     # !B\n") || f.has("S.LST", "  !Y = !B\n     # !A\n")) << lst;
    EXPECT_TRUE(f.has("S.LST", "   19  Y                                   2          7\n")) << lst;
    EXPECT_TRUE(f.has("S.LST", "   18  Z                                   1          7\n")) << lst;
    EXPECT_TRUE(f.has("S.LST", "       Total                               3         56\n")) << lst;
    EXPECT_TRUE(f.has("S.LST", "\n0 errors, 0 warnings\n")) << lst;
}

TEST(Writers, DocumentHasSymbolsFusesAndPins) {
    const Files f;
    const std::string doc = f.dir.read("S.DOC");
    EXPECT_TRUE(f.has("S.DOC", "Design     Small, revision 2\nDevice     ZRM16L8 (P16L8), 20 pins\n")) << doc;
    EXPECT_TRUE(f.has("S.DOC", "  B                                  2  active low   input\n")) << doc;
    EXPECT_TRUE(f.has("S.DOC", "  Y                                 19  active high  combinational output\n"))
        << doc;
    // Y's enable row: every fuse blown (always on); Z's: only A's true column intact.
    EXPECT_TRUE(f.has("S.DOC", "      0 OE     0  ---- ---- ---- ---- ---- ---- ---- ----\n")) << doc;
    EXPECT_TRUE(f.has("S.DOC", "      8 OE   256  --X- ---- ---- ---- ---- ---- ---- ----\n")) << doc;
    EXPECT_TRUE(f.has("S.DOC", "                              A   1 |          | 20  VCC\n")) << doc;
    EXPECT_TRUE(f.has("S.DOC", "                             !B   2 |          | 19  Y\n")) << doc;
    EXPECT_TRUE(f.has("S.DOC", "                            GND  10 |          | 11  \n")) << doc;
}

TEST(Writers, PlaHlAndHex) {
    const Files f;
    const std::string pla = f.dir.read("S.PLA");
    EXPECT_TRUE(f.has("S.PLA", ".i 2\n.o 3\n.ilb A B\n.ob !Y !Z Z.OE\n.p 4\n")) << pla;
    for (const char* row : {"0- 100\n", "-0 100\n", "00 010\n", "1- 001\n"})
        EXPECT_TRUE(f.has("S.PLA", row)) << row << pla;
    EXPECT_TRUE(f.has("S.HL", "00000 " + std::string(32, 'H') + "\n00032 ")) << f.dir.read("S.HL");
    EXPECT_TRUE(f.has("S.HL", "00256 HHLH" + std::string(28, 'H') + "\n"));
    const std::string hex = f.dir.read("S.HEX");
    EXPECT_EQ(hex.rfind("\x02"
                        "FF FF FF FF ",
                        0),
              0u)
        << hex;
    char sum[16];
    std::snprintf(sum, sizeof sum, "\x03$S%04X,\n", unsigned{f.c.fit.fuses.checksum()});
    EXPECT_TRUE(f.has("S.HEX", sum)) << hex;
}

}  // namespace
