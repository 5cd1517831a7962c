// Directory reading on the real file system: masks and the "*.*"
// fallback, what is listed and what is not, the entry cap, dir_find and
// dir_entry_at.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "files/dir.h"
#include "support/test_support.h"

namespace {

using Names = std::vector<std::string>;

// Brings expected names into the order listed() uses, so the rows need not follow it: "../" sorts
// before "./" because '.' is the byte below '/'.
Names sorted(Names v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The names read, directories marked with '/', in byte order.
std::vector<std::string> listed() {
    std::vector<std::string> out;
    for (const DirEntry& e : dir_entries) out.push_back(std::string(e.name) + (e.is_dir() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

// The entry list, its count and its cap are globals, so the list is reset on both sides of each
// test.
class DirRead : public ::testing::Test {
protected:
    void SetUp() override { dir_reset(); }
    void TearDown() override { dir_reset(); }
    zt::TempDir t;
    // With no argument this gives the temporary directory with its trailing slash, the form in
    // which these tests pass a directory to dir_read.
    std::string at(const std::string& sub = "") { return t.path + "/" + sub; }
};

TEST_F(DirRead, MasksAndFallback) {
    t.file("counter.pld");
    t.file("TEST.PLD");
    t.file("notes.txt");
    t.file("Makefile");
    t.dir("Sub");
    t.dir("empty");
    // Result 1 means the given mask was used, 2 that nothing matched it and "*.*" was read
    // instead, 0 that the directory could not be read. "*.PLD" finds counter.pld too, so case does
    // not count; "*.*" also takes Makefile, which has no dot; and "PLD" is no suffix search, so it
    // falls back.
    struct Case {
        std::string path, mask;
        int result;
        std::string mask_after;
        Names names;
    } cases[] = {
        {at(), "*.PLD", 1, "*.PLD", {"TEST.PLD", "counter.pld"}},
        {at(),
         "*.SI",
         2,
         "*.*",
         {"./", "../", "Makefile", "Sub/", "TEST.PLD", "counter.pld", "empty/", "notes.txt"}},
        {at("empty/"), "*.*", 1, "*.*", {"./", "../"}},
        {at("empty/"), "*.PLD", 2, "*.*", {"./", "../"}},
        {at("missing/"), "*.*", 0, "*.*", {}},
        {at("missing/"), "*.PLD", 0, "*.*", {}},
        {at(),
         "PLD",
         2,
         "*.*",
         {"./", "../", "Makefile", "Sub/", "TEST.PLD", "counter.pld", "empty/", "notes.txt"}},
    };
    for (const Case& c : cases) {
        // dir_read writes the mask it ended with back into its argument, so each row works on a
        // copy. Even a missing directory leaves "*.*" there.
        std::string mask = c.mask;
        EXPECT_EQ(dir_read(c.path, mask, 0x11), c.result) << c.path << c.mask;
        EXPECT_EQ(mask, c.mask_after) << c.path << c.mask;
        EXPECT_EQ(listed(), sorted(c.names)) << c.path << c.mask;
        EXPECT_EQ(dir_count, static_cast<int>(c.names.size()));
    }
}

// Names with a leading dot are left out, apart from "." and "..", and so is the fifo. Links count
// as what they lead to: link_dir is listed as a directory and link_file as a file, while links
// that lead nowhere are dropped.
TEST_F(DirRead, ListsOnlyFilesAndDirectories) {
    t.file(".hidden");
    t.dir(".git");
    t.file("plain");
    t.dir("dir");
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    // These two links point at each other, so following either one ends in an error and not in a
    // file.
    ASSERT_EQ(symlink("loop_b", at("loop_a").c_str()), 0);
    ASSERT_EQ(symlink("loop_a", at("loop_b").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", at("dangling").c_str()), 0);
    ASSERT_EQ(symlink("dir", at("link_dir").c_str()), 0);
    ASSERT_EQ(symlink("plain", at("link_file").c_str()), 0);
    std::string mask = "*.*";
    EXPECT_EQ(dir_read(at(), mask, 0x11), 1);
    EXPECT_EQ(listed(), sorted({"./", "../", "dir/", "link_dir/", "link_file", "plain"}));
    EXPECT_EQ(dir_read(at(), mask, 0x01), 1);  // files only
    EXPECT_EQ(listed(), (Names{"link_file", "plain"}));
}

// Positions matter here, so dir_entries is checked as read, without sorting. A read of "/" still
// returns 1 but must give neither dot entry.
TEST_F(DirRead, DotEntriesComeFirstButNotAtTheRoot) {
    t.file("a");
    std::string mask = "*.*";
    ASSERT_EQ(dir_read(at(), mask, 0x11), 1);
    ASSERT_GE(dir_entries.size(), 3u);
    EXPECT_EQ(dir_entries[0].name, ".");
    EXPECT_EQ(dir_entries[1].name, "..");
    EXPECT_EQ(dir_read("/", mask, 0x11), 1);
    for (const DirEntry& e : dir_entries) {
        EXPECT_NE(e.name, ".");
        EXPECT_NE(e.name, "..");
    }
}

TEST_F(DirRead, OddNamesRoundTrip) {
    // Names must come back byte for byte: control characters, bytes that are not valid UTF-8,
    // shell characters and spaces. The long one is 251 + 4 = 255 bytes, the usual limit for a file
    // name.
    const Names odd = {"ctl\x01\x1b[2J.pld", "bad\xff\xfe.pld", std::string(251, 'n') + ".pld",
                       "x;touch PWNED;.PLD", "sp ace.pld"};
    for (const std::string& n : odd) t.file(n);
    std::string mask = "*.PLD";
    EXPECT_EQ(dir_read(at(), mask, 0x11), 1);
    EXPECT_EQ(listed(), sorted(odd));
}

// With five files, a cap of 3 returns 255 and keeps three entries, and a cap of 0 keeps none. A
// cap of 5 returns 1, so a list that just fits is not reported as cut short. Reading with 0x01
// keeps the dot entries out of the count.
TEST_F(DirRead, CapStopsTheReadWithTheEntriesSoFar) {
    for (int i = 0; i < 5; ++i) t.file("f" + std::to_string(i));
    std::string mask = "*.*";
    dir_entry_cap = 3;
    EXPECT_EQ(dir_read(at(), mask, 0x01), 255);
    EXPECT_EQ(dir_entries.size(), 3u);
    EXPECT_EQ(dir_count, 3);
    dir_entry_cap = 0;
    EXPECT_EQ(dir_read(at(), mask, 0x01), 255);
    EXPECT_TRUE(dir_entries.empty());
    dir_entry_cap = 5;
    EXPECT_EQ(dir_read(at(), mask, 0x01), 1);
    EXPECT_EQ(dir_count, 5);
}

TEST_F(DirRead, UnreadableDirectoryIsEmpty) {
    t.file("locked/a.pld");
    zt::as_unprivileged({t.path}, [&] {
        // Mode 0300 allows entering the directory but not listing it. The outcome is that of a
        // missing directory: 0, an empty list and the mask set to "*.*".
        ASSERT_EQ(chmod(at("locked").c_str(), 0300), 0);
        std::string mask = "*.PLD";
        EXPECT_EQ(dir_read(at("locked/"), mask, 0x11), 0);
        EXPECT_EQ(mask, "*.*");
        EXPECT_TRUE(dir_entries.empty());
    });
}

TEST_F(DirRead, ReadOnlyFilesAreMarked) {
    t.file("ro.pld");
    t.file("rw.pld");
    // Root may write to any file whatever its mode, so the bit could not be seen on ro.pld without
    // giving up root.
    zt::as_unprivileged({t.path}, [&] {
        ASSERT_EQ(chmod(at("ro.pld").c_str(), 0444), 0);
        ASSERT_EQ(chmod(at("rw.pld").c_str(), 0644), 0);
        std::string name;
        ASSERT_EQ(dir_find(at("ro.pld"), name, 0x01, 0), 1);
        EXPECT_EQ(dir_found_attr, plat::kAttrReadOnly);
        ASSERT_EQ(dir_find(at("rw.pld"), name, 0x01, 0), 1);
        EXPECT_EQ(dir_found_attr, 0);
    });
}

// The read-only bit of listed files as each kind of user sees it: the
// owner's write bit decides for the owner, the group's for a member (by
// primary or supplementary group), the others' for the rest, whatever the
// other classes allow; root writes every file. The list is read with a
// relative path and asked after the current directory moved, so the bit
// comes from the directory that was read. Users other than root are played
// by a child that takes their ids, so this needs root.
TEST_F(DirRead, ReadOnlyBitFollowsTheUsersClass) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files their owner and to take other ids";
    constexpr uid_t kOwner = 4242, kMember = 4243, kOther = 4244;
    constexpr gid_t kGroup = 4300, kElse = 4400;
    // Each mode opens writing to a different set of classes. In notowner.pld (0066) group and
    // others may write but the owner may not, which catches code that accepts a write bit from any
    // class.
    const struct {
        const char* name;
        mode_t mode;
    } files[] = {{"all.pld", 0666},   {"owner.pld", 0644}, {"group.pld", 0464},
                 {"other.pld", 0446}, {"none.pld", 0444},  {"notowner.pld", 0066}};
    for (const auto& f : files) {
        t.file(f.name);
        ASSERT_EQ(chown(at(f.name).c_str(), kOwner, kGroup), 0);
        ASSERT_EQ(chmod(at(f.name).c_str(), f.mode), 0);
    }
    // The children run under other ids and must still be able to enter and list the directory.
    ASSERT_EQ(chmod(t.path.c_str(), 0755), 0);
    // Only the first matching class counts: the owner who is also in the group still finds
    // group.pld (0464) read-only, because the owner's own write bit is clear.
    const struct User {
        const char* who;
        uid_t uid;
        gid_t gid;
        std::vector<gid_t> groups;
        std::set<std::string> writable;
    } users[] = {
        {"root", 0, 0, {}, {"all.pld", "owner.pld", "group.pld", "other.pld", "none.pld", "notowner.pld"}},
        {"owner", kOwner, kElse, {}, {"all.pld", "owner.pld"}},
        {"owner, also in the group", kOwner, kGroup, {}, {"all.pld", "owner.pld"}},
        {"member by primary group", kMember, kGroup, {}, {"all.pld", "group.pld", "notowner.pld"}},
        {"member by supplementary group", kMember, kElse, {kGroup}, {"all.pld", "group.pld", "notowner.pld"}},
        {"other", kOther, kElse, {}, {"all.pld", "other.pld", "notowner.pld"}},
    };
    for (const User& u : users) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        // Giving up root cannot be undone within a process, so each user gets a child of its own.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(out[0]);
            // The order matters: groups and group id are set while the child is still root, since
            // after setresuid it may no longer change them.
            if (setgroups(u.groups.size(), u.groups.data()) != 0 || setresgid(u.gid, u.gid, u.gid) != 0 ||
                setresuid(u.uid, u.uid, u.uid) != 0 || chdir(t.path.c_str()) != 0)
                _exit(3);
            // A failed expectation in the child would not reach the parent's test result, so
            // mismatches are gathered as text and sent through the pipe.
            std::string mask = "*.PLD", wrong;
            const int result = dir_read("", mask, 0x11);
            if (chdir("/") != 0) _exit(3);
            for (DirEntry& e : dir_entries) {
                const bool read_only = dir_entry_attribute(e) == plat::kAttrReadOnly;
                if (read_only == (u.writable.count(std::string(e.name)) > 0))
                    wrong += std::string(e.name) + (read_only ? " read-only; " : " writable; ");
            }
            // Without this check an empty list would leave wrong empty and pass.
            if (result != 1 || dir_entries.size() != std::size(files)) wrong += "not every file listed";
            if (write(out[1], wrong.data(), wrong.size()) < 0) _exit(4);
            // The child must end here; returning would run the remaining tests a second time in
            // another process.
            _exit(0);
        }
        // The parent's write end has to be closed before reading, or read would wait forever for
        // an end of file that its own descriptor holds back.
        close(out[1]);
        std::string wrong;
        char buf[512];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) wrong.append(buf, static_cast<size_t>(n));
        close(out[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // An empty text alone proves nothing if the child stopped early, so its exit status is
        // checked too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << u.who << ": could not take the ids";
        EXPECT_EQ(wrong, "") << u.who;
    }
}

// Every part of the path is matched without regard to case, and name receives the spelling on
// disk. A failed search for "" clears name, so no earlier result is left in it.
TEST_F(DirRead, FindGivesOnDiskNamesWhateverTheCase) {
    t.file("Kit/Sub/Config.Ovr", "12345");
    std::string name = "stale";
    ASSERT_EQ(dir_find(at("KIT/sub/CONFIG.OVR"), name, 0x01, 0), 1);
    EXPECT_EQ(name, "Config.Ovr");
    EXPECT_EQ(dir_found_size, 5u);
    EXPECT_EQ(dir_find("", name, 0, 1), 0);
    EXPECT_EQ(name, "");
    EXPECT_EQ(dir_find(at("Kit/Sub"), name, 0x01, 0), 0);  // a directory is no file
    EXPECT_EQ(dir_find(at("Kit/Sub"), name, 0x11, 0), 1);
    EXPECT_EQ(name, "Sub");
    EXPECT_EQ(dir_find(at("nope/CONFIG.OVR"), name, 0x01, 0), 0);
}

// Positions count from 1. Those below the list give the first entry, those beyond it the last, and
// an empty list gives null, so callers must be ready for null.
TEST_F(DirRead, EntryAtClamps) {
    EXPECT_EQ(dir_entry_at(1), nullptr);
    for (const char* n : {"A", "B", "C"}) dir_add_entry(n, 0);
    EXPECT_EQ(dir_count, 3);
    EXPECT_EQ(dir_entry_at(0)->name, "A");
    EXPECT_EQ(dir_entry_at(1)->name, "A");
    EXPECT_EQ(dir_entry_at(2)->name, "B");
    EXPECT_EQ(dir_entry_at(3)->name, "C");
    EXPECT_EQ(dir_entry_at(99)->name, "C");
}

// The list's names are copied into blocks that never move: every view
// stays right while more names come, an empty name first and a name longer
// than a block among them, until dir_free_list frees them all.
TEST(DirNames, ViewsStayRightAcrossBlocksUntilFreed) {
    dir_reset();
    Names want = {""};
    // The lengths run through 0 to 255 letters plus the number, so names meet block ends at many
    // offsets. For i = 300 the name is 44 times 'o' followed by "300".
    for (int i = 0; i < 3000; ++i)
        want.push_back(std::string(static_cast<size_t>(i % 256), char('a' + i % 26)) + std::to_string(i));
    // One byte more than a block holds, so this name cannot go into an ordinary block; the name
    // after it shows that filling goes on normally.
    want.push_back(std::string(DirNames::kBlock + 1, 'L'));
    want.push_back("after the long one");
    for (size_t i = 0; i < want.size(); ++i) dir_add_entry(want[i], static_cast<uint16_t>(i % 2 ? 0x10 : 0));
    EXPECT_GT(dir_names.blocks(), 3u);
    ASSERT_EQ(dir_entries.size(), want.size());
    EXPECT_EQ(dir_count, static_cast<int>(want.size()));
    size_t wrong = 0;
    for (size_t i = 0; i < want.size(); ++i)
        wrong += dir_entries[i].name != want[i] || dir_entries[i].attribute != (i % 2 ? 0x10 : 0);
    EXPECT_EQ(wrong, 0u);
    // Entries and name blocks must go together, since an entry's name is only a view into a block.
    dir_free_list();
    EXPECT_TRUE(dir_entries.empty());
    EXPECT_EQ(dir_names.blocks(), 0u);
    EXPECT_EQ(dir_entry_at(1), nullptr);
    dir_add_entry("again", 0);  // a freed list takes names anew
    EXPECT_EQ(dir_entry_at(1)->name, "again");
    dir_reset();
}

}  // namespace
