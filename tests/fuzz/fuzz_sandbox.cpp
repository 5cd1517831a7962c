// The overlay sandbox entered with arbitrary Lua source: every run ends
// within its instruction, memory and running-time budgets with a result or
// a reason (the running time checked here, with a margin for the last
// long call; the keys come at once, so no time is spent waiting for one),
// and nothing outside the zidez table is reached (the scratch directory,
// the current directory and the environment stay as they were).
#include <unistd.h>

#include <chrono>
#include <climits>
#include <string>

#include "fuzz_support.h"
#include "overlay/sandbox.h"

extern char** environ;

namespace {

std::string environment() {
    std::string all;
    for (char** e = environ; *e; ++e) all += std::string(*e) + '\n';
    return all;
}

std::string cwd() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? buf : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::scratch();
    static const std::string env_before = environment();
    static const std::string dir_before = cwd();
    static const std::string files_before =
        (fz::write_file("ZIDEZ.CFG", "editor = ed\n"), fz::scratch_listing());

    fz::Session session("x\r\x1b");
    sandbox_limits = SANDBOX_DEFAULT_LIMITS;
    sandbox_limits.memory_bytes = size_t{8} << 20;
    sandbox_limits.instructions = 2'000'000;
    sandbox_limits.time_ms = 1'000;
    constexpr long kMarginMs = 1'000;
    const std::string code(reinterpret_cast<const char*>(data), size);
    const auto start = std::chrono::steady_clock::now();
    const SandboxResult r = sandbox_run(code, "data image", "FUZZ.OVR", "FUZZ");
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    fz::require(ms.count() <= static_cast<long>(sandbox_limits.time_ms) + kMarginMs);
    if (r.ok)
        fz::require(r.value >= INT16_MIN && r.value <= INT16_MAX);
    else
        fz::require(!r.error.empty());
    fz::require(environment() == env_before);
    fz::require(cwd() == dir_before);
    fz::require(fz::scratch_listing() == files_before);
    return 0;
}
