// Benchmark support: the data sets (directories of n entries, text
// documents of n bytes), made once under a data directory and reused, and
// a display backend that renders every frame through the terminal writer
// and notes when it presented and when it handed out a key.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/term_writer.h"

namespace zb {

using Clock = std::chrono::steady_clock;

// Where data sets live: $ZIDEZ_BENCH_DATA, else /tmp/zidez-bench-data.
std::string data_root();

// A directory of n files and n / 100 subdirectories, every name matching
// "*.PLD" (files in two spellings of the extension), names in no order.
// Path ends in '/'.
const std::string& directory_of(int n);
// The same shape with extensions TXT and txt: no name matches "*.PLD".
const std::string& nomatch_directory_of(int n);

// A directory holding VADO.DOC of `bytes` bytes: lines of 20 to 60
// characters (about 40), words of letters and digits, LF line ends.
// Path ends in '/'.
const std::string& document_of(int64_t bytes);

// A display that keeps what a terminal would be sent: each present renders
// the difference to the frame before it, as the terminal backend does. Keys
// come from a script, one per waiting read; an empty script ends the run
// by throwing ScriptDone.
struct ScriptDone {};

class RenderingBackend final : public plat::Backend {
public:
    RenderingBackend();
    void type(std::initializer_list<uint16_t> keys) { script_.insert(script_.end(), keys); }
    bool monochrome() const override { return false; }
    void present(const plat::Frame& frame) override;
    void wait_input(std::deque<uint16_t>& keys, int timeout_ms) override;
    uint64_t now_ms() override { return clock_ms_; }
    void suspend(const plat::Frame&) override {}
    void console_write(std::string_view) override {}
    void resume() override { has_sent_ = false; }

    // Per present: when, and the bytes it produced; per key: when handed out.
    std::vector<Clock::time_point> presented;
    std::vector<size_t> bytes;
    std::vector<Clock::time_point> keys_given;
    void clear_log();

private:
    plat::TermCaps caps_;
    plat::Frame sent_{};
    bool has_sent_ = false;
    std::vector<uint16_t> script_;
    size_t next_ = 0;
    uint64_t clock_ms_ = 1000;
};

// Every subsystem reset, the backend attached and the working screen
// drawn, as after start-up; detached again at the end.
struct Program {
    RenderingBackend backend;
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
};

// Moves the process into a directory for a scope.
struct InDirectory {
    explicit InDirectory(const std::string& dir);
    ~InDirectory();
    std::string previous;
};

double ms_between(Clock::time_point a, Clock::time_point b);

// Floor and zidez timed in turns within one benchmark (which goes first
// alternates), and the ratio of each pair: report() sets the counters
// floor_ms and zidez_ms (medians), ratio (median of the pairs' ratios),
// ratio_lo and ratio_hi (their least and greatest).
struct Pairs {
    std::vector<double> floor, zidez;
    void add(double floor_ms, double zidez_ms) {
        floor.push_back(floor_ms);
        zidez.push_back(zidez_ms);
    }
    void report(benchmark::State& state) const;
};

}  // namespace zb
