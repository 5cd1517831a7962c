// The whole-directory listing (find_all) gives what one search gives, entry
// for entry, in small and large directories; and a directory kept between
// searches never hides a change made to it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/dosfs.h"
#include "support/test_support.h"

namespace {

using Listed = std::vector<std::pair<std::string, int>>;

Listed by_search(const std::string& pattern, int attributes) {
    Listed out;
    plat::FindSearch search;
    plat::FoundEntry e;
    for (bool more = search.first(pattern, attributes, e); more; more = search.next(e))
        out.emplace_back(e.name, e.attr);
    return out;
}

// The listing, each pending read-only bit worked out through the
// directory it was read from while that is open, as the list does it.
Listed by_find_all(const std::string& pattern, int attributes, size_t limit = SIZE_MAX,
                   const std::string* fallback = nullptr, bool* fell_back = nullptr) {
    Listed out;
    size_t expected = 0;
    int dir_fd = -1;
    plat::ListingReceiver to;
    to.opened = [&](int fd) { dir_fd = fd; };
    to.expect = [&](size_t count) { expected += count; };
    to.take = [&](std::string_view name, uint16_t attr) {
        if (attr & plat::kAttrReadOnlyPending) {
            const bool ro = plat::read_only_at(dir_fd, std::string(name).c_str());
            attr =
                static_cast<uint16_t>((attr & ~plat::kAttrReadOnlyPending) | (ro ? plat::kAttrReadOnly : 0));
        }
        out.emplace_back(std::string(name), attr);
    };
    if (!plat::find_all(pattern, attributes, limit, to, fallback, fell_back)) return {{"<unreadable>", -1}};
    if (expected != out.size()) return {{"<told " + std::to_string(expected) + ">", -2}};
    return out;
}

// Every kind of entry a directory can hold.
void fill_mixed(zt::TempDir& t) {
    t.file("a.pld");
    t.file("B.PLD", "12345");
    t.file("c.si");
    t.file("noext");
    t.file("trail.");
    t.file(".hidden.pld");
    t.dir("SUB");
    t.dir("sub2.pld");
    ASSERT_EQ(symlink("a.pld", (t.path + "/link.pld").c_str()), 0);
    ASSERT_EQ(symlink("SUB", (t.path + "/dirlink").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (t.path + "/dead.pld").c_str()), 0);
    ASSERT_EQ(mkfifo((t.path + "/pipe.pld").c_str(), 0644), 0);
}

TEST(FindAll, GivesWhatOneSearchGives) {
    zt::TempDir t;
    fill_mixed(t);
    for (const std::string& dir : {t.path + "/", t.path + "/SUB/"})
        for (const char* mask : {"*.*", "*.PLD", "A.PLD", "noext", "trail", "*", "?.PLD", "dirlink"})
            for (int attributes : {0x01, 0x11, 0x15}) {
                const std::string pattern = dir + mask;
                EXPECT_EQ(by_find_all(pattern, attributes), by_search(pattern, attributes))
                    << pattern << " attributes " << attributes;
            }
}

// A mask that nothing is given for falls back on the names of the same
// read: what a search with "*.*" gives, as long as the names fit the
// limit; past it nothing is given and the caller is left to search again.
// A mask that something is given for keeps its own listing.
TEST(FindAll, FallbackFromTheSameReadAsASecondSearch) {
    zt::TempDir t;
    fill_mixed(t);
    const std::string all = "*.*";
    const struct {
        const char* mask;
        int attributes;
        size_t limit;
    } cases[] = {
        {"*.ZZZ", 0x11, SIZE_MAX},    {"*.ZZZ", 0x01, SIZE_MAX},
        {"sub2.pld", 0x01, SIZE_MAX},  // a directory fits, but files only are asked for
        {"pipe.pld", 0x11, SIZE_MAX},  // fits, but a FIFO is never given
        {"*.PLD", 0x11, SIZE_MAX},    {"SUB", 0x11, SIZE_MAX},
        {"*.ZZZ", 0x11, 3},  // more names than the limit in the full directory
    };
    size_t fell = 0, kept = 0;
    for (const std::string& dir : {t.path + "/", t.path + "/SUB/"})
        for (const auto& c : cases) {
            bool fell_back = false;
            const Listed got = by_find_all(dir + c.mask, c.attributes, c.limit, &all, &fell_back);
            const Listed all_of = by_search(dir + all, c.attributes);
            const bool should = by_search(dir + c.mask, c.attributes).empty() && all_of.size() <= c.limit;
            EXPECT_EQ(fell_back, should) << dir << c.mask;
            const Listed want = should ? all_of : by_search(dir + c.mask, c.attributes);
            EXPECT_EQ(got, want) << dir << c.mask << " attributes " << c.attributes;
            (should ? fell : kept) += 1;
        }
    EXPECT_GE(fell, 5u);
    EXPECT_GE(kept, 3u);
}

TEST(FindAll, LargeDirectoryAsOneSearch) {
    zt::TempDir t;
    for (int i = 0; i < 10000; ++i) t.file((i % 2 ? "f" : "F") + std::to_string(i * 7919 % 10000) + ".pld");
    for (int i = 0; i < 100; ++i) t.dir("d" + std::to_string(i));
    ASSERT_EQ(symlink("f1.pld", (t.path + "/zz.pld").c_str()), 0);
    for (const char* mask : {"*.*", "*.PLD"})
        for (int attributes : {0x01, 0x11}) {
            const std::string pattern = t.path + "/" + mask;
            const Listed all = by_find_all(pattern, attributes);
            EXPECT_EQ(all, by_search(pattern, attributes)) << pattern << " attributes " << attributes;
            EXPECT_GE(all.size(), 10000u);
        }
    const std::string star = "*.*";
    bool fell_back = false;
    EXPECT_EQ(by_find_all(t.path + "/*.ZZZ", 0x11, SIZE_MAX, &star, &fell_back),
              by_search(t.path + "/*.*", 0x11));
    EXPECT_TRUE(fell_back);
}

TEST(FindAll, StopsAtTheLimitInSearchOrder) {
    zt::TempDir t;
    for (int i = 0; i < 9000; ++i) t.file("n" + std::to_string(i));
    const std::string pattern = t.path + "/*.*";
    const Listed whole = by_search(pattern, 0x11);
    for (size_t limit : {size_t{0}, size_t{1}, size_t{5}, size_t{4097}, size_t{8999}})
        EXPECT_EQ(by_find_all(pattern, 0x11, limit), Listed(whole.begin(), whole.begin() + limit)) << limit;
    EXPECT_EQ(by_find_all(t.path + "/missing/*.*", 0x11), Listed({{"<unreadable>", -1}}));
}

// Read-only files, as a user whom permissions bind (root is not bound, so
// the check runs in a child that gives up root first).
TEST(FindAll, MarksReadOnlyFilesAsOneSearch) {
    zt::TempDir t;
    t.file("ro.pld");
    t.file("rw.pld");
    for (int i = 0; i < 5000; ++i) t.file("many" + std::to_string(i) + ".pld");
    ASSERT_EQ(chmod((t.path + "/ro.pld").c_str(), 0444), 0);
    ASSERT_EQ(chmod((t.path + "/rw.pld").c_str(), 0666), 0);
    for (int i = 0; i < 5000; i += 3) chmod((t.path + "/many" + std::to_string(i) + ".pld").c_str(), 0444);
    for (int i = 1; i < 5000; i += 3) chmod((t.path + "/many" + std::to_string(i) + ".pld").c_str(), 0666);
    ASSERT_EQ(chmod(t.path.c_str(), 0755), 0);
    const std::string pattern = t.path + "/*.PLD";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        const Listed all = by_find_all(pattern, 0x01);
        size_t read_only = 0;
        for (const auto& [name, attr] : all) read_only += attr == plat::kAttrReadOnly;
        _exit(all == by_search(pattern, 0x01) && read_only >= 1667 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: listing differs from the search; 3: could not drop root";
}

bool finds(const std::string& pattern) {
    plat::FindSearch search;
    plat::FoundEntry e;
    return search.first(pattern, 0x01, e);
}

// A search that misses reads the whole directory; a file made right after
// must be found by the next search, whether the directory was changed just
// before (times too coarse to tell) or long before.
TEST(KeptListings, NeverHideAChange) {
    zt::TempDir fresh;
    fresh.file("OTHER.OVR");
    for (int i = 0; i < 200; ++i) {
        const std::string name = "NEW" + std::to_string(i) + ".OVR";
        EXPECT_FALSE(finds(fresh.path + "/" + name));
        fresh.file(name);
        EXPECT_TRUE(finds(fresh.path + "/" + name)) << name;
    }
    zt::TempDir settled;
    settled.file("OTHER.OVR");
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_FALSE(finds(settled.path + "/new.ovr"));
    EXPECT_FALSE(finds(settled.path + "/NEW.OVR"));  // now answered from the kept listing
    settled.file("new.ovr");
    EXPECT_TRUE(finds(settled.path + "/NEW.OVR"));
    ASSERT_EQ(unlink((settled.path + "/new.ovr").c_str()), 0);
    EXPECT_FALSE(finds(settled.path + "/NEW.OVR"));
}

}  // namespace
