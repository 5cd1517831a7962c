// Start-up of the whole program on the headless display: the working
// screen in colour and monochrome, the missing-overlay report, the machine
// question, and the command-line argument.
#include <gtest/gtest.h>

#include <cstdlib>

#include "menu/menu.h"
#include "platform/display.h"
#include "screen/msg.h"
#include "screen/vid.h"
#include "screen/win.h"
#include "settings/settings.h"
#include "support/keys.h"
#include "support/test_support.h"

namespace {

using namespace zt::keys;

// A clean current directory and PATH, so no kit file is found by accident.
class Startup : public ::testing::Test {
protected:
    zt::TempDir dir{true};
    // getenv returns null for an unset variable and a std::string can't be built from null, hence
    // the check. The value is copied here because SetUp then overwrites PATH.
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    void SetUp() override {
        setenv("PATH", dir.path.c_str(), 1);
        // A machine id inherited from the surrounding environment would change the machine type
        // and could bring up the question.
        unsetenv("ZIDEZ_MACHINE_ID");
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        // Tests set this variable without clearing it themselves; left in place, it would reach
        // the next test.
        unsetenv("ZIDEZ_MACHINE_ID");
    }
};

// In screen order: entry i is menu item i + 1, expected on row 4 + i from column 3.
const char* const kMenuRows[11] = {
    "  * Edit Design Entry",
    "  * Compile KESL file",
    "  * Look at DOC file",
    "  * JEDEC file editor",
    "  * Input simulation file",
    "  * Simulate KESL file",
    "  * View Simulation Results",
    "  * Device Selection",
    "  * Help (KESL Quick Reference)",
    "  * Tutorial for PLD's",
    "  * Quit",
};

TEST_F(Startup, WorkingScreenInColour) {
    zt::Headless h;
    std::string screen;
    h.backend.on_idle = [&] {
        // Only the first wait is kept; the empty() check stops later waits from replacing it.
        if (screen.empty()) screen = h.dump();
    };
    // No keys are queued, so the run is cut off while waiting and gives -1. A program that ends by
    // itself gives its own result, such as the 0 for a configuration result of zero.
    EXPECT_EQ(zt::run_program(h), -1);
    ASSERT_FALSE(screen.empty());
    const plat::Frame& f = h.backend.last_frame();
    // The dump has 81 characters per row, 80 columns plus a separator, so row 25 starts at 24 * 81
    // = 1944. The frame's cells have no separator: attr(2, 14) reads cell 80 + 13 = 93. Both
    // lambdas count rows from 1.
    auto row = [&](int r) { return screen.substr(static_cast<size_t>((r - 1) * 81), 80); };
    auto attr = [&](int r, int c) { return f.cells[static_cast<size_t>((r - 1) * 80 + c - 1)].attr; };
    EXPECT_EQ(row(25).substr(22, 35), "\xB5ZRM Starter Kit - Halcyne - v3.00\xC6");
    EXPECT_EQ(row(2).substr(12, 19), "\x11--- MAIN MENU ---\x10");
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(row(4 + i).substr(2, std::string(kMenuRows[i]).size()), kMenuRows[i]);
    // The literal is split because D is a hex digit and would otherwise be read as part of the
    // \x11 escape.
    EXPECT_EQ(row(24).substr(13, 15),
              "\x11"
              "Device = none\x10");
    EXPECT_NE(row(2).find("\x11Message Center\x10"), std::string::npos);
    EXPECT_NE(row(14).find("\x11Operator Input\x10"), std::string::npos);
    // The overlay report stays until the first key.
    EXPECT_EQ(row(6).substr(41, 38).find("Overlay file not found:"), 7u);
    EXPECT_NE(row(7).find("CONFIG.OVR"), std::string::npos);
    EXPECT_EQ(attr(2, 2), 0x17);
    // 0x71 is 0x17 with foreground and background swapped; the pane title and the bar both use it.
    EXPECT_EQ(attr(2, 14), 0x71);
    EXPECT_EQ(attr(5, 3), 0x17);
    for (int col = 4; col <= 37; ++col) EXPECT_EQ(attr(4, col), 0x71) << col;  // bar on item 1
    EXPECT_TRUE(f.cursor_hidden());
    EXPECT_EQ(cursor_start_line, 6);
    EXPECT_EQ(cursor_end_line, 7);
}

TEST_F(Startup, GoldenScreens) {
    {
        zt::Headless h;
        h.backend.on_idle = [&] {
            EXPECT_TRUE(zt::matches_golden("startup_colour"));
            // Dropping the hook limits the comparison to the first wait.
            h.backend.on_idle = nullptr;
        };
        zt::run_program(h);
    }
    {
        // The argument selects monochrome. The separate blocks destroy the colour backend before
        // this one is created.
        zt::Headless h(true);
        h.backend.on_idle = [&] {
            EXPECT_TRUE(zt::matches_golden("startup_mono"));
            h.backend.on_idle = nullptr;
        };
        zt::run_program(h);
    }
}

TEST_F(Startup, FirstKeyReplacesReportWithDescription) {
    zt::Headless h;
    h.keys({kLeft});  // Left: a key the main menu ignores
    int waits = 0;
    h.backend.on_idle = [&] { ++waits; };
    zt::run_program(h);
    // Row 6 held the report at the first wait. Left doesn't move the bar, so the text that
    // replaces the report describes item 1.
    EXPECT_EQ(h.row(6).find("Overlay file not found:"), std::string::npos);
    EXPECT_NE(h.row(7).find("Allows you to edit or convert"), std::string::npos);
    EXPECT_NE(h.row(8).find("a design file."), std::string::npos);
}

TEST_F(Startup, MonochromeDrawsEveryWindowInGreyWithReversedTitles) {
    zt::Headless h(true);
    // This one key both dismisses the report and moves the bar, which is why the bar is expected
    // on row 5 and not on row 4.
    h.keys({kDown});
    zt::run_program(h);
    EXPECT_EQ(cursor_start_line, 12);
    EXPECT_EQ(cursor_end_line, 13);
    // The window records hold the plain 0x07; the reversed 0x70 of title and bar is checked in the
    // screen cells below.
    for (const WindowRecord& w : window_table) {
        EXPECT_EQ(w.text_attr, 0x07);
        EXPECT_EQ(w.frame_attr, 0x07);
    }
    EXPECT_EQ(h.attr(2, 2), 0x07);
    EXPECT_EQ(h.attr(2, 14), 0x70);  // pane title
    EXPECT_EQ(h.attr(25, 30), 0x07);
    EXPECT_EQ(h.attr(5, 10), 0x70);  // the bar, now on item 2
    EXPECT_EQ(h.attr(4, 10), 0x07);
}

TEST_F(Startup, ArgumentIsUpperCasedAndTwoArgumentsAreIgnored) {
    {
        zt::Headless h;
        zt::run_program(h, {"my.cfg"});
        EXPECT_EQ(settings.config_file_name, "MY.CFG");
    }
    {
        zt::Headless h;
        zt::run_program(h, {"a.cfg", "b.cfg"});
        // With two arguments neither is taken. The block above left MY.CFG in the global settings,
        // so this also shows that a new run starts from the default name.
        EXPECT_EQ(settings.config_file_name, "ZIDEZ.CFG");
    }
    {
        zt::Headless h;
        // The whole name must survive, upper-cased and without being cut to some fixed length.
        const std::string long_name(5000, 'x');
        zt::run_program(h, {long_name});
        EXPECT_EQ(settings.config_file_name, std::string(5000, 'X'));
    }
}

struct MachineCase {
    const char* id;  // ZIDEZ_MACHINE_ID, or nullptr
    // Typed only once the question is on screen, so it plays no part where asked is false.
    const char* answer;
    // 1 is AT compatible, 0 is PC compatible.
    int machine_type;
    bool asked;
};

class MachineQuestion : public Startup, public ::testing::WithParamInterface<MachineCase> {};

TEST_P(MachineQuestion, Answers) {
    const MachineCase& c = GetParam();
    // A null id leaves the variable unset, as SetUp made it.
    if (c.id) setenv("ZIDEZ_MACHINE_ID", c.id, 1);
    zt::Headless h;
    bool asked = false;
    h.backend.on_idle = [&] {
        if (h.row(7).find("Unknown Machine ID") != std::string::npos) {
            asked = true;
            EXPECT_NE(h.row(8).find("Enter PC for PC Compatible or"), std::string::npos);
            EXPECT_NE(h.row(9).find("      AT for AT Compatible"), std::string::npos);
            EXPECT_NE(h.row(10).find("(You can also enter Machine ID"), std::string::npos);
            EXPECT_NE(h.row(11).find("from the Configuration file)"), std::string::npos);
            EXPECT_EQ(h.at(21, 43, 1), ">");
            h.text(c.answer);
            // Without this, a further wait with the question still on row 7 would queue the answer
            // again.
            h.backend.on_idle = nullptr;
        }
    };
    zt::run_program(h);
    // The text checks sit inside the hook and don't run if the question never appears; this
    // comparison catches that, and also a question nobody expected.
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(settings.machine_type, c.machine_type);
}

// FC, FF and FD settle the type without a question, while FB and F8 ask. Among the answers, at and
// ATX give 1, whereas XT, PC and a bare Enter give 0.
INSTANTIATE_TEST_SUITE_P(
    Models, MachineQuestion,
    ::testing::Values(MachineCase{nullptr, "", 1, false},  // AT compatible by default
                      MachineCase{"FC", "", 1, false}, MachineCase{"FF", "", 0, false},
                      MachineCase{"FD", "", 0, false},
                      MachineCase{"FB", "at\r", 1, true},  // lower case: upper-cased
                      MachineCase{"F8", "ATX", 1, true},   // three characters end the line
                      MachineCase{"FB", "XT\r", 0, true}, MachineCase{"FB", "\r", 0, true},
                      MachineCase{"FB", "PC\r", 0, true},
                      MachineCase{"zz", "", 1, false}));  // unreadable id: AT compatible

TEST_F(Startup, MachineAnswerIsEchoedAndScrolledUp) {
    setenv("ZIDEZ_MACHINE_ID", "FB", 1);
    zt::Headless h;
    // The backspace removes the A, so the answer read is PC.
    h.text(
        "A\x08"
        "PC\r");
    zt::run_program(h);
    // The prompt stood on row 21; after Enter the answered line is one row higher.
    EXPECT_EQ(h.at(20, 43, 3), ">PC");
    EXPECT_EQ(settings.machine_type, 0);
}

}  // namespace

namespace {

// A configuration overlay of Lua source whose entry returns `result`.
std::string config_overlay(const std::string& body) {
    // The body has to bring its own return statement, since the wrapper adds none.
    const std::string code = "function main(data, name)\n" + body + "\nend\n";
    std::string h;
    // Seven 16-bit words, low byte first, make a 14-byte header whose third word is the length of
    // the code. For "return 0" that is 26 + 8 + 5 = 39, stored as 27 00. Bits above the sixteenth
    // are dropped, so the code must stay below 65,536 bytes.
    for (unsigned w : {0x00F2u, 0x8367u, static_cast<unsigned>(code.size()), 0x4118u, 0u, 0u, 0x8367u}) {
        h += static_cast<char>(w & 0xFF);
        h += static_cast<char>(w >> 8);
    }
    return h + code;
}

// Any first state other than 0 and 2 brings the menu up normally: the
// main loop looks for the not-implemented state only after a menu pass.
TEST_F(Startup, OtherConfigurationResultsShowTheMenuNormally) {
    for (const char* result : {"-1", "1", "7"}) {
        // Each pass overwrites the overlay. Because it is found, there is no report to dismiss and
        // the description is up at the first wait.
        dir.file("CONFIG.OVR", config_overlay(std::string("return ") + result));
        zt::Headless h;
        bool seen = false;
        h.backend.on_idle = [&] {
            seen = true;
            EXPECT_NE(h.row(7).find("Allows you to edit or convert"), std::string::npos) << result;
            h.backend.on_idle = nullptr;
        };
        zt::run_program(h);
        // Fails the test if the program never waited, in which case the check in the hook would
        // have been skipped silently.
        EXPECT_TRUE(seen);
    }
}

TEST_F(Startup, KeepMessageResultKeepsWhatTheStepWrote) {
    // Result 2 leaves the step's own text in the pane at the first wait.
    dir.file("CONFIG.OVR", config_overlay("zidez.print(3, 4, 'C', 'configured') return 2"));
    zt::Headless h;
    bool seen = false;
    h.backend.on_idle = [&] {
        seen = true;
        EXPECT_NE(h.row(6).find("configured"), std::string::npos);
        h.backend.on_idle = nullptr;
    };
    zt::run_program(h);
    EXPECT_TRUE(seen);
}

TEST_F(Startup, ConfigurationResultZeroEndsAfterTheMachineQuestion) {
    dir.file("CONFIG.OVR", config_overlay("return 0"));
    setenv("ZIDEZ_MACHINE_ID", "FB", 1);
    zt::Headless h;
    h.text("AT\r");
    // The program ends by itself here, hence 0 and not -1. The answer is still consumed first, as
    // the machine type below shows.
    EXPECT_EQ(zt::run_program(h), 0);
    EXPECT_EQ(settings.machine_type, 1);
    // The screen is left blank on the way out, all 25 rows of it.
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(h.row(r), std::string(80, ' '));
}

TEST_F(Startup, ConfiguredMachineTypeSuppressesTheQuestion) {
    dir.file("CONFIG.OVR", config_overlay("zidez.set('machine_type', 1) return 1"));
    // F8 brings up the question when nothing is configured, so its absence here is due to the
    // overlay's setting.
    setenv("ZIDEZ_MACHINE_ID", "F8", 1);
    zt::Headless h;
    zt::run_program(h);
    // With no keys queued, a question would still be waiting on the final screen.
    EXPECT_EQ(h.row(7).find("Unknown Machine ID"), std::string::npos);
    EXPECT_EQ(settings.machine_type, 1);
}

}  // namespace

namespace {

TEST_F(Startup, ConfiguredVersionShowsInTheFirstTitle) {
    dir.file("CONFIG.OVR", config_overlay("zidez.set('version_text', 'v9.9') return 1"));
    zt::Headless h;
    h.backend.on_idle = [&] {
        // v9.9 is one character shorter than v3.00, so the title spans columns 23 to 56 where the
        // default one reaches 57. Column 57 must be border again.
        EXPECT_EQ(h.at(25, 23, 34), "\xB5ZRM Starter Kit - Halcyne - v9.9\xC6");
        EXPECT_EQ(h.at(25, 22, 1), "\xCD");
        EXPECT_EQ(h.at(25, 57, 1), "\xCD");  // the old closing bracket is gone
        h.backend.on_idle = nullptr;
    };
    zt::run_program(h);
}

TEST_F(Startup, MessageFileNamedWithDirectoriesInAnyCase) {
    // The message file's path from a configuration, spelt in upper case,
    // opens a file whose directories are lower case on disk.
    const std::string body = std::string("4C\x07") + "unknown escape!" + std::string(1, '\0');
    // The entry starts with the message number, low byte first: 03 04 is 0x0403 = 1027, the number
    // looked up below. The third byte is the body's length, 3 + 15 + 1 = 19, which must fit in one
    // byte.
    dir.file("kit/msgs/rarav.izo", std::string("\x03\x04", 2) + static_cast<char>(body.size()) + body);
    dir.file("CONFIG.OVR", config_overlay("zidez.set('msg_file_name', 'KIT/MSGS/RARAV.IZO') return 1"));
    zt::Headless h;
    zt::run_program(h);
    EXPECT_EQ(msg_loaded, 1);
    // The buffer holds the path as spelt on disk, not as configured.
    EXPECT_EQ(msg_line_buffer, "kit/msgs/rarav.izo");
    EXPECT_EQ(msg_find(1027), 1);
}

TEST_F(Startup, MessageFileUpToItsLargestSizeLoads) {
    // 65,535 bytes is the largest table; one byte more and no messages load.
    for (const size_t size : {size_t{0xFFFF}, size_t{0x10000}}) {
        // No configuration names the file, so it is found under its default name. The second pass
        // overwrites the first.
        dir.file("RARAV.IZO", std::string(size, '\0'));
        zt::Headless h;
        zt::run_program(h);
        // The first pass leaves 1 behind, so the 0 expected for the second also shows that the
        // flag doesn't carry over between runs.
        EXPECT_EQ(msg_loaded, size == 0xFFFF ? 1 : 0) << size;
        EXPECT_EQ(msg_table_size, size == 0xFFFF ? 0xFFFF : msg_table_size) << size;
    }
}

}  // namespace
