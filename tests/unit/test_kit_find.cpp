// The kit-file search: three spellings tried with stat in each directory
// (never a directory read), the order of the directories, PATH entries
// searched once, and the configuration file tried as typed first.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files/kit_find.h"
#include "support/test_support.h"

namespace {

class KitFind : public ::testing::Test {
protected:
    zt::TempDir cwd{true};
    zt::TempDir other;
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    void SetUp() override { setenv("PATH", (other.path + ":" + cwd.path + "/nowhere").c_str(), 1); }
    void TearDown() override { setenv("PATH", saved_path.c_str(), 1); }
};

struct Spelling {
    const char* name;
    std::vector<std::string> on_disk;  // in the current directory
    const char* asked;
    const char* found;  // nullptr: not found
};

const Spelling kSpellings[] = {
    {"as_written", {"CONFIG.OVR"}, "CONFIG.OVR", "CONFIG.OVR"},
    {"lower_case", {"config.ovr"}, "CONFIG.OVR", "config.ovr"},
    {"upper_case", {"CONFIG.OVR"}, "Config.Ovr", "CONFIG.OVR"},
    {"as_written_before_the_others", {"CONFIG.OVR", "config.ovr"}, "config.ovr", "config.ovr"},
    {"upper_before_lower", {"CONFIG.OVR", "config.ovr"}, "Config.Ovr", "CONFIG.OVR"},
    {"mixed_case_as_written", {"Config.Ovr"}, "Config.Ovr", "Config.Ovr"},
    {"other_mixed_case_is_not_tried", {"Config.Ovr"}, "CONFIG.OVR", nullptr},
};

class KitSpelling : public KitFind, public ::testing::WithParamInterface<Spelling> {};

TEST_P(KitSpelling, TriesAsWrittenUpperLower) {
    const Spelling& c = GetParam();
    for (const std::string& f : c.on_disk) cwd.file(f, "x");
    const KitFile f = kit_find(c.asked);
    EXPECT_EQ(f.found, c.found != nullptr);
    if (c.found) {
        EXPECT_EQ(f.path, c.found);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, KitSpelling, ::testing::ValuesIn(kSpellings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KitFind, PrefersCurrentDirectoryThenLeftmostPathEntry) {
    EXPECT_FALSE(kit_find("CONFIG.OVR").found);
    other.file("config.ovr", "x");
    EXPECT_EQ(kit_find("CONFIG.OVR").path, other.path + "/config.ovr");
    cwd.file("CONFIG.OVR", "x");
    EXPECT_EQ(kit_find("CONFIG.OVR").path, "CONFIG.OVR");
}

TEST_F(KitFind, ANameWithADirectoryIsLookedForOnlyThere) {
    other.file("A.OVR", "x");
    EXPECT_FALSE(kit_find(cwd.path + "/A.OVR").found);  // not looked for along PATH
    // The directories that exist stay as written; the rest is spelt.
    EXPECT_EQ(kit_find(other.path + "/a.ovr").path, other.path + "/A.OVR");
    cwd.file("kit/msgs/rarav.izo", "x");
    EXPECT_EQ(kit_find("KIT/MSGS/RARAV.IZO").path, "kit/msgs/rarav.izo");
    cwd.file("Mixed/Case/x.izo", "x");
    EXPECT_FALSE(kit_find("MIXED/CASE/X.IZO").found);  // no directory is read to find it
}

TEST_F(KitFind, SkipsDirectoriesAndFifos) {
    other.dir("CONFIG.OVR");
    ASSERT_EQ(::mkfifo((cwd.path + "/CONFIG.OVR").c_str(), 0644), 0);
    EXPECT_FALSE(kit_find("CONFIG.OVR").found);
}

TEST_F(KitFind, ThousandsOfPathEntries) {
    std::string path;
    for (int i = 0; i < 10000; ++i) path += "/nonexistent/" + std::to_string(i) + ":";
    path += other.path;
    setenv("PATH", path.c_str(), 1);
    other.file("LOGO.OVR", "x");
    EXPECT_EQ(kit_find("LOGO.OVR").path, other.path + "/LOGO.OVR");
}

TEST_F(KitFind, NotFoundNamesTheLastPathCandidate) {
    setenv("PATH", (other.path + "::" + cwd.path).c_str(), 1);
    EXPECT_EQ(kit_find("VADO.DOC", "vado.doc").path, cwd.path + "/vado.doc");
    unsetenv("PATH");
    EXPECT_EQ(kit_find("VADO.DOC", "vado.doc").path, "VADO.DOC");
}

TEST(KitPathDirs, EachDirectoryOnce) {
    using V = std::vector<std::string>;
    EXPECT_EQ(kit_path_dirs("/a:/b/:/a/::/b:"), (V{"/a/", "/b/", "/"}));
    EXPECT_EQ(kit_path_dirs("bin"), (V{"bin/"}));
    setenv("PATH", "/usr/bin:/bin:/usr/bin/:/bin", 1);
    size_t path_entries = 0;
    for (const KitDir& d : kit_search_dirs()) path_entries += d.on_path && !d.dir.empty();
    EXPECT_EQ(path_entries, 2u);
}

// In a directory that may be searched but not read, a kit file is still
// found: the search never lists a directory. Run as nobody when root, as
// permissions do not bind root.
TEST(KitFindUnreadable, FindsWithoutReadingTheDirectory) {
    zt::TempDir t;
    t.file("rarav.izo", "x");
    ASSERT_EQ(::chmod(t.path.c_str(), 0711), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        if (chdir(t.path.c_str()) != 0) _exit(4);
        const KitFile f = kit_find("RARAV.IZO");
        _exit(f.found && f.path == "rarav.izo" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ::chmod(t.path.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not found; 3: could not drop root; 4: cannot enter";
}

struct ConfigCase {
    const char* name;
    std::vector<std::string> on_disk;
    const char* typed;  // the command-line argument; "" without one
    const char* asked;  // the configuration file name the step looks for
    const char* found;
};

const ConfigCase kConfigCases[] = {
    {"typed_first", {"my.cfg", "MY.CFG"}, "my.cfg", "MY.CFG", "my.cfg"},
    {"then_upper", {"MY.CFG", "my.cfg"}, "My.cfg", "MY.CFG", "MY.CFG"},
    {"then_lower", {"my.cfg"}, "My.Cfg", "MY.CFG", "my.cfg"},
    {"typed_mixed_case", {"My.cfg"}, "My.cfg", "MY.CFG", "My.cfg"},
    {"other_mixed_case_missed", {"mY.cfg"}, "My.Cfg", "MY.CFG", nullptr},
    {"whole_path_spelt", {"sub/my.cfg"}, "SUB/My.cfg", "SUB/MY.CFG", "sub/my.cfg"},
    {"without_argument", {"zidez.cfg"}, "", "ZIDEZ.CFG", "zidez.cfg"},
    // A name the step chose itself is a kit name, not the argument.
    {"another_name", {"my.cfg", "Other.cfg", "other.cfg"}, "my.cfg", "OTHER.CFG", "other.cfg"},
};

class ConfigFind : public KitFind, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigFind, TriesTheArgumentAsTypedFirst) {
    const ConfigCase& c = GetParam();
    for (const std::string& f : c.on_disk) cwd.file(f, "x");
    const KitFile f = config_find(c.asked, c.typed);
    EXPECT_EQ(f.found, c.found != nullptr) << f.path;
    if (c.found) {
        EXPECT_EQ(f.path, c.found);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, ConfigFind, ::testing::ValuesIn(kConfigCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
