// A compiled design from its absolute file and the device library: the
// device's array, columns and cells (src/pld) turned into a Model by the
// fuses the compiler wrote, and the design's pin names and polarities.
#include <cctype>
#include <set>
#include <string>

#include "base/file_io.h"
#include "base/text.h"
#include "pld/abs_file.h"
#include "pld/gal.h"
#include "pld/library.h"
#include "tova/design.h"
#include "tova/engine.h"

namespace tova {

namespace {

base::Error diag(const base::Error& e) { return base::Error{e.file, e.line, 0, e.message}; }

bool is_signal_name(const std::string& n) {
    if (n.empty() || n.size() > pld::kMaxNameLength || !std::isalpha(static_cast<unsigned char>(n[0])))
        return false;
    for (char c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// A name for a message: bytes that are not printable ASCII as '?', and at
// most a line's worth.
std::string shown_name(const std::string& n) {
    std::string s;
    for (size_t i = 0; i < n.size() && i < 40; ++i) s += n[i] >= 0x20 && n[i] < 0x7f ? n[i] : '?';
    return n.size() > 40 ? s + "..." : s;
}

// Columns read input pins, the pins of combinational cells, or registers.
std::string columns(const pld::Device& dev, Model& m) {
    m.columns.assign(dev.columns, Column{-1, false});
    auto take = [&](int col, int signal, bool complement = false) {
        if (col < 0 || col + 1 >= dev.columns) return false;
        m.columns[col] = {signal, complement};
        m.columns[col + 1] = {signal, !complement};
        return true;
    };
    for (const pld::InputPin& in : dev.inputs)
        if (!take(in.column, in.pin - 1))
            return "input pin " + std::to_string(in.pin) + " has no column pair";
    for (size_t i = 0; i < dev.outputs.size(); ++i) {
        const pld::OutputCell& o = dev.outputs[i];
        if (o.feedback < 0) continue;
        if (!take(o.feedback, o.registered() ? dev.pins + static_cast<int>(i) : o.pin - 1,
                  o.feedback_complement))
            return "the feedback of pin " + std::to_string(o.pin) + " has no column pair";
    }
    return "";
}

Model model_of(const pld::Device& dev, const pld::FuseMap& fuses) {
    Model m;
    m.device = dev.name;
    m.pins = dev.pins;
    m.clock_pin = dev.clock;
    m.reset_row = dev.reset_row;
    m.preset_row = dev.preset_row;
    const int rows = dev.array_rows();
    m.rows.assign(rows, 0);
    // A GAL term whose PTD fuse disables it is off whatever its AND fuses
    // say: in the model, a row with every fuse intact, which reads some
    // signal and its complement (or a column that reads low) and is never
    // true, as the compare and the vector maker also know it.
    const uint64_t all = dev.columns >= kMaxColumns ? ~uint64_t{0} : (uint64_t{1} << dev.columns) - 1;
    for (int r = 0; r < rows; ++r) {
        if (pld::term_disabled(dev, fuses, r)) {
            m.rows[r] = all;
            continue;
        }
        for (int c = 0; c < dev.columns && c < kMaxColumns; ++c)
            if (!fuses.blown(dev.fuse(r, c))) m.rows[r] |= uint64_t{1} << c;
    }
    for (const pld::OutputCell& o : dev.outputs) {
        Cell cell;
        cell.pin = o.pin;
        for (int r = o.first_row; r <= o.last_row; ++r) cell.rows.push_back(r);
        cell.registered = o.registered();
        cell.inverting = o.inverting;
        cell.oe_row = o.oe_row;
        cell.oe_pin = o.registered() ? dev.enable : 0;
        m.cells.push_back(cell);
    }
    return m;
}

}  // namespace

std::string fuse_model(const pld::Device& dev, const pld::FuseMap& fuses, Model& m) {
    if (dev.columns > kMaxColumns)
        return dev.name + ": more than " + std::to_string(kMaxColumns) + " columns";
    m = model_of(dev, fuses);
    if (std::string e = columns(dev, m); !e.empty()) return dev.name + ": " + e;
    if (std::string e = check_model(m); !e.empty()) return dev.name + ": " + e;
    return "";
}

base::Result<Design> load_design(const std::string& abs_path, const std::string& library_path) {
    auto text = base::read_whole(abs_path, base::kMaxKitInput);
    if (!text) return text.error();
    auto abs = pld::abs_read(*text, abs_path);
    if (!abs) return diag(abs.error());
    auto lib = pld::read_library(library_path);
    if (!lib) return diag(lib.error());
    const pld::Device* dev = lib->find(abs->device);
    if (!dev)
        return base::Error{abs_path, 0, 0,
                           "device " + abs->device + " is not in the library " + library_path};
    // A GAL's map says its mode and each cell's configuration: the mode's
    // device configured so is simulated like any other.
    pld::Device configured;
    if (dev->has_modes() || dev->has_configurable_cells()) {
        if (abs->fuses.size() != dev->fuses)
            return base::Error{abs_path, 0, 0,
                               "the fuse map has " + std::to_string(abs->fuses.size()) + " fuses, " +
                                   dev->name + " has " + std::to_string(dev->fuses)};
        auto c = pld::gal_from_fuses(*dev, abs->fuses);
        if (!c) return base::Error{abs_path, 0, 0, c.error().message};
        configured = std::move(c.value());
        dev = &configured;
        if (const auto pd = dev->fields.find("powerdown");
            pd != dev->fields.end() && abs->fuses.get(pd->second.first))
            return base::Error{abs_path, 0, 0,
                               "the power-down fuse of " + dev->name + " is on: pin " +
                                   std::to_string(dev->powerdown_pin) +
                                   " powers the part down, which TOVA does not simulate"};
    }
    if (abs->fuses.size() != dev->fuses)
        return base::Error{abs_path, 0, 0,
                           "the fuse map has " + std::to_string(abs->fuses.size()) + " fuses, " + dev->name +
                               " has " + std::to_string(dev->fuses)};
    if (dev->columns > kMaxColumns)
        return base::Error{library_path, 0, 0,
                           dev->name + ": more than " + std::to_string(kMaxColumns) + " columns"};

    Design d;
    d.name = abs->design;
    d.model = model_of(*dev, abs->fuses);
    d.fuses = abs->fuses;
    d.security = abs->security;
    if (std::string e = columns(*dev, d.model); !e.empty())
        return base::Error{library_path, 0, 0, dev->name + ": " + e};
    if (std::string e = check_model(d.model); !e.empty())
        return base::Error{library_path, 0, 0, dev->name + ": " + e};
    for (int p : {dev->power, dev->ground})
        if (p >= 1 && p <= dev->pins) d.power_pins.push_back(p);
    std::set<int> taken;
    for (const pld::AbsPin& p : abs->pins) {
        const bool out = p.use == pld::PinUse::Combinational || p.use == pld::PinUse::Registered;
        if (p.pin == dev->power || p.pin == dev->ground)
            return base::Error{abs_path, 0, 0,
                               p.name + ": pin " + std::to_string(p.pin) + " of " + dev->name + " is the " +
                                   (p.pin == dev->power ? "supply" : "ground") + " pin"};
        if (!taken.insert(p.pin).second)
            return base::Error{abs_path, 0, 0, p.name + ": pin " + std::to_string(p.pin) + " is named twice"};
        // The names a vector file can give, as the compiler's are: a
        // letter, then letters, digits and '_', each name once.
        if (!is_signal_name(p.name))
            return base::Error{abs_path, 0, 0,
                               "pin " + std::to_string(p.pin) + ": '" + shown_name(p.name) +
                                   "' is no signal name (a letter, then letters, digits and '_', at most " +
                                   std::to_string(pld::kMaxNameLength) + ")"};
        for (const Signal& s : d.signals)
            if (base::same_name(s.name, p.name))
                return base::Error{abs_path, 0, 0,
                                   p.name + ": pins " + std::to_string(s.pin) + " and " +
                                       std::to_string(p.pin) + " have the same name"};
        const pld::OutputCell* cell = dev->output(p.pin);
        if (p.pin < 1 || p.pin > dev->pins)
            return base::Error{abs_path, 0, 0,
                               "pin " + std::to_string(p.pin) + " is not a pin of " + dev->name};
        if (out && (!cell || cell->registered() != (p.use == pld::PinUse::Registered)))
            return base::Error{abs_path, 0, 0,
                               p.name + ": pin " + std::to_string(p.pin) + " of " + dev->name + " is no " +
                                   pld::pin_use_name(p.use) + " output"};
        d.signals.push_back({p.name, p.pin, p.active_low, out});
    }
    return d;
}

}  // namespace tova
