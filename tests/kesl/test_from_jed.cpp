// KESL --from-jed on maps made here from the library's layout: a GAL term
// whose PTD fuse is 0 is read as unused, a register that a term reads is
// kept, and an ATF22V10C map whose power-down fuse is on is refused, since
// no design can say it.
#include <gtest/gtest.h>

#include "kesl/from_jed.h"
#include "kesl_support.h"
#include "pld/gal.h"
#include "pld/library.h"

namespace {

const pld::Library& library() {
    static const base::Result<pld::Library> lib = pld::read_library(ktest::kit_library());
    EXPECT_TRUE(lib) << lib.error().text();
    return *lib;
}

const pld::Device& mode_of(const pld::Device& gal, const std::string& name) {
    for (const pld::Device& m : gal.modes)
        if (m.mode == name) return m;
    ADD_FAILURE() << gal.name << " has no mode " << name;
    return gal;
}

// Every fuse of `row` blown but those of `intact` (one column each).
void row(pld::FuseMap& f, const pld::Device& d, int r, std::initializer_list<int> intact) {
    f.fill(d.fuse(r, 0), d.columns, 1);
    for (int c : intact) f.set(d.fuse(r, c), 0);
}

// The equations of a design text: the lines after EQUATIONS, trimmed.
std::string equations(const std::string& text) {
    std::string eqs;
    size_t at = text.find("EQUATIONS\n");
    if (at == std::string::npos) return "(no EQUATIONS)";
    for (at += 10; at < text.size();) {
        const size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        line.erase(0, line.find_first_not_of(' '));
        if (line == "END") break;
        if (!line.empty()) eqs += line + "; ";
    }
    return eqs;
}

// A G16V8 in complex mode: pin 19 = P2 # P3 (rows 1, 2), enabled by P4
// (row 0); the PTD fuses of the rows named cleared.
TEST(FromJed, TermsDisabledByTheirPtdFuseAreUnused) {
    const pld::Device& gal = *library().find("G16V8");
    const pld::Device& mode = mode_of(gal, "complex");
    const struct {
        std::vector<int> disabled;
        std::string eqs;
    } cases[] = {
        {{}, "P19 = P2 # P3; P19.OE = P4; "},  {{2}, "P19 = P2; P19.OE = P4; "},
        {{1, 2}, "P19 = 0; P19.OE = P4; "},    {{0}, ""},  // never enabled: the pin is no output
        {{9}, "P19 = P2 # P3; P19.OE = P4; "},
    };
    // The centre cells, never driven, keep the design in complex mode.
    const std::string centre =
        "P16 = 0; P16.OE = 0; ; P16 never driven: its .OE keeps the design out of simple mode; "
        "P15 = 0; P15.OE = 0; ; P15 never driven: its .OE keeps the design out of simple mode; ";
    for (const auto& c : cases) {
        pld::Jedec jed;
        jed.fuses = pld::FuseMap(gal.fuses);
        pld::gal_program(gal, mode, {{false, false}}, "", jed.fuses);
        row(jed.fuses, gal, 0, {mode.input(4)->column});
        row(jed.fuses, gal, 1, {mode.input(2)->column});
        row(jed.fuses, gal, 2, {mode.input(3)->column});
        for (int r : c.disabled) jed.fuses.set(gal.fields.at("ptd").first + r, 0);
        const auto text = kesl::design_from_map(gal, jed, "T.JED");
        ASSERT_TRUE(text) << text.error().text();
        EXPECT_EQ(equations(*text), c.eqs + centre) << c.disabled.size() << " rows disabled";
    }
}

// A 22V10 register whose sum is empty and which is never enabled still
// feeds the array its flip-flop: kept where a used term reads it, so that
// the read back does not take its feedback for an input pin.
TEST(FromJed, AnUnusedRegisterThatATermReadsIsKept) {
    const pld::Device& gal = *library().find("G22V10");
    std::vector<pld::GalCell> cells(gal.outputs.size(), {false, false});
    cells[0] = {true, false};  // pin 23 combinational, active high
    pld::Jedec jed;
    jed.fuses = pld::FuseMap(gal.fuses);
    pld::gal_program(gal, gal, cells, "", jed.fuses);
    row(jed.fuses, gal, 1, {});  // pin 23 always enabled
    const pld::OutputCell& q = gal.outputs.back();
    ASSERT_EQ(q.pin, 14);
    row(jed.fuses, gal, 2, {q.feedback});  // the flip-flop's /Q: the pin's level inverted
    const auto text = kesl::design_from_map(gal, jed, "T.JED");
    ASSERT_TRUE(text) << text.error().text();
    EXPECT_EQ(equations(*text), "P23 = !P14; P14 := 0; P14.OE = 0; ");
    row(jed.fuses, gal, 2, {gal.input(2)->column});  // no term reads it: unused
    const auto unread = kesl::design_from_map(gal, jed, "T.JED");
    ASSERT_TRUE(unread) << unread.error().text();
    EXPECT_EQ(equations(*unread), "P23 = P2; ");
}

TEST(FromJed, AnAtf22v10MapWithItsPowerDownFuseOnIsRefused) {
    const pld::Device& gal = *library().find("A22V10");
    const int fuse = gal.fields.at("powerdown").first;
    pld::Jedec jed;
    jed.fuses = pld::FuseMap(gal.fuses);
    pld::gal_program(gal, gal, {{true, false}}, "", jed.fuses);  // pin 23 combinational, active high
    row(jed.fuses, gal, 1, {});                                  // its enable: always
    row(jed.fuses, gal, 2, {gal.input(2)->column});
    const auto off = kesl::design_from_map(gal, jed, "T.JED");
    ASSERT_TRUE(off) << off.error().text();
    EXPECT_EQ(equations(*off), "P23 = P2; ");
    jed.fuses.set(fuse, 1);
    const auto on = kesl::design_from_map(gal, jed, "T.JED");
    ASSERT_FALSE(on);
    EXPECT_EQ(on.error().text(), "T.JED: the power-down fuse " + std::to_string(fuse) +
                                     " of A22V10 is on (pin 4 powers the part down), which a design "
                                     "cannot say: not read back");
}

}  // namespace
