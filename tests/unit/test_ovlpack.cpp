// The overlay packer: header words, the images behind them, the checks
// that keep a packed overlay loadable, and a packed overlay found, loaded
// and run by the program.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../../tools/ovl_pack.h"
#include "overlay/overlay.h"
#include "overlay/sandbox.h"
#include "support/test_support.h"

namespace {

// The caller sets no sizes; ovl_pack takes them from the images, 19 (0x13) for the code and 4 for
// the data. The expected header needs its length of 14 because it contains NULs. One byte less
// than that is refused when read back.
TEST(OvlPack, HeaderWordsAndImages) {
    OvlHeader h;
    h.uninitialised_size = 0x0102;
    h.entry = 0x8400;
    std::string file, error;
    ASSERT_TRUE(ovl_pack("function main() end", "DATA", h, false, file, error)) << error;
    const std::string expected_header("\xF2\x00\x67\x83\x13\x00\x18\x41\x04\x00\x02\x01\x00\x84", 14);
    EXPECT_EQ(file.substr(0, 14), expected_header);
    EXPECT_EQ(file.substr(14), "function main() endDATA");
    OvlHeader back;
    ASSERT_TRUE(ovl_read_header(file, back));
    EXPECT_EQ(back.code_size, 19);
    EXPECT_EQ(back.data_size, 4);
    EXPECT_FALSE(ovl_read_header(file.substr(0, 13), back));
}

struct PackRefusal {
    const char* name;
    std::string code;
    std::string data;
    OvlHeader header;
    const char* error;
};

// This helper and the next change one field and leave the defaults in the rest, so a refusal can
// be traced to that field.
OvlHeader with_magic(uint16_t magic) {
    OvlHeader h;
    h.magic = magic;
    return h;
}

OvlHeader with_uninit(uint16_t size) {
    OvlHeader h;
    h.uninitialised_size = size;
    return h;
}

// The NUL case passes its length, since the string would otherwise end before the NUL. 9000 + 473
// is 9473, one byte past the data area, and 0x10000 is one more than a 16-bit size word can hold.
const PackRefusal kRefusals[] = {
    {"bytecode", "\x1bLua\x54", "", {}, "bytecode"},
    {"nul_in_source", std::string("x = 1\0", 6), "", {}, "NUL"},
    {"other_magic", "x = 1", "", with_magic(0x00F3), "magic"},
    {"data_past_the_area", "x = 1", std::string(9000, 'd'), with_uninit(473), "overlay data area"},
    {"code_too_large", std::string(0x10000, ' '), "", {}, "65535"},
};

class PackRefuses : public ::testing::TestWithParam<PackRefusal> {};

TEST_P(PackRefuses, WithItsReason) {
    std::string file, error;
    EXPECT_FALSE(ovl_pack(GetParam().code, GetParam().data, GetParam().header, false, file, error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Checks, PackRefuses, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The fourth argument lifts the data area check but not the size check: a code size of 65536 does
// not fit its header word, which would read 0.
TEST(OvlPack, UncheckedWritesTestFilesButKeepsTheWordsHonest) {
    std::string file, error;
    EXPECT_TRUE(ovl_pack("x = 1", std::string(9000, 'd'), with_uninit(473), true, file, error));
    EXPECT_FALSE(ovl_pack(std::string(0x10000, ' '), "", {}, true, file, error));
}

TEST(OvlPack, DataUpToTheAreaFits) {
    // 9000 + 472 is 9472, the same limit that the loader applies, so what is packed at the limit
    // can also be loaded.
    std::string file, error;
    EXPECT_TRUE(ovl_pack("x = 1", std::string(9000, 'd'), with_uninit(472), false, file, error)) << error;
}

class OvlRoundTrip : public ::testing::Test {
protected:
    zt::TempDir cwd{true};
    zt::Headless h;
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    void SetUp() override {
        sandbox_reset();
        // The one PATH entry is a directory that is not created here, so the overlay has to be
        // found through the current directory.
        setenv("PATH", (cwd.path + "/nowhere").c_str(), 1);
    }
    void TearDown() override { setenv("PATH", saved_path.c_str(), 1); }
};

// The script returns 42 if the data image and the path reached main unchanged, and -5 otherwise,
// so one number checks the whole way from packing to running. The path is compared with 'TEST'
// because ovl_find leaves the name without its extension in ovl_path, and that is what ovl_run is
// given.
TEST_F(OvlRoundTrip, PackedOverlayIsFoundLoadedAndRun) {
    // main reports what it was given through its result.
    const std::string code =
        "function main(data, name, path)\n"
        "  if data ~= 'xyz' or path ~= 'TEST' then return -5 end\n"
        "  return 42\n"
        "end\n";
    std::string file, error;
    ASSERT_TRUE(ovl_pack(code, "xyz", OvlHeader{}, false, file, error)) << error;
    cwd.file("TEST.OVR", file);
    ASSERT_EQ(ovl_find("TEST", 1), 1);
    EXPECT_EQ(ovl_path, "TEST");
    EXPECT_EQ(ovl_run(ovl_path), 42);
}

}  // namespace
