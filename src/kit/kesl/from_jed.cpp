// Reading a map back: each cell's rows become product terms over the pins
// the columns read (an intact fuse keeps its literal; a row that reads a
// signal and its complement, or that a GAL's PTD fuse disables, is never
// true, an unused term), minimised at level m3. A pin whose buffer inverts
// is declared active low, so that its equation is the OR itself; a fed-back
// pin so declared reads inverted.
#include "kesl/from_jed.h"

#include <cctype>
#include <cstdio>
#include <map>

#include "base/file_io.h"
#include "kesl/min/minimise.h"
#include "pld/gal.h"
#include "pld/library.h"

namespace kesl {

namespace {

struct Vars {
    std::map<int, int> of_pin;  // pin -> variable
    std::vector<int> pin;       // variable -> pin
    int get(int p) {
        auto [it, added] = of_pin.emplace(p, static_cast<int>(pin.size()));
        if (added) pin.push_back(p);
        return it->second;
    }
};

// The row as a cube over the pins' levels; false when it is never true. A
// register whose feedback is its complement (a 22V10's active-high one)
// reads the pin inverted.
bool row_cube(const pld::Device& dev, const pld::FuseMap& f, int row, Vars& vars, min::Cube& cube) {
    cube = {};
    if (pld::term_disabled(dev, f, row)) return false;  // its PTD fuse took it out of the array
    std::map<int, bool> complement;
    for (const pld::OutputCell& o : dev.outputs)
        if (o.feedback_complement) complement[o.pin] = true;
    for (int c = 0; c < dev.columns; ++c) {
        if (f.blown(dev.fuse(row, c))) continue;
        const int pin = dev.pin_of_column(c & ~1);
        if (pin == 0) {
            if ((c & 1) == 0) return false;  // the true line of nothing reads low
            continue;
        }
        const uint64_t bit = uint64_t{1} << vars.get(pin);
        const bool positive = ((c & 1) == 0) != complement.count(pin);
        if ((cube.care & bit) && ((cube.value & bit) != 0) != positive) return false;
        cube.care |= bit;
        if (positive) cube.value |= bit;
    }
    return true;
}

std::string text_of(const min::Cover& cover, const Vars& vars, const std::map<int, bool>& active_low) {
    if (cover.empty()) return "0";
    std::string s;
    for (const min::Cube& c : cover) {
        if (!s.empty()) s += " # ";
        if (c.care == 0) return "1";
        std::string term;
        for (size_t v = 0; v < vars.pin.size(); ++v) {
            const uint64_t bit = uint64_t{1} << v;
            if (!(c.care & bit)) continue;
            const int pin = vars.pin[v];
            // The column reads the pin's level; an active-low name is its complement.
            const bool level = (c.value & bit) != 0;
            const auto al = active_low.find(pin);
            const bool name_true = level != (al != active_low.end() && al->second);
            if (!term.empty()) term += " & ";
            term += (name_true ? "P" : "!P") + std::to_string(pin);
        }
        s += term;
    }
    return s;
}

std::string title_of(const std::string& header) {
    std::string t;
    for (char ch : header) {
        if (ch == '\n' || ch == '\r') {
            if (!t.empty()) break;
            continue;
        }
        t += std::isprint(static_cast<unsigned char>(ch)) && ch != ';' ? ch : ' ';
    }
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t.empty() ? "read back from a fuse map" : t;
}

struct Out {
    int pin = 0;
    bool registered = false, inverting = false;
    min::Cover sum;
    bool has_oe = false, oe_never = false;
    min::Cube oe;
    bool unused = false;
};

}  // namespace

base::Result<std::string> design_from_map(const pld::Device& lib_dev, const pld::Jedec& jed,
                                          const std::string& file) {
    if (jed.fuses.size() != lib_dev.fuses)
        return base::Error{file, 0, 0,
                           "the map has " + std::to_string(jed.fuses.size()) + " fuses, " + lib_dev.name +
                               " has " + std::to_string(lib_dev.fuses) + ": it is no " + lib_dev.name +
                               " map"};
    if (jed.pins != 0 && jed.pins != lib_dev.pins)
        return base::Error{file, 0, 0,
                           "the map is for a " + std::to_string(jed.pins) + "-pin part, " + lib_dev.name +
                               " has " + std::to_string(lib_dev.pins)};
    pld::Device configured;
    const pld::Device* dev = &lib_dev;
    if (lib_dev.has_modes() || lib_dev.has_configurable_cells()) {
        auto c = pld::gal_from_fuses(lib_dev, jed.fuses);
        if (!c) return base::Error{file, 0, 0, c.error().message};
        configured = std::move(*c);
        dev = &configured;
        // The design language cannot say power-down, and KESL writes the
        // fuse off: a design read back without it would burn a part that
        // does not power down. Refused rather than left to a warning.
        if (const auto pd = dev->fields.find("powerdown");
            pd != dev->fields.end() && jed.fuses.get(pd->second.first))
            return base::Error{file, 0, 0,
                               "the power-down fuse " + std::to_string(pd->second.first) + " of " +
                                   lib_dev.name + " is on (pin " + std::to_string(dev->powerdown_pin) +
                                   " powers the part down), which a design cannot say: not read back"};
    }
    if (dev->columns > 64) return base::Error{file, 0, 0, dev->name + " has more than 64 columns"};
    // A 16V8's or 20V8's centre cells: in simple mode outputs whatever
    // their AC1. One never driven in a complex-mode map is kept, never
    // enabled: without it the design could fit simple mode, where the
    // cell would drive its pin.
    std::map<int, bool> centre;
    for (const pld::Device& m : lib_dev.modes)
        if (m.mode == "simple" && dev->mode == "complex")
            for (const pld::OutputCell& o : m.outputs)
                if (o.feedback < 0) centre[o.pin] = true;
    Vars vars;
    std::vector<Out> outs;
    for (const pld::OutputCell& o : dev->outputs) {
        Out out{o.pin, o.registered(), o.inverting, {}, false, false, {}, false};
        for (int r = o.first_row; r <= o.last_row; ++r) {
            min::Cube c;
            if (row_cube(*dev, jed.fuses, r, vars, c)) out.sum.push_back(c);
        }
        if (o.oe_row >= 0) {  // a register's only where it has its own row (a 22V10's)
            out.oe_never = !row_cube(*dev, jed.fuses, o.oe_row, vars, out.oe);
            out.has_oe = out.oe_never || out.oe.care != 0;
        }
        // Unused: no term can be true and the pin is never driven (or,
        // without an enable row, a register, or a cell without feedback
        // outside a GAL's simple mode); or a combinational cell never
        // driven, whose pin is then an input. An enable row always true, a
        // simple-mode cell made an output by its AC1, or a simple-mode
        // centre cell (an output whatever its AC1) drives the constant of
        // its empty OR: used, so read back it stays driven. A register
        // never driven still feeds the array its state.
        const bool idle = o.oe_row < 0 && (out.registered || (o.feedback < 0 && dev->mode != "simple"));
        out.unused = (out.sum.empty() && (out.oe_never || idle)) || (out.oe_never && !out.registered);
        if (out.oe_never && !out.registered && centre.count(o.pin)) out.unused = false;
        outs.push_back(std::move(out));
    }
    // An unused register whose state a used term reads is kept: its
    // feedback is the flip-flop, not the pin, and holds its state until a
    // clock loads the empty OR.
    uint64_t read = 0;
    for (const Out& o : outs) {
        if (o.unused) continue;
        for (const min::Cube& c : o.sum) read |= c.care;
        if (o.has_oe && !o.oe_never) read |= o.oe.care;
    }
    for (int row : {dev->reset_row, dev->preset_row}) {
        min::Cube c;
        if (row >= 0 && row_cube(*dev, jed.fuses, row, vars, c)) read |= c.care;
    }
    for (Out& o : outs) {
        const auto v = vars.of_pin.find(o.pin);
        if (o.unused && o.registered && v != vars.of_pin.end() && (read >> v->second) & 1) o.unused = false;
    }
    std::erase_if(outs, [](const Out& o) { return o.unused; });
    const int nvars = static_cast<int>(vars.pin.size());
    min::Options opt;
    opt.level = min::Level::Heuristic;
    std::map<int, bool> active_low;
    for (const Out& o : outs) active_low[o.pin] = o.inverting;
    std::string pins, eqs;
    std::map<int, bool> declared;
    for (const Out& o : outs) {
        pins += std::string("    ") + (o.inverting ? "!" : "") + "P" + std::to_string(o.pin) + " = " +
                std::to_string(o.pin) + "\n";
        declared[o.pin] = true;
        const min::Cover sum = min::minimise(o.sum, {}, nvars, opt);
        eqs += "    P" + std::to_string(o.pin) + (o.registered ? " := " : " = ") +
               text_of(sum, vars, active_low) + "\n";
        if (o.has_oe)
            eqs += "    P" + std::to_string(o.pin) +
                   ".OE = " + (o.oe_never ? "0" : text_of({o.oe}, vars, active_low)) + "\n";
        if (o.oe_never && !o.registered && centre.count(o.pin))
            eqs += "    ; P" + std::to_string(o.pin) +
                   " never driven: its .OE keeps the design out of simple mode\n";
    }
    // The registers' asynchronous reset and synchronous preset terms, where
    // they can be true.
    for (const auto& [row, name] : {std::pair{dev->reset_row, "AR"}, std::pair{dev->preset_row, "SP"}}) {
        min::Cube c;
        if (row >= 0 && row_cube(*dev, jed.fuses, row, vars, c))
            eqs += std::string("    ") + name + " = " + text_of({c}, vars, active_low) + "\n";
    }
    // The pins the equations read that no output drives: inputs. Only
    // these: an unused cell's terms, or a row never true, may have named
    // others, and a pin declared without an equation would be driven.
    std::string inputs;
    for (const auto& [pin, v] : vars.of_pin)
        if (!declared.count(pin) && (read >> v & 1))
            inputs += "    P" + std::to_string(pin) + " = " + std::to_string(pin) + "\n";
    std::string t = "; Read back from " + file + " by KESL --from-jed.\n\nTITLE     " + title_of(jed.header) +
                    "\nDEVICE    " + lib_dev.name + "\n\nPINS\n" + inputs + pins + "\nEQUATIONS\n" + eqs +
                    "\nEND\n";
    return t;
}

bool is_from_jed(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == "--from-jed") return true;
    return false;
}

int run_from_jed(const std::vector<std::string>& args, const std::string& exe_dir) {
    bool force = false;
    std::string lib_path;
    std::vector<std::string> words;
    for (size_t k = 0; k < args.size(); ++k) {
        if (args[k] == "--from-jed") continue;
        if (args[k] == "--force") {
            force = true;
        } else if (args[k] == "-u" && k + 1 < args.size()) {
            lib_path = args[++k];
        } else if (!args[k].empty() && args[k][0] == '-') {
            std::fprintf(stderr, "KESL: --from-jed takes -u LIBRARY.DL and --force, not '%s'\n",
                         args[k].c_str());
            return 2;
        } else {
            words.push_back(args[k]);
        }
    }
    if (words.size() != 2) {
        std::fprintf(stderr, "KESL: usage: KESL [-u LIBRARY.DL] [--force] --from-jed DEVICE NAME.JED\n");
        return 2;
    }
    if (lib_path.empty()) lib_path = pld::default_library(exe_dir);
    auto fail = [](const base::Error& e) {
        std::fprintf(stderr, "KESL: %s\n", e.text().c_str());
        return 1;
    };
    if (lib_path.empty()) return fail({"", 0, 0, "no device library: set ZRMLIB or use -u"});
    auto lib = pld::read_library(lib_path);
    if (!lib) return fail(lib.error());
    const pld::Device* dev = lib->find(words[0]);
    if (!dev) return fail({"", 0, 0, "device " + words[0] + " is not in the library " + lib_path});
    const std::string& path = words[1];
    auto text = base::read_whole(path, base::kMaxKitInput);
    if (!text) return fail(text.error());
    auto jed = pld::jedec_read(*text, path);
    if (!jed) return fail(jed.error());
    auto design = design_from_map(*dev, *jed, path);
    if (!design) return fail(design.error());
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
    const bool lower = !path.empty() && std::islower(static_cast<unsigned char>(path.back()));
    const std::string out = stem + (lower ? ".pld" : ".PLD");
    if (!force && base::is_regular_file(out))
        return fail({"", 0, 0, out + " exists: KESL --from-jed does not write over it without --force"});
    if (auto w = base::write_whole(out, *design); !w) return fail(w.error());
    std::printf("Wrote %s from %s (%s).\n", out.c_str(), path.c_str(), dev->name.c_str());
    return 0;
}

}  // namespace kesl
