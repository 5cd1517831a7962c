// The device library reader: one keyword a line, checked as a whole at each
// device's `end`.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "base/file_io.h"
#include "base/spellings.h"
#include "base/text.h"
#include "pld/library.h"

namespace pld {

namespace {

// A decimal number from 0 to max; no number can overflow on its way in.
bool number(std::string_view s, int& out, int max) {
    if (s.empty() || s.size() > 9) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= 0 && out <= max;
}

// "A" or "A-B" with A <= B, both fuse numbers (rows, columns and fuses all
// lie below kMaxFuses).
bool range(std::string_view s, int& first, int& last) {
    const size_t dash = s.find('-');
    if (dash == std::string_view::npos) {
        if (!number(s, first, kMaxFuses - 1)) return false;
        last = first;
        return true;
    }
    return number(s.substr(0, dash), first, kMaxFuses - 1) &&
           number(s.substr(dash + 1), last, kMaxFuses - 1) && first <= last;
}

// The lines a device's parts were read from, so that a fault found when the
// device is checked as a whole is reported where it was written.
struct Lines {
    std::map<std::string, int> keys;  // pins, fuses, columns, power, ...
    std::vector<int> inputs;
    std::vector<int> outputs;
    std::map<std::string, int> fields;
};

class Reader {
public:
    Reader(const std::string& file) : file_(file) {}

    base::Result<Library> run(std::string_view text) {
        size_t pos = 0;
        while (pos <= text.size() && failed_.message.empty()) {
            const size_t end = std::min(text.find('\n', pos), text.size());
            std::string_view line = text.substr(pos, end - pos);
            ++line_;
            line = line.substr(0, line.find(';'));
            split(line);
            if (!words_.empty()) statement(words_);
            if (end == text.size()) break;
            pos = end + 1;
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
    static bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    // The blank-separated words of line into words_ (as base::words_of
    // splits them), its room kept from line to line.
    void split(std::string_view line) {
        words_.clear();
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && is_blank(line[i])) ++i;
            const size_t start = i;
            while (i < line.size() && !is_blank(line[i])) ++i;
            if (i > start) words_.push_back(line.substr(start, i - start));
        }
    }

    // Which pins, columns or rows a device uses, by number.
    using Used = std::vector<bool>;
    // Whether n was free; it is taken now.
    static bool take(Used& used, int n) {
        const auto i = static_cast<size_t>(n);
        if (used[i]) return false;
        used[i] = true;
        return true;
    }
    void fail(std::string message) { fail_at(line_, std::move(message)); }
    void fail_at(int line, std::string message) {
        if (failed_.message.empty()) failed_ = base::Error{file_, line, 0, std::move(message)};
    }

    struct Bound {
        const char* key;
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
        const std::string key = base::upper(w[0]);
        const std::string_view k = key;  // compared by length first
        if (k == "DEVICE") return begin_device(w);
        if (!in_device_) return fail("'" + std::string(w[0]) + "' outside a device");
        if (k == "END") return in_mode_ ? end_mode() : end_device();
        if (k == "MODE") return begin_mode(w);
        if (k == "INPUT") return input(w);
        if (k == "OUTPUT") return output(w);
        if (k == "FUSE") return field(w);
        if (k == "RESET" || k == "PRESET") return special_row(w);
        if (k == "POWERDOWN") return powerdown(w);
        if (k == "PART") {
            if (w.size() != 2) return fail("part takes one name");
            dev_.part = std::string(w[1]);
            return;
        }
        for (const Bound& b : kBounds) {
            if (!base::same_name(k, b.key)) continue;
            int n = 0;
            if (w.size() != 2 || !number(w[1], n, b.max) || n < b.min)
                return fail(std::string(b.key) + " takes one number from " + std::to_string(b.min) + " to " +
                            std::to_string(b.max));
            dev_.*b.field = n;
            lines_.keys[b.key] = line_;
            return;
        }
        fail("unknown keyword '" + std::string(w[0]) + "'");
    }

    void begin_device(const std::vector<std::string_view>& w) {
        if (in_device_) return fail("device " + dev_.name + " has no end");
        if (w.size() != 2) return fail("device takes one name");
        dev_ = Device{};
        lines_ = Lines{};
        dev_.name = base::upper(w[1]);
        if (lib_.find(dev_.name)) return fail("device " + dev_.name + " defined twice");
        in_device_ = true;
        device_line_ = line_;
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
            const size_t eq = w[i].find('=');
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
        lines_.inputs.clear();
        lines_.outputs.clear();
        lines_.keys.erase("clock");
        lines_.keys.erase("enable");
        in_mode_ = true;
        mode_line_ = line_;
    }

    void end_mode() {
        const std::string name = dev_.name;
        dev_.name += " mode " + dev_.mode;
        check_device(mode_line_);
        dev_.name = name;
        if (!failed_.message.empty()) return;
        parent_.modes.push_back(std::move(dev_));
        dev_ = std::move(parent_);
        lines_ = std::move(parent_lines_);
        in_mode_ = false;
    }

    // "reset ROW" / "preset ROW": the device-wide AR and SP product terms.
    void special_row(const std::vector<std::string_view>& w) {
        const bool reset = base::upper(w[0]) == "RESET";
        int row = 0;
        if (w.size() != 2 || !number(w[1], row, kMaxFuses - 1))
            return fail(std::string(reset ? "reset" : "preset") + " takes a row");
        (reset ? dev_.reset_row : dev_.preset_row) = row;
        lines_.keys[reset ? "reset" : "preset"] = line_;
    }

    // "powerdown PIN FUSE": the pin a power-down function may take, and the
    // fuse that turns the function on.
    void powerdown(const std::vector<std::string_view>& w) {
        int first = 0, last = 0;
        if (w.size() != 3 || !number(w[1], dev_.powerdown_pin, kMaxPins) || !range(w[2], first, last) ||
            first != last)
            return fail("powerdown takes a pin and a fuse");
        dev_.fields["powerdown"] = FuseRange{first, 1};
        lines_.keys["powerdown"] = line_;
        lines_.fields["powerdown"] = line_;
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
        const std::string kind = base::upper(w[2]);
        if (kind == "COMB") {
            out.kind = CellKind::Combinational;
        } else if (kind == "REG") {
            out.kind = CellKind::Registered;
        } else if (kind == "CELL") {
            out.kind = CellKind::Configurable;
        } else {
            return fail("output kind must be comb, reg or cell, not '" + std::string(w[2]) + "'");
        }
        bool have_rows = false;
        for (size_t i = 3; i < w.size(); ++i) {
            const size_t eq = w[i].find('=');
            const std::string key = base::upper(w[i].substr(0, eq));
            if (eq == std::string_view::npos) {
                if (key != "INVERT") return fail("unknown output word '" + std::string(w[i]) + "'");
                out.inverting = true;
                continue;
            }
            int first = 0, last = 0;
            if (!range(w[i].substr(eq + 1), first, last))
                return fail("bad number or range in '" + std::string(w[i]) + "' (numbers run from 0 to " +
                            std::to_string(kMaxFuses - 1) + ")");
            if (key == "ROWS") {
                out.first_row = first;
                out.last_row = last;
                have_rows = true;
            } else if (key == "OE" && first == last) {
                out.oe_row = first;
            } else if (key == "FEEDBACK" && first == last) {
                out.feedback = first;
            } else if (key == "OE" || key == "FEEDBACK") {
                return fail(base::lower(key) + " takes one number");
            } else {
                out.fields[base::lower(key)] = FuseRange{first, last - first + 1};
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
        const std::string name = base::lower(w[1]);
        dev_.fields[name] = FuseRange{first, last - first + 1};
        lines_.fields[name] = line_;
    }

    void end_device() {
        check_device(device_line_);
        if (!failed_.message.empty()) return;
        if (dev_.part.empty()) dev_.part = dev_.name;
        lib_.devices.push_back(std::move(dev_));
        in_device_ = false;
    }

    // The checks take what a message names as a function that makes its
    // text, called only for a fault: a sound library builds no message.
    template <class What>
    void check_pin(int line, int pin, const What& what, Used& used) {
        if (pin < 1 || pin > dev_.pins)
            return fail_at(line, what() + " pin " + std::to_string(pin) + " is not in the package");
        if (!take(used, pin)) fail_at(line, "pin " + std::to_string(pin) + " used twice");
    }

    void check_column(int line, int column, Used& used) {
        if (column < 0 || column % 2 != 0 || column + 1 >= dev_.columns)
            return fail_at(line, "column " + std::to_string(column) + " is not an even column of the array");
        if (!take(used, column)) fail_at(line, "column " + std::to_string(column) + " used twice");
    }

    // Pre: first and count bounded by kMaxFuses, so the sum cannot overflow.
    template <class What>
    void check_range(int line, const FuseRange& r, const What& what) {
        if (static_cast<long long>(r.first) + r.count > dev_.fuses)
            fail_at(line, what() + " lies outside the " + std::to_string(dev_.fuses) + " fuses");
    }

    int line_of(const std::string& key) const {
        const auto it = lines_.keys.find(key);
        return it == lines_.keys.end() ? line_ : it->second;
    }

    void check_fields() {
        for (const auto& [name, r] : dev_.fields) {
            const auto it = lines_.fields.find(name);
            const std::string& field = name;  // a lambda may not capture a binding (clang 14)
            check_range(it == lines_.fields.end() ? line_ : it->second, r,
                        [&] { return "device " + dev_.name + ": fuse " + field; });
        }
    }

    // The device (or mode) as a whole, opened at line `begun`.
    void check_device(int begun) {
        const std::string d = "device " + dev_.name + ": ";
        if (dev_.pins <= 0 || dev_.fuses <= 0 || dev_.columns <= 0)
            return fail_at(begun, d + "pins, fuses and columns must be given");
        if (dev_.columns > dev_.fuses) return fail_at(line_of("columns"), d + "more columns than fuses");
        if (!dev_.modes.empty()) {
            for (const char* bit : {"syn", "ac0", "ptd"})
                if (!dev_.fields.count(bit))
                    return fail_at(begun, d + "a device with modes needs the fuse " + bit);
            return check_fields();
        }
        // Pins are checked within the package, columns within the array,
        // rows are fuse numbers: each fits its table.
        Used pins(kMaxPins + 1), columns(kMaxColumns), rows(kMaxFuses);
        for (const char* key : {"power", "ground", "clock", "enable"}) {
            int p = 0;
            for (const Bound& b : kBounds)
                if (std::string_view(b.key) == key) p = dev_.*b.field;
            if (p != 0)
                check_pin(
                    line_of(key), p, [&] { return d + key; }, pins);
        }
        for (size_t i = 0; i < dev_.inputs.size(); ++i) {
            const InputPin& in = dev_.inputs[i];
            // The clock pin may feed the array as well (a 22V10's pin 1).
            if (in.pin != dev_.clock || dev_.clock == 0)
                check_pin(
                    lines_.inputs[i], in.pin, [&] { return d + "input"; }, pins);
            check_column(lines_.inputs[i], in.column, columns);
        }
        check_special_rows(rows);
        for (size_t i = 0; i < dev_.outputs.size(); ++i) {
            const OutputCell& out = dev_.outputs[i];
            const int at = lines_.outputs[i];
            const auto o = [&] { return d + "output " + std::to_string(out.pin) + ": "; };
            check_pin(at, out.pin, o, pins);
            if (out.feedback >= 0) check_column(at, out.feedback, columns);
            check_cell_kind(at, out, o);
            // The OR's rows, then the enable row.
            const auto check_row = [&](int row) {
                if (row >= dev_.rows())
                    fail_at(at, o() + "row " + std::to_string(row) + " is outside the map");
                if (!take(rows, row)) fail_at(at, o() + "row " + std::to_string(row) + " used twice");
            };
            for (int r = out.first_row; r <= out.last_row; ++r) check_row(r);
            if (out.oe_row >= 0) check_row(out.oe_row);
            for (const auto& [name, r] : out.fields) {
                const std::string& field = name;
                check_range(at, r, [&] { return o() + field; });
            }
        }
        check_fields();
        if (dev_.outputs.empty() && dev_.modes.empty()) fail(d + "no outputs");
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

    void check_special_rows(Used& rows) {
        const std::string d = "device " + dev_.name + ": ";
        for (const auto& [row, what] :
             {std::pair{dev_.reset_row, "reset"}, std::pair{dev_.preset_row, "preset"}}) {
            if (row < 0) continue;
            const int at = line_of(what);
            if (row >= dev_.rows())
                fail_at(at, d + what + " row " + std::to_string(row) + " is outside the map");
            if (!take(rows, row)) fail_at(at, d + what + " row " + std::to_string(row) + " used twice");
        }
        if (dev_.powerdown_pin != 0 && !dev_.input(dev_.powerdown_pin))
            fail_at(line_of("powerdown"),
                    d + "the power-down pin " + std::to_string(dev_.powerdown_pin) + " is not an input");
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
    const std::string u = base::upper(name);
    for (const Device& d : devices)
        if (d.name == u) return &d;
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
