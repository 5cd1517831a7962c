// The device library reader: one keyword a line, checked as a whole at each
// device's `end`.
#include <algorithm>
#include <array>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "base/file_io.h"
#include "base/spellings.h"
#include "base/text.h"
#include "pld/library.h"

namespace pld {

namespace {

char lower_of(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether word is key (written in lower case), case aside (ASCII letters
// only, as base::same_name compares): keywords are matched in place.
bool is(std::string_view word, std::string_view key) {
    if (word.size() != key.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (lower_of(word[i]) != key[i]) return false;
    return true;
}

// The same for a keyword of the format: the library writes them in lower
// case, which one comparison of the whole word (of a length known here)
// finds without a loop.
template <size_t N>
bool is(std::string_view word, const char (&key)[N]) {
    const std::string_view k(key, N - 1);
    if (word.size() != k.size()) return false;
    return std::memcmp(word.data(), key, N - 1) == 0 || is(word, k);
}

// A decimal number from 0 to max, in std::from_chars' form of an int (a
// '-' may lead, so "-0" reads as 0). At most nine characters, so no number
// can overflow on its way in.
bool number(std::string_view s, int& out, int max) {
    if (s.empty() || s.size() > 9) return false;
    const bool minus = s[0] == '-';
    if (minus && s.size() == 1) return false;
    int n = 0;
    for (size_t i = minus ? 1 : 0; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        n = n * 10 + (s[i] - '0');
    }
    out = minus ? -n : n;
    return out >= 0 && out <= max;
}

// Where c first is in the word s, npos if nowhere: string_view::find
// without the call of a library search, which costs more than a short word.
size_t find(std::string_view s, char c) {
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == c) return i;
    return std::string_view::npos;
}

// "A" or "A-B" with A <= B, both fuse numbers (rows, columns and fuses all
// lie below kMaxFuses). A holds no dash, so it reads as number() reads
// it: one to nine digits, ended by the end of s or by the dash.
bool range(std::string_view s, int& first, int& last) {
    size_t i = 0;
    first = 0;
    for (; i < s.size() && i < 9 && s[i] >= '0' && s[i] <= '9'; ++i) first = first * 10 + (s[i] - '0');
    if (i == 0 || first > kMaxFuses - 1) return false;
    if (i == s.size()) {
        last = first;
        return true;
    }
    return s[i] == '-' && number(s.substr(i + 1), last, kMaxFuses - 1) && first <= last;
}

// What a byte is to the line splitter: part of a word, a blank between
// words (as base::words_of takes them), the ';' that begins a comment, or
// the end of the line.
enum ByteKind : unsigned char { kWordByte, kBlank, kComment, kLineEnd };
constexpr std::array<ByteKind, 256> kByteKinds = [] {
    std::array<ByteKind, 256> kinds{};
    for (int c = '\t'; c <= '\r'; ++c) kinds[static_cast<size_t>(c)] = kBlank;
    kinds[' '] = kBlank;
    kinds[';'] = kComment;
    kinds['\n'] = kLineEnd;
    return kinds;
}();
ByteKind kind_of(char c) { return kByteKinds[static_cast<unsigned char>(c)]; }

// The keys whose line a check of the whole device may name; the first
// seven are the numbers of kBounds, in its order.
enum Key { kPins, kFuses, kColumns, kPower, kGround, kClock, kEnable, kReset, kPreset, kPowerdown, kKeys };

// The lines a device's parts were read from, so that a fault found when the
// device is checked as a whole is reported where it was written.
struct Lines {
    std::array<int, kKeys> keys{};  // 0 where the key was not given
    std::vector<int> inputs;
    std::vector<int> outputs;
    // The fuse names as written (the text outlives the reader), the latest
    // last; a device's fields are few.
    std::vector<std::pair<std::string_view, int>> fields;

    // Empty for the next device, the lists' room kept.
    void clear() {
        keys.fill(0);
        inputs.clear();
        outputs.clear();
        fields.clear();
    }

    // The line of the field name (in lower case) was last given at; 0 if none.
    int field(std::string_view name) const {
        for (auto it = fields.rbegin(); it != fields.rend(); ++it)
            if (is(it->first, name)) return it->second;
        return 0;
    }
};

class Reader {
public:
    Reader(const std::string& file) : file_(file) {}

    base::Result<Library> run(std::string_view text) {
        // Every line ends in '\n' (a text without one at its end is read
        // from a copy that has it), which ends a word and a run of blanks:
        // the scans of a line need no bound of their own.
        std::string ended;
        if (text.empty() || text.back() != '\n') {
            ended.reserve(text.size() + 1);
            ended.append(text).push_back('\n');
            text = ended;
        }
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p != end && failed_.message.empty()) {
            ++line_;
            // The blank-separated words before a ';' or the end of the line.
            words_.clear();
            for (;;) {
                while (kind_of(*p) == kBlank) ++p;
                if (kind_of(*p) != kWordByte) break;
                const char* const start = p;
                while (kind_of(*p) == kWordByte) ++p;
                words_.emplace_back(start, static_cast<size_t>(p - start));
            }
            if (*p == ';') p = std::find(p, end, '\n');
            if (!words_.empty()) statement(words_);
            ++p;  // past the '\n'
        }
        if (failed_.message.empty() && in_mode_)
            fail_at(mode_line_, "mode " + dev_.mode + " of device " + dev_.name + " has no end");
        if (failed_.message.empty() && in_device_)
            fail_at(device_line_, "device " + dev_.name + " has no end");
        if (!failed_.message.empty()) return failed_;
        if (lib_.devices.empty()) return base::Error{file_, 0, 0, "no devices in the library"};
        return std::move(lib_);
    }

private:
    // Which pins, columns or rows a device uses, by number.
    template <size_t N>
    using Used = std::bitset<N>;
    // Whether n was free; it is taken now.
    template <size_t N>
    static bool take(Used<N>& used, int n) {
        const auto i = static_cast<size_t>(n);
        if (used.test(i)) return false;
        used.set(i);
        return true;
    }
    void fail(std::string message) { fail_at(line_, std::move(message)); }
    void fail_at(int line, std::string message) {
        if (failed_.message.empty()) failed_ = base::Error{file_, line, 0, std::move(message)};
    }

    struct Bound {
        std::string_view key;
        int Device::*field;
        int min, max;
    };
    static constexpr Bound kBounds[] = {
        {"pins", &Device::pins, 1, kMaxPins},          {"fuses", &Device::fuses, 1, kMaxFuses},
        {"columns", &Device::columns, 2, kMaxColumns}, {"power", &Device::power, 1, kMaxPins},
        {"ground", &Device::ground, 1, kMaxPins},      {"clock", &Device::clock, 1, kMaxPins},
        {"enable", &Device::enable, 1, kMaxPins},
    };

    void statement(const std::vector<std::string_view>& w) {
        const std::string_view k = w[0];
        if (is(k, "device")) return begin_device(w);
        if (!in_device_) return fail("'" + std::string(k) + "' outside a device");
        if (is(k, "input")) return input(w);
        if (is(k, "output")) return output(w);
        if (is(k, "end")) return in_mode_ ? end_mode() : end_device();
        if (is(k, "mode")) return begin_mode(w);
        if (is(k, "fuse")) return field(w);
        if (is(k, "reset")) return special_row(w, kReset);
        if (is(k, "preset")) return special_row(w, kPreset);
        if (is(k, "powerdown")) return powerdown(w);
        if (is(k, "part")) {
            if (w.size() != 2) return fail("part takes one name");
            dev_.part = std::string(w[1]);
            return;
        }
        for (size_t key = 0; key < std::size(kBounds); ++key) {
            const Bound& b = kBounds[key];
            if (!is(k, b.key)) continue;
            int n = 0;
            if (w.size() != 2 || !number(w[1], n, b.max) || n < b.min)
                return fail(std::string(b.key) + " takes one number from " + std::to_string(b.min) + " to " +
                            std::to_string(b.max));
            dev_.*b.field = n;
            lines_.keys[key] = line_;
            return;
        }
        fail("unknown keyword '" + std::string(k) + "'");
    }

    void begin_device(const std::vector<std::string_view>& w) {
        if (in_device_) return fail("device " + dev_.name + " has no end");
        if (w.size() != 2) return fail("device takes one name");
        dev_ = Device{};
        reserve_pins();
        lines_.clear();
        dev_.name = base::upper(w[1]);
        if (lib_.find(dev_.name)) return fail("device " + dev_.name + " defined twice");
        in_device_ = true;
        device_line_ = line_;
    }

    // Room for as many inputs and cells as a package has pins, so that the
    // lists do not grow a line at a time.
    void reserve_pins() {
        dev_.inputs.reserve(kMaxPins);
        dev_.outputs.reserve(kMaxPins);
    }

    // "mode NAME BIT=VALUE..." opens a mode of the device: a device of its
    // own with the device's package, map and fields, closed by "end".
    void begin_mode(const std::vector<std::string_view>& w) {
        if (in_mode_) return fail("mode " + dev_.mode + " has no end");
        if (w.size() < 2) return fail("mode takes a name and its mode bits");
        if (!dev_.inputs.empty() || !dev_.outputs.empty())
            return fail("device " + dev_.name +
                        ": inputs and outputs of a device with modes go in its modes");
        Device m;
        m.name = dev_.name;
        m.part = dev_.part;
        m.pins = dev_.pins;
        m.fuses = dev_.fuses;
        m.columns = dev_.columns;
        m.power = dev_.power;
        m.ground = dev_.ground;
        m.fields = dev_.fields;
        m.mode = base::lower(w[1]);
        if (dev_.find_mode(m.mode)) return fail("mode " + m.mode + " defined twice");
        for (size_t i = 2; i < w.size(); ++i) {
            const size_t eq = find(w[i], '=');
            int v = 0;
            if (eq == std::string_view::npos || !number(w[i].substr(eq + 1), v, 1))
                return fail("a mode bit is NAME=0 or NAME=1, not '" + std::string(w[i]) + "'");
            const std::string bit = base::lower(w[i].substr(0, eq));
            if (!dev_.fields.count(bit)) return fail("mode bit " + bit + " is not a fuse of the device");
            m.mode_bits[bit] = v;
        }
        parent_ = std::move(dev_);
        parent_lines_ = lines_;
        dev_ = std::move(m);
        reserve_pins();
        lines_.inputs.clear();
        lines_.outputs.clear();
        lines_.keys[kClock] = 0;
        lines_.keys[kEnable] = 0;
        in_mode_ = true;
        mode_line_ = line_;
    }

    void end_mode() {
        check_device(mode_line_);
        if (!failed_.message.empty()) return;
        parent_.modes.push_back(std::move(dev_));
        dev_ = std::move(parent_);
        lines_ = std::move(parent_lines_);
        in_mode_ = false;
    }

    // "reset ROW" / "preset ROW": the device-wide AR and SP product terms.
    void special_row(const std::vector<std::string_view>& w, Key key) {
        const bool reset = key == kReset;
        int row = 0;
        if (w.size() != 2 || !number(w[1], row, kMaxFuses - 1))
            return fail(std::string(reset ? "reset" : "preset") + " takes a row");
        (reset ? dev_.reset_row : dev_.preset_row) = row;
        lines_.keys[key] = line_;
    }

    // "powerdown PIN FUSE": the pin a power-down function may take, and the
    // fuse that turns the function on.
    void powerdown(const std::vector<std::string_view>& w) {
        int first = 0, last = 0;
        if (w.size() != 3 || !number(w[1], dev_.powerdown_pin, kMaxPins) || !range(w[2], first, last) ||
            first != last)
            return fail("powerdown takes a pin and a fuse");
        dev_.fields["powerdown"] = FuseRange{first, 1};
        lines_.keys[kPowerdown] = line_;
        lines_.fields.emplace_back("powerdown", line_);
    }

    void input(const std::vector<std::string_view>& w) {
        InputPin in;
        if (w.size() != 3 || !number(w[1], in.pin, kMaxPins) || !number(w[2], in.column, kMaxColumns - 1))
            return fail("input takes a pin (1 to " + std::to_string(kMaxPins) + ") and a column (0 to " +
                        std::to_string(kMaxColumns - 1) + ")");
        dev_.inputs.push_back(in);
        lines_.inputs.push_back(line_);
    }

    void output(const std::vector<std::string_view>& w) {
        OutputCell out;
        if (w.size() < 3 || !number(w[1], out.pin, kMaxPins))
            return fail("output takes a pin (1 to " + std::to_string(kMaxPins) + ") and a kind");
        if (is(w[2], "comb")) {
            out.kind = CellKind::Combinational;
        } else if (is(w[2], "reg")) {
            out.kind = CellKind::Registered;
        } else if (is(w[2], "cell")) {
            out.kind = CellKind::Configurable;
        } else {
            return fail("output kind must be comb, reg or cell, not '" + std::string(w[2]) + "'");
        }
        bool have_rows = false;
        for (size_t i = 3; i < w.size(); ++i) {
            const size_t eq = find(w[i], '=');
            const std::string_view key = w[i].substr(0, eq);
            if (eq == std::string_view::npos) {
                if (!is(key, "invert")) return fail("unknown output word '" + std::string(w[i]) + "'");
                out.inverting = true;
                continue;
            }
            int first = 0, last = 0;
            if (!range(w[i].substr(eq + 1), first, last))
                return fail("bad number or range in '" + std::string(w[i]) + "' (numbers run from 0 to " +
                            std::to_string(kMaxFuses - 1) + ")");
            if (is(key, "rows")) {
                out.first_row = first;
                out.last_row = last;
                have_rows = true;
            } else if (is(key, "oe") || is(key, "feedback")) {
                if (first != last) return fail(base::lower(key) + " takes one number");
                (key.size() == 2 ? out.oe_row : out.feedback) = first;
            } else {
                out.fields.insert_or_assign(out.fields.end(), base::lower(key),
                                            FuseRange{first, last - first + 1});
            }
        }
        if (!have_rows) return fail("output " + std::to_string(out.pin) + " has no rows");
        dev_.outputs.push_back(std::move(out));
        lines_.outputs.push_back(line_);
    }

    void field(const std::vector<std::string_view>& w) {
        int first = 0, last = 0;
        if (w.size() != 3 || !range(w[2], first, last))
            return fail("fuse takes a name and a fuse or range (fuses 0 to " + std::to_string(kMaxFuses - 1) +
                        ")");
        dev_.fields[base::lower(w[1])] = FuseRange{first, last - first + 1};
        lines_.fields.emplace_back(w[1], line_);
    }

    void end_device() {
        check_device(device_line_);
        if (!failed_.message.empty()) return;
        if (dev_.part.empty()) dev_.part = dev_.name;
        lib_.devices.push_back(std::move(dev_));
        in_device_ = false;
    }

    // What a message about the device (or the mode being read) begins with;
    // made only for a fault.
    std::string device_text() const {
        return "device " + dev_.name + (in_mode_ ? " mode " + dev_.mode : std::string()) + ": ";
    }

    // The checks take what a message names as a function that makes its
    // text, called only for a fault: a sound library builds no message.
    template <class What, size_t N>
    void check_pin(int line, int pin, const What& what, Used<N>& used) {
        if (pin < 1 || pin > dev_.pins)
            return fail_at(line, what() + " pin " + std::to_string(pin) + " is not in the package");
        if (!take(used, pin)) fail_at(line, "pin " + std::to_string(pin) + " used twice");
    }

    template <size_t N>
    void check_column(int line, int column, Used<N>& used) {
        if (column < 0 || column % 2 != 0 || column + 1 >= dev_.columns)
            return fail_at(line, "column " + std::to_string(column) + " is not an even column of the array");
        if (!take(used, column)) fail_at(line, "column " + std::to_string(column) + " used twice");
    }

    // Pre: first and count bounded by kMaxFuses, so the sum cannot overflow.
    bool outside(const FuseRange& r) const { return static_cast<long long>(r.first) + r.count > dev_.fuses; }
    std::string outside_text() const { return " lies outside the " + std::to_string(dev_.fuses) + " fuses"; }

    int line_of(Key key) const { return lines_.keys[key] != 0 ? lines_.keys[key] : line_; }

    void check_fields() {
        for (const auto& [name, r] : dev_.fields) {
            if (!outside(r)) continue;
            const int at = lines_.field(name);
            fail_at(at != 0 ? at : line_, device_text() + "fuse " + name + outside_text());
        }
    }

    // The device (or mode) as a whole, opened at line `begun`.
    void check_device(int begun) {
        if (dev_.pins <= 0 || dev_.fuses <= 0 || dev_.columns <= 0)
            return fail_at(begun, device_text() + "pins, fuses and columns must be given");
        if (dev_.columns > dev_.fuses)
            return fail_at(line_of(kColumns), device_text() + "more columns than fuses");
        if (!dev_.modes.empty()) {
            for (const char* bit : {"syn", "ac0", "ptd"})
                if (!dev_.fields.count(bit))
                    return fail_at(begun, device_text() + "a device with modes needs the fuse " + bit);
            return check_fields();
        }
        // Pins are checked within the package, columns within the array,
        // rows are fuse numbers: each fits its table.
        Used<kMaxPins + 1> pins;
        Used<kMaxColumns> columns;
        Used<kMaxFuses> rows;
        for (const Key key : {kPower, kGround, kClock, kEnable}) {
            const int p = dev_.*kBounds[key].field;
            if (p != 0)
                check_pin(
                    line_of(key), p, [&] { return device_text() + std::string(kBounds[key].key); }, pins);
        }
        for (size_t i = 0; i < dev_.inputs.size(); ++i) {
            const InputPin& in = dev_.inputs[i];
            // The clock pin may feed the array as well (a 22V10's pin 1).
            if (in.pin != dev_.clock || dev_.clock == 0)
                check_pin(
                    lines_.inputs[i], in.pin, [&] { return device_text() + "input"; }, pins);
            check_column(lines_.inputs[i], in.column, columns);
        }
        check_special_rows(rows);
        const int map_rows = dev_.rows();
        for (size_t i = 0; i < dev_.outputs.size(); ++i) {
            const OutputCell& out = dev_.outputs[i];
            const int at = lines_.outputs[i];
            const auto o = [&] { return device_text() + "output " + std::to_string(out.pin) + ": "; };
            check_pin(at, out.pin, o, pins);
            if (out.feedback >= 0) check_column(at, out.feedback, columns);
            check_cell_kind(at, out, o);
            // The OR's rows, then the enable row: each inside the map, none
            // used twice.
            const auto row_fault = [&](int row) {
                fail_at(at, o() + "row " + std::to_string(row) +
                                (row >= map_rows ? " is outside the map" : " used twice"));
            };
            for (int r = out.first_row; r <= out.last_row; ++r)
                if (r >= map_rows || !take(rows, r)) row_fault(r);
            if (out.oe_row >= 0 && (out.oe_row >= map_rows || !take(rows, out.oe_row))) row_fault(out.oe_row);
            for (const auto& [name, r] : out.fields)
                if (outside(r)) fail_at(at, o() + name + outside_text());
        }
        check_fields();
        if (dev_.outputs.empty() && dev_.modes.empty()) fail(device_text() + "no outputs");
    }

    // A register needs the clock and an enable: the device's enable pin or
    // a row of its own (never both); a configurable cell has a row, its two
    // mode fuses and its feedback.
    template <class What>
    void check_cell_kind(int at, const OutputCell& out, const What& o) {
        if (out.registered() && (dev_.clock == 0 || (dev_.enable == 0 && out.oe_row < 0)))
            return fail_at(
                at, o() +
                        "a registered output needs the device's clock and enable pins (or the clock and "
                        "an enable row of its own)");
        if (out.registered() && dev_.enable != 0 && out.oe_row >= 0)
            return fail_at(at,
                           o() + "a registered output has no enable row where the device has an enable pin");
        if (!out.configurable()) return;
        if (dev_.clock == 0 || out.oe_row < 0 || out.feedback < 0 || !out.fields.count("s0") ||
            !out.fields.count("s1"))
            fail_at(at,
                    o() +
                        "a configurable cell needs the device's clock pin, an enable row, a feedback and the "
                        "fuses s0 and s1");
    }

    template <size_t N>
    void check_special_rows(Used<N>& rows) {
        for (const auto& [row, key] :
             {std::pair{dev_.reset_row, kReset}, std::pair{dev_.preset_row, kPreset}}) {
            if (row < 0) continue;
            const int at = line_of(key);
            const char* what = key == kReset ? "reset" : "preset";
            if (row >= dev_.rows())
                fail_at(at, device_text() + what + " row " + std::to_string(row) + " is outside the map");
            if (!take(rows, row))
                fail_at(at, device_text() + what + " row " + std::to_string(row) + " used twice");
        }
        if (dev_.powerdown_pin != 0 && !dev_.input(dev_.powerdown_pin))
            fail_at(line_of(kPowerdown), device_text() + "the power-down pin " +
                                             std::to_string(dev_.powerdown_pin) + " is not an input");
    }

    std::string file_;
    int line_ = 0;
    bool in_device_ = false;
    int device_line_ = 0;
    Device dev_;
    Lines lines_;
    Device parent_;  // the device, while one of its modes is read
    Lines parent_lines_;
    bool in_mode_ = false;
    int mode_line_ = 0;
    Library lib_;
    base::Error failed_;
    std::vector<std::string_view> words_;  // of the line being read
};

}  // namespace

const Device* Library::find(std::string_view name) const {
    // A device's name is kept in upper case.
    for (const Device& d : devices)
        if (base::same_name(d.name, name)) return &d;
    return nullptr;
}

base::Result<Library> parse_library(std::string_view text, const std::string& file) {
    base::Result<Library> lib = Reader(file).run(text);
    if (lib) lib->path = file;
    return lib;
}

base::Result<Library> read_library(const std::string& path) {
    base::Result<std::string> text = base::read_whole(path, base::kMaxKitInput);
    if (!text) return base::Error{path, 0, 0, "cannot read the device library: " + text.error().message};
    return parse_library(text.value(), path);
}

std::string default_library(const std::string& exe_dir) {
    const char* env = std::getenv("ZRMLIB");
    if (env && *env) return env;
    if (exe_dir.empty()) return {};
    std::string dir = exe_dir;
    if (dir.back() != '/') dir += '/';
    for (const std::string& d : {dir, dir + "../share/zidez/"}) {
        std::string path = base::find_spelling(d, "ZRM.DL");
        if (!path.empty()) return std::filesystem::path(path).lexically_normal().string();
    }
    return {};
}

}  // namespace pld
