// Report texts. Columns are as wide as their signal's name; an actual
// value that differs from the expected one is followed by '*'. A table
// whose names would not fit in 80 columns puts them in a legend and gives
// each value one character (and its marker).
#include "tova/report.h"

#include <algorithm>

namespace tova {

namespace {

std::string pad_right(const std::string& s, size_t w) {
    return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}

// One group of columns: names over values, each value right-aligned under
// its name and followed by a marker cell. Rows are appended in place: a
// table of 100,000 vectors is built without a temporary string a value.
struct Group {
    const std::vector<std::string>& names;
    std::string head() const {
        std::string h;
        for (const std::string& n : names) h += " " + n + " ";
        return h;
    }
    void row(std::string& t, const std::string& values, const std::vector<int>& marked) const {
        size_t next_mark = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            const size_t w = std::max<size_t>(names[i].size(), 1);
            t.append(w, ' ');  // the separating blank and the padding
            t += values[i];
            const bool mark = next_mark < marked.size() && marked[next_mark] == static_cast<int>(i);
            if (mark) ++next_mark;
            t += mark ? '*' : ' ';
        }
    }
    size_t width() const { return head().size(); }
};

// `n` right-aligned in `w` columns.
void number(std::string& t, size_t n, size_t w) {
    const std::string s = std::to_string(n);
    if (s.size() < w) t.append(w - s.size(), ' ');
    t += s;
}

}  // namespace

std::string report_title(const Simulation& s, const std::string& si_name) {
    return "TOVA simulation of " + s.design + " (" + s.device + "), vectors from " + si_name + "\n";
}

std::string report_summary(const Simulation& s) {
    return report_summary(s.results.size(), s.passed, s.failed);
}

std::string report_summary(size_t vectors, int passed, int failed) {
    return std::to_string(vectors) + " vectors, " + std::to_string(passed) + " passed, " +
           std::to_string(failed) + " failed";
}

namespace {

constexpr size_t kWidth = 80;  // a terminal's line, and zidez's pause screen

// "Inputs:  1 CLK  2 EN ..." lines within kWidth, each name after the digit
// that heads its column (the column number modulo 10).
std::string legend(const char* what, const std::vector<std::string>& names) {
    std::string t, line = what;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string item = "  " + std::to_string((i + 1) % 10) + " " + names[i];
        if (line.size() + item.size() > kWidth && line.size() > 9) {
            t += line + "\n";
            line = std::string(9, ' ');
            line += item.substr(2);
            continue;
        }
        line += item;
    }
    return t + line + "\n";
}

// The column digits of n columns, each `cell` characters wide.
std::string digits(size_t n, size_t cell) {
    std::string d;
    for (size_t i = 0; i < n; ++i) {
        d += static_cast<char>('0' + (i + 1) % 10);
        d.append(cell - 1, ' ');
    }
    return d;
}

// "FAIL Q1 CY" within `room` characters: the names that fit, then "+N".
std::string fail_text(const std::vector<std::string>& outputs, const VectorResult& r, size_t room) {
    std::string t = "FAIL";
    for (size_t k = 0; k < r.failed.size(); ++k) {
        const std::string name = " " + outputs[static_cast<size_t>(r.failed[k])];
        const std::string more = " +" + std::to_string(r.failed.size() - k);
        const bool last = k + 1 == r.failed.size();
        if (t.size() + name.size() + (last ? 0 : more.size()) > room) return t + more;
        t += name;
    }
    return r.oscillated && t.size() + 13 <= room ? t + " (oscillates)" : t;
}

// The compact table, for designs whose names do not fit across kWidth
// columns: the names in a legend above, one character a value (inputs) or
// a value and its marker (outputs) under the column digits.
struct Compact {
    size_t ni, no, iw, ow;
    Compact(size_t inputs, size_t outputs)
        : ni(inputs), no(outputs), iw(std::max<size_t>(ni, 6)), ow(std::max<size_t>(2 * no, 8)) {}
    size_t room() const {
        const size_t used = 13 + 3 + iw + 3 + ow + 3 + ow + 2;
        return used < kWidth ? kWidth - used : 4;
    }
};

}  // namespace

TableWriter::TableWriter(std::vector<std::string> inputs, std::vector<std::string> outputs)
    : inputs_(std::move(inputs)), outputs_(std::move(outputs)) {
    const Group in{inputs_}, out{outputs_};
    // "Vector  Line |" and the groups and "| Result" (with "FAIL" and a name).
    compact_ = 14 + in.width() + 1 + 2 * out.width() + 8 + 6 > kWidth;
}

std::string TableWriter::head() const {
    if (compact_) {
        const Compact c(inputs_.size(), outputs_.size());
        std::string t = legend("Inputs: ", inputs_) + legend("Outputs:", outputs_) + "\n";
        t += "Vector  Line | " + pad_right("inputs", c.iw) + " | " + pad_right("expected", c.ow) + " | " +
             pad_right("actual", c.ow) + " | Result\n";
        t += "             | " + pad_right(digits(c.ni, 1), c.iw) + " | " + pad_right(digits(c.no, 2), c.ow) +
             " | " + pad_right(digits(c.no, 2), c.ow) + " |\n";
        return t;
    }
    const Group in{inputs_}, out{outputs_};
    std::string t = "Vector  Line |" + in.head() + "|" + out.head() + "|" + out.head() + "| Result\n";
    t += "             |" + std::string(in.width(), ' ') + "|" + pad_right(" expected", out.width()) + "|" +
         pad_right(" actual", out.width()) + "|\n";
    return t;
}

void TableWriter::row(std::string& t, size_t i, const VectorResult& r) const {
    if (compact_) {
        const Compact c(inputs_.size(), outputs_.size());
        number(t, i + 1, 6);
        number(t, static_cast<size_t>(r.line), 6);
        t += " | " + pad_right(r.in, c.iw) + " | ";
        std::string e, a;
        size_t next = 0;
        for (size_t o = 0; o < c.no; ++o) {
            e += r.expected[o];
            e += ' ';
            a += r.actual[o];
            const bool mark = next < r.failed.size() && r.failed[next] == static_cast<int>(o);
            if (mark) ++next;
            a += mark ? '*' : ' ';
        }
        t += pad_right(e, c.ow) + " | " + pad_right(a, c.ow) + " | ";
        t += r.pass() ? "pass" : fail_text(outputs_, r, std::max<size_t>(c.room(), 4));
        t += '\n';
        return;
    }
    static const std::vector<int> none;
    const Group in{inputs_}, out{outputs_};
    number(t, i + 1, 6);
    number(t, static_cast<size_t>(r.line), 6);
    t += " |";
    in.row(t, r.in, none);
    t += '|';
    out.row(t, r.expected, none);
    t += '|';
    out.row(t, r.actual, r.failed);
    t += "| ";
    if (r.pass()) {
        t += "pass";
    } else {
        t += "FAIL";
        for (int o : r.failed) t += " " + outputs_[o];
        if (r.oscillated) t += " (oscillates)";
    }
    t += '\n';
}

std::string report_table(const Simulation& s) {
    const TableWriter w(s.inputs, s.outputs);
    std::string t = w.head();
    for (size_t i = 0; i < s.results.size(); ++i) w.row(t, i, s.results[i]);
    return t;
}

namespace {

// Four characters of waveform for value `v` after value `prev`.
std::string wave_cell(char prev, char v) {
    switch (v) {
        case '0':
            return prev == '1' ? "\\___" : "____";
        case '1':
            return prev == '0' || prev == 'C' ? "/---" : "----";
        case 'C':
            return prev == '1' ? "\\/\\_" : "_/\\_";
        case 'Z':
            return "zzzz";
        case 'X':
            return "xxxx";
        default:
            return "????";
    }
}

}  // namespace

WaveWriter::WaveWriter(std::vector<std::string> inputs, std::vector<std::string> outputs, int width)
    : inputs_(std::move(inputs)), outputs_(std::move(outputs)) {
    namew_ = 4;  // "FAIL"
    for (const auto& n : inputs_) namew_ = std::max(namew_, n.size());
    for (const auto& n : outputs_) namew_ = std::max(namew_, n.size());
    namew_ += 2;
    per_ = std::max<size_t>(1, (static_cast<size_t>(std::max(width, 20)) - 1 - namew_) / 4);
}

void WaveWriter::begin(std::string& w) const {
    w += "Waveforms: 4 columns a vector; _ low, - high, / \\ edges, _/\\_ a clock pulse,\n"
         "z disabled, x not driven, ? not settled; outputs as simulated, ^ under a failed vector.\n";
}

void WaveWriter::add(std::string& w, const VectorResult& r) {
    held_.push_back({r.in, r.actual, r.pass()});
    if (held_.size() == per_) block(w);
}

void WaveWriter::finish(std::string& w) {
    if (!held_.empty() || from_ == 0) block(w);
}

// The held vectors (none only for a run of no vectors): their numbers, a
// line a signal, the failed ones marked.
void WaveWriter::block(std::string& w) {
    const size_t from = from_, to = from_ + held_.size();
    std::string num = std::string(namew_, ' ');
    for (size_t i = from; i < to; ++i) {
        const std::string n = std::to_string(i + 1);
        num += (i % 5 == 0 && n.size() < 4) || i == from ? pad_right(n, 4) : "    ";
    }
    w += "\n" + num + "\n";
    auto signal_row = [&](const std::string& name, size_t col, bool input) {
        std::string l = pad_right(name, namew_);
        char prev = from > 0 ? (input ? prev_.in[col] : prev_.actual[col]) : ' ';
        for (const Held& h : held_) {
            const char v = input ? h.in[col] : h.actual[col];
            l += wave_cell(prev, v);
            prev = v;
        }
        w += l + "\n";
    };
    for (size_t c = 0; c < inputs_.size(); ++c) signal_row(inputs_[c], c, true);
    for (size_t c = 0; c < outputs_.size(); ++c) signal_row(outputs_[c], c, false);
    std::string fail = pad_right("FAIL", namew_);
    bool any = false;
    for (const Held& h : held_) {
        any = any || !h.pass;
        fail += h.pass ? "    " : " ^^ ";
    }
    if (any) w += fail + "\n";
    if (!held_.empty()) prev_ = std::move(held_.back());
    from_ = to;
    held_.clear();
}

std::string report_waves(const Simulation& s, int width) {
    WaveWriter ww(s.inputs, s.outputs, width);
    std::string w;
    ww.begin(w);
    for (const VectorResult& r : s.results) ww.add(w, r);
    ww.finish(w);
    return w;
}

}  // namespace tova
