// The fuse-map simulator on small maps with known behaviour: each case is
// a fuse plot and a sequence of vectors with the levels they must give.
#include <gtest/gtest.h>

#include "pld/gal.h"
#include "pld/library.h"
#include "sim_fixture.h"
#include "tova/engine.h"
#include "tova/jed_design.h"

using tova::Cell;
using tova::Drive;
using tova::Model;
using tova::PinDrive;
using tova::Sim;

namespace {

constexpr Drive L = Drive::Low, H = Drive::High, C = Drive::Pulse;

struct Step {
    std::vector<PinDrive> drives;
    std::string expect;  // per watched pin: '0', '1', 'Z'; "!" when the step must not settle
};

struct Case {
    const char* name;
    Model model;
    std::vector<int> watch;  // pins read after each step
    std::vector<Step> steps;
};

std::string read(const Sim& s, const std::vector<int>& pins) {
    std::string r;
    for (int p : pins) r += !s.enabled(p) ? 'Z' : s.level(p) ? '1' : '0';
    return r;
}

Cell comb(int pin, std::vector<int> rows, bool inverting = false, int oe_row = -1) {
    Cell c;
    c.pin = pin;
    c.rows = std::move(rows);
    c.inverting = inverting;
    c.oe_row = oe_row;
    return c;
}

Cell reg(int pin, std::vector<int> rows, bool inverting = false, int oe_pin = 0) {
    Cell c = comb(pin, std::move(rows), inverting);
    c.registered = true;
    c.oe_pin = oe_pin;
    return c;
}

// A model of a 22V10's kind: rows 1 and 2 reset and preset every register.
Model with_reset_preset(Model m, int reset_row, int preset_row) {
    m.reset_row = reset_row;
    m.preset_row = preset_row;
    return m;
}

// A register fed back from its /Q behind a buffer that does not invert: the
// feedback's true column reads the pin's complement.
Model q_bar_feedback(Model m) {
    m.columns[0].complement = true;
    m.columns[1].complement = false;
    return m;
}

Cell reg_oe(int pin, std::vector<int> rows, int oe_row) {
    Cell c = reg(pin, std::move(rows));
    c.oe_row = oe_row;
    return c;
}

std::vector<Case> cases() {
    // Pin N is signal N-1; the register of cell i is signal pins+i.
    return {
        {"and",
         tt::model(3, 0, {0, 1}, {"X-X-"}, {comb(3, {0})}),
         {3},
         {{{{1, L}, {2, L}}, "0"},
          {{{1, H}, {2, L}}, "0"},
          {{{1, L}, {2, H}}, "0"},
          {{{1, H}, {2, H}}, "1"}}},
        {"inverted output",
         tt::model(3, 0, {0, 1}, {"X-X-"}, {comb(3, {0}, true)}),
         {3},
         {{{{1, H}, {2, H}}, "0"}, {{{1, H}, {2, L}}, "1"}}},
        {"sum of two rows, a complemented column",
         tt::model(3, 0, {0, 1}, {"X---", "---X"}, {comb(3, {0, 1})}),
         {3},
         {{{{1, L}, {2, H}}, "0"}, {{{1, H}, {2, H}}, "1"}, {{{1, L}, {2, L}}, "1"}}},
        {"all fuses intact: the term is never true",
         tt::model(2, 0, {0}, {"XX"}, {comb(2, {0})}),
         {2},
         {{{{1, L}}, "0"}, {{{1, H}}, "0"}}},
        {"all fuses blown: the term is always true",
         tt::model(2, 0, {0}, {"--"}, {comb(2, {0})}),
         {2},
         {{{{1, L}}, "1"}}},
        {"disabled output",
         tt::model(3, 0, {0, 1}, {"----", "XXXX"}, {comb(3, {0}, false, 1)}),
         {3},
         {{{{1, L}}, "Z"}, {{{1, H}}, "Z"}}},
        {"enable term follows its input",
         tt::model(3, 0, {0, 1}, {"--X-", "X---"}, {comb(3, {0}, false, 1)}),
         {3},
         {{{{1, L}, {2, H}}, "Z"}, {{{1, H}, {2, H}}, "1"}, {{{1, H}, {2, L}}, "0"}}},
        // Pin 3 disabled, driven from outside; pin 4 reads pin 3 through the array.
        {"a disabled pin feeds back what drives it",
         tt::model(4, 0, {2}, {"--", "XX", "X-"}, {comb(3, {0}, false, 1), comb(4, {2})}),
         {3, 4},
         {{{{3, L}}, "Z0"}, {{{3, H}}, "Z1"}}},
        // D = EN ^ Q from the register's own feedback; clock on pin 1.
        {"register with feedback toggles on clock pulses",
         tt::model(3, 1, {1, 3}, {"-XX-", "X--X"}, {reg(3, {0, 1})}),
         {3},
         {{{{1, C}, {2, H}}, "1"},
          {{{1, C}, {2, H}}, "0"},
          {{{1, C}, {2, H}}, "1"},
          {{{1, C}, {2, L}}, "1"},
          {{{1, H}, {2, H}}, "1"},  // clock held high: no edge, no load
          {{{1, L}, {2, H}}, "1"},
          {{{1, C}, {2, H}}, "0"}}},
        // The register loads the inverted sum, which is what the pin shows.
        {"inverting register loads the complement",
         tt::model(3, 1, {1, 3}, {"-XX-", "X--X"}, {reg(3, {0, 1}, true)}),
         {3},
         {{{{1, C}, {2, L}}, "1"}, {{{1, C}, {2, L}}, "0"}, {{{1, C}, {2, H}}, "0"}}},
        {"register enabled by a global pin, active low",
         tt::model(4, 1, {1}, {"X-"}, {reg(3, {0}, false, 4)}),
         {3},
         {{{{1, C}, {2, H}, {4, L}}, "1"}, {{{1, L}, {2, L}, {4, H}}, "Z"}, {{{1, L}, {4, L}}, "1"}}},
        // Two registers clock at once: a shift by one, never by two.
        {"registers load together",
         tt::model(4, 1, {1, 4}, {"X---", "--X-"}, {reg(3, {0}), reg(4, {1})}),
         {3, 4},
         {{{{1, C}, {2, H}}, "10"}, {{{1, C}, {2, L}}, "01"}, {{{1, C}, {2, L}}, "00"}}},
        // D = pin 3; pin 2 resets at once (AR), pin 4 presets at the clock
        // (SP); pin 5 shows Q, pin 6 /Q; reset wins over preset and D.
        {"asynchronous reset and synchronous preset",
         with_reset_preset(
             tt::model(6, 1, {1, 2, 3}, {"--X---", "X-----", "----X-"}, {reg(5, {0}), reg(6, {0}, true)}), 1,
             2),
         {5, 6},
         {{{{1, C}, {3, H}}, "10"},
          {{{2, H}}, "01"},
          {{{1, C}, {2, H}, {3, H}}, "01"},
          {{{1, C}, {3, H}}, "10"},
          {{{1, C}}, "01"},
          {{{4, H}}, "01"},  // no clock: the preset waits for it
          {{{1, C}, {4, H}}, "10"},
          {{{1, C}, {2, H}, {3, H}, {4, H}}, "01"}}},
        // D = the feedback's true column, which reads /Q: the register toggles.
        {"feedback from /Q reads the pin's complement",
         q_bar_feedback(tt::model(2, 1, {2}, {"X-"}, {reg(2, {0})})),
         {2},
         {{{{1, C}}, "1"}, {{{1, C}}, "0"}, {{{1, C}}, "1"}}},
        {"register with an enable row of its own",
         tt::model(3, 1, {1}, {"--", "X-"}, {reg_oe(3, {0}, 1)}),
         {3},
         {{{{1, C}, {2, H}}, "1"}, {{{2, L}}, "Z"}, {{{2, H}}, "1"}}},
        // Q = S | Q & !R, fed back from its pin: a latch settles and holds.
        {"combinational feedback latches",
         tt::model(3, 0, {0, 1, 2}, {"X-----", "---XX-"}, {comb(3, {0, 1})}),
         {3},
         {{{{1, H}}, "1"}, {{}, "1"}, {{{2, H}}, "0"}, {{}, "0"}}},
        // OUT = !(A & OUT): stable while A is low, a ring oscillator when high.
        {"oscillating loop is reported",
         tt::model(2, 0, {0, 1}, {"X-X-"}, {comb(2, {0}, true)}),
         {2},
         {{{{1, L}}, "1"}, {{{1, H}}, "!"}, {{{1, L}}, "1"}}},
    };
}

TEST(SimTest, SmallFuseMaps) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(tova::check_model(c.model), "");
        Sim s(c.model);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const bool settled = s.step(c.steps[i].drives);
            if (c.steps[i].expect == "!") {
                EXPECT_FALSE(settled);
                EXPECT_FALSE(s.unsettled().empty());
                continue;
            }
            EXPECT_TRUE(settled);
            EXPECT_EQ(read(s, c.watch), c.steps[i].expect);
        }
    }
}

TEST(SimTest, PreloadAndResetSetTheRegisters) {
    const Model m = tt::model(3, 1, {1, 3}, {"-XX-", "X--X"}, {reg(3, {0, 1})});
    Sim s(m);
    s.preload(0, true);
    ASSERT_TRUE(s.step({{2, L}}));
    EXPECT_TRUE(s.level(3));
    ASSERT_TRUE(s.step({{1, C}, {2, H}}));  // toggles from the preloaded 1
    EXPECT_FALSE(s.level(3));
    s.reset(true);
    ASSERT_TRUE(s.step({}));
    EXPECT_TRUE(s.reg(0));
}

TEST(SimTest, CheckModelRejectsWhatDoesNotExist) {
    struct Bad {
        const char* what;
        Model m;
    };
    Model too_wide = tt::model(2, 0, {0}, {}, {});
    too_wide.columns.resize(tova::kMaxColumns + 1);
    Model bad_column = tt::model(2, 0, {5}, {}, {});
    Model bad_row = tt::model(2, 0, {0}, {"--"}, {comb(2, {3})});
    Model bad_pin = tt::model(2, 0, {0}, {"--"}, {comb(9, {0})});
    Model no_clock = tt::model(2, 0, {0}, {"--"}, {reg(2, {0})});
    Model bad_reset = with_reset_preset(tt::model(2, 0, {0}, {"--"}, {comb(2, {0})}), 1, -1);
    for (const Bad& b : std::vector<Bad>{{"columns", too_wide},
                                         {"column", bad_column},
                                         {"row", bad_row},
                                         {"pin", bad_pin},
                                         {"clock", no_clock},
                                         {"reset or preset row", bad_reset}})
        EXPECT_NE(tova::check_model(b.m).find(b.what), std::string::npos) << tova::check_model(b.m);
}

// A GAL map in complex mode, its first cell (pin 19, on a 20V8 pin 22) the
// sum P2 # P3 always enabled (rows 0-2),
// with some terms' PTD fuses cleared: a disabled term is gone from the
// array, its enable too, on each part with PTD fuses.
TEST(SimTest, GalPtdFusesTakeTermsOutOfTheArray) {
    const auto lib = pld::read_library(ZIDEZ_SOURCE_DIR "/kit/ZRM.DL");
    ASSERT_TRUE(lib) << lib.error().text();
    const struct {
        std::vector<int> disabled;
        const char* out;  // for P2 P3 = 00, 01, 10, 11
    } cases[] = {{{}, "0111"}, {{2}, "0011"}, {{1}, "0101"}, {{1, 2}, "0000"}, {{0}, "ZZZZ"}, {{5}, "0111"}};
    for (const char* name : {"G16V8", "G20V8", "A16V8"}) {
        const pld::Device* gal = lib->find(name);
        ASSERT_NE(gal, nullptr) << name;
        const pld::Device* mode = nullptr;
        for (const pld::Device& m : gal->modes)
            if (m.mode == "complex") mode = &m;
        ASSERT_NE(mode, nullptr) << name;
        const int out = mode->outputs[0].pin;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + ", disabled rows " + std::to_string(c.disabled.size()));
            pld::Jedec jed;
            jed.fuses = pld::FuseMap(gal->fuses);
            pld::gal_program(*gal, *mode, {{false, false}}, "", jed.fuses);
            const int cols = gal->columns;
            jed.fuses.fill(0, cols, 1);  // the enable: always true
            for (auto [row, pin] : {std::pair{1, 2}, std::pair{2, 3}}) {
                jed.fuses.fill(row * cols, cols, 1);
                jed.fuses.set(row * cols + mode->input(pin)->column, 0);
            }
            for (int r : c.disabled) jed.fuses.set(gal->fields.at("ptd").first + r, 0);
            const auto d = tova::jed_design(*gal, jed, "T.JED");
            ASSERT_TRUE(d) << d.error().text();
            Sim s(d->model);
            std::string got;
            for (int v = 0; v < 4; ++v) {
                ASSERT_TRUE(s.step({{2, v & 2 ? H : L}, {3, v & 1 ? H : L}}));
                got += read(s, {out});
            }
            EXPECT_EQ(got, c.out);
        }
    }
}

}  // namespace
