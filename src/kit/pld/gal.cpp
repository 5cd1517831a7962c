// Configured GAL modes, from a design's choices or from a fuse map.
#include "pld/gal.h"

namespace pld {

Device gal_configure(const Device& mode, const std::vector<GalCell>& cells) {
    Device d = mode;
    d.outputs.clear();
    for (size_t i = 0; i < mode.outputs.size(); ++i) {
        OutputCell out = mode.outputs[i];
        const GalCell cell = i < cells.size() ? cells[i] : GalCell{};
        out.inverting = cell.inverting;
        if (out.configurable()) {
            out.kind = cell.ac1 ? CellKind::Combinational : CellKind::Registered;
            out.feedback_complement = out.registered() && !out.inverting;
            d.outputs.push_back(std::move(out));
            continue;
        }
        if (mode.mode == "simple" && cell.ac1) {
            if (out.feedback >= 0) d.inputs.push_back({out.pin, out.feedback});
            continue;
        }
        if (mode.mode == "registered" && cell.ac1) {
            out.kind = CellKind::Combinational;
            out.oe_row = out.first_row;
            out.first_row += 1;
        }
        d.outputs.push_back(std::move(out));
    }
    return d;
}

namespace {

int field_bit(const std::map<std::string, FuseRange>& fields, const char* name, const FuseMap& fuses) {
    const auto it = fields.find(name);
    if (it == fields.end() || it->second.first >= fuses.size()) return -1;
    return fuses.get(it->second.first);
}

}  // namespace

base::Result<Device> gal_from_fuses(const Device& gal, const FuseMap& fuses) {
    if (gal.has_configurable_cells()) {
        std::vector<GalCell> cells;
        for (const OutputCell& out : gal.outputs)
            cells.push_back(
                {field_bit(out.fields, "s1", fuses) == 1, field_bit(out.fields, "s0", fuses) == 0});
        return gal_configure(gal, cells);
    }
    for (const Device& m : gal.modes) {
        bool match = true;
        for (const auto& [bit, v] : m.mode_bits)
            if (field_bit(gal.fields, bit.c_str(), fuses) != v) match = false;
        if (!match) continue;
        std::vector<GalCell> cells;
        for (const OutputCell& out : m.outputs) {
            // A simple-mode cell with no feedback (a 16V8's pins 15 and 16)
            // has no input path: the part drives its OR whatever AC1 says.
            const bool dedicated = m.mode == "simple" && out.feedback < 0;
            cells.push_back({!dedicated && field_bit(out.fields, "ac1", fuses) == 1,
                             field_bit(out.fields, "xor", fuses) == 0});
        }
        return gal_configure(m, cells);
    }
    return base::Error{"", 0, 0, "the mode fuses of the " + gal.name + " map select none of its modes"};
}

bool term_disabled(const Device& dev, const FuseMap& fuses, int row) {
    const auto it = dev.fields.find("ptd");
    if (it == dev.fields.end() || row < 0 || row >= it->second.count) return false;
    const int n = it->second.first + row;
    return n < fuses.size() && fuses.get(n) == 0;
}

void gal_program(const Device& gal, const Device& mode, const std::vector<GalCell>& cells,
                 const std::string& signature, FuseMap& fuses) {
    for (const auto& [bit, v] : mode.mode_bits) fuses.set(gal.fields.at(bit).first, v);
    for (size_t i = 0; i < mode.outputs.size(); ++i) {
        const GalCell cell = i < cells.size() ? cells[i] : GalCell{};
        const OutputCell& out = mode.outputs[i];
        if (const auto it = out.fields.find("ac1"); it != out.fields.end())
            fuses.set(it->second.first, cell.ac1);
        if (const auto it = out.fields.find("xor"); it != out.fields.end())
            fuses.set(it->second.first, !cell.inverting);
        if (const auto it = out.fields.find("s1"); it != out.fields.end())
            fuses.set(it->second.first, cell.ac1);
        if (const auto it = out.fields.find("s0"); it != out.fields.end())
            fuses.set(it->second.first, !cell.inverting);
    }
    if (const auto it = gal.fields.find("powerdown"); it != gal.fields.end()) fuses.set(it->second.first, 0);
    if (const auto it = gal.fields.find("ptd"); it != gal.fields.end())
        fuses.fill(it->second.first, it->second.count, 1);
    if (const auto it = gal.fields.find("signature"); it != gal.fields.end()) {
        fuses.fill(it->second.first, it->second.count, 0);
        for (size_t i = 0; i < signature.size() && static_cast<int>(8 * i + 8) <= it->second.count; ++i)
            for (int b = 0; b < 8; ++b)
                fuses.set(it->second.first + static_cast<int>(8 * i) + b,
                          (static_cast<unsigned char>(signature[i]) >> (7 - b)) & 1);
    }
}

}  // namespace pld
