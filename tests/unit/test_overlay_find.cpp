// The header check of ovl_find with its messages, and every fatal error
// of the loader.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "overlay/overlay.h"
#include "shell/shell.h"
#include "support/test_support.h"

namespace {

// Builds the 14-byte overlay header: seven 16-bit words, low byte first, the last one zero. No
// image follows, so a test that needs code or data appends it.
std::string header(unsigned magic, unsigned code_address, unsigned code_size, unsigned data_address,
                   unsigned data_size, unsigned bss_size) {
    std::string h;
    for (unsigned w : {magic, code_address, code_size, data_address, data_size, bss_size, 0u}) {
        h += static_cast<char>(w & 0xFF);
        h += static_cast<char>(w >> 8);
    }
    return h;
}

// Descriptors open on the file at path (the directory search keeps a
// handle of its own between calls, so only this file is counted).
int open_on(const std::string& path) {
    // Each entry in /proc/self/fd is a link to the open file, so the count is of links whose
    // target equals path. The match is on text, so path must be absolute and spelt as the kernel
    // reports it. If the directory cannot be opened the result is 0.
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(d)) {
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            const ssize_t len = readlink(link.c_str(), target, sizeof target);
            // readlink adds no terminator, so the length it returns bounds the string. It fails on
            // "." and "..", which are skipped here.
            if (len > 0 && std::string(target, static_cast<size_t>(len)) == path) ++n;
        }
        closedir(d);
    }
    return n;
}

class Overlay : public ::testing::Test {
protected:
    zt::TempDir cwd{true};
    zt::TempDir other;
    // Copied when the fixture is constructed, before SetUp replaces PATH. The test for null is
    // needed because a std::string cannot be built from a null pointer.
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    zt::Headless h;
    void SetUp() override {
        // A search along PATH meets the directory other first, then one that these tests do not
        // create, so overlays on the real PATH cannot be found.
        setenv("PATH", (other.path + ":" + cwd.path + "/nowhere").c_str(), 1);
        shell_draw_screen();
    }
    void TearDown() override { setenv("PATH", saved_path.c_str(), 1); }
    bool mc_has(const std::string& text) const {
        for (int r = 3; r <= 12; ++r)
            if (h.row(r).find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Overlay, FindReportsAMissingOverlay) {
    EXPECT_EQ(ovl_find("CONFIG", 1), 0);
    EXPECT_TRUE(mc_has("Overlay file not found:"));
    EXPECT_TRUE(mc_has("CONFIG.OVR"));
    // After a failed search ovl_path holds the name with its extension; after a successful one, as
    // in the next test, it holds the name without it.
    EXPECT_EQ(ovl_path, "CONFIG.OVR");
}

TEST_F(Overlay, FindChecksOnlyTheTwoAddressWords) {
    cwd.file("CONFIG.OVR", header(0x1234, OVL_CODE_BASE, 0, OVL_DATA_BASE, 0, 0));
    // The magic is checked when the overlay is loaded: ovl_run ends with error 30 for a wrong one.
    EXPECT_EQ(ovl_find("CONFIG", 1), 1);  // a wrong magic passes here
    EXPECT_EQ(ovl_path, "CONFIG");
}

struct BadHeader {
    std::string bytes;
};

class FindInvalid : public Overlay, public ::testing::WithParamInterface<BadHeader> {};

// The file lies in other, not in cwd, so it is reached through PATH. The address words that pass
// are 0x8367 and 0x4118, so the first two headers are each off by one. The third stops after 7
// bytes, in the middle of the data address.
TEST_P(FindInvalid, Reports) {
    other.file("CONFIG.OVR", GetParam().bytes);
    EXPECT_EQ(ovl_find("CONFIG", 1), 0);
    EXPECT_NE(h.row(5).find("Invalid overlay file:"), std::string::npos);
    EXPECT_NE(h.row(6).find("CONFIG.OVR"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, FindInvalid,
    ::testing::Values(BadHeader{header(OVL_MAGIC, 0x8368, 0, OVL_DATA_BASE, 0, 0)},
                      BadHeader{header(OVL_MAGIC, OVL_CODE_BASE, 0, 0x4117, 0, 0)},
                      BadHeader{header(OVL_MAGIC, OVL_CODE_BASE, 0, OVL_DATA_BASE, 0, 0).substr(0, 7)},
                      BadHeader{""}));

struct FatalCase {
    std::string bytes;
    int error;
};

class Fatal : public Overlay, public ::testing::WithParamInterface<FatalCase> {};

// A fatal error arrives here as a FatalExit exception. The exit code is 100 whatever went wrong;
// just the number in the message tells the causes apart.
TEST_P(Fatal, EndsWithCode100AndItsMessage) {
    const std::string file = cwd.file("CONFIG.OVR", GetParam().bytes);
    try {
        ovl_run("CONFIG");
        FAIL() << "ovl_run returned";
    } catch (const zt::FatalExit& e) {
        EXPECT_EQ(e.code, 100);
        EXPECT_EQ(e.text, "Error " + std::to_string(GetParam().error) + " loading overlay: CONFIG");
    }
    EXPECT_EQ(open_on(file), 0) << "the overlay file was left open";
}

// A valid header that announces 3 code bytes and 2 data bytes but carries neither. With "ab"
// behind it the code is one byte short; with "abcd" the code is whole and the data is one byte
// short.
const std::string kGood = header(OVL_MAGIC, OVL_CODE_BASE, 3, OVL_DATA_BASE, 2, 10);

// Data and uninitialised data together may take 9472 bytes, so 9472 + 1 is refused. In the
// wrapping case 0x4118 + 0xFFFF + 0xBEE9 is 0x20000, which is 0 in 16 bits, so an end address kept
// in one word would look small.
INSTANTIATE_TEST_SUITE_P(
    Errors, Fatal,
    ::testing::Values(FatalCase{kGood.substr(0, 13), 20}, FatalCase{"", 20},
                      FatalCase{header(0x00F3, OVL_CODE_BASE, 0, OVL_DATA_BASE, 0, 0), 30},
                      FatalCase{header(OVL_MAGIC, OVL_CODE_BASE, 0, OVL_DATA_BASE, 9472, 1), 40},
                      // Sizes that wrap around in 16 bits are still past the limit.
                      FatalCase{header(OVL_MAGIC, OVL_CODE_BASE, 0, OVL_DATA_BASE, 0xFFFF, 0xBEE9), 40},
                      FatalCase{header(OVL_MAGIC, 0x8366, 0, OVL_DATA_BASE, 0, 0), 60},
                      FatalCase{header(OVL_MAGIC, OVL_CODE_BASE, 0, 0x4117, 0, 0), 60},
                      FatalCase{kGood + "ab", 50},      // code image short
                      FatalCase{kGood + "abcd", 50}));  // data image short

TEST_F(Overlay, MissingFileIsError10) {
    try {
        ovl_run(cwd.path + "/GONE");
        FAIL();
    } catch (const zt::FatalExit& e) {
        EXPECT_EQ(e.code, 100);
        EXPECT_EQ(e.text, "Error 10 loading overlay: " + cwd.path + "/GONE");
    }
}

TEST_F(Overlay, DirectoryInItsPlaceIsError10AndIsClosed) {
    const std::string dir = cwd.dir("CONFIG.ovr");
    EXPECT_THROW(ovl_run("CONFIG"), zt::FatalExit);
    // On Linux a directory can be opened for reading, so an error found after that must still
    // close the descriptor.
    EXPECT_EQ(open_on(dir), 0);
}

TEST_F(Overlay, DataUpToTheLimitLoads) {
    // 2 + 9470 is exactly the 9472 allowed, and "abcde" supplies the 3 code and 2 data bytes. The
    // result of the run is not checked, just that no fatal error occurs.
    cwd.file("CONFIG.OVR", header(OVL_MAGIC, OVL_CODE_BASE, 3, OVL_DATA_BASE, 2, 9470) + "abcde");
    EXPECT_NO_THROW(ovl_run("CONFIG"));
}

}  // namespace
