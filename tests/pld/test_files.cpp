// Whole-file writes: the old file is replaced whole, no temporary is left
// behind, and a write that cannot be made leaves the old file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "pld/files.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/pld_files_XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

TEST(Files, WriteReplacesWholeAndLeavesNoTemporary) {
    TempDir t;
    const std::string p = (t.path / "A.JED").string();
    ASSERT_TRUE(pld::write_file(p, std::string(100000, 'x')));
    ASSERT_TRUE(pld::write_file(p, "short"));
    EXPECT_EQ(pld::read_file(p).value(), "short");
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path), fs::directory_iterator()), 1);
    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IRGRP, 0u) << "an output file is not private";
}

TEST(Files, FailedWriteKeepsTheOldFile) {
    TempDir t;
    const std::string p = (t.path / "A.JED").string();
    ASSERT_TRUE(pld::write_file(p, "old"));
    if (::geteuid() != 0) {  // root writes into read-only directories
        fs::permissions(t.path, fs::perms::owner_read | fs::perms::owner_exec);
        const pld::Status s = pld::write_file(p, "new");
        fs::permissions(t.path, fs::perms::owner_all);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().file, p);
    }
    // A path whose directory is a file cannot be written either.
    EXPECT_FALSE(pld::write_file(p + "/B.JED", "x"));
    EXPECT_EQ(pld::read_file(p).value(), "old");
    EXPECT_FALSE(pld::read_file((t.path / "none").string()));
}

}  // namespace
