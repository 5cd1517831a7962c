// Text documents of 1 MB to 1 GB: the viewer's Help key to its first page
// (find, load, index, draw, render the terminal update) and Ctrl-End after
// loading, against the floors (floor_work.h: mmap + line offsets, read +
// line offsets; the first paired with the viewer in turns)
// and the slow ways (getline into vector<string>, getc with a heap record
// per line), and a search through a whole document against one look at
// every byte. The viewer's size cap is lifted so the 1 GB set loads.
#include <benchmark/benchmark.h>

#include <limits>

#include "bench_floors.h"
#include "bench_support.h"
#include "floor_work.h"
#include "screen/kbd.h"
#include "viewer/viewer.h"

namespace {

constexpr int64_t kMB = 1000 * 1000;

const std::string& doc_path(benchmark::State& state) {
    static std::string path;
    path = zb::document_of(state.range(0) * kMB) + "VADO.DOC";
    return path;
}

// The floors of floor_work.h, timed without the release of what they built.
double floor_lines(const std::string& path, bool map) {
    floorwork::Lines lines;
    const auto start = zb::Clock::now();
    if (map)
        floorwork::map_lines(path.c_str(), lines);
    else
        floorwork::read_lines(path.c_str(), lines);
    const auto end = zb::Clock::now();
    benchmark::DoNotOptimize(lines.starts.data());
    return zb::ms_between(start, end);
}

template <bool Map>
void BM_FloorLines(benchmark::State& state) {
    const std::string& path = doc_path(state);
    for (auto _ : state) state.SetIterationTime(floor_lines(path, Map) / 1000.0);
    state.SetBytesProcessed(state.iterations() * state.range(0) * kMB);
}

template <size_t (*Floor)(const std::string&)>
void BM_Floor(benchmark::State& state) {
    const std::string& path = doc_path(state);
    size_t lines = 0;
    for (auto _ : state) lines = Floor(path);
    state.counters["lines"] = static_cast<double>(lines);
    state.SetBytesProcessed(state.iterations() * state.range(0) * kMB);
}

// One viewing from the Help key, in the document's directory; the keys
// follow the first page.
void view_once(zb::Program& program, std::initializer_list<uint16_t> keys, const std::string& dir,
               zb::Clock::time_point& start) {
    zb::InDirectory here(dir);
    view_size_cap = std::numeric_limits<size_t>::max();
    program.backend.type(keys);
    start = zb::Clock::now();
    view_quick_reference();
}

void BM_ViewerFirstPage(benchmark::State& state) {
    const std::string& dir = zb::document_of(state.range(0) * kMB);
    for (auto _ : state) {
        zb::Program program;
        zb::Clock::time_point start;
        view_once(program, {KEY_ESC}, dir, start);
        if (program.backend.presented.empty()) {
            state.SkipWithError("no frame");
            return;
        }
        state.SetIterationTime(zb::ms_between(start, program.backend.presented.front()) / 1000.0);
        state.counters["bytes"] = static_cast<double>(program.backend.bytes.front());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * kMB);
}

// The viewer's first page and the mmap floor in turns.
void BM_PairViewer(benchmark::State& state) {
    const std::string& dir = zb::document_of(state.range(0) * kMB);
    const std::string& path = doc_path(state);
    zb::Pairs pairs;
    bool floor_first = true;
    for (auto _ : state) {
        double f = 0;
        if (floor_first) f = floor_lines(path, true);
        zb::Program program;
        zb::Clock::time_point start;
        view_once(program, {KEY_ESC}, dir, start);
        if (program.backend.presented.empty()) {
            state.SkipWithError("no frame");
            return;
        }
        const double z = zb::ms_between(start, program.backend.presented.front());
        if (!floor_first) f = floor_lines(path, true);
        floor_first = !floor_first;
        state.SetIterationTime(z / 1000.0);
        pairs.add(f, z);
    }
    pairs.report(state);
}

// Ctrl-End on the loaded document: key to the last page.
void BM_ViewerCtrlEnd(benchmark::State& state) {
    const std::string& dir = zb::document_of(state.range(0) * kMB);
    for (auto _ : state) {
        zb::Program program;
        zb::Clock::time_point start;
        view_once(program, {KEY_CTRL_END, KEY_ESC}, dir, start);
        const auto& shown = program.backend.presented;
        if (shown.size() < 2 || program.backend.keys_given.empty()) {
            state.SkipWithError("no last page");
            return;
        }
        state.SetIterationTime(zb::ms_between(program.backend.keys_given.front(), shown[1]) / 1000.0);
    }
}

// Indexing the document, and the memory the index takes against the file's size.
void BM_ViewerLoad(benchmark::State& state) {
    const std::string& path = doc_path(state);
    ViewDocument doc;
    for (auto _ : state) {
        const int fd = view_open(path);
        if (fd < 0 || view_load(fd, doc, std::numeric_limits<size_t>::max()) != ViewLoad::Ok) {
            state.SkipWithError("cannot load");
            return;
        }
    }
    state.counters["lines"] = static_cast<double>(doc.lines());
    state.counters["held_per_byte"] =
        static_cast<double>(doc.held()) / static_cast<double>(state.range(0) * kMB);
    state.SetBytesProcessed(state.iterations() * state.range(0) * kMB);
}

// A search through the whole loaded document for a text it does not hold
// (every byte looked at), exact (range 1: a capital) or ignoring case, on
// threads or (range 2) on one.
void BM_ViewerSearch(benchmark::State& state) {
    ViewDocument doc;
    const int fd = view_open(doc_path(state));
    if (fd < 0 || view_load(fd, doc, std::numeric_limits<size_t>::max()) != ViewLoad::Ok) {
        state.SkipWithError("cannot load");
        return;
    }
    const char* text = state.range(1) ? "Absent word" : "absent word";
    view_search_piece = state.range(2) ? size_t{1} << 40 : VIEW_SEARCH_PIECE;  // range 2: one thread
    for (auto _ : state)
        if (doc.search(text, 0, true)) state.SkipWithError("found");
    view_search_piece = VIEW_SEARCH_PIECE;
    state.SetBytesProcessed(state.iterations() * state.range(0) * kMB);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int mb : {1, 10, 100, 1000}) b->Arg(mb);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(BM_FloorLines, true)->Name("BM_FloorMmapOffsets")->Apply(sizes)->UseManualTime();
BENCHMARK_TEMPLATE(BM_FloorLines, false)->Name("BM_FloorReadOffsets")->Apply(sizes)->UseManualTime();
BENCHMARK(BM_PairViewer)->Arg(1)->Arg(100)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Floor, zb::floor_scan_blocks)
    ->Name("BM_FloorScan")
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerSearch)->ArgsProduct({{1, 100}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Floor, zb::floor_getline_vector)
    ->Name("BM_FloorGetlineVector")
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Floor, zb::floor_getc_records)
    ->Name("BM_FloorGetcRecords")
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerFirstPage)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_ViewerCtrlEnd)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerLoad)->Apply(sizes);

}  // namespace
