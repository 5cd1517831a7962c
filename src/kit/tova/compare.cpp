// The compare: variables are the pin levels either array reads (inputs,
// fed-back outputs, the global enable) and the register states. Vectors go
// 64 to a word. Exhaustively, the first six variables take fixed bit
// patterns inside the word and the rest are constant across it, so each
// row's AND over its low columns is computed once, and a row costs one
// mask test a word: its high columns against the block's column levels.
#include "tova/compare.h"

#include <algorithm>
#include <array>
#include <map>

#include "tova/engine.h"

namespace tova {

namespace {

constexpr int kLow = 6;  // variables inside a word
// Array differences the simulator does not show at the pins, replayed at
// most this many times before the compare gives up undecided.
constexpr long long kMaxUnseen = 100000;
constexpr std::array<uint64_t, kLow> kPattern = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull,
                                                 0xF0F0F0F0F0F0F0F0ull, 0xFF00FF00FF00FF00ull,
                                                 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};

struct Var {
    int pin = 0;
    bool reg = false;  // the register of the pin's cell, else the pin's level
};

// One model prepared for word evaluation.
struct Side {
    const Model* m = nullptr;
    std::vector<int> col_var;       // per column: variable, -1 reads low
    std::vector<uint8_t> col_comp;  // per column: reads the complement
    std::vector<int> oe_var;        // per cell: the enable pin's variable, -1 none
    std::vector<int> reg_var;       // per cell: its register's variable, -1 none
    // Exhaustive evaluation.
    std::vector<uint64_t> low;   // per row: the AND of its low columns over a word
    std::vector<uint64_t> high;  // per row: its intact high columns
    uint64_t high_base = 0;      // high columns reading true when every high variable is 0
    std::vector<uint64_t> flip;  // per high variable: the columns that read it
    std::vector<uint64_t> row;   // per row: this word's value
};

struct PinOut {
    int pin = 0;
    int a = -1, b = -1;  // the cell of each side on the pin, -1 none
    bool both_registered = false;
};

// A row no vector makes true: it reads a signal and its complement, or a
// column that reads low. KESL leaves an unused row with every fuse intact.
bool never_true(const Side& s, int row) {
    const uint64_t m = s.m->rows[row];
    std::map<int, int> seen;  // variable -> 1 true column, 2 complement, 3 both
    for (uint64_t bits = m; bits; bits &= bits - 1) {
        const int c = __builtin_ctzll(bits);
        if (s.col_var[c] < 0) {
            if (!s.col_comp[c]) return true;
            continue;
        }
        if ((seen[s.col_var[c]] |= s.col_comp[c] ? 2 : 1) == 3) return true;
    }
    return false;
}

// A cell no design uses: none on the pin, or every row of it never true
// and its enable row too. A cell always enabled (no enable row or pin, as a
// simple-mode GAL cell) drives its pin even with an empty OR: it is used, so
// that a pin driven in one map and off in the other is a difference.
bool unused(const Side& s, int cell) {
    if (cell < 0) return true;
    const Cell& c = s.m->cells[cell];
    for (int r : c.rows)
        if (!never_true(s, r)) return false;
    if (c.oe_row < 0) return c.oe_pin != 0;
    return never_true(s, c.oe_row);
}

uint64_t next_random(uint64_t& s) {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 2685821657736338717ull;
}

class Comparer {
public:
    Comparer(const Model& a, const std::string& na, const Model& b, const std::string& nb,
             const CompareOptions& o)
        : o_(o), na_(na), nb_(nb), sim_a_(a), sim_b_(b) {
        sides_[0].m = &a;
        sides_[1].m = &b;
    }
    CompareResult run();

private:
    int var(int pin, bool reg) {
        const int key = pin * 2 + (reg ? 1 : 0);
        auto [it, added] = index_.emplace(key, static_cast<int>(vars_.size()));
        if (added) vars_.push_back({pin, reg});
        return it->second;
    }
    void collect(const Model& m);
    void bind(Side& s);
    void prepare_exhaustive(Side& s);
    void rows_exhaustive(Side& s, uint64_t block);
    void rows_random(Side& s);
    uint64_t differences(uint64_t valid);
    bool confirm(int bit, std::string& text);
    std::string observe(Sim& sim, const Model& m, bool clocked);
    std::string vector_text(int bit) const;

    CompareOptions o_;
    std::string na_, nb_;
    Sim sim_a_, sim_b_;
    std::array<Side, 2> sides_;
    std::map<int, int> index_;
    std::vector<Var> vars_;
    std::vector<PinOut> pins_;
    std::vector<uint64_t> word_;  // per variable: this block's values
    int bit_ = 0;                 // the vector of word_ being replayed
    bool undecided_ = false;
};

void Comparer::collect(const Model& m) {
    for (const Column& c : m.columns) {
        if (c.signal < 0) continue;
        if (c.signal < m.pins)
            var(c.signal + 1, false);
        else
            var(m.cells[c.signal - m.pins].pin, true);
    }
    for (const Cell& c : m.cells) {
        if (c.oe_pin) var(c.oe_pin, false);
        if (c.registered) var(c.pin, true);
    }
}

void Comparer::bind(Side& s) {
    const Model& m = *s.m;
    s.col_var.assign(m.columns.size(), -1);
    s.col_comp.assign(m.columns.size(), 0);
    for (size_t c = 0; c < m.columns.size(); ++c) {
        const Column& col = m.columns[c];
        s.col_comp[c] = col.complement;
        if (col.signal < 0) continue;
        s.col_var[c] =
            col.signal < m.pins ? var(col.signal + 1, false) : var(m.cells[col.signal - m.pins].pin, true);
    }
    s.oe_var.assign(m.cells.size(), -1);
    s.reg_var.assign(m.cells.size(), -1);
    for (size_t i = 0; i < m.cells.size(); ++i) {
        if (m.cells[i].oe_pin) s.oe_var[i] = var(m.cells[i].oe_pin, false);
        if (m.cells[i].registered) s.reg_var[i] = var(m.cells[i].pin, true);
    }
    s.row.assign(m.rows.size(), 0);
}

void Comparer::prepare_exhaustive(Side& s) {
    const Model& m = *s.m;
    uint64_t lowcols = 0;
    s.high_base = 0;
    s.flip.assign(vars_.size() > kLow ? vars_.size() - kLow : 0, 0);
    for (size_t c = 0; c < m.columns.size(); ++c) {
        const int v = s.col_var[c];
        const uint64_t bit = uint64_t{1} << c;
        if (v < kLow) {
            lowcols |= bit;
        } else {
            s.flip[v - kLow] |= bit;
            if (s.col_comp[c]) s.high_base |= bit;
        }
    }
    s.low.assign(m.rows.size(), 0);
    s.high.assign(m.rows.size(), 0);
    for (size_t r = 0; r < m.rows.size(); ++r) {
        uint64_t w = ~uint64_t{0};
        for (uint64_t bits = m.rows[r] & lowcols; bits; bits &= bits - 1) {
            const int c = __builtin_ctzll(bits);
            uint64_t col = s.col_var[c] < 0 ? 0 : kPattern[s.col_var[c]];
            if (s.col_comp[c]) col = ~col;
            w &= col;
        }
        s.low[r] = w;
        s.high[r] = m.rows[r] & ~lowcols;
    }
}

void Comparer::rows_exhaustive(Side& s, uint64_t block) {
    uint64_t levels = s.high_base;
    for (size_t k = 0; k < s.flip.size(); ++k)
        if ((block >> k) & 1) levels ^= s.flip[k];
    for (size_t r = 0; r < s.row.size(); ++r) s.row[r] = (s.high[r] & ~levels) ? 0 : s.low[r];
}

void Comparer::rows_random(Side& s) {
    const Model& m = *s.m;
    for (size_t r = 0; r < m.rows.size(); ++r) {
        uint64_t w = ~uint64_t{0};
        for (uint64_t bits = m.rows[r]; bits && w; bits &= bits - 1) {
            const int c = __builtin_ctzll(bits);
            uint64_t col = s.col_var[c] < 0 ? 0 : word_[s.col_var[c]];
            if (s.col_comp[c]) col = ~col;
            w &= col;
        }
        s.row[r] = w;
    }
}

// The vectors of this word that tell the sides apart, as the arrays say.
uint64_t Comparer::differences(uint64_t valid) {
    uint64_t diff = 0;
    for (const PinOut& p : pins_) {
        uint64_t en[2] = {0, 0}, val[2] = {0, 0}, next[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const int ci = k == 0 ? p.a : p.b;
            if (ci < 0) continue;
            const Side& s = sides_[k];
            const Cell& c = s.m->cells[ci];
            uint64_t sum = 0;
            for (int r : c.rows) sum |= s.row[r];
            uint64_t e = ~uint64_t{0};
            if (s.oe_var[ci] >= 0) e &= ~word_[s.oe_var[ci]];
            if (c.oe_row >= 0) e &= s.row[c.oe_row];
            en[k] = e;
            const uint64_t d = c.inverting ? ~sum : sum;
            val[k] = c.registered ? word_[s.reg_var[ci]] : d;
            next[k] = d;
        }
        diff |= (en[0] ^ en[1]) | ((val[0] ^ val[1]) & en[0] & en[1]);
        if (p.both_registered) diff |= next[0] ^ next[1];
    }
    return diff & valid;
}

// What the simulator shows on the compared pins for the vector loaded in
// bit_ of word_: a character a pin (0 1 Z, ? unsettled), or after a clock
// each register's state.
std::string Comparer::observe(Sim& sim, const Model& m, bool clocked) {
    sim.reset();
    std::vector<PinDrive> drives;
    for (size_t k = 0; k < vars_.size(); ++k) {
        const Var& v = vars_[k];
        const bool level = (word_[k] >> bit_) & 1;
        if (v.reg) {
            const int cell = m.cell_of_pin(v.pin);
            if (cell >= 0 && m.cells[cell].registered) sim.preload(cell, level);
        } else if (v.pin <= m.pins && !(clocked && v.pin == m.clock_pin)) {
            drives.push_back({v.pin, level ? Drive::High : Drive::Low});
        }
    }
    if (clocked && m.clock_pin) drives.push_back({m.clock_pin, Drive::Pulse});
    const bool settled = sim.step(drives);
    std::string out;
    for (const PinOut& p : pins_) {
        const int cell = m.cell_of_pin(p.pin);
        if (clocked) {
            out += p.both_registered ? (sim.reg(cell) ? '1' : '0') : ' ';
            continue;
        }
        bool unsettled = false;
        if (!settled)
            for (int u : sim.unsettled()) unsettled = unsettled || u == p.pin;
        out += cell < 0 || !sim.enabled(p.pin) ? 'Z' : unsettled ? '?' : (sim.level(p.pin) ? '1' : '0');
    }
    return out;
}

std::string Comparer::vector_text(int bit) const {
    std::string levels;
    std::array<std::string, 2> regs;
    for (size_t k = 0; k < vars_.size(); ++k) {
        const std::string one =
            " P" + std::to_string(vars_[k].pin) + "=" + (((word_[k] >> bit) & 1) ? "1" : "0");
        if (!vars_[k].reg) {
            levels += one;
            continue;
        }
        for (int s = 0; s < 2; ++s) {
            const Model& m = *sides_[s].m;
            const int cell = m.cell_of_pin(vars_[k].pin);
            if (cell >= 0 && m.cells[cell].registered) regs[s] += one;
        }
    }
    std::string t = "  pin levels:" + (levels.empty() ? std::string(" none") : levels) + "\n";
    if (regs[0] == regs[1] && !regs[0].empty()) t += "  registers:" + regs[0] + "\n";
    if (regs[0] != regs[1])
        for (int s = 0; s < 2; ++s)
            t +=
                "  registers of " + (s == 0 ? na_ : nb_) + ":" + (regs[s].empty() ? " none" : regs[s]) + "\n";
    return t;
}

// Replays the vector at `bit` of this word on both simulators; true and
// the report when the pins differ.
bool Comparer::confirm(int bit, std::string& text) {
    bit_ = bit;
    const std::string out_a = observe(sim_a_, *sides_[0].m, false),
                      out_b = observe(sim_b_, *sides_[1].m, false);
    const std::string next_a = observe(sim_a_, *sides_[0].m, true),
                      next_b = observe(sim_b_, *sides_[1].m, true);
    if (out_a == out_b && next_a == next_b) return false;
    text += "different: this vector tells them apart\n" + vector_text(bit);
    const size_t wa = std::max<size_t>(na_.size(), 10), wb = std::max<size_t>(nb_.size(), 10);
    auto pad = [](std::string s, size_t w) { return s.size() < w ? s + std::string(w - s.size(), ' ') : s; };
    text += "  pin   " + pad(na_, wa) + "  " + pad(nb_, wb) + "\n";
    for (size_t i = 0; i < pins_.size(); ++i) {
        auto shown = [&](const std::string& out, const std::string& next) {
            std::string s(1, out[i]);
            if (pins_[i].both_registered) s += std::string(", next ") + next[i];
            return s;
        };
        const std::string sa = shown(out_a, next_a), sb = shown(out_b, next_b);
        text += "  " + pad("P" + std::to_string(pins_[i].pin), 5) + " " + pad(sa, wa) + "  " + pad(sb, wb) +
                (sa != sb ? "  differs" : "") + "\n";
    }
    text += "  (an output's level or Z; a register's output, then its state after a clock)\n";
    return true;
}

CompareResult Comparer::run() {
    CompareResult r;
    const Model& a = *sides_[0].m;
    const Model& b = *sides_[1].m;
    collect(a);
    collect(b);
    std::sort(vars_.begin(), vars_.end(),
              [](const Var& x, const Var& y) { return x.reg != y.reg ? !x.reg : x.pin < y.pin; });
    index_.clear();
    for (size_t k = 0; k < vars_.size(); ++k)
        index_[vars_[k].pin * 2 + (vars_[k].reg ? 1 : 0)] = static_cast<int>(k);
    bind(sides_[0]);
    bind(sides_[1]);
    std::map<int, PinOut> by_pin;
    std::string skipped;
    for (size_t i = 0; i < a.cells.size(); ++i) by_pin[a.cells[i].pin].a = static_cast<int>(i);
    for (size_t i = 0; i < b.cells.size(); ++i) by_pin[b.cells[i].pin].b = static_cast<int>(i);
    const std::string what = na_ + " (" + a.device + ") and " + nb_ + " (" + b.device + ")";
    for (auto& [pin, p] : by_pin) {
        p.pin = pin;
        if (unused(sides_[0], p.a) && unused(sides_[1], p.b)) {
            skipped += " P" + std::to_string(pin);
            continue;
        }
        // A register against a combinational cell is compared by its
        // outputs and enables; next states only between registers.
        if (p.a >= 0 && p.b >= 0) p.both_registered = a.cells[p.a].registered && b.cells[p.b].registered;
        pins_.push_back(p);
    }
    r.variables = static_cast<int>(vars_.size());
    r.exhaustive = r.variables <= o_.exhaustive_limit;
    word_.assign(vars_.size(), 0);
    std::string head = what + ": " + std::to_string(r.variables) + " pin levels and register states, ";
    std::string found;
    if (r.exhaustive) {
        const long long total = 1ll << r.variables;
        head += "every one of the " + std::to_string(total) + " vectors\n";
        prepare_exhaustive(sides_[0]);
        prepare_exhaustive(sides_[1]);
        const int low = std::min(r.variables, kLow);
        const uint64_t valid = low == kLow ? ~uint64_t{0} : (uint64_t{1} << (1 << low)) - 1;
        for (int k = 0; k < low; ++k) word_[k] = kPattern[k];
        const uint64_t blocks = r.variables > kLow ? uint64_t{1} << (r.variables - kLow) : 1;
        for (uint64_t blk = 0; blk < blocks && found.empty() && !undecided_; ++blk) {
            for (int k = kLow; k < r.variables; ++k) word_[k] = ((blk >> (k - kLow)) & 1) ? ~uint64_t{0} : 0;
            rows_exhaustive(sides_[0], blk);
            rows_exhaustive(sides_[1], blk);
            r.vectors += __builtin_popcountll(valid);
            for (uint64_t d = differences(valid); d && found.empty() && !undecided_; d &= d - 1)
                if (!confirm(__builtin_ctzll(d), found) && ++r.unseen >= kMaxUnseen) undecided_ = true;
        }
    } else {
        head += "more than " + std::to_string(o_.exhaustive_limit) + ": " +
                std::to_string(o_.random_vectors) +
                " random vectors, not every one (equal means none of them told the maps apart)\n";
        uint64_t seed = o_.seed ? o_.seed : 1;
        for (long long done = 0; done < o_.random_vectors && found.empty() && !undecided_; done += 64) {
            const long long n = std::min<long long>(64, o_.random_vectors - done);
            const uint64_t valid = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
            for (uint64_t& w : word_) w = next_random(seed);
            rows_random(sides_[0]);
            rows_random(sides_[1]);
            r.vectors += n;
            for (uint64_t d = differences(valid); d && found.empty() && !undecided_; d &= d - 1)
                if (!confirm(__builtin_ctzll(d), found) && ++r.unseen >= kMaxUnseen) undecided_ = true;
        }
    }
    r.equal = found.empty() && !undecided_;
    if (undecided_) {
        r.text = head + "undecided: the arrays differ at " + std::to_string(kMaxUnseen) +
                 " vectors where a fed-back output's level is not what it drives, and no pin showed one\n";
        return r;
    }
    if (!skipped.empty()) head += "not compared, used by neither map:" + skipped + "\n";
    r.text = head + (r.equal ? "equal\n" : found);
    if (r.equal && r.unseen > 0)
        r.text += "(" + std::to_string(r.unseen) +
                  " vectors differ only where a fed-back output's level is not what it drives; no pin shows "
                  "them)\n";
    return r;
}

}  // namespace

CompareResult compare_models(const Model& a, const std::string& name_a, const Model& b,
                             const std::string& name_b, const CompareOptions& o) {
    return Comparer(a, name_a, b, name_b, o).run();
}

}  // namespace tova
