// Benchmark support: data sets made once and reused (a ".done" file beside
// a data set says it is complete), and the rendering backend.
#include "bench_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "shell/shell.h"

namespace zb {
namespace {

// Any failure of stat counts as absent, not only a missing file.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Without O_TRUNC an existing file keeps its contents.
void touch(const std::string& path) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    ::close(fd);
}

// A permutation of 0..n-1 that scatters neighbours (n odd multiplier).
int64_t scatter(int64_t i, int64_t n) { return (i * 7919 + 13) % n; }

// Files in two spellings of the extension ext (upper and lower case).
void make_directory(const std::string& dir, int n, const char* upper, const char* lower) {
    // Clears what an interrupted run left, so that the directory holds exactly the entries made
    // below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Every third file, starting with the first, is a "Sim" name with the lower-case extension;
    // the others are "design" names with the upper-case one. With n = 1000 and extension PLD, i =
    // 0 gives Sim0000013.pld and i = 1 gives design0000932.PLD.
    for (int i = 0; i < n; ++i) {
        char name[64];
        const long k = static_cast<long>(scatter(i, n));
        std::snprintf(name, sizeof name, (i % 3) ? "design%07ld.%s" : "Sim%07ld.%s", k,
                      (i % 3) ? upper : lower);
        touch(dir + name);
    }
    // Below 100 files the loop body never runs, so scatter is not called with a modulus of 0.
    for (int i = 0; i < n / 100; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "sub%05ld.%s", static_cast<long>(scatter(i, n / 100)), upper);
        std::filesystem::create_directory(dir + name);
    }
}

void make_document(const std::string& path, int64_t bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path);
    static const char* const kWords[] = {"PIN",         "=",       "AND",   "OR",         "XOR",
                                         "Q0",          "Q1",      "CLK",   "/OE",        "EQUATIONS",
                                         "TRUTH_TABLE", "DEVICE",  "P16L8", ";",          "#",
                                         "INPUT",       "OUTPUT",  "12",    "registered", "combinatorial",
                                         "term",        "product", "fuse",  "vector"};
    constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
    // The fixed, nonzero seed makes each run write the same text for the same size; a xorshift
    // generator started at zero would stay at zero.
    uint64_t seed = 88172645463325252ull;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    std::string line;
    int64_t written = 0;
    while (written < bytes) {
        // The remainder is 0 to 40, so the length is 20 to 60 without the line end.
        const size_t length = 20 + next() % 41;
        line.clear();
        while (line.size() < length) {
            if (!line.empty()) line += ' ';
            line += kWords[next() % kWordCount];
        }
        // The last word may overshoot and is cut here, so a line can end in part of a word.
        line.resize(length);
        line += '\n';
        // Trims the last line so the file has exactly the size asked for, which may cost it its
        // line end: with 80 of 100 bytes written, a line of 41 is cut to 20.
        if (written + static_cast<int64_t>(line.size()) > bytes)
            line.resize(static_cast<size_t>(bytes - written));
        std::fwrite(line.data(), 1, line.size(), f);
        written += static_cast<int64_t>(line.size());
    }
    // fclose writes out what is still buffered, so a full disk may first show here. Throwing keeps
    // document_of from marking the file as complete.
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace

// An empty variable counts as unset. The result ends in '/', as callers append names to it
// directly.
std::string data_root() {
    const char* root = std::getenv("ZIDEZ_BENCH_DATA");
    std::string dir = root && *root ? root : "/tmp/zidez-bench-data";
    if (dir.back() != '/') dir += '/';
    std::filesystem::create_directories(dir);
    return dir;
}

namespace {

// The map saves the file checks on later calls, and its nodes don't move on insertion, so the
// returned references stay valid while other sets are added.
const std::string& made_directory(const std::string& kind, int n, const char* upper, const char* lower) {
    static std::map<std::pair<std::string, int>, std::string> made;
    if (auto it = made.find({kind, n}); it != made.end()) return it->second;
    const std::string dir = data_root() + kind + "-" + std::to_string(n) + "/";
    // The mark lies beside the directory, as dir-1000.done next to dir-1000/, so it doesn't add an
    // entry to the listing being timed.
    const std::string done = data_root() + kind + "-" + std::to_string(n) + ".done";
    if (!exists(done)) {
        make_directory(dir, n, upper, lower);
        // The mark must come last: a run that stops halfway leaves none, and the next one builds
        // the set again.
        touch(done);
    }
    return made.emplace(std::make_pair(kind, n), dir).first->second;
}

}  // namespace

const std::string& directory_of(int n) { return made_directory("dir", n, "PLD", "pld"); }

const std::string& nomatch_directory_of(int n) { return made_directory("nomatch", n, "TXT", "txt"); }

// Works like made_directory, but needs no removal first, since make_document truncates the one
// file it writes.
const std::string& document_of(int64_t bytes) {
    static std::map<int64_t, std::string> made;
    if (auto it = made.find(bytes); it != made.end()) return it->second;
    const std::string dir = data_root() + "doc-" + std::to_string(bytes) + "/";
    const std::string done = data_root() + "doc-" + std::to_string(bytes) + ".done";
    if (!exists(done)) {
        std::filesystem::create_directories(dir);
        make_document(dir + "VADO.DOC", bytes);
        touch(done);
    }
    return made.emplace(bytes, dir).first->second;
}

RenderingBackend::RenderingBackend() { caps_.utf8 = true; }

// The time is taken after rendering and after the frame is kept for the next comparison, so both
// are part of what is measured. presented and bytes grow together: the same index means the same
// frame.
void RenderingBackend::present(const plat::Frame& frame) {
    const std::string out = plat::render_frame(has_sent_ ? &sent_ : nullptr, frame, caps_);
    sent_ = frame;
    has_sent_ = true;
    presented.push_back(Clock::now());
    bytes.push_back(out.size());
}

// A timeout of 0 is a poll and gives no key. A positive one only moves the simulated clock on and
// returns at once, so no real time is slept. A negative one waits for input and gets exactly one
// scripted key.
void RenderingBackend::wait_input(std::deque<uint16_t>& keys, int timeout_ms) {
    if (timeout_ms == 0) return;
    if (timeout_ms > 0) {
        clock_ms_ += static_cast<uint64_t>(timeout_ms);
        return;
    }
    // With no key left, a waiting read could never end; the exception unwinds out of the caller's
    // input loop instead.
    if (next_ == script_.size()) throw ScriptDone{};
    keys.push_back(script_[next_++]);
    keys_given.push_back(Clock::now());
}

// The last frame and the place in the script are kept, so the next present is still rendered as a
// difference.
void RenderingBackend::clear_log() {
    presented.clear();
    bytes.clear();
    keys_given.clear();
}

Program::Program() {
    shell_reset_all();
    plat::attach(&backend);
    shell_draw_screen();
}

// This body runs before the backend member is destroyed, so the platform layer is not left with a
// pointer to a dead object.
Program::~Program() { plat::attach(nullptr); }

// If the current directory can't be read, "/" becomes the place to return to.
InDirectory::InDirectory(const std::string& dir) {
    char buf[4096];
    previous = ::getcwd(buf, sizeof buf) ? buf : "/";
    if (::chdir(dir.c_str()) != 0) throw std::runtime_error("cannot enter " + dir);
}

// A destructor must not throw here, so a failed return is only reported.
InDirectory::~InDirectory() {
    if (::chdir(previous.c_str()) != 0) std::perror("chdir");
}

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

namespace {

// Takes a copy, because sorting the caller's vectors would break the pairing by index that
// report() relies on. An even count averages the middle two: 4, 1, 3, 2 gives 2.5.
double median_of(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

// Pairs whose floor is 0 give no ratio, and with no ratio at all no counter is set. The median is
// taken over the ratios, not as a ratio of medians: floors 1, 2, 10 with 3, 2, 20 give ratios 3,
// 1, 2 and so 2, while the medians alone would give 1.5.
void Pairs::report(benchmark::State& state) const {
    std::vector<double> ratios;
    for (size_t i = 0; i < floor.size(); ++i)
        if (floor[i] > 0) ratios.push_back(zidez[i] / floor[i]);
    if (ratios.empty()) return;
    state.counters["floor_ms"] = median_of(floor);
    state.counters["zidez_ms"] = median_of(zidez);
    state.counters["ratio"] = median_of(ratios);
    state.counters["ratio_lo"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_hi"] = *std::max_element(ratios.begin(), ratios.end());
}

}  // namespace zb
