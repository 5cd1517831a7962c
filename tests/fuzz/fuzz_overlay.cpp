// The overlay search, header checks and loader on an arbitrary CONFIG.OVR:
// ovl_find accepts exactly the files whose two address words are right,
// and ovl_run either ends the program with code 100 and the message of the
// first check that fails, in the order the loader tests them, or enters
// the code image (Lua source) in the sandbox and gives a state back. No way
// out leaves a descriptor open.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "overlay/overlay.h"
#include "overlay/sandbox.h"
#include "platform/process.h"
#include "screen/fmt.h"

namespace {

struct Exit {
    int code;
    std::string text;
};

unsigned word(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// The fatal error the loader must report for these bytes, 0 for none.
int expected_error(const std::string& b) {
    if (b.size() < 14) return 20;
    if (word(b, 0) != OVL_MAGIC) return 30;
    const unsigned code_address = word(b, 2), code_size = word(b, 4);
    const unsigned data_address = word(b, 6), data_size = word(b, 8), bss = word(b, 10);
    if (uint64_t{data_address} + data_size + bss > ovl_data_limit) return 40;
    if (code_address < OVL_CODE_BASE || data_address < OVL_DATA_BASE) return 60;
    if (b.size() < 14 + size_t{code_size} + data_size) return 50;
    return 0;
}

// Descriptors open on the file (other threads of the fuzzer open files of
// their own now and then, so only this one is counted).
int open_on(const std::string& path) {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(d)) {
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            const ssize_t len = readlink(link.c_str(), target, sizeof target);
            if (len > 0 && std::string(target, static_cast<size_t>(len)) == path) ++n;
        }
        closedir(d);
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::scratch();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string file = fz::write_file("CONFIG.OVR", bytes);
    fz::Session session("\r");
    sandbox_limits = SANDBOX_DEFAULT_LIMITS;
    sandbox_limits.memory_bytes = size_t{4} << 20;
    sandbox_limits.instructions = 1'000'000;
    plat::set_exit_handler([](int code, const std::string& text) { throw Exit{code, text}; });

    const bool addresses_right =
        size >= 8 && word(bytes, 2) == OVL_CODE_BASE && word(bytes, 6) == OVL_DATA_BASE;
    const int found = ovl_find("CONFIG", 1);
    if (found != (addresses_right ? 1 : 0))
        std::fprintf(stderr, "ovl_find gave %d for %zu bytes, path %s\n", found, size, ovl_path.c_str());
    fz::require(found == (addresses_right ? 1 : 0));
    if (found) {
        fz::require(ovl_path == "CONFIG");
        const int error = expected_error(bytes);
        try {
            const int state = ovl_run(ovl_path);
            fz::require(error == 0 && state >= INT16_MIN && state <= INT16_MAX);
        } catch (const Exit& e) {
            fz::require(e.code == 100 && e.text == fmt("Error %d loading overlay: %s", error, "CONFIG"));
        }
    }
    plat::set_exit_handler({});
    fz::require(open_on(file) == 0);
    return 0;
}
