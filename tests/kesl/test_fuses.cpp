// The fuse map a compile programs, read back through the device model
// (rows ANDed from their intact fuses, the OR, the buffer's inversion) and
// compared with the source equations over every combination of the signals
// they read, at every minimisation level and both polarities.
#include <gtest/gtest.h>

#include <cctype>

#include "kesl_support.h"

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The source's value of e when the array's pins have the levels in `levels`.
bool eval(const kesl::Expr& e, const kesl::SignalTable& s, std::uint64_t levels) {
    using Op = kesl::Expr::Op;
    switch (e.op) {
        case Op::Const:
            return e.value;
        case Op::Name: {
            const kesl::Signal& sig = s.at(upper(e.name));
            return ((levels >> sig.var & 1) != 0) != sig.active_low;
        }
        case Op::Not:
            return !eval(e.args[0], s, levels);
        case Op::And:
            return eval(e.args[0], s, levels) && eval(e.args[1], s, levels);
        case Op::Xor:
            return eval(e.args[0], s, levels) != eval(e.args[1], s, levels);
        case Op::Or:
            return eval(e.args[0], s, levels) || eval(e.args[1], s, levels);
    }
    return false;
}

struct Design {
    const char* device;
    const char* text;
};

const Design kDesigns[] = {
    {"P16L8",
     "PINS\n A=1\n B=2\n !C=3\n D=4\n E=5\n !X=19\n Y=18\n !Z=17\n W=16\nEQUATIONS\n"
     " X = A & B # !C & D\n Y = A ^ B ^ C\n Y.OE = D & !E\n Z = (A # B) & (C # D) & !(A & B)\n W = !Y & Z # "
     "1 & 0\nEND\n"},
    {"P20R6",
     "PINS\n CLK=1\n A=2\n B=3\n C=4\n OE=13\n P=22\n Q0=21\n !Q1=20\n !Q2=19\nEQUATIONS\n"
     " Q0 := !Q0\n Q1 := Q1 ^ Q0\n Q2 := Q2 ^ (Q1 & Q0) # A & B & C\n P = Q0 & Q1 & Q2\n P.OE = !A\nEND\n"},
    {"P20L10",
     "PINS\n A=1\n B=2\n C=3\n D=4\n O1=23\n !O2=22\n O3=21\nEQUATIONS\n"
     " O1 = A & B & C # !D\n O2 = A ^ B\n O2.OE = C\n O3 = O2 # D\nEND\n"},
};

TEST(Fuses, ProgrammedLogicEqualsTheSource) {
    for (const Design& d : kDesigns) {
        for (const char* level : {"m0", "m1", "m2", "m3", "m4", "rm1"}) {
            SCOPED_TRACE(std::string(d.device) + " " + level);
            ktest::TempDir dir;
            dir.file("D.PLD", d.text);
            kesl::Compilation c;
            const kesl::Outcome out = ktest::compile_in(dir, "D", level, d.device, c);
            ASSERT_EQ(out.status, 0) << (out.errors.empty() ? "" : out.errors[0]);
            std::uint64_t support = 0;
            for (const auto& [name, sig] : c.fit.signals)
                if (sig.var >= 0) support |= std::uint64_t{1} << sig.var;
            ASSERT_LE(__builtin_popcountll(support), 16);
            for (const kesl::FittedOutput& f : c.fit.outputs) {
                const bool low = f.decl->active_low;
                // Every assignment of the signals in the support.
                for (std::uint64_t sub = support;; sub = (sub - 1) & support) {
                    const bool want_pin = eval(f.equation->expr, c.fit.signals, sub) != low;
                    ASSERT_EQ(ktest::cell_level(c, *f.cell, sub), want_pin) << f.decl->name << " at " << sub;
                    if (f.cell->oe_row >= 0) {
                        const bool want_oe = !f.enable || eval(f.enable->expr, c.fit.signals, sub);
                        ASSERT_EQ(ktest::row_true(c, f.cell->oe_row, sub), want_oe)
                            << f.decl->name << ".OE at " << sub;
                    }
                    if (sub == 0) break;
                }
            }
            // A cell without an equation is off: its rows and its enable stay intact.
            for (const pld::OutputCell& cell : c.device->outputs) {
                bool used = false;
                for (const kesl::FittedOutput& f : c.fit.outputs) used |= f.cell == &cell;
                if (used) continue;
                for (int r = cell.first_row; r <= cell.last_row; ++r)
                    for (int col = 0; col < c.device->columns; ++col)
                        ASSERT_FALSE(c.fit.fuses.blown(c.device->fuse(r, col))) << "pin " << cell.pin;
                if (cell.oe_row >= 0) {
                    EXPECT_FALSE(ktest::row_true(c, cell.oe_row, 0));
                }
            }
        }
    }
}

}  // namespace
