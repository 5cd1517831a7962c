// The device library: the kit's nine devices as their data sheets give
// them, and the checks made on load.
#include <gtest/gtest.h>

#include <tuple>

#include "pld/library.h"

namespace {

const pld::Library& kit_library() {
    static const base::Result<pld::Library> lib = pld::read_library(ZRM_KIT_DIR "/ZRM.DL");
    if (!lib) ADD_FAILURE() << lib.error().text();
    return lib.value();
}

struct DeviceCase {
    const char* name;
    int pins, fuses, columns, registered, terms_each, clock, enable;
    int first_output_pin;  // the cell of rows 0.., pin of the highest output
};

TEST(Library, KitDevicesHaveTheirDataSheetShape) {
    const DeviceCase cases[] = {
        {"P16L8", 20, 2048, 32, 0, 7, 0, 0, 19},  {"P16R4", 20, 2048, 32, 4, 7, 1, 11, 19},
        {"P16R6", 20, 2048, 32, 6, 7, 1, 11, 19}, {"P16R8", 20, 2048, 32, 8, 8, 1, 11, 19},
        {"P20L8", 24, 2560, 40, 0, 7, 0, 0, 22},  {"P20R4", 24, 2560, 40, 4, 7, 1, 13, 22},
        {"P20R6", 24, 2560, 40, 6, 7, 1, 13, 22}, {"P20R8", 24, 2560, 40, 8, 8, 1, 13, 22},
        {"P20L10", 24, 1600, 40, 0, 3, 0, 0, 23},
    };
    const pld::Library& lib = kit_library();
    size_t pals = 0;
    for (const pld::Device& d : lib.devices) pals += !d.has_modes() && !d.has_configurable_cells();
    EXPECT_EQ(pals, std::size(cases));
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const pld::Device* d = lib.find(c.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->pins, c.pins);
        EXPECT_EQ(d->fuses, c.fuses);
        EXPECT_EQ(d->columns, c.columns);
        EXPECT_EQ(d->clock, c.clock);
        EXPECT_EQ(d->enable, c.enable);
        EXPECT_EQ(d->array_rows() * d->columns, d->fuses);
        EXPECT_EQ(d->outputs.front().pin, c.first_output_pin);
        EXPECT_EQ(d->outputs.front().first_row, d->outputs.front().registered() ? 0 : 1);
        int registered = 0;
        for (const pld::OutputCell& out : d->outputs) {
            registered += out.registered();
            EXPECT_TRUE(out.inverting);
            // Combinational cells: one enable row and the rest OR terms;
            // registered cells: all rows OR terms, enabled by the pin.
            EXPECT_EQ(out.terms(), out.registered() ? c.terms_each + (c.terms_each == 7) : c.terms_each);
            EXPECT_EQ(out.oe_row >= 0, !out.registered());
        }
        EXPECT_EQ(registered, c.registered);
        // Every column pair of the array is driven by exactly one signal.
        for (int col = 0; col < d->columns; col += 2) EXPECT_NE(d->pin_of_column(col), 0) << "column " << col;
    }
}

// The GALs: one map, three modes; each mode a whole device of its own whose
// cells carry their polarity and configuration fuses.
TEST(Library, GalDevicesHaveThreeModes) {
    struct GalCase {
        const char* name;
        int pins, fuses, columns, clock, enable, base;
    };
    for (const GalCase& c :
         {GalCase{"G16V8", 20, 2194, 32, 1, 11, 2048}, GalCase{"G20V8", 24, 2706, 40, 1, 13, 2560}}) {
        SCOPED_TRACE(c.name);
        const pld::Device* d = kit_library().find(c.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->fuses, c.fuses);
        ASSERT_EQ(d->modes.size(), 3u);
        EXPECT_EQ(d->fields.at("ptd").first, c.base + 80);
        EXPECT_EQ(d->fields.at("ptd").count, 64);
        EXPECT_EQ(d->fields.at("signature").count, 64);
        EXPECT_EQ(d->fields.at("syn").first, c.fuses - 2);
        EXPECT_EQ(d->fields.at("ac0").first, c.fuses - 1);
        const std::map<std::string, std::pair<int, int>> bits = {
            {"simple", {1, 0}}, {"complex", {1, 1}}, {"registered", {0, 1}}};
        for (const pld::Device& m : d->modes) {
            SCOPED_TRACE(m.mode);
            EXPECT_EQ(m.mode_bits.at("syn"), bits.at(m.mode).first);
            EXPECT_EQ(m.mode_bits.at("ac0"), bits.at(m.mode).second);
            EXPECT_EQ(m.clock, m.mode == "registered" ? c.clock : 0);
            EXPECT_EQ(m.enable, m.mode == "registered" ? c.enable : 0);
            EXPECT_EQ(m.array_rows(), 64);
            ASSERT_EQ(m.outputs.size(), 8u);
            for (size_t i = 0; i < 8; ++i) {
                const pld::OutputCell& out = m.outputs[i];
                EXPECT_FALSE(out.inverting);
                EXPECT_EQ(out.fields.at("xor").first, c.base + static_cast<int>(i));
                EXPECT_EQ(out.fields.at("ac1").first, c.base + 72 + static_cast<int>(i));
                EXPECT_EQ(out.terms(), m.mode == "complex" ? 7 : 8);
            }
            // In simple mode the two centre cells have no feedback, in
            // complex mode the two outer ones; every column is driven.
            int without_feedback = 0;
            for (const pld::OutputCell& out : m.outputs) without_feedback += out.feedback < 0;
            EXPECT_EQ(without_feedback, m.mode == "registered" ? 0 : 2);
            for (int col = 0; col < m.columns; col += 2)
                EXPECT_NE(m.pin_of_column(col), 0) << "column " << col;
        }
        EXPECT_EQ(d->find_mode("simple")->output(c.pins == 20 ? 15 : 18)->feedback, -1);
        EXPECT_EQ(d->find_mode("complex")->output(c.pins == 20 ? 19 : 22)->feedback, -1);
        EXPECT_NE(d->find_mode("complex")->input(1), nullptr);
        EXPECT_EQ(d->find_mode("registered")->input(1), nullptr);
    }
}

// The 22V10s: ten cells of 8 to 16 terms between the reset row 0 and the
// preset row 131, each with its enable row and its S0 and S1 fuses; pin 1 is
// the clock and an input; the ATF22V10C has one fuse more, its power-down.
TEST(Library, TwentyTwoVTenCells) {
    for (const char* name : {"G22V10", "A22V10"}) {
        SCOPED_TRACE(name);
        const pld::Device* d = kit_library().find(name);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->has_configurable_cells());
        EXPECT_FALSE(d->has_modes());
        EXPECT_EQ(d->columns, 44);
        EXPECT_EQ(d->clock, 1);
        EXPECT_EQ(d->enable, 0);
        ASSERT_NE(d->input(1), nullptr);
        EXPECT_EQ(d->input(1)->column, 0);
        EXPECT_EQ(d->reset_row, 0);
        EXPECT_EQ(d->preset_row, 131);
        EXPECT_EQ(d->array_rows(), 132);
        ASSERT_EQ(d->outputs.size(), 10u);
        const int terms[] = {8, 10, 12, 14, 16, 16, 14, 12, 10, 8};
        for (size_t i = 0; i < 10; ++i) {
            const pld::OutputCell& out = d->outputs[i];
            EXPECT_EQ(out.pin, 23 - static_cast<int>(i));
            EXPECT_TRUE(out.configurable());
            EXPECT_EQ(out.terms(), terms[i]);
            EXPECT_EQ(out.oe_row, out.first_row - 1);
            EXPECT_EQ(out.fields.at("s0").first, 5808 + 2 * static_cast<int>(i));
            EXPECT_EQ(out.fields.at("s1").first, 5809 + 2 * static_cast<int>(i));
        }
        EXPECT_EQ(d->fields.at("signature").first, 5828);
        EXPECT_EQ(d->fields.at("signature").count, 64);
        for (int col = 0; col < d->columns; col += 2) EXPECT_NE(d->pin_of_column(col), 0) << "column " << col;
    }
    const pld::Device* a = kit_library().find("A22V10");
    EXPECT_EQ(a->fuses, 5893);
    EXPECT_EQ(a->powerdown_pin, 4);
    EXPECT_EQ(a->fields.at("powerdown").first, 5892);
    EXPECT_EQ(kit_library().find("G22V10")->fuses, 5892);
    EXPECT_EQ(kit_library().find("G22V10")->powerdown_pin, 0);
}

// The ATF16V8B is read as the GAL16V8: the same map, modes and cells.
TEST(Library, Atf16v8IsTheGal16v8Map) {
    const pld::Device* a = kit_library().find("A16V8");
    const pld::Device* g = kit_library().find("G16V8");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->part, "ATF16V8B");
    EXPECT_EQ(a->fuses, g->fuses);
    ASSERT_EQ(a->modes.size(), g->modes.size());
    for (size_t m = 0; m < a->modes.size(); ++m) {
        ASSERT_EQ(a->modes[m].outputs.size(), g->modes[m].outputs.size());
        for (size_t i = 0; i < a->modes[m].outputs.size(); ++i) {
            EXPECT_EQ(a->modes[m].outputs[i].first_row, g->modes[m].outputs[i].first_row);
            EXPECT_EQ(a->modes[m].outputs[i].feedback, g->modes[m].outputs[i].feedback);
            EXPECT_EQ(a->modes[m].outputs[i].fields, g->modes[m].outputs[i].fields);
        }
    }
    for (const auto& [name, r] : g->fields) EXPECT_EQ(a->fields.at(name).first, r.first) << name;
}

TEST(Library, FindIgnoresCase) {
    EXPECT_NE(kit_library().find("p16r4"), nullptr);
    EXPECT_EQ(kit_library().find("P22V10"), nullptr);
}

TEST(Library, KnownFeedbackAndRowsOfP16R4) {
    const pld::Device* d = kit_library().find("P16R4");
    ASSERT_NE(d, nullptr);
    const pld::OutputCell* q = d->output(17);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->registered());
    EXPECT_EQ(d->fuse(q->first_row, 0), 512);
    EXPECT_EQ(d->pin_of_column(10), 17);
    EXPECT_EQ(d->input(2)->column, 0);
    EXPECT_EQ(d->input(1), nullptr);  // the clock reaches no column
    EXPECT_EQ(d->output(19)->oe_row, 0);
}

TEST(Library, ExtraFuseFieldsAreKept) {
    const char* text =
        "device G\n pins 20\n fuses 2100\n columns 32\n input 2 0\n"
        " output 19 comb rows=1-7 oe=0 xor=2048 ptd=2050-2057\n fuse syn 2099\nend\n";
    const auto lib = pld::parse_library(text, "T.DL");
    ASSERT_TRUE(lib) << lib.error().text();
    const pld::Device& d = lib->devices[0];
    EXPECT_EQ(d.fields.at("syn").first, 2099);
    EXPECT_EQ(d.outputs[0].fields.at("xor").first, 2048);
    EXPECT_EQ(d.outputs[0].fields.at("ptd").count, 8);
    EXPECT_FALSE(d.outputs[0].inverting);
    EXPECT_EQ(d.part, "G");
}

// Keywords in any case, blanks of every kind, comments and a last line
// without its newline read as the plain form does.
TEST(Library, CaseBlanksAndTheLastLineDoNotChangeADevice) {
    const char* plain =
        "device g\n pins 20\n fuses 2100\n columns 32\n input 2 0\n"
        " output 19 comb rows=1-7 oe=0 xor=2048 invert\n fuse syn 2099\nend\n";
    const char* written =
        "; a comment\r\nDEVICE g ; the name\r\n\tPins\v20\r\n FUSES 2100\f\n Columns 32;\n InPut 2 0\n"
        " OUTPUT 19 Comb ROWS=1-7 Oe=0 XOR=2048 Invert\n Fuse SYN 2099\n  End ; last line, no newline";
    const auto a = pld::parse_library(plain, "T.DL");
    const auto b = pld::parse_library(written, "T.DL");
    ASSERT_TRUE(a) << a.error().text();
    ASSERT_TRUE(b) << b.error().text();
    const pld::Device& x = a->devices[0];
    const pld::Device& y = b->devices[0];
    EXPECT_EQ(y.name, "G");
    EXPECT_EQ(std::tie(x.pins, x.fuses, x.columns), std::tie(y.pins, y.fuses, y.columns));
    ASSERT_EQ(y.inputs.size(), 1u);
    EXPECT_EQ(y.inputs[0].column, 0);
    ASSERT_EQ(y.outputs.size(), 1u);
    EXPECT_EQ(
        std::tie(x.outputs[0].first_row, x.outputs[0].last_row, x.outputs[0].oe_row, x.outputs[0].inverting),
        std::tie(y.outputs[0].first_row, y.outputs[0].last_row, y.outputs[0].oe_row, y.outputs[0].inverting));
    EXPECT_EQ(x.outputs[0].fields, y.outputs[0].fields);
    EXPECT_EQ(x.fields, y.fields);
}

TEST(Library, ErrorsNameTheLine) {
    const std::string head = "device X\n pins 20\n fuses 64\n columns 32\n";
    const std::string gal = head + " fuse syn 60\n fuse ac0 61\n fuse ptd 62\n";
    const std::string cell = " input 2 0\n output 19 comb rows=1 oe=0\n";
    struct Case {
        std::string text;
        int line;
        const char* message;
    } cases[] = {
        {"", 0, "no devices"},
        {"pins 20\n", 1, "outside a device"},
        {head + " input 2 0\n", 1, "has no end"},
        // A fault found when the device is checked whole names its own line.
        {head + " input 21 0\n output 19 comb rows=1 oe=0\nend\n", 5, "input pin 21 is not in the package"},
        {head + " input 2 0\n input 3 0\n output 19 comb rows=1 oe=0\nend\n", 6, "column 0 used twice"},
        {head + " input 2 1\n output 19 comb rows=1 oe=0\nend\n", 5, "column 1 is not an even column"},
        {head + " output 19 comb rows=0-1 oe=1\nend\n", 5, "row 1 used twice"},
        {head + " output 19 comb rows=1-2 oe=0\nend\n", 5, "row 2 is outside the map"},
        {head + " output 19 reg rows=0-1\nend\n", 5, "needs the device's clock and enable pins"},
        {head + " power 21\n" + cell + "end\n", 5, "power pin 21 is not in the package"},
        {head + cell + " fuse x 64\nend\n", 7, "fuse x lies outside the 64 fuses"},
        {head + " output 19 comb rows=1 oe=0 xor=64\nend\n", 5, "xor lies outside the 64 fuses"},
        {"device X\n pins 20\n fuses 64\n" + cell + "end\n", 1, "pins, fuses and columns must be given"},
        {head + " output 19 latch rows=0\nend\n", 5, "kind must be comb, reg or cell"},
        {head + " output 19 comb rows=a-b\nend\n", 5, "bad number or range"},
        {head + " colour red\nend\n", 5, "unknown keyword 'colour'"},
        {head + " colour red", 5, "unknown keyword 'colour'"},  // the last line, without its newline
        {head + cell + " fuse x 64\nend", 7, "fuse x lies outside the 64 fuses"},
        // A fuse is named without regard to case; its line is the one that
        // gave it last.
        {head + cell + " fuse x 1\n FUSE X 64\nend\n", 8, "fuse x lies outside the 64 fuses"},
        {"device X\n PiNs 29\n", 2, "pins takes one number from 1 to 28"},
        {head + " output 19 comb rows=1 oe=0\nend\n" + head, 7, "device X defined twice"},
        // Every number is bounded by what a device of these families can
        // have, so no sum or product of them overflows.
        {head + cell + " fuse syn 2147483647\nend\n", 7,
         "fuse takes a name and a fuse or range (fuses 0 to 8191)"},
        {head + cell + " fuse x 0-2147483647\nend\n", 7, "fuse takes a name and a fuse or range"},
        {head + cell + " fuse signature 2147483600-2147483647\nend\n", 7, "fuse takes a name"},
        {head + cell + " fuse x 99999999999999999999\nend\n", 7, "fuse takes a name"},
        {head + " input 2 0\n output 19 comb rows=1 oe=0 xor=2147483647\nend\n", 6,
         "bad number or range in 'xor=2147483647' (numbers run from 0 to 8191)"},
        {head + " output 19 comb rows=0-2147483647\nend\n", 5, "bad number or range"},
        {head + " output 19 comb rows=1-8191 oe=0\nend\n", 5, "row 2 is outside the map"},
        {"device X\n pins 2147483647\n", 2, "pins takes one number from 1 to 28"},
        {"device X\n pins 29\n", 2, "pins takes one number from 1 to 28"},
        {"device X\n pins 0\n", 2, "pins takes one number from 1 to 28"},
        {"device X\n fuses 1000000000\n", 2, "fuses takes one number from 1 to 8192"},
        {"device X\n fuses 8193\n", 2, "fuses takes one number from 1 to 8192"},
        {"device X\n columns 66\n", 2, "columns takes one number from 2 to 64"},
        {"device X\n clock -1\n", 2, "clock takes one number from 1 to 28"},
        {head + " input 2 2147483647\n", 5, "input takes a pin (1 to 28) and a column (0 to 63)"},
        {head + " output 4294967315 comb rows=1\n", 5, "output takes a pin (1 to 28)"},
        {"device X\n pins 20\n fuses 16\n columns 32\n" + cell + "end\n", 4, "more columns than fuses"},
        // configurable cells, reset and preset rows, power-down
        {head + " clock 1\n output 19 cell rows=1 oe=0 feedback=2 s0=60\nend\n", 6,
         "needs the device's clock pin, an enable row, a feedback and the fuses s0 and s1"},
        {head + " output 19 cell rows=1 oe=0 feedback=2 s0=60 s1=61\nend\n", 5, "configurable cell needs"},
        {head + " clock 1\n enable 11\n output 19 reg rows=1 oe=0\nend\n", 7, "has no enable row"},
        {head + " reset 1\n output 19 comb rows=1 oe=0\nend\n", 6, "row 1 used twice"},
        {head + " preset 2\n output 19 comb rows=1 oe=0\nend\n", 5, "preset row 2 is outside the map"},
        {head + " reset x\n", 5, "reset takes a row"},
        {head + " powerdown 4\n", 5, "powerdown takes a pin and a fuse"},
        {head + " powerdown 4 70\n input 4 0\n output 19 comb rows=1 oe=0\nend\n", 5,
         "fuse powerdown lies outside"},
        {head + " powerdown 5 63\n input 4 0\n output 19 comb rows=1 oe=0\nend\n", 5,
         "power-down pin 5 is not an input"},
        // devices with modes
        {gal + " mode a syn=1\n input 2 0\n", 8, "mode a of device X has no end"},
        {head + " fuse syn 60\n mode a sync=1\n", 6, "mode bit sync is not a fuse"},
        {head + " fuse syn 60\n mode a syn=2\n", 6, "NAME=0 or NAME=1"},
        {head + " fuse syn 60\n mode a syn=99999999999\n", 6, "NAME=0 or NAME=1"},
        {head + " fuse syn 60\n fuse ac0 61\n mode a syn=1\n" + cell + " end\nend\n", 1,
         "needs the fuse ptd"},
        {head + " fuse syn 60\n mode a syn=1\n input 2 0\n input 3 0\n output 19 comb rows=1 oe=0\n end\n", 8,
         "column 0 used twice"},
        {gal + " mode a syn=1\n input 2 0\n output 19 comb rows=1 oe=0 ac1=70\n end\n", 10,
         "ac1 lies outside the 64 fuses"},
        {gal + " fuse signature 40-70\n mode a syn=1\n" + cell + " end\nend\n", 8,
         "fuse signature lies outside the 64 fuses"},
        {head + " input 2 0\n fuse syn 60\n mode a syn=1\n", 7,
         "inputs and outputs of a device with modes go in its modes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto lib = pld::parse_library(c.text, "T.DL");
        ASSERT_FALSE(lib);
        EXPECT_EQ(lib.error().file, "T.DL");
        EXPECT_EQ(lib.error().line, c.line);
        EXPECT_NE(lib.error().message.find(c.message), std::string::npos) << lib.error().message;
    }
}

TEST(Library, UnreadableFileIsAnError) {
    const auto lib = pld::read_library("/nonexistent/ZRM.DL");
    ASSERT_FALSE(lib);
    EXPECT_EQ(lib.error().text().rfind("/nonexistent/ZRM.DL: cannot read the device library", 0), 0u)
        << lib.error().text();
}

}  // namespace
