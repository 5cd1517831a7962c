// Directories of 1,000 to 1,000,000 entries: the browser's first page (read,
// sort when sorting is on, draw, render the terminal update) and its F3
// sort, against the floor (readdir + std::sort) and a quadratic exchange
// sort over a linked list. Times are from the call (or the key) to the
// frame the terminal would be sent.
#include <benchmark/benchmark.h>

#include <limits>

#include "bench_floors.h"
#include "bench_support.h"
#include "files/browser.h"
#include "files/dir.h"
#include "screen/kbd.h"

namespace {

void BM_FloorReaddirSort(benchmark::State& state) {
    const std::string& dir = zb::directory_of(static_cast<int>(state.range(0)));
    size_t count = 0;
    for (auto _ : state) count = zb::floor_readdir_sort(dir);
    state.counters["entries"] = static_cast<double>(count);
}

void BM_FloorExchangeSortList(benchmark::State& state) {
    const std::string& dir = zb::directory_of(static_cast<int>(state.range(0)));
    size_t count = 0;
    for (auto _ : state) count = zb::floor_exchange_sort_list(dir);
    state.counters["entries"] = static_cast<double>(count);
}

// The list a pick leaves behind, kept across the reset of the next
// iteration's program, as the program keeps it until the next read.
struct LeftList {
    std::vector<DirEntry> entries;
    DirNames names;
    void take() {
        entries.swap(dir_entries);
        std::swap(names, dir_names);
    }
    void give_back() { take(); }
};

// One pick that ends with Esc on the first page; manual time is the time
// to the first frame (sort: whether sorting is on from an earlier F3),
// freeing the list of the visit before included, as the user waits for it.
void browser_first_page(benchmark::State& state, bool sort) {
    const std::string& dir = zb::directory_of(static_cast<int>(state.range(0)));
    LeftList left;
    const auto prepare = [&](zb::Program& program) {
        dir_entry_cap = std::numeric_limits<size_t>::max();  // the 1M set is over the default cap
        dir_sort_on = sort ? 1 : 0;
        dir_mask = "*.PLD";
        program.backend.type({KEY_ESC});
    };
    std::string dest;
    {
        zb::Program program;
        prepare(program);
        dir_pick_file(dest, dir);
        left.take();
    }
    for (auto _ : state) {
        zb::Program program;
        prepare(program);
        left.give_back();
        const auto start = zb::Clock::now();
        dir_pick_file(dest, dir);
        if (program.backend.presented.empty()) {
            state.SkipWithError("no frame");
            return;
        }
        state.SetIterationTime(zb::ms_between(start, program.backend.presented.front()) / 1000.0);
        state.counters["entries"] = static_cast<double>(dir_count);
        state.counters["bytes"] = static_cast<double>(program.backend.bytes.front());
        left.take();
    }
}

void BM_BrowserFirstPage(benchmark::State& state) { browser_first_page(state, false); }
void BM_BrowserFirstPageSorted(benchmark::State& state) { browser_first_page(state, true); }

// F3 on the first page: key to the sorted page.
void BM_BrowserF3(benchmark::State& state) {
    const std::string& dir = zb::directory_of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        zb::Program program;
        dir_entry_cap = std::numeric_limits<size_t>::max();
        dir_mask = "*.PLD";
        program.backend.type({KEY_F3, KEY_ESC});
        std::string dest;
        dir_pick_file(dest, dir);
        const auto& shown = program.backend.presented;
        if (shown.size() < 2 || program.backend.keys_given.empty()) {
            state.SkipWithError("no sorted frame");
            return;
        }
        state.SetIterationTime(zb::ms_between(program.backend.keys_given.front(), shown[1]) / 1000.0);
    }
}

void BM_DirRead(benchmark::State& state) {
    const std::string& dir = zb::directory_of(static_cast<int>(state.range(0)));
    zb::Program program;
    dir_entry_cap = std::numeric_limits<size_t>::max();
    for (auto _ : state) {
        std::string mask = "*.PLD";
        dir_read(dir, mask, 0x11);
    }
    state.counters["entries"] = static_cast<double>(dir_count);
}

void BM_DirSort(benchmark::State& state) {
    const std::string& dir = zb::directory_of(static_cast<int>(state.range(0)));
    zb::Program program;
    dir_entry_cap = std::numeric_limits<size_t>::max();
    std::string mask = "*.PLD";
    dir_read(dir, mask, 0x11);
    const std::vector<DirEntry> unsorted = dir_entries;
    for (auto _ : state) {
        state.PauseTiming();
        dir_entries = unsorted;
        state.ResumeTiming();
        dir_sort();
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 10000, 100000, 1000000}) b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FloorReaddirSort)->Apply(sizes);
BENCHMARK(BM_FloorExchangeSortList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserFirstPage)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_BrowserFirstPageSorted)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_BrowserF3)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_DirRead)->Apply(sizes);
BENCHMARK(BM_DirSort)->Apply(sizes);

}  // namespace
