// Path resolution of the picker: the DOS rules checked verbatim against a
// set of existing directories, and their POSIX counterparts on real ones.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "files/dir.h"
#include "platform/dosfs.h"
#include "support/test_support.h"

namespace {

// One row of the table: name is resolved against path, result is the expected return value, and
// resolved is what path must hold after the call. In the rows that expect 0, resolved repeats
// path, because a failed resolve must leave the caller's path as it was.
struct ResolveCase {
    const char* name;
    const char* path;
    int result;
    const char* resolved;  // path afterwards
};

// The path style outlives a single test, so TearDown puts POSIX back; otherwise the PosixResolve
// tests in this binary could run under the DOS rules.
class DosResolve : public ::testing::TestWithParam<ResolveCase> {
protected:
    void SetUp() override { dir_set_path_style(plat::PathStyle::Dos); }
    void TearDown() override { dir_set_path_style(plat::PathStyle::Posix); }
};

TEST_P(DosResolve, FollowsTheRules) {
    // Existence is answered from this set instead of the disk, by exact text. Directories stand
    // without a trailing separator, roots with one, and "C:" is left out on purpose.
    static const std::set<std::string> existing = {"C:\\",       "C:\\KIT",  "C:\\KIT\\SUB", "C:\\KIT\\OTHER",
                                                   "C:\\KIT\\.", "D:\\WORK", "\\",           ""};
    const ResolveCase& c = GetParam();
    std::string path = c.path;
    const int r = dir_resolve_path(c.name, path, [](const std::string& p) { return existing.count(p) > 0; });
    EXPECT_EQ(r, c.result) << c.name << " against " << c.path;
    EXPECT_EQ(path, c.resolved) << c.name << " against " << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosResolve,
    ::testing::Values(ResolveCase{"SUB", "C:\\KIT\\", 1, "C:\\KIT\\SUB\\"},
                      ResolveCase{"..", "C:\\KIT\\SUB\\", 1, "C:\\KIT\\"},
                      ResolveCase{"..\\..", "C:\\KIT\\SUB\\", 1, "C:\\"},
                      ResolveCase{"..\\OTHER", "C:\\KIT\\SUB\\", 1, "C:\\KIT\\OTHER\\"},
                      ResolveCase{"..", "C:\\", 0, "C:\\"},  // C alone does not exist
                      ResolveCase{"..", "", 1, "\\"},        // the bare rule; the picker starts absolute
                      ResolveCase{"D:\\WORK", "C:\\KIT\\SUB\\", 1, "D:\\WORK\\"},
                      ResolveCase{".", "C:\\KIT\\", 1, "C:\\KIT\\.\\"},  // not normalised
                      ResolveCase{"..", "\\KIT\\", 1, "\\"},
                      ResolveCase{"...", "C:\\KIT\\SUB\\", 1, "C:\\KIT\\"},  // text after ".." is dropped
                      ResolveCase{"NOPE", "C:\\KIT\\", 0, "C:\\KIT\\"},
                      ResolveCase{"..\\NOPE", "C:\\KIT\\SUB\\", 0, "C:\\KIT\\SUB\\"},
                      ResolveCase{"SUB", "C:\\KIT", 1, "C:\\KIT\\SUB\\"}));  // separator inserted

class PosixResolve : public ::testing::Test {
protected:
    zt::TempDir t;
    std::string kit, sub;
    void SetUp() override {
        kit = t.dir("kit") + "/";
        sub = t.dir("kit/sub") + "/";
        t.dir("kit/other");
        t.file("kit/file.pld");
    }
    // Takes path by value, so the resolve changes a copy and the row stays usable in the failure
    // message. Both outcomes come back as a pair to be compared at once.
    std::pair<int, std::string> resolve(const std::string& name, std::string path) {
        const int r = dir_resolve_path(name, path);
        return {r, path};
    }
};

TEST_F(PosixResolve, FollowsTheRules) {
    const std::string top = t.path + "/";
    struct Case {
        std::string name, path;
        int result;
        std::string resolved;
    } cases[] = {
        {"sub", kit, 1, kit + "sub/"},  {"..", sub, 1, kit},
        {"../..", sub, 1, top},         {"../other", sub, 1, kit + "other/"},
        {t.path + "/kit", sub, 1, kit},                             // rooted names are taken whole
        {"missing", kit, 0, kit},       {"file.pld", kit, 0, kit},  // a file is no directory
        {"../missing", sub, 0, sub},    {"..", "/", 1, "/"},        // the root's parent is the root
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve(c.name, c.path), std::make_pair(c.result, c.resolved))
            << c.name << " against " << c.path;
}

TEST_F(PosixResolve, ExistsLeavesTheCurrentDirectory) {
    // The working directory is compared around the calls, because a check done by changing into
    // the directory would give the right answers and still move the process.
    char before[4096], after[4096];
    ASSERT_TRUE(getcwd(before, sizeof before));
    EXPECT_EQ(dir_exists(sub), 1);
    EXPECT_EQ(dir_exists(kit + "missing"), 0);
    EXPECT_EQ(dir_exists(kit + "file.pld"), 0);
    EXPECT_EQ(dir_exists(""), 1);
    ASSERT_TRUE(getcwd(after, sizeof after));
    EXPECT_STREQ(before, after);
}

TEST_F(PosixResolve, UnsearchableDirectoryDoesNotExist) {
    zt::as_unprivileged({t.path}, [&] {
        // Mode 0600 lacks the search bit, so the directory cannot be entered although it is there.
        // Root passes such checks, hence the unprivileged run.
        ASSERT_EQ(chmod(sub.c_str(), 0600), 0);
        EXPECT_EQ(dir_exists(sub), 0);
    });
}

// The limit counts the dots: the last input has 36 characters, so "..." and its final 25 make 28.
// Text of exactly 28 characters stays whole.
TEST(PathTail, KeepsTheEnd) {
    EXPECT_EQ(dir_path_tail("/short/", 28), "/short/");
    EXPECT_EQ(dir_path_tail(std::string(28, 'a'), 28), std::string(28, 'a'));
    EXPECT_EQ(dir_path_tail("/" + std::string(30, 'b') + "/end/", 28),
              "..." + std::string(20, 'b') + "/end/");
}

}  // namespace
