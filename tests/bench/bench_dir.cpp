// Reading, sorting and drawing one directory of 1,000 to 100,000 files,
// as the browser does before its first page appears.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "files/browser.h"
#include "files/dir.h"
#include "platform/headless.h"
#include "shell/shell.h"

namespace {

// A directory of n empty files with mixed names, made once per size.
const std::string& directory_of(int n) {
    static std::map<int, std::string> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    char tmpl[] = "/tmp/zidez-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    const std::string dir = std::string(tmpl) + "/";
    for (int i = 0; i < n; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%07d.%s", (i % 3) ? "design" : "Sim", (i * 7919) % n,
                      (i % 2) ? "pld" : "si");
        const int fd = open((dir + name).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) close(fd);
    }
    for (int i = 0; i < n / 100; ++i) std::filesystem::create_directory(dir + "sub" + std::to_string(i));
    return made.emplace(n, dir).first->second;
}

struct Screen {
    plat::HeadlessBackend backend;
    Screen() {
        shell_reset_all();
        plat::attach(&backend);
        shell_draw_screen();
    }
    ~Screen() { plat::attach(nullptr); }
};

void BM_ReadSortDraw(benchmark::State& state) {
    const std::string& dir = directory_of(static_cast<int>(state.range(0)));
    Screen screen;
    for (auto _ : state) {
        std::string mask = "*.*";
        dir_read(dir, mask, 0x11);
        dir_sort();
        dir_draw_list(dir_entry_at(1));
        benchmark::DoNotOptimize(dir_entries.data());
    }
    state.counters["entries"] = static_cast<double>(dir_count);
}

void BM_Read(benchmark::State& state) {
    const std::string& dir = directory_of(static_cast<int>(state.range(0)));
    Screen screen;
    for (auto _ : state) {
        std::string mask = "*.PLD";
        dir_read(dir, mask, 0x11);
    }
    state.counters["entries"] = static_cast<double>(dir_count);
}

void BM_Sort(benchmark::State& state) {
    const std::string& dir = directory_of(static_cast<int>(state.range(0)));
    Screen screen;
    std::string mask = "*.*";
    dir_read(dir, mask, 0x11);
    const std::vector<DirEntry> unsorted = dir_entries;
    for (auto _ : state) {
        state.PauseTiming();
        dir_entries = unsorted;
        state.ResumeTiming();
        dir_sort();
    }
}

BENCHMARK(BM_ReadSortDraw)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
