// DOS wildcard matching: '*' and '?' over the name and the extension
// separately, without regard to ASCII case.
#include <gtest/gtest.h>

#include "platform/dosfs.h"

namespace {

struct MatchCase {
    const char* mask;
    const char* name;
    bool match;
};

class DosMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(DosMatch, Decides) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(plat::dos_match(c.mask, c.name), c.match) << "mask " << c.mask << " name " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosMatch,
    ::testing::Values(
        MatchCase{"*.PLD", "counter.pld", true}, MatchCase{"*.PLD", "TEST.PLD", true},
        MatchCase{"*.PLD", "TEST.PL", false}, MatchCase{"*.PLD", "TEST.PLDX", false},
        MatchCase{"*.PLD", "v1.2.pld", true},  // the extension follows the last dot
        MatchCase{"*.PLD", "PLD", false}, MatchCase{"*.PLD", ".", false}, MatchCase{"*.PLD", "..", false},
        MatchCase{"*.*", "Makefile", true}, MatchCase{"*.*", "a.b", true}, MatchCase{"*.*", ".", true},
        MatchCase{"*.*", "..", true}, MatchCase{"*", "Makefile", true}, MatchCase{"*", "a.pld", false},
        MatchCase{"PLD", "pld", true}, MatchCase{"PLD", "x.pld", false},
        MatchCase{"TEST?.PLD", "TEST.PLD", true},  // a trailing '?' may match nothing
        MatchCase{"TEST?.PLD", "test1.pld", true}, MatchCase{"TEST?.PLD", "TEST12.PLD", false},
        MatchCase{"?.*", "a", true}, MatchCase{"?.*", "ab", false}, MatchCase{"T*T.SI", "TEST.SI", true},
        MatchCase{"T*T.SI", "TEXT.SO", false}, MatchCase{"*.?", "a", true}, MatchCase{"*.?", "a.b", true},
        MatchCase{"*.?", "a.bc", false}, MatchCase{"CONFIG.OVR", "config.ovr", true},
        MatchCase{"CONFIG.OVR", "CONFIG.OVR.bak", false}, MatchCase{"*.DL", "P16L8.dl", true},
        MatchCase{"\xC9*.PLD", "\xC9t\xE9.pld", true},   // bytes above 0x7F match exactly
        MatchCase{"\xC9*.PLD", "\xE9t\xE9.pld", false},  // and are not case-folded
        MatchCase{"*X*.*", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", false}));

}  // namespace
