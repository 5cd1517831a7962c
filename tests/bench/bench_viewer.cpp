// Opening a 100 MB quick-reference document: the time from the Help key to
// the first screen (search, read, split, draw) and the peak memory of the
// process, against the document's size. The document is an index of five
// bytes a line into the file, so the peak stays well below the text's size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/display.h"
#include "platform/headless.h"
#include "screen/kbd.h"
#include "shell/shell.h"
#include "viewer/viewer.h"

namespace {

constexpr size_t kDocumentBytes = size_t{100} << 20;

// A directory holding a VADO.DOC of 100 MB of text lines (5 to 90
// characters, some longer than a display line), made once.
const std::string& document_dir() {
    static std::string dir;
    if (!dir.empty()) return dir;
    char tmpl[] = "/tmp/zidez-bench-doc-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    std::ofstream out(dir + "/VADO.DOC", std::ios::binary);
    const std::string words = "signal clock enable reset output product term fuse array device pin ";
    std::string line;
    size_t written = 0;
    for (unsigned n = 1; written < kDocumentBytes; ++n) {
        const size_t len = 5 + (n * 2654435761u) % 86;
        line.clear();
        while (line.size() < len) line += words.substr((n + line.size()) % 40, 12);
        line.resize(len);
        line += (n % 7 == 0) ? "\r\n" : "\n";
        out << line;
        written += line.size();
    }
    return dir;
}

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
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

// From the Help command to the first screen, then F4.
void BM_OpenDocument100MB(benchmark::State& state) {
    const std::string& dir = document_dir();
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const long before = peak_rss_kib();
    for (auto _ : state) {
        Screen screen;
        screen.backend.type(KEY_F4);
        benchmark::DoNotOptimize(view_quick_reference());
    }
    std::filesystem::current_path(saved);
    state.counters["doc_MiB"] = static_cast<double>(kDocumentBytes >> 20);
    state.counters["peak_RSS_MiB"] = static_cast<double>(peak_rss_kib()) / 1024.0;
    state.counters["peak_before_MiB"] = static_cast<double>(before) / 1024.0;
}
BENCHMARK(BM_OpenDocument100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The splitting alone, on the same bytes held in memory, fed in one piece.
void BM_SplitLines(benchmark::State& state) {
    std::ifstream in(document_dir() + "/VADO.DOC", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ViewDocument doc;
    for (auto _ : state) {
        doc = ViewDocument{};
        ViewSplitter split(doc, size_t{1} << 30);
        if (!split.feed(bytes) || !split.finish()) state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(doc.lines());
    }
    state.counters["lines"] = static_cast<double>(doc.lines());
    state.counters["footprint_MiB"] = static_cast<double>(doc.footprint()) / (1 << 20);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
