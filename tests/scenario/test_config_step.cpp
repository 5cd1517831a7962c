// The configuration step in the whole program: CONFIG.OVR packed from
// overlays/config.lua and found along PATH, its result as the first next
// state, the configured device in the first main menu, a macro key, and a
// report that stays until the first key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "../../tools/ovl_pack.h"
#include "device/device.h"
#include "settings/settings.h"
#include "support/keys.h"
#include "support/test_support.h"

namespace {

using namespace zt::keys;

// Runs the whole program headless, with a freshly packed overlay as the sole PATH directory, and
// checks what the configuration step leaves on screen and in the shared globals. SetUp prepares
// the environment, a test may write ZIDEZ.CFG and hook on_idle before run_program, and TearDown
// puts the saved variables back. The idle hook runs once the queued keys are used up; if it queues
// no more, the run ends with -1.
class ConfigStep : public ::testing::Test {
protected:
    zt::TempDir cwd{true};
    zt::TempDir kit;
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::optional<std::string> saved_visual = saved("VISUAL"), saved_editor = saved("EDITOR");
    zt::Headless h;
    // Copies the value at once, because a later setenv may invalidate getenv's pointer. nullopt
    // keeps an unset variable apart from an empty one, so restore() can unset it again.
    static std::optional<std::string> saved(const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    }
    void SetUp() override {
        std::ifstream in(ZIDEZ_SOURCE_DIR "/overlays/config.lua", std::ios::binary);
        const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string file, error;
        ASSERT_TRUE(ovl_pack(code, "", OvlHeader{}, false, file, error)) << error;
        kit.file("CONFIG.OVR", file);
        setenv("PATH", kit.path.c_str(), 1);
        unsetenv("ZIDEZ_MACHINE_ID");
        unsetenv("VISUAL");
        unsetenv("EDITOR");
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        restore("VISUAL", saved_visual);
        restore("EDITOR", saved_editor);
    }
    std::string label() const { return h.row(24).substr(1, 40); }
};

TEST_F(ConfigStep, DeviceShowsInTheFirstMenuAndAMacroPlays) {
    cwd.file("ZIDEZ.CFG", "device = P16R8\nf7 = d2\n");
    std::string first_label;
    h.backend.on_idle = [&] {
        // The slice is 40 characters long even when blank, so after the first idle it is non-empty
        // and F7 is sent just once.
        if (!first_label.empty()) return;
        first_label = label();
        h.keys({kF7});  // the device list, then device 2
    };
    EXPECT_EQ(zt::run_program(h), -1);
    EXPECT_NE(first_label.find("Device = P16R8"), std::string::npos) << first_label;
    EXPECT_NE(label().find("Device = P16R4"), std::string::npos) << h.dump();
    EXPECT_EQ(settings.refresh_device_label, 0);
    EXPECT_EQ(current_device, "P16R4");
}

TEST_F(ConfigStep, AReportStaysUntilTheFirstKey) {
    cwd.file("ZIDEZ.CFG", "device = P20L10\nbogus\n");
    bool reported = false;
    h.backend.on_idle = [&] {
        if (reported) return;
        reported = h.row(5).find("Configuration error") != std::string::npos &&
                   h.row(6).find("ZIDEZ.CFG line 2") != std::string::npos;
        // This Down both dismisses the report and moves the bar to item 2, whose description is
        // checked after the run.
        h.keys({kDown});
    };
    EXPECT_EQ(zt::run_program(h), -1);
    EXPECT_TRUE(reported);
    EXPECT_EQ(h.row(5).find("Configuration error"), std::string::npos) << h.dump();
    EXPECT_NE(h.dump().find("This function will compile"), std::string::npos);
    EXPECT_NE(label().find("Device = P20L10"), std::string::npos);
}

TEST_F(ConfigStep, WithoutAFileTheMenuComesUpNormally) {
    EXPECT_EQ(zt::run_program(h), -1);
    EXPECT_NE(h.dump().find("Allows you to edit or convert"), std::string::npos) << h.dump();
    EXPECT_NE(label().find("Device = none"), std::string::npos);
    // The default holds because SetUp unset VISUAL and EDITOR.
    EXPECT_EQ(settings.editor_command, "EDLIN");
}

}  // namespace
