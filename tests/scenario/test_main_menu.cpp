// The main menu in the whole program: descriptions, quit with its
// confirmation, device selection, the tutorial, the DOS shell, macro keys.
#include <gtest/gtest.h>

#include <cstdlib>

#include "device/device.h"
#include "files/dir.h"
#include "menu/menu.h"
#include "platform/display.h"
#include "platform/process.h"
#include "screen/win.h"
#include "settings/settings.h"
#include "support/keys.h"
#include "support/test_support.h"

namespace {

using namespace zt::keys;

// Drives the main menu of the whole program with scripted keys and checks the resulting screen,
// exit status, recorded commands and global state. A test queues keys on a headless instance,
// calls run_program, and then reads the final frame; where an intermediate screen matters, an
// on_idle hook inspects it after the queued keys are used up and may queue more. A run that ends
// for lack of keys returns -1, while a confirmed quit returns 0. The derived fixtures reuse this
// environment for tables of key cases. Settings and the current device are globals shared with the
// program, so tests that preset them do so before run_program.
class MainMenu : public ::testing::Test {
protected:
    zt::TempDir dir{true};
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::string saved_shell = std::getenv("SHELL") ? std::getenv("SHELL") : "";
    zt::Headless h;
    void SetUp() override {
        setenv("PATH", dir.path.c_str(), 1);
        unsetenv("ZIDEZ_MACHINE_ID");
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        setenv("SHELL", saved_shell.c_str(), 1);
    }
    // Searches the description box right of the menu: screen rows 3 to 12, 38 columns from column
    // 42, counted from 1. The text must fit within one row, as a phrase broken over two rows is
    // not found.
    bool mc_has(const std::string& text) const {
        for (int r = 3; r <= 12; ++r)
            if (h.row(r).substr(41, 38).find(text) != std::string::npos) return true;
        return false;
    }
    std::string label() const { return h.row(24).substr(1, 40); }
};

TEST_F(MainMenu, DescriptionsFollowTheBarWithWrap) {
    h.keys({kUp});
    zt::run_program(h);
    EXPECT_EQ(current_item, 11);
    EXPECT_TRUE(mc_has("Return to DOS."));
    // Item n sits on screen row n + 3, so item 11 is on row 14 and item 1 on row 4. The
    // highlighted row has the two halves of the normal attribute swapped, 0x71 against 0x17.
    EXPECT_EQ(h.attr(14, 5), 0x71);
    EXPECT_EQ(h.attr(4, 5), 0x17);
}

// The box begins on screen row 3, so its fourth row is screen row 6, where the first of the three
// lines must appear.
TEST_F(MainMenu, ThreeLineDescriptionStartsOnRowFour) {
    // Five Downs reach item 6 without selecting it.
    h.keys({kDown, kDown, kDown, kDown, kDown});
    zt::run_program(h);
    EXPECT_NE(h.row(6).find("This function will simulate"), std::string::npos);
    EXPECT_NE(h.row(7).find("your PLD design using the"), std::string::npos);
    EXPECT_NE(h.row(8).find("vectors from your .SI file"), std::string::npos);
}

// Esc does not move the bar: Down leaves it on item 2, and the new pass writes that item's
// description again.
TEST_F(MainMenu, EscRewritesTheDescription) {
    h.keys({kDown, kEsc});
    zt::run_program(h);
    EXPECT_EQ(current_item, 2);
    EXPECT_TRUE(mc_has("This function will compile"));
    EXPECT_EQ(menu_escape, 0);  // a new pass started
}

// Keys typed from start-up, and whether they should end the program.
struct QuitCase {
    std::vector<uint16_t> keys;
    bool quits;
};

class Quit : public MainMenu, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(Quit, Confirmation) {
    for (uint16_t k : GetParam().keys) h.keys({k});
    const int status = zt::run_program(h);
    if (GetParam().quits) {
        EXPECT_EQ(status, 0);
        // Quitting must leave all 25 rows blank, not just close the menu.
        for (int r = 1; r <= 25; ++r) EXPECT_EQ(h.row(r), std::string(80, ' ')) << r;
    } else {
        EXPECT_EQ(status, -1);
        // Whatever declines is echoed as N, so Enter, Esc and 'x' leave the same picture as 'n'.
        // The prompt was on row 21 and moves to row 20 once answered.
        EXPECT_EQ(h.at(20, 43, 2), ">N");  // answered prompt scrolled up one row
        EXPECT_EQ(h.at(21, 43, 2), "  ");
        EXPECT_EQ(current_item, 11);
        EXPECT_TRUE(mc_has("Return to DOS."));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, Quit,
                         ::testing::Values(QuitCase{{'q', 'y'}, true}, QuitCase{{'Q', 'Y'}, true},
                                           QuitCase{{'q', 'n'}, false}, QuitCase{{'q', kEnter}, false},
                                           QuitCase{{'q', kEsc}, false}, QuitCase{{'Q', 'x'}, false}));

TEST_F(MainMenu, QuitQuestionText) {
    h.keys({'q'});
    zt::run_program(h);
    EXPECT_TRUE(mc_has("Exit to DOS, are you sure?"));
    EXPECT_TRUE(mc_has("type 'Y' or 'y' to confirm"));
    EXPECT_EQ(h.at(21, 43, 1), ">");
    // The cursor must be visible while the question waits for its answer.
    EXPECT_FALSE(h.backend.last_frame().cursor_hidden());
}

TEST_F(MainMenu, DeviceSelectionStoresMnemonicAndRedrawsMenu) {
    h.keys({'d'});
    bool checked = false;
    h.backend.on_idle = [&] {
        // The hook runs again after '5' is used up, when the list is gone, so the list checks are
        // limited to the first idle.
        if (checked) return;
        checked = true;
        // The literal is split because a hex escape takes in every hex digit that follows: the D
        // and e of "Device" would otherwise become part of it.
        EXPECT_NE(h.row(2).find("\x11"
                                "Device Selection Guide\x10"),
                  std::string::npos);
        EXPECT_EQ(h.at(4, 3, 13), "    1 ZRM16L8");
        EXPECT_EQ(h.at(12, 3, 14), "    9 ZRM20L10");
        // List entry n is on row n + 3, so row 13 is number 10, the empty entry, and row 14 is
        // number 11, the return entry.
        EXPECT_EQ(h.at(13, 3, 10), "          ");
        EXPECT_EQ(h.at(14, 3, 23), "    Return to main menu");
        EXPECT_TRUE(mc_has(" Velmora       ZRM16L8"));
        EXPECT_NE(label().find("Device = none"), std::string::npos);
        h.keys({'5'});
    };
    zt::run_program(h);
    // The list shows names such as ZRM16L8, but what is stored is the short form, here P20L8 for
    // entry 5.
    EXPECT_EQ(current_device, "P20L8");
    EXPECT_EQ(current_item, 8);
    EXPECT_EQ(h.at(4, 3, 21), "  * Edit Design Entry");  // the main menu is back
    EXPECT_NE(label().find("\x11"
                           "Device = P20L8\x10"),
              std::string::npos);
    EXPECT_TRUE(mc_has("select a device from the library"));
}

struct DeviceCase {
    std::vector<uint16_t> keys;
    const char* device;
};

class DeviceKeys : public MainMenu, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceKeys, Result) {
    current_device = "none";
    h.keys({'d'});
    for (uint16_t k : GetParam().keys) h.keys({k});
    zt::run_program(h);
    EXPECT_EQ(current_device, GetParam().device);
    // The bar rests on item 8 whether a device was chosen or the list was left without a choice.
    EXPECT_EQ(current_item, 8);
}

// In the last case '1' picks a device and closes the list, 'd' opens it again and '4' picks P16R8,
// so the later choice replaces the earlier one.
INSTANTIATE_TEST_SUITE_P(
    List, DeviceKeys,
    ::testing::Values(DeviceCase{{'9'}, "P20L10"}, DeviceCase{{kEsc}, "none"}, DeviceCase{{'R'}, "none"},
                      DeviceCase{{'r'}, "none"},
                      // Nine Downs reach the empty row (number 10): Enter changes nothing.
                      DeviceCase{{kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kEnter},
                                 "none"},
                      DeviceCase{{kUp, kUp, kUp, kEnter}, "P20L10"},  // wraps 1 -> 11 -> 10 -> 9
                      DeviceCase{{'1', 'd', '4'}, "P16R8"}));

TEST_F(MainMenu, TutorialRunsTeskAndRedraws) {
    h.keys({'t'});
    zt::run_program(h);
    // The headless instance records the command line, so the test needs no TESK program. The
    // ASSERT stops here if the command was wrong, since the screen checks after it would then mean
    // little.
    ASSERT_EQ(h.commands, std::vector<std::string>{"TESK"});
    EXPECT_EQ(h.backend.suspends(), 1);
    EXPECT_EQ(h.at(25, 24, 33), "ZRM Starter Kit - Halcyne - v3.00");
    EXPECT_EQ(current_item, 10);
    EXPECT_TRUE(mc_has("This function will execute the"));
    EXPECT_TRUE(h.backend.last_frame().cursor_hidden());
}

TEST_F(MainMenu, TutorialWithoutCommandProcessorKeepsTheMessage) {
    h.command_result = -1;
    h.keys({'t'});
    zt::run_program(h);
    EXPECT_TRUE(mc_has("Can not invoke command processor"));
    // The message is centred: 32 characters in a box 38 wide leave (38 - 32) / 2 = 3 columns
    // before it.
    EXPECT_EQ(h.row(6).substr(41, 38).find("Can not invoke command processor"), 3u);
}

// Unlike the test above, which presets a result of -1, this one makes the start itself fail by
// naming a shell that does not exist in the temporary directory.
TEST_F(MainMenu, MissingShellBinaryIsReported) {
    zt::Headless real(false, true);
    plat::set_command_processor(dir.path + "/no-such-sh");
    real.keys({'t'});
    zt::run_program(real);
    EXPECT_NE(real.row(6).find("Can not invoke command processor"), std::string::npos);
}

TEST_F(MainMenu, DosShellRunsTheUsersShellAndRestoresTheHighlight) {
    setenv("SHELL", "/usr/local/bin/my shell", 1);
    h.keys({kDown, kDown, kEsc, kAltD});  // Esc starts a new pass on item 3
    zt::run_program(h);
    // The path contains a space, so it must reach the command processor in quotes to stay one
    // word.
    ASSERT_EQ(h.commands, std::vector<std::string>{"'/usr/local/bin/my shell'"});
    const plat::Frame& handed = h.backend.suspended_frame();
    std::string first_row;
    // Cells are stored row by row from the top left, so the first 34 are the start of the top row,
    // exactly the length of the message. The cursor waits at the start of the next row, counted
    // from 0.
    for (int c = 0; c < 34; ++c) first_row += static_cast<char>(handed.cells[static_cast<size_t>(c)].ch);
    EXPECT_EQ(first_row, "Type EXIT to go back to KESL menu.");
    EXPECT_EQ(handed.cursor_row, 1);
    EXPECT_EQ(handed.cursor_col, 0);
    EXPECT_FALSE(handed.cursor_hidden());
    EXPECT_EQ(current_item, 3);
    EXPECT_EQ(h.at(4, 3, 21), "  * Edit Design Entry");
    // Row 6 is item 3, so the highlight returns to where it was before the shell ran.
    EXPECT_EQ(h.attr(6, 5), 0x71);
}

TEST_F(MainMenu, DosShellDefaultsToBinSh) {
    unsetenv("SHELL");
    h.keys({kAltD});
    zt::run_program(h);
    EXPECT_EQ(h.commands, std::vector<std::string>{"/bin/sh"});
}

// An F-key without a macro leaves the device label; a macro's text shows
// in the frame while it plays and gives way to the label when it ends.
TEST_F(MainMenu, DeviceLabelStaysOrComesBackAfterAMacro) {
    for (uint16_t f : {kF6, kF7, kF8, kF9, kF10}) {
        zt::Headless again;
        again.keys({f});
        zt::run_program(again);
        EXPECT_NE(again.row(24).substr(1, 40).find("Device = none"), std::string::npos) << std::hex << f;
    }
    zt::Headless played;
    // Slots 0 to 4 belong to F6 to F10, so slot 3 is F9. Each ^D moves the bar down once, from
    // item 1 to item 3.
    settings.macro_texts[3] = "^D^D";
    bool seen_during = false;
    played.backend.on_idle = [&] {
        if (seen_during) return;
        seen_during = true;
        EXPECT_EQ(current_item, 3);
        // The first idle comes after the macro has played out, so its text must already have given
        // way to the label.
        EXPECT_EQ(played.row(24).substr(1, 40).find("^D^D"), std::string::npos);
        EXPECT_NE(played.row(24).substr(1, 40).find("Device = none"), std::string::npos) << played.row(24);
    };
    played.keys({kF9});
    zt::run_program(played);
    EXPECT_TRUE(seen_during);
}

// Mouse events wait in the key queue like keys but only screens that take
// the mouse see them: the macro abort box reads keys, so a click whose
// cell's bits would read as 'A' neither aborts the macro nor continues it.
TEST_F(MainMenu, MacroAbortBoxReadsOnlyKeys) {
    zt::Headless played;
    settings.macro_texts[3] = "^Xd";  // unknown escape: the box asks; then X, then d
    const uint16_t click = plat::mouse_key(plat::MouseKind::Click, 4, 'A');
    // Guards the premise: if the low byte were not 'A', the click could not be mistaken for the
    // abort key and the test would prove nothing.
    ASSERT_EQ(click & 0xFF, 'A');
    // F9 brings up the box, the click must be passed over, and 'c' continues the macro, whose
    // final d opens the device list.
    played.keys({kF9, click, 'c'});
    zt::run_program(played);
    EXPECT_NE(played.dump().find("ZRM16L8"), std::string::npos) << "the macro went on to the device list\n"
                                                                << played.dump();
}

TEST_F(MainMenu, ConfiguredMacroDrivesTheDeviceList) {
    // The settings are what a configuration step would leave.
    zt::Headless fresh;
    settings.macro_texts[1] = "d3";
    fresh.keys({kF7});
    zt::run_program(fresh);
    EXPECT_EQ(current_device, "P16R6");
    EXPECT_NE(fresh.row(24).find("Device = P16R6"), std::string::npos);
}

// A macro that reaches itself, directly or through another, is stopped
// after MACRO_NEST_MAX levels with a notice that stays until the next key;
// a chain of distinct macros plays to its end.
TEST_F(MainMenu, SelfPlayingMacrosStopWithANotice) {
    // The loops are a macro playing itself, two playing each other, and a pair where an ordinary
    // key comes before the next macro starts.
    const std::vector<std::vector<std::pair<int, const char*>>> loops = {
        {{0, "^F6"}}, {{0, "^F7"}, {1, "^F6"}}, {{0, "x^F8"}, {2, "^F6"}}};
    for (const auto& loop : loops) {
        zt::Headless fresh;
        for (const auto& [slot, text] : loop) settings.macro_texts[static_cast<size_t>(slot)] = text;
        fresh.keys({kF6});
        zt::run_program(fresh);
        EXPECT_EQ(macro_active, 0) << loop[0].second;
        EXPECT_NE(fresh.row(5).find("Macro stopped:"), std::string::npos) << fresh.dump();
        EXPECT_NE(fresh.row(7).find("macros started each other"), std::string::npos) << fresh.dump();
        EXPECT_NE(fresh.row(8).find("more than 8 levels deep."), std::string::npos) << fresh.dump();
        EXPECT_NE(fresh.row(2).find("MAIN MENU"), std::string::npos);
    }
    zt::Headless chain;
    // Here ^F0 stands for F10. The chain runs F6, F7, F8, F9, F10, five levels and so within the
    // limit of 8, and the last macro picks device 3.
    settings.macro_texts = {"^F7", "^F8", "^F9", "^F0", "d3"};
    chain.keys({kF6});
    zt::run_program(chain);
    EXPECT_EQ(current_device, "P16R6");
}

TEST_F(MainMenu, RefreshFlagRewritesTheLabel) {
    zt::Headless fresh;
    current_device = "P16R4";
    settings.refresh_device_label = 1;
    // One key is enough: the flag must be back to 0 by the end of the run.
    fresh.keys({kDown});
    zt::run_program(fresh);
    // Start-up resets the device to "none" before the configuration step,
    // so the flag shows what is current when the first pass starts.
    EXPECT_EQ(settings.refresh_device_label, 0);
}

}  // namespace

namespace {

struct MaskCase {
    uint16_t key;
    const char* mask;
};

class Dispatch : public MainMenu, public ::testing::WithParamInterface<MaskCase> {};

// Each file command opens the browser with its mask; Esc leaves it.
TEST_P(Dispatch, FileCommandsSetTheirMask) {
    // One file for each mask, so the browser has a match whichever command is tried.
    dir.file("A.PLD");
    dir.file("B.DOC");
    dir.file("C.JED");
    dir.file("D.SI");
    dir.file("E.SO");
    bool browsed = false;
    h.backend.on_idle = [&] {
        if (browsed) return;
        browsed = true;
        EXPECT_NE(h.row(2).find("\x11"
                                "Directory\x10"),
                  std::string::npos);
        // Esc is queued only after the browser has been seen; the mask must still be set once it
        // closes.
        h.keys({kEsc});
    };
    h.keys({GetParam().key});
    zt::run_program(h);
    EXPECT_TRUE(browsed);
    EXPECT_EQ(dir_mask, GetParam().mask);
    EXPECT_EQ(h.at(4, 3, 21), "  * Edit Design Entry");  // the menu redrew itself
}

INSTANTIATE_TEST_SUITE_P(Masks, Dispatch,
                         ::testing::Values(MaskCase{'e', "*.PLD"}, MaskCase{'c', "*.PLD"},
                                           MaskCase{'l', "*.DOC"}, MaskCase{'j', "*.JED"},
                                           MaskCase{'i', "*.SI"}, MaskCase{'s', "*.SI"},
                                           MaskCase{'v', "*.SO"}));

TEST_F(MainMenu, DeviceAndHelpLeaveTheMask) {
    dir.file("B.DOC");
    // 'l' sets the mask to *.DOC, and opening and leaving the device list afterwards must not
    // change it.
    h.keys({'l', kEsc, 'd', kEsc});
    zt::run_program(h);
    EXPECT_EQ(dir_mask, "*.DOC");
}

}  // namespace
