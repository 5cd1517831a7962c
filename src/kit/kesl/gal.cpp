// Mode choice and cell configuration of a design on a GAL.
#include "kesl/gal.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "base/text.h"

namespace kesl {

namespace {

using base::upper;

void names_in(const Expr& e, std::set<std::string>& out) {
    if (e.op == Expr::Op::Name) out.insert(upper(e.name));
    for (const Expr& a : e.args) names_in(a, out);
}

// What the design asks of one pin.
struct PinUse {
    const PinDecl* decl = nullptr;
    const Equation* comb = nullptr;
    const Equation* reg = nullptr;
    const Equation* enable = nullptr;
    bool read = false;
};

std::vector<pld::GalCell> configure(const pld::Device& mode, const std::vector<PinUse>& uses) {
    std::vector<pld::GalCell> cells;
    for (size_t i = 0; i < mode.outputs.size(); ++i) {
        const PinUse& u = uses[i];
        pld::GalCell c;
        c.inverting = u.decl && u.decl->active_low;
        if (mode.mode == "simple") {
            c.ac1 = !(u.comb || u.reg || u.enable);  // no equation: an input
        } else if (mode.mode == "complex") {
            c.ac1 = true;
        } else {
            // A register, unless the pin is combinational or read as an
            // input; a declared but unused pin stays a register (as on a
            // registered PAL), an undeclared one is left off the pin.
            const bool idle = u.decl && !u.comb && !u.reg && !u.enable && !u.read;
            c.ac1 = !(u.reg || idle);
        }
        cells.push_back(c);
    }
    return cells;
}

std::string first_error(const Fit& fit) {
    for (const Diagnostic& d : fit.diagnostics)
        if (!d.warning) return d.message;
    return {};
}

// Each output cell's pin as the design declares, drives and reads it.
std::vector<PinUse> pin_uses(const Design& design, const pld::Device& mode) {
    std::vector<PinUse> uses(mode.outputs.size());
    std::set<std::string> read;
    for (const Equation& eq : design.equations) names_in(eq.expr, read);
    for (size_t i = 0; i < mode.outputs.size(); ++i) {
        PinUse& u = uses[i];
        for (const PinDecl& p : design.pins)
            if (p.pin == mode.outputs[i].pin && !u.decl) u.decl = &p;
        if (!u.decl) continue;
        u.read = read.count(upper(u.decl->name)) != 0;
        for (const Equation& eq : design.equations) {
            if (upper(eq.name) != upper(u.decl->name)) continue;
            (eq.kind == EqKind::Comb ? u.comb : eq.kind == EqKind::Reg ? u.reg : u.enable) = &eq;
        }
    }
    return uses;
}

const Equation* first_of(const Design& design, EqKind kind) {
    for (const Equation& eq : design.equations)
        if (eq.kind == kind) return &eq;
    return nullptr;
}

// The modes to try, in order: a register needs registered mode, an enable
// term complex or registered mode.
std::vector<std::string> mode_order(const Equation* first_reg, const Equation* first_oe) {
    if (first_reg) return {"registered"};
    if (first_oe) return {"complex", "registered"};
    return {"simple", "complex", "registered"};
}

// The product terms each cell's output takes in a fit, by cell; -1 where
// the cell has no output.
std::vector<int> terms_by_cell(const pld::Device& mode, const Fit& fit) {
    std::vector<int> n(mode.outputs.size(), -1);
    for (const FittedOutput& out : fit.outputs)
        for (size_t i = 0; i < mode.outputs.size(); ++i)
            if (mode.outputs[i].pin == out.cell->pin) n[i] = static_cast<int>(out.terms.size());
    return n;
}

GalFit fit_cells_as(const Design& design, const pld::Device& mode, std::vector<pld::GalCell> cells,
                    const FitOptions& options) {
    GalFit g;
    g.mode = &mode;
    g.device = std::make_shared<pld::Device>(pld::gal_configure(mode, cells));
    g.fit = fit_design(design, *g.device, options);
    g.cells = std::move(cells);
    return g;
}

// The reason a register held to its polarity (by AR or SP) does not fit,
// where its complement would: added to the fitter's "too many" message.
void held_polarity_reasons(const pld::Device& mode, const std::vector<bool>& held,
                           const std::vector<int>& as_written, const std::vector<int>& flipped, Fit& fit) {
    for (size_t i = 0; i < mode.outputs.size(); ++i) {
        const int rows = mode.outputs[i].terms();
        if (!held[i] || as_written[i] <= rows || flipped[i] < 0 || flipped[i] > rows) continue;
        for (const FittedOutput& out : fit.outputs) {
            if (out.cell->pin != mode.outputs[i].pin) continue;
            for (Diagnostic& d : fit.diagnostics)
                if (!d.warning &&
                    d.message.rfind("too many product terms for " + out.decl->name + " (", 0) == 0)
                    d.message += ": its complement takes " + std::to_string(flipped[i]) +
                                 ", but with AR or SP the register must hold " + out.decl->name +
                                 " as written";
        }
    }
}

// The design fitted on one mode (or a device of configurable cells) with
// these cells, each output in the polarity that takes fewer product terms
// (ties: as written); a held cell keeps the polarity written.
GalFit try_mode(const Design& design, const pld::Device& mode, const std::vector<pld::GalCell>& cells,
                const std::vector<bool>& held, const FitOptions& options) {
    GalFit written = fit_cells_as(design, mode, cells, options);
    std::vector<pld::GalCell> other = cells;
    for (pld::GalCell& c : other) c.inverting = !c.inverting;
    GalFit flipped = fit_cells_as(design, mode, other, options);
    const std::vector<int> a = terms_by_cell(mode, written.fit), b = terms_by_cell(mode, flipped.fit);
    std::vector<pld::GalCell> best = cells;
    size_t changed = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (a[i] < 0) continue;
        if (held[i] || b[i] < 0 || b[i] >= a[i]) continue;
        best[i].inverting = !best[i].inverting;
        ++changed;
    }
    GalFit g = changed == 0    ? std::move(written)
               : best == other ? std::move(flipped)
                               : fit_cells_as(design, mode, best, options);
    held_polarity_reasons(mode, held, a, b, g.fit);
    return g;
}

// The simple-mode cells with no input path (a 16V8's pins 15 and 16) are
// outputs whatever their AC1: those the design gives no equation, as
// "pin 15 (low)" or "pins 15 (low) and 16 (low)", the level their empty OR
// drives; "" when there are none.
std::string idle_centre(const pld::Device& mode, const std::vector<PinUse>& uses) {
    std::vector<std::pair<int, bool>> pins;  // pin, driven high
    for (size_t i = 0; i < mode.outputs.size() && i < uses.size(); ++i) {
        const PinUse& u = uses[i];
        if (mode.outputs[i].feedback >= 0 || u.comb || u.reg || u.enable) continue;
        pins.emplace_back(mode.outputs[i].pin, u.decl && u.decl->active_low);
    }
    if (pins.empty()) return {};
    std::sort(pins.begin(), pins.end());
    std::string out = pins.size() == 1 ? "pin " : "pins ";
    for (size_t i = 0; i < pins.size(); ++i)
        out += (i == 0                 ? ""
                : i + 1 == pins.size() ? " and "
                                       : ", ") +
               std::to_string(pins[i].first) + (pins[i].second ? " (high)" : " (low)");
    return out;
}

// The listing's line on the mode chosen and why.
std::string why_mode(const std::string& m, const Equation* first_reg, const Equation* first_oe,
                     const std::vector<std::pair<std::string, Fit>>& failed) {
    if (first_reg) return "registered mode: " + first_reg->name + " := needs a register";
    if (m == "complex" && first_oe) return "complex mode: " + first_oe->name + ".OE needs an enable term";
    if (m == "simple") return "simple mode: combinational outputs only, always enabled";
    return m + " mode: " + failed.front().first + " mode cannot take it (" +
           first_error(failed.front().second) + ")";
}

// Why no mode takes the design: each mode's errors.
std::vector<Diagnostic> no_mode(const pld::Device& gal,
                                const std::vector<std::pair<std::string, Fit>>& failed) {
    std::vector<Diagnostic> out{{"", 0, 0, "no mode of " + gal.name + " takes this design:"}};
    for (const auto& [m, fit] : failed)
        for (const Diagnostic& d : fit.diagnostics)
            if (!d.warning) out.push_back({"", d.line, d.column, "in " + m + " mode: " + d.message});
    return out;
}

// A device of configurable cells: a cell is registered where its pin has a
// := equation, else combinational (an unused one an input, its enable row
// off). With AR or SP in the design a register keeps the polarity in which
// its flip-flop holds the signal as written, so that AR makes it 0 and SP 1.
GalFit fit_cells(const Design& design, const pld::Device& dev, const FitOptions& options,
                 const std::string& name) {
    const std::vector<PinUse> uses = pin_uses(design, dev);
    const bool reset_or_preset = reset_preset_equation(design, "AR") || reset_preset_equation(design, "SP");
    std::vector<pld::GalCell> cells;
    std::vector<bool> held;
    int registers = 0;
    for (const PinUse& u : uses) {
        cells.push_back({!u.reg, u.decl && u.decl->active_low});
        held.push_back(reset_or_preset && u.reg);
        registers += u.reg != nullptr;
    }
    GalFit g = try_mode(design, dev, cells, held, options);
    if (g.fit.failed()) {
        g.mode = nullptr;
        g.diagnostics = g.fit.diagnostics;
        return g;
    }
    pld::gal_program(dev, dev, g.cells, name.substr(0, 8), g.fit.fuses);
    int outputs = static_cast<int>(g.fit.outputs.size());
    g.why = "cells " + std::to_string(registers) + " registered, " + std::to_string(outputs - registers) +
            " combinational, as their equations (:= and =) make them";
    return g;
}

// AR or SP on a GAL whose modes have no reset or preset row: one error,
// not one a mode.
std::vector<Diagnostic> reset_preset_errors(const Design& design, const pld::Device& mode) {
    std::vector<Diagnostic> out;
    for (const char* which : {"AR", "SP"}) {
        const Equation* eq = reset_preset_equation(design, which);
        if (!eq || (std::string(which) == "AR" ? mode.reset_row : mode.preset_row) >= 0) continue;
        out.push_back({"", eq->line, eq->column,
                       std::string(which) + " = sets the " +
                           (std::string(which) == "AR" ? "asynchronous reset" : "synchronous preset") +
                           " of the registers: " + mode.name + " has none"});
    }
    return out;
}

}  // namespace

std::string gal_for(const std::string& pal) {
    const std::string p = upper(pal);
    if (p == "P16L8" || p == "P16R4" || p == "P16R6" || p == "P16R8") return "G16V8";
    if (p == "P20L8" || p == "P20R4" || p == "P20R6" || p == "P20R8") return "G20V8";
    return {};
}

GalFit fit_gal(const Design& design, const pld::Device& gal, const FitOptions& options,
               const std::string& name) {
    if (gal.has_configurable_cells()) return fit_cells(design, gal, options, name);
    if (std::vector<Diagnostic> e = reset_preset_errors(design, gal.modes.front()); !e.empty()) {
        GalFit none;
        none.diagnostics = std::move(e);
        return none;
    }
    const std::vector<PinUse> uses = pin_uses(design, gal.modes.front());
    const Equation* first_reg = first_of(design, EqKind::Reg);
    const Equation* first_oe = first_of(design, EqKind::Enable);
    std::vector<std::pair<std::string, Fit>> failed;
    auto attempt = [&](const pld::Device& mode) {
        const std::vector<pld::GalCell> cells = configure(mode, uses);
        return try_mode(design, mode, cells, std::vector<bool>(cells.size(), false), options);
    };
    for (const std::string& m : mode_order(first_reg, first_oe)) {
        const pld::Device* mode = gal.find_mode(m);
        if (!mode) continue;
        GalFit g = attempt(*mode);
        if (g.fit.failed()) {
            failed.emplace_back(m, std::move(g.fit));
            continue;
        }
        std::string centre;
        if (m == "simple") centre = idle_centre(*mode, uses);
        if (!centre.empty()) {
            // Complex mode disables an unused cell; simple mode would drive it.
            if (const pld::Device* complex = gal.find_mode("complex")) {
                GalFit c = attempt(*complex);
                if (!c.fit.failed()) {
                    pld::gal_program(gal, *complex, c.cells, name.substr(0, 8), c.fit.fuses);
                    c.why =
                        "complex mode: simple mode would drive " + centre + ", which the design does not use";
                    return c;
                }
                failed.emplace_back("complex", std::move(c.fit));
            }
        }
        pld::gal_program(gal, *mode, g.cells, name.substr(0, 8), g.fit.fuses);
        g.why = why_mode(m, first_reg, first_oe, failed);
        if (!centre.empty())
            g.why += "; " + centre + " driven although the design does not use " +
                     (centre[3] == 's' ? "them" : "it") +
                     " (complex mode cannot take it: " + first_error(failed.back().second) + ")";
        return g;
    }
    GalFit none;
    none.diagnostics = no_mode(gal, failed);
    return none;
}

}  // namespace kesl
