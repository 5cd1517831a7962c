// The fitter: declarations against the device, equations to product terms,
// product terms to fuses.
#include "kesl/fitter.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "base/text.h"
#include "kesl/elaborate.h"
#include "kesl/messages.h"

namespace kesl {

namespace {

using base::upper;

std::string pin_of(int pin, const pld::Device& d) { return "pin " + std::to_string(pin) + " of " + d.name; }

class Fitter {
public:
    Fitter(const Design& design, const pld::Device& device, const FitOptions& options)
        : design_(design), dev_(device), opt_(options) {
        fit_.device = &device;
        fit_.var_decls.assign(static_cast<size_t>(device.columns / 2), nullptr);
    }

    Fit run() {
        for (const Equation& dc : design_.dont_cares) dont_care_of_.emplace(upper(dc.name), &dc);
        declare_pins();
        sort_equations();
        for (const pld::OutputCell& cell : dev_.outputs) fit_cell(cell);
        fit_term(fit_.reset, "AR");
        fit_term(fit_.preset, "SP");
        warn_unused();
        program();
        std::stable_sort(fit_.diagnostics.begin(), fit_.diagnostics.end(),
                         [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
        std::sort(fit_.pins.begin(), fit_.pins.end(),
                  [](const pld::AbsPin& a, const pld::AbsPin& b) { return a.pin < b.pin; });
        return std::move(fit_);
    }

private:
    void error(int line, int column, std::string message) {
        fit_.diagnostics.push_back({"", line, column, std::move(message)});
    }
    void warning(const PinDecl& at, std::string message) {
        fit_.diagnostics.push_back({"", at.line, at.column, std::move(message), true});
    }

    // Checks each declaration and enters its name in the signal table; a
    // name refused here or before is entered as refused, so that what uses
    // it is not reported again.
    void declare_pins() {
        std::map<int, const PinDecl*> by_pin;
        for (const std::string& key : design_.refused) refuse(key);
        for (const PinDecl& p : design_.pins) {
            const std::string key = upper(p.name);
            if (const auto it = by_name_.find(key); it != by_name_.end()) {
                error(p.line, p.column,
                      "name " + p.name + " declared twice (first on line " +
                          std::to_string(it->second->line) + ")");
                continue;
            }
            if (const auto it = by_pin.find(p.pin); it != by_pin.end()) {
                error(p.line, p.column,
                      "pin " + std::to_string(p.pin) + " declared twice (" + it->second->name + " and " +
                          p.name + ")");
                refuse(key);
                continue;
            }
            declared_.push_back(p.name);
            if (!pin_usable(p)) {
                refuse(key);
                continue;
            }
            by_name_[key] = &p;
            by_pin[p.pin] = &p;
            fit_.signals[key] = signal_of(p);
            if (const int v = fit_.signals[key].var; v >= 0) {
                fit_.var_decls[static_cast<size_t>(v)] = &p;
                fit_.var_order.push_back(v);
            }
        }
    }

    void refuse(const std::string& key) {
        refused_.insert(key);
        fit_.signals.emplace(key, Signal{-1, false, "", true});
    }

    bool pin_usable(const PinDecl& p) {
        std::string why;
        if (p.pin < 1 || p.pin > dev_.pins)
            why = "pin " + std::to_string(p.pin) + " is not a pin of " + dev_.name + " (" +
                  std::to_string(dev_.pins) + " pins)";
        else if (p.pin == dev_.power)
            why = pin_of(p.pin, dev_) + " is the supply pin";
        else if (p.pin == dev_.ground)
            why = pin_of(p.pin, dev_) + " is the ground pin";
        else if (!dev_.input(p.pin) && !dev_.output(p.pin) && p.pin != dev_.clock && p.pin != dev_.enable)
            why = pin_of(p.pin, dev_) + " cannot be used";
        if (why.empty()) return true;
        error(p.line, p.column, p.name + ": " + why);
        return false;
    }

    Signal signal_of(const PinDecl& p) const {
        Signal s;
        s.active_low = p.active_low;
        if (const pld::InputPin* in = dev_.input(p.pin)) {
            s.var = in->column / 2;
        } else if (const pld::OutputCell* out = dev_.output(p.pin)) {
            if (out->feedback >= 0)
                s.var = out->feedback / 2;
            else
                s.why_not = pin_of(p.pin, dev_) + " has no feedback to the array";
        } else if (p.pin == dev_.clock) {
            s.why_not = pin_of(p.pin, dev_) + " is the clock of the registered outputs";
        } else {
            s.why_not = pin_of(p.pin, dev_) + " is the output enable of the registered outputs";
        }
        return s;
    }

    // Checks each equation's target and files it under its pin.
    void sort_equations() {
        for (const Equation& eq : design_.equations) {
            const auto it = by_name_.find(upper(eq.name));
            if (it == by_name_.end() && refused_.count(upper(eq.name))) continue;
            if (it == by_name_.end() && (upper(eq.name) == "AR" || upper(eq.name) == "SP") &&
                !declared(eq.name)) {
                device_wide(eq);
                continue;
            }
            if (it == by_name_.end()) {
                error(
                    eq.line, eq.column,
                    "unknown name " + eq.name + " (not declared in PINS)" + did_you_mean(eq.name, declared_));
                continue;
            }
            const PinDecl& p = *it->second;
            const pld::OutputCell* cell = dev_.output(p.pin);
            const std::string target = eq.kind == EqKind::Enable ? eq.name + ".OE" : eq.name;
            if (!cell) {
                error(eq.line, eq.column,
                      target + " cannot be an output: " + pin_of(p.pin, dev_) + " is " +
                          (p.pin == dev_.clock    ? "the clock"
                           : p.pin == dev_.enable ? "the output enable pin"
                                                  : "an input"));
                continue;
            }
            if (eq.kind == EqKind::Enable) {
                if (cell->registered() && cell->oe_row < 0) {
                    error(eq.line, eq.column,
                          target + " on a registered output: " + pin_of(p.pin, dev_) + " is enabled by pin " +
                              std::to_string(dev_.enable));
                    continue;
                }
                if (cell->oe_row < 0) {
                    error(eq.line, eq.column, target + ": " + pin_of(p.pin, dev_) + " has no enable term");
                    continue;
                }
                file(enable_of_, eq, target);
                continue;
            }
            if (eq.kind == EqKind::Reg && !cell->registered()) {
                error(
                    eq.line, eq.column,
                    eq.name + " := needs a registered output: " + pin_of(p.pin, dev_) + " is combinational");
                continue;
            }
            if (eq.kind == EqKind::Comb && cell->registered()) {
                error(eq.line, eq.column,
                      eq.name + " = on a registered output: " + pin_of(p.pin, dev_) +
                          " is registered (write " + eq.name + " := ...)");
                continue;
            }
            file(equation_of_, eq, target);
        }
    }

    bool declared(const std::string& name) const {
        for (const PinDecl& p : design_.pins)
            if (upper(p.name) == upper(name)) return true;
        return false;
    }

    // AR = expr, SP = expr: the reset and preset of every register.
    void device_wide(const Equation& eq) {
        const bool reset = upper(eq.name) == "AR";
        const std::string what = reset ? "the asynchronous reset" : "the synchronous preset";
        if ((reset ? dev_.reset_row : dev_.preset_row) < 0)
            return error(
                eq.line, eq.column,
                upper(eq.name) + " = sets " + what + " of the registers: " + dev_.name + " has none");
        if (eq.kind != EqKind::Comb)
            return error(eq.line, eq.column, upper(eq.name) + " is written " + upper(eq.name) + " = expr");
        FittedTerm& t = reset ? fit_.reset : fit_.preset;
        if (t.equation)
            return error(eq.line, eq.column,
                         "second equation for " + upper(eq.name) + " (first on line " +
                             std::to_string(t.equation->line) + ")");
        t.equation = &eq;
    }

    void fit_term(FittedTerm& t, const char* name) {
        if (!t.equation) return;
        Cover on;
        Diagnostic e;
        if (!expand(t.equation->expr, fit_.signals, dev_.columns / 2, true, expand_options(), on, e))
            return fit_.diagnostics.push_back(e);
        t.term = minimised(on);
        if (t.term.size() > 1)
            error(t.equation->line, t.equation->column,
                  std::string(name) + " is not one product term (it needs " + std::to_string(t.term.size()) +
                      ")");
    }

    void file(std::map<int, const Equation*>& table, const Equation& eq, const std::string& target) {
        const int pin = by_name_.at(upper(eq.name))->pin;
        if (const auto it = table.find(pin); it != table.end()) {
            error(eq.line, eq.column,
                  "second equation for " + target + " (first on line " + std::to_string(it->second->line) +
                      ")");
            return;
        }
        table[pin] = &eq;
    }

    // Level 0 expands as written; the others tidy every step of the
    // expansion, merging unless option r represses it at level 1.
    ExpandOptions expand_options() const {
        ExpandOptions o;
        o.tidy = opt_.minimise.level != min::Level::None;
        o.merge = opt_.minimise.merge || opt_.minimise.level != min::Level::Quick;
        return o;
    }

    Cover minimised(const Cover& on, const Cover& dc = {}) {
        return minimised_at(on, dc, opt_.minimise.level);
    }

    Cover minimised_at(const Cover& on, const Cover& dc, min::Level level) {
        if (level == min::Level::None) return on;
        min::Options o = opt_.minimise;
        o.level = level;
        min::Report report;
        // Levels 0 and 1 take the don't-cares as 0.
        Cover out = min::minimise(on, level >= min::Level::Exact ? dc : Cover{}, dev_.columns / 2, o, report);
        fit_.exact_abandoned |= report.exact_abandoned && level == opt_.minimise.level;
        return out;
    }

    // "; fits at mN: T terms; use -mN" for the lowest level above the
    // chosen one at which on takes no more than rows terms, "" when none does.
    std::string higher_level_fit(const Cover& on, const Cover& dc, int rows) {
        for (int l = static_cast<int>(opt_.minimise.level) + 1; l <= static_cast<int>(min::Level::Best);
             ++l) {
            const size_t n = minimised_at(on, dc, static_cast<min::Level>(l)).size();
            if (static_cast<int>(n) > rows) continue;
            const std::string m = "m" + std::to_string(l);
            std::string hint = "; fits at " + m + ": ";
            hint += std::to_string(n) + (n == 1 ? " term" : " terms");
            hint += "; use -" + m;
            return hint;
        }
        return {};
    }

    void fit_cell(const pld::OutputCell& cell) {
        const auto eq_it = equation_of_.find(cell.pin);
        const auto oe_it = enable_of_.find(cell.pin);
        if (eq_it == equation_of_.end()) {
            if (oe_it != enable_of_.end() && !refused_.count(upper(oe_it->second->name)))
                error(oe_it->second->line, oe_it->second->column,
                      oe_it->second->name + ".OE without an equation for " + oe_it->second->name);
            return;
        }
        const Equation& eq = *eq_it->second;
        FittedOutput out;
        out.decl = by_name_.at(upper(eq.name));
        out.cell = &cell;
        out.equation = &eq;
        const int nvars = dev_.columns / 2;
        Diagnostic e;
        // The OR is expanded in the polarity the cell needs: the signal's
        // complement behind an inverting buffer (for an active-high signal).
        out.complemented = cell.inverting != out.decl->active_low;
        if (!expand(eq.expr, fit_.signals, nvars, !out.complemented, expand_options(), out.expanded, e))
            return report(e);
        const Cover& programmed = out.expanded;
        Cover on = programmed, dc;
        if (!dont_cares(eq, out.complemented, programmed, on, dc)) return;
        out.terms = minimised(on, dc);
        if (static_cast<int>(out.terms.size()) > cell.terms())
            error(eq.line, eq.column,
                  "too many product terms for " + eq.name + " (" + std::to_string(out.terms.size()) + ", " +
                      pin_of(cell.pin, dev_) + " has " + std::to_string(cell.terms()) + ")" +
                      higher_level_fit(on, dc, cell.terms()));
        if (oe_it != enable_of_.end()) {
            const Equation& oe = *oe_it->second;
            out.enable = &oe;
            Cover on;
            if (!expand(oe.expr, fit_.signals, nvars, true, expand_options(), on, e)) return report(e);
            out.enable_term = minimised(on);
            out.enable_always = false;
            if (out.enable_term.size() > 1)
                error(oe.line, oe.column,
                      eq.name + ".OE is not one product term (it needs " +
                          std::to_string(out.enable_term.size()) + ")");
        } else if (cell.registered() && cell.oe_row >= 0 && opt_.register_enable_pin > 0) {
            // Enabled as the PAL's enable pin did: while that pin is low.
            if (const pld::InputPin* in = dev_.input(opt_.register_enable_pin)) {
                const std::uint64_t bit = std::uint64_t{1} << (in->column / 2);
                out.enable_term = {Cube{bit, 0}};
                out.enable_always = false;
            }
        }
        fit_.outputs.push_back(std::move(out));
    }

    // An expansion's error, unless it follows from a name refused before.
    void report(const Diagnostic& e) {
        if (!e.message.empty()) fit_.diagnostics.push_back(e);
    }

    // What the minimiser is given for eq, its NAME.DC taken in: on the
    // programmed polarity's ON set, dc where the value does not matter. The
    // complement keeps the points that must be 1 out of both.
    bool dont_cares(const Equation& eq, bool complemented, const Cover& programmed, Cover& on, Cover& dc) {
        const auto it = dont_care_of_.find(upper(eq.name));
        if (it == dont_care_of_.end() || opt_.minimise.level < min::Level::Exact) return true;
        Diagnostic e;
        const int nvars = dev_.columns / 2;
        if (!expand(it->second->expr, fit_.signals, nvars, dc, e)) return report(e), false;
        if (complemented) {
            on = and_covers(programmed, min::complement(dc));
            dc = and_covers(dc, programmed);
        }
        return true;
    }

    // Whether a warning about the use of the declaration of key may be due:
    // not for a pin with an equation, the clock or enable pin, a PAL's enable
    // pin kept as the registers' enable (a PAL design on a 22V10), or any
    // target (even one in error); and never in a design with errors, which
    // is not known whole.
    bool use_in_question(const std::string& key, const PinDecl& decl,
                         const std::set<std::string>& targets) const {
        const bool drives = dev_.output(decl.pin) && equation_of_.count(decl.pin);
        const bool special = decl.pin == dev_.clock || decl.pin == dev_.enable;
        const bool enables = decl.pin == opt_.register_enable_pin;
        return !(drives || special || enables || targets.count(key) || design_.incomplete);
    }

    void warn_unused() {
        std::set<std::string> targets;
        for (const Equation& eq : design_.equations) targets.insert(upper(eq.name));
        // Whether the equations read the names in question (most often all
        // inputs, found in the first few terms).
        std::vector<std::string> in_question;
        for (const auto& [key, decl] : by_name_)
            if (use_in_question(key, *decl, targets)) in_question.push_back(key);
        NameFinder reads(in_question);
        for (const Equation& eq : design_.equations) reads.add(eq.expr);
        for (const Equation& eq : design_.dont_cares) reads.add(eq.expr);
        for (const auto& [key, decl] : by_name_) {
            const pld::OutputCell* cell = dev_.output(decl->pin);
            const bool drives = cell && equation_of_.count(decl->pin);
            // A register without an equation still drives its pin (with
            // D = 0): it cannot be read as an input.
            const bool idle_register = cell && cell->registered() && !drives;
            pld::PinUse use = pld::PinUse::Input;
            if (decl->pin == dev_.clock) use = pld::PinUse::Clock;
            if (decl->pin == dev_.enable) use = pld::PinUse::Enable;
            if (drives || idle_register)
                use = cell->registered() ? pld::PinUse::Registered : pld::PinUse::Combinational;
            fit_.pins.push_back({decl->pin, decl->name, use, decl->active_low});
            if (!use_in_question(key, *decl, targets)) continue;
            if (!idle_register && reads.found(key)) continue;
            const std::string where = pin_of(decl->pin, dev_);
            if (idle_register)
                warning(*decl,
                        decl->name +
                            (reads.found(key) ? " is read but has no equation: " : " has no equation: ") +
                            where + " is a registered output, loading 0");
            else if (cell && cell->feedback < 0)
                warning(*decl, decl->name + " has no equation, and " + where + " cannot be an input");
            else
                warning(*decl, decl->name + " is declared but not used");
        }
    }

    // A variable's literal is the true column for the pin high, the other for
    // it low, except where the true column reads the pin's complement (a
    // register fed back from /Q behind a buffer that does not invert).
    void program_row(int row, const Cube* term) {
        const int first = dev_.fuse(row, 0);
        if (!term) return fit_.fuses.fill(first, dev_.columns, 0);  // always false
        fit_.fuses.fill(first, dev_.columns, 1);
        for (int v = 0; v < dev_.columns / 2; ++v) {
            if (!(term->care >> v & 1)) continue;
            const bool high = (term->value >> v & 1) != 0;
            fit_.fuses.set(first + 2 * v + (high != complemented_column(v) ? 0 : 1), 0);
        }
    }

    bool complemented_column(int v) const {
        for (const pld::OutputCell& out : dev_.outputs)
            if (out.feedback == 2 * v) return out.feedback_complement;
        return false;
    }

    void program_term(int row, const FittedTerm& t) {
        if (row < 0 || !t.equation) return;  // no equation: the row stays off
        program_row(row, t.term.empty() ? nullptr : &t.term[0]);
    }

    // Every cell's rows: the terms of its equation, its enable row; the rows
    // of a cell without an equation stay intact (off, the pin an input).
    void program() {
        fit_.fuses = pld::FuseMap(dev_.fuses, 0);
        for (const FittedOutput& out : fit_.outputs) {
            const pld::OutputCell& cell = *out.cell;
            for (int k = 0; k < cell.terms() && k < static_cast<int>(out.terms.size()); ++k)
                program_row(cell.first_row + k, &out.terms[static_cast<size_t>(k)]);
            if (cell.oe_row < 0) continue;
            const Cube always{};
            if (out.enable_always)
                program_row(cell.oe_row, &always);
            else
                program_row(cell.oe_row, out.enable_term.empty() ? nullptr : &out.enable_term[0]);
        }
        program_term(dev_.reset_row, fit_.reset);
        program_term(dev_.preset_row, fit_.preset);
    }

    const Design& design_;
    const pld::Device& dev_;
    const FitOptions& opt_;
    Fit fit_;
    std::map<std::string, const PinDecl*> by_name_;
    std::set<std::string> refused_;                        // upper-case names refused here or before
    std::map<std::string, const Equation*> dont_care_of_;  // by upper-case name
    std::vector<std::string> declared_;                    // the declared names as written, for suggestions
    std::map<int, const Equation*> equation_of_, enable_of_;
};

}  // namespace

bool Fit::failed() const {
    for (const Diagnostic& d : diagnostics)
        if (!d.warning) return true;
    return false;
}

const PinDecl* Fit::decl_of_var(int v) const {
    return v >= 0 && v < static_cast<int>(var_decls.size()) ? var_decls[static_cast<size_t>(v)] : nullptr;
}

Fit fit_design(const Design& design, const pld::Device& device, const FitOptions& options) {
    return Fitter(design, device, options).run();
}

const Equation* reset_preset_equation(const Design& design, const char* which) {
    for (const PinDecl& p : design.pins)
        if (upper(p.name) == which) return nullptr;
    for (const Equation& eq : design.equations)
        if (upper(eq.name) == which) return &eq;
    return nullptr;
}

std::string term_text(const Cube& c, const Fit& fit) {
    // Literals in the order the design declares its pins.
    std::string s;
    std::vector<int> order = fit.var_order;
    for (int v = 0; v < 64; ++v)  // any column no declaration reaches, last
        if (std::find(order.begin(), order.end(), v) == order.end()) order.push_back(v);
    for (int v : order) {
        if (!(c.care >> v & 1)) continue;
        const PinDecl* d = fit.decl_of_var(v);
        const bool pin_high = (c.value >> v & 1) != 0;
        // The signal is the pin's level, or its complement when declared !NAME.
        const bool signal_true = pin_high != (d && d->active_low);
        if (!s.empty()) s += " & ";
        if (!signal_true) s += '!';
        s += d ? d->name : "col" + std::to_string(2 * v);
    }
    return s.empty() ? "1" : s;
}

}  // namespace kesl
