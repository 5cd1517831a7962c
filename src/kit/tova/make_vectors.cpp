// The vectors: stimuli chosen here, expected outputs taken from a run of
// the simulator on those stimuli (tova/vector_run.h), so the file says
// exactly what TOVA sees the map do.
#include "tova/make_vectors.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <unordered_set>
#include <vector>

#include "tova/engine.h"
#include "tova/vector_run.h"

namespace tova {

namespace {

uint64_t next_random(uint64_t& s) {  // splitmix64
    uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

using Levels = std::vector<bool>;  // one value a signal, as the design names it

// The input patterns: every combination, or walking patterns and random ones.
std::vector<Levels> stimuli(size_t n, bool every, int random, uint64_t& seed) {
    std::vector<Levels> v;
    if (every) {
        for (uint64_t k = 0; k < (uint64_t{1} << n); ++k) {
            Levels l(n);
            for (size_t i = 0; i < n; ++i) l[i] = (k >> i) & 1;
            v.push_back(std::move(l));
        }
        return v;
    }
    v.emplace_back(n, false);
    v.emplace_back(n, true);
    for (int ones = 1; ones >= 0; --ones)
        for (size_t i = 0; i < n; ++i) {
            Levels l(n, !ones);
            l[i] = ones;
            v.push_back(std::move(l));
        }
    for (int k = 0; k < random; ++k) {
        Levels l(n);
        for (size_t i = 0; i < n; ++i) l[i] = next_random(seed) & 1;
        v.push_back(std::move(l));
    }
    return v;
}

struct Regs {
    std::vector<const Signal*> sig;
    std::vector<int> cell;
};

// The states reachable from all-0 by one clock with any of the stimuli,
// breadth first, at most max_states of them and max_steps clocks.
std::vector<uint64_t> reachable(const Design& d, const Regs& r, const Signal* clock,
                                const std::vector<const Signal*>& in, const std::vector<Levels>& stim,
                                size_t max_states, long long max_steps, bool& complete) {
    Sim base(d.model);
    for (size_t k = 0; k < r.sig.size(); ++k) base.preload(r.cell[k], r.sig[k]->active_low);
    std::vector<uint64_t> order{0};
    std::unordered_set<uint64_t> seen{0};
    std::deque<uint64_t> todo{0};
    long long steps = 0;
    complete = true;
    const size_t all = r.sig.size() < 32 ? size_t{1} << r.sig.size() : SIZE_MAX;
    while (!todo.empty() && order.size() < all) {
        const uint64_t s = todo.front();
        todo.pop_front();
        for (const Levels& l : stim) {
            if (order.size() == all) return order;  // every state found
            if (++steps > max_steps || order.size() >= max_states) {
                complete = false;
                return order;
            }
            Sim sim = base;
            for (size_t k = 0; k < r.sig.size(); ++k)
                sim.preload(r.cell[k], ((s >> k) & 1) != r.sig[k]->active_low);
            std::vector<PinDrive> drives{{clock->pin, Drive::Pulse}};
            for (size_t i = 0; i < in.size(); ++i)
                drives.push_back({in[i]->pin, l[i] != in[i]->active_low ? Drive::High : Drive::Low});
            if (!sim.step(drives)) continue;  // an oscillating state is not followed
            uint64_t n = 0;
            for (size_t k = 0; k < r.sig.size(); ++k)
                if (sim.reg(r.cell[k]) != r.sig[k]->active_low) n |= uint64_t{1} << k;
            if (seen.insert(n).second) {
                order.push_back(n);
                todo.push_back(n);
            }
        }
    }
    return order;
}

std::string spaced(const std::string& v) {
    std::string s;
    for (char c : v) {
        if (!s.empty()) s += ' ';
        s += c;
    }
    return s;
}

}  // namespace

base::Result<MadeVectors> make_vectors(const Design& d, const std::string& name, const std::string& source,
                                       const MakeOptions& o) {
    std::vector<const Signal*> in, outs;
    const Signal* clock = nullptr;
    Regs regs;
    for (int p = 1; p <= d.model.pins; ++p)
        for (const Signal& s : d.signals) {
            if (s.pin != p) continue;
            if (s.output) {
                outs.push_back(&s);
                const int cell = d.model.cell_of_pin(p);
                if (cell >= 0 && d.model.cells[cell].registered) {
                    regs.sig.push_back(&s);
                    regs.cell.push_back(cell);
                }
            } else {
                in.push_back(&s);
            }
        }
    if (outs.empty()) return base::Error{source, 0, 0, name + " has no outputs to test"};
    if (regs.sig.size() > 63)
        return base::Error{source, 0, 0, name + " has more registers than TOVA can enumerate"};
    const bool registered = !regs.sig.empty();
    std::vector<const Signal*> data = in;
    if (registered) {
        for (const Signal* s : in)
            if (s->pin == d.model.clock_pin) clock = s;
        if (!clock)
            return base::Error{source, 0, 0,
                               name + " names no signal on the clock pin " +
                                   std::to_string(d.model.clock_pin) + ": its registers cannot be clocked"};
        data.erase(std::find(data.begin(), data.end(), clock));
    }
    uint64_t seed = o.seed;
    const bool every = static_cast<int>(data.size()) <= o.exhaustive_inputs;
    const std::vector<Levels> stim = stimuli(data.size(), every, every ? 0 : o.random_vectors, seed);
    const std::string inputs_how =
        every ? "every combination of the " + std::to_string(data.size()) + " inputs"
              : "walking ones and zeros and " + std::to_string(o.random_vectors) + " random vectors on the " +
                    std::to_string(data.size()) + " inputs";

    VectorFile vf;
    vf.design = {name, 0};
    for (const Signal* s : in) vf.inputs.push_back({s->name, 0});
    for (const Signal* s : outs) vf.outputs.push_back({s->name, 0});
    const std::string unchecked(outs.size(), 'X');
    // The column of each input in ORDER (the clock among them).
    auto row = [&](const Levels& l, bool clocked) {
        std::string s;
        size_t k = 0;
        for (const Signal* sig : in) s += sig == clock ? (clocked ? 'C' : '0') : (l[k++] ? '1' : '0');
        return s;
    };
    std::string how;
    if (!registered) {
        for (const Levels& l : stim) vf.vectors.push_back({0, row(l, false), unchecked, {}});
        how = inputs_how;
    } else {
        bool complete = true;
        std::vector<uint64_t> states =
            reachable(d, regs, clock, data, stim, static_cast<size_t>(o.max_vectors), o.max_steps, complete);
        const long long per = std::max<long long>(1, o.max_vectors / static_cast<long long>(states.size()));
        const bool each = static_cast<long long>(stim.size()) <= per;
        auto preset = [&](uint64_t s) {
            std::vector<Preset> p;
            for (size_t k = 0; k < regs.sig.size(); ++k)
                p.push_back({{regs.sig[k]->name, 0}, ((s >> k) & 1) != 0});
            return p;
        };
        for (uint64_t s : states) {
            if (each) {
                for (const Levels& l : stim) vf.vectors.push_back({0, row(l, true), unchecked, preset(s)});
            } else {
                for (long long k = 0; k < per; ++k) {
                    const Levels& l = stim[next_random(seed) % stim.size()];
                    vf.vectors.push_back(
                        {0, row(l, true), unchecked, k == 0 ? preset(s) : std::vector<Preset>{}});
                }
            }
        }
        how = std::to_string(states.size()) + (complete ? "" : " (the first found; there may be more)") +
              " reachable register states, each preloaded and followed by " +
              (each ? "one clock on " + inputs_how
                    : std::to_string(per) + " clocks on inputs drawn from " + inputs_how);
    }

    auto sim = simulate(d, vf, source);
    if (!sim) return sim.error();
    // A vector whose outputs do not settle fails whatever it expects, so
    // no file of vectors that pass on this map can hold it: none is made.
    long long unsettled = 0;
    const VectorResult* first = nullptr;
    for (const VectorResult& r : sim->results)
        if (r.oscillated && unsettled++ == 0) first = &r;
    if (first) {
        std::string at;
        for (size_t k = 0; k < in.size() && k < first->in.size(); ++k)
            at += (at.empty() ? "" : " ") + in[k]->name + "=" + first->in[k];
        return base::Error{source, 0, 0,
                           "the outputs do not settle (a feedback loop oscillates) at " +
                               std::to_string(unsettled) + " of the " + std::to_string(sim->results.size()) +
                               " vectors, first at " + at + ": no vectors that pass can be made"};
    }
    MadeVectors m;
    m.vectors = static_cast<long long>(vf.vectors.size());
    m.how = how;
    std::string& t = m.text;
    t = "; " + name + " test vectors made by TOVA --make-vectors from " + source + " (" + d.model.device +
        "):\n; " + how + ".\n; The expected outputs are what the map does.\n";
    t += "DESIGN " + name + "\nORDER ";
    for (const Signal* s : in) t += s->name + " ";
    t += "|";
    for (const Signal* s : outs) t += " " + s->name;
    t += "\nVECTORS\n";
    for (size_t k = 0; k < vf.vectors.size(); ++k) {
        const Vector& v = vf.vectors[k];
        if (!v.preload.empty()) {
            t += "PRELOAD";
            for (const Preset& p : v.preload) t += " " + p.reg.text + "=" + (p.value ? "1" : "0");
            t += "\n";
        }
        const std::string& want = sim->results[k].actual;
        t += "    " + spaced(v.in) + (v.in.empty() ? "| " : " | ") + spaced(want) + "\n";
    }
    t += "END\n";
    return m;
}

}  // namespace tova
