// Directories of 1,000 to 1,000,000 entries: the browser's first page (read,
// sort when sorting is on, draw, render the terminal update) and its F3
// sort, against the floors (floor_work.h: getdents64 into an arena, with
// and without std::sort; paired with the browser in turns) and a quadratic
// exchange sort over a linked list. Times are from the call (or the key) to the
// frame the terminal would be sent.
#include <benchmark/benchmark.h>

#include <limits>

#include "bench_floors.h"
#include "bench_support.h"
#include "files/browser.h"
#include "files/dir.h"
#include "floor_work.h"
#include "screen/kbd.h"

namespace {

// The floors of floor_work.h, timed without the release of what they built.
double floor_read(const std::string& dir, const char* ext, bool all, bool sort) {
    floorwork::Names names;
    const auto start = zb::Clock::now();
    floorwork::read_dir(dir.c_str(), ext, all, names);
    if (sort) floorwork::sort_names(names);
    const auto end = zb::Clock::now();
    benchmark::DoNotOptimize(names.notes.data());
    return zb::ms_between(start, end);
}

void floor_dir(benchmark::State& state, bool sort) {
    const std::string& dir = zb::directory_of(static_cast<int>(state.range(0)));
    for (auto _ : state) state.SetIterationTime(floor_read(dir, "PLD", false, sort) / 1000.0);
}

void BM_FloorReaddir(benchmark::State& state) { floor_dir(state, false); }
void BM_FloorReaddirSort(benchmark::State& state) { floor_dir(state, true); }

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

// One pick with mask "*.PLD" that ends with Esc on the first page (after
// one key for the no-match notice when nothing matches): the time the user
// waits, from the call to the first page, the wait for that key left out;
// freeing the list of the visit before included, as the user waits for
// it. sort: whether sorting is on from an earlier F3. Negative when no
// page was shown.
double browser_once(const std::string& dir, bool sort, bool no_match, LeftList& left) {
    zb::Program program;
    dir_entry_cap = std::numeric_limits<size_t>::max();  // the 1M set is over the default cap
    dir_sort_on = sort ? 1 : 0;
    dir_mask = "*.PLD";
    if (no_match) program.backend.type({KEY_ENTER});
    program.backend.type({KEY_ESC});
    left.give_back();
    std::string dest;
    const auto start = zb::Clock::now();
    dir_pick_file(dest, dir);
    left.take();
    const auto& shown = program.backend.presented;
    if (!no_match) return shown.empty() ? -1 : zb::ms_between(start, shown.front());
    if (shown.size() < 2 || program.backend.keys_given.empty()) return -1;
    return zb::ms_between(start, shown[0]) + zb::ms_between(program.backend.keys_given.front(), shown[1]);
}

void browser_first_page(benchmark::State& state, bool sort) {
    const std::string& dir = zb::directory_of(static_cast<int>(state.range(0)));
    LeftList left;
    browser_once(dir, sort, false, left);
    for (auto _ : state) {
        const double t = browser_once(dir, sort, false, left);
        if (t < 0) {
            state.SkipWithError("no frame");
            return;
        }
        state.SetIterationTime(t / 1000.0);
    }
    state.counters["entries"] = static_cast<double>(dir_count);
}

void BM_BrowserFirstPage(benchmark::State& state) { browser_first_page(state, false); }
void BM_BrowserFirstPageSorted(benchmark::State& state) { browser_first_page(state, true); }

// The browser and its floor in turns. Kinds: 0 mask matches, against the
// readdir floor; 1 sorting on, against readdir + sort; 2 the mask matches
// nothing (no-match data set, both reads), against one readdir of all.
void pair_browser(benchmark::State& state, int kind) {
    const int n = static_cast<int>(state.range(0));
    const std::string& dir = kind == 2 ? zb::nomatch_directory_of(n) : zb::directory_of(n);
    LeftList left;
    browser_once(dir, kind == 1, kind == 2, left);
    zb::Pairs pairs;
    bool floor_first = true;
    for (auto _ : state) {
        double f = 0, z = 0;
        if (floor_first) f = floor_read(dir, "PLD", kind == 2, kind == 1);
        z = browser_once(dir, kind == 1, kind == 2, left);
        if (!floor_first) f = floor_read(dir, "PLD", kind == 2, kind == 1);
        floor_first = !floor_first;
        if (z < 0) {
            state.SkipWithError("no frame");
            return;
        }
        state.SetIterationTime(z / 1000.0);
        pairs.add(f, z);
    }
    pairs.report(state);
}

void BM_PairBrowser(benchmark::State& state) { pair_browser(state, 0); }
void BM_PairBrowserSorted(benchmark::State& state) { pair_browser(state, 1); }
void BM_PairBrowserNoMatch(benchmark::State& state) { pair_browser(state, 2); }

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

BENCHMARK(BM_FloorReaddir)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_FloorReaddirSort)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_FloorExchangeSortList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserFirstPage)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_BrowserFirstPageSorted)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_BrowserF3)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_PairBrowser)
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairBrowserSorted)
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairBrowserNoMatch)
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirRead)->Apply(sizes);
BENCHMARK(BM_DirSort)->Apply(sizes);

}  // namespace
