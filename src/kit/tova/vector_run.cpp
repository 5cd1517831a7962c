// Binding ORDER to the design and running the vectors. Values in a vector
// are the signals' values as the design names them; the simulator works on
// pin levels, so each column carries its signal's polarity.
#include "tova/vector_run.h"

#include <map>
#include <optional>
#include <set>
#include <utility>

#include "tova/engine.h"

namespace tova {

const Signal* Design::find(const std::string& n) const {
    const std::string key = upper(n);
    for (const Signal& s : signals)
        if (upper(s.name) == key) return &s;
    return nullptr;
}

namespace {

struct Bound {
    std::vector<const Signal*> in, out;
    std::vector<const Signal*> undriven;  // design inputs no column drives
};

base::Result<Bound> bind(const Design& d, const VectorFile& vf, const std::string& file) {
    Bound b;
    auto lookup = [&](const Name& n) -> base::Result<const Signal*> {
        const Signal* s = d.find(n.text);
        if (!s) return base::Error{file, n.line, 0, n.text + " is not a signal of " + d.name};
        return s;
    };
    for (const Name& n : vf.inputs) {
        auto s = lookup(n);
        if (!s) return s.error();
        if ((*s)->output)
            return base::Error{file, n.line, 0,
                               n.text + " is an output of " + d.name + "; it cannot be driven as an input"};
        b.in.push_back(*s);
    }
    for (const Name& n : vf.outputs) {
        auto s = lookup(n);
        if (!s) return s.error();
        if (!(*s)->output)
            return base::Error{file, n.line, 0, n.text + " is an input of " + d.name + ", not an output"};
        b.out.push_back(*s);
    }
    for (const Signal& s : d.signals) {
        if (s.output) continue;
        bool listed = false;
        for (const Signal* i : b.in) listed = listed || i == &s;
        if (!listed) b.undriven.push_back(&s);
    }
    return b;
}

}  // namespace

struct VectorRun::Impl {
    const Design& d;
    Bound b;
    const std::string& file;
    Sim sim;
    VectorResult r;
    std::vector<base::Error>* warnings = nullptr;
    int passed = 0, failed = 0;
    size_t count = 0;
    bool any_undriven = false, has_regs = false;
    std::set<std::pair<const Signal*, const Signal*>> warned;  // (input, output)
    std::map<const Signal*, size_t> warned_outputs;  // per input, once all are warned it is not probed

    Impl(const Design& design, Bound bound, const std::string& f)
        : d(design), b(std::move(bound)), file(f), sim(design.model) {
        // Registers start at 0 as the design names them.
        for (const Signal& s : d.signals) {
            const int cell = d.model.cell_of_pin(s.pin);
            if (s.output && cell >= 0 && d.model.cells[cell].registered) sim.preload(cell, s.active_low);
        }
        any_undriven = !b.undriven.empty();
        for (const Cell& c : d.model.cells) has_regs = has_regs || c.registered;
    }

    std::vector<PinDrive> drives(const std::string& in, const Signal* flip) const {
        std::vector<PinDrive> v;
        for (size_t i = 0; i < in.size(); ++i) {
            const Signal* s = b.in[i];
            const char c = in[i];
            if (c == 'C')
                v.push_back({s->pin, Drive::Pulse});
            else if (c == 'X')
                v.push_back({s->pin, s == flip ? Drive::High : Drive::Low});
            else
                v.push_back({s->pin, ((c == '1') != s->active_low) ? Drive::High : Drive::Low});
        }
        if (flip)
            for (const Signal* s : b.undriven)
                if (s == flip) v.push_back({s->pin, Drive::High});
        return v;
    }

    std::string read(const Sim& s) const {
        std::string a;
        for (const Signal* o : b.out) {
            if (!s.enabled(o->pin))
                a += 'Z';
            else
                a += (s.level(o->pin) != o->active_low) ? '1' : '0';
        }
        return a;
    }

    // Warn once per pair when flipping an undriven input changes an output.
    void check_undriven(const Sim& before, const Vector& v, const std::string& actual) {
        std::vector<const Signal*> cand;
        for (size_t i = 0; i < v.in.size(); ++i)
            if (v.in[i] == 'X') cand.push_back(b.in[i]);
        cand.insert(cand.end(), b.undriven.begin(), b.undriven.end());
        for (const Signal* in : cand) {
            if (warned_outputs[in] == b.out.size()) continue;
            Sim other = before;
            if (!other.step(drives(v.in, in))) continue;
            const std::string alt = read(other);
            for (size_t o = 0; o < alt.size(); ++o) {
                if (alt[o] == actual[o] || !warned.insert({in, b.out[o]}).second) continue;
                ++warned_outputs[in];
                warnings->push_back(base::Error{
                    file, v.line, 0,
                    b.out[o]->name + " depends on " + in->name + ", which is not driven (taken as 0)"});
            }
        }
    }

    base::Status preload(const Vector& v) {
        for (const Preset& p : v.preload) {
            const Signal* s = d.find(p.reg.text);
            const int cell = s ? d.model.cell_of_pin(s->pin) : -1;
            if (!s || !s->output || cell < 0 || !d.model.cells[cell].registered)
                return base::Error{file, p.reg.line, 0,
                                   p.reg.text + " is not a registered output of " + d.name};
            sim.preload(cell, p.value != s->active_low);
        }
        return base::Ok{};
    }

    base::Status step(const Vector& v) {
        if (auto p = preload(v); !p) return p;
        r.line = v.line;
        r.in = v.in;
        r.expected = v.out;
        r.actual.clear();
        r.failed.clear();
        r.oscillated = false;
        r.registers.clear();
        if (!v.preload.empty() || (has_regs && count == 0))
            for (size_t c = 0; c < d.model.cells.size(); ++c)
                if (d.model.cells[c].registered)
                    r.registers.emplace_back(d.model.cells[c].pin, sim.reg(static_cast<int>(c)));
        const bool probe = any_undriven || v.in.find('X') != std::string::npos;
        std::optional<Sim> before;
        if (probe) before.emplace(sim);
        if (!sim.step(drives(v.in, nullptr))) {
            r.oscillated = true;
            r.actual = read(sim);
            for (int pin : sim.unsettled())
                for (size_t o = 0; o < b.out.size(); ++o)
                    if (b.out[o]->pin == pin) r.actual[o] = '?';
            warnings->push_back(
                base::Error{file, v.line, 0, "the outputs do not settle: a feedback loop oscillates"});
        } else {
            r.actual = read(sim);
            if (probe) check_undriven(*before, v, r.actual);
        }
        for (size_t o = 0; o < r.expected.size(); ++o)
            if (r.expected[o] != 'X' && r.expected[o] != r.actual[o]) r.failed.push_back(static_cast<int>(o));
        (r.pass() ? passed : failed)++;
        ++count;
        return base::Ok{};
    }
};

VectorRun::VectorRun(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VectorRun::~VectorRun() = default;

base::Result<std::unique_ptr<VectorRun>> VectorRun::start(const Design& d, const VectorFile& head,
                                                          const std::string& file) {
    auto b = bind(d, head, file);
    if (!b) return b.error();
    return std::unique_ptr<VectorRun>(new VectorRun(std::make_unique<Impl>(d, std::move(*b), file)));
}

base::Result<const VectorResult*> VectorRun::step(const Vector& v, std::vector<base::Error>& warnings) {
    impl_->warnings = &warnings;
    if (auto s = impl_->step(v); !s) return s.error();
    return &impl_->r;
}

int VectorRun::passed() const { return impl_->passed; }
int VectorRun::failed() const { return impl_->failed; }
size_t VectorRun::count() const { return impl_->count; }

base::Result<Simulation> simulate(const Design& d, const VectorFile& vf, const std::string& file) {
    auto run = VectorRun::start(d, vf, file);
    if (!run) return run.error();
    Simulation out;
    out.design = d.name;
    out.device = d.model.device;
    for (const Name& n : vf.inputs) out.inputs.push_back(n.text);
    for (const Name& n : vf.outputs) out.outputs.push_back(n.text);
    for (const Vector& v : vf.vectors) {
        auto r = (*run)->step(v, out.warnings);
        if (!r) return r.error();
        out.results.push_back(**r);
    }
    out.passed = (*run)->passed();
    out.failed = (*run)->failed();
    return out;
}

}  // namespace tova
