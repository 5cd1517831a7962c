// A state machine into the registered equations of its state bits. In
// state S, the first transition whose condition holds is taken, and the
// machine stays in S when none does; from a code no state has it goes to
// the first state. Bit k of the next state is the OR, over the states and
// their transitions, of "in S, this condition, none before it" where the
// target's code has bit k set, and "in S, no condition" where S's own has.
#include <algorithm>
#include <map>

#include "base/text.h"
#include "kesl/elaborate.h"
#include "kesl/messages.h"

namespace kesl {

namespace {

using base::upper;

// A block has at most this many states, and a state this many transitions.
constexpr size_t kMaxStates = 1024;
constexpr size_t kMaxTransitions = 64;

void names_of(const Node& n, std::vector<Target>& out) {
    if (n.kind == Node::Kind::Name) out.push_back({std::string(n.name), n.line, n.column});
    if (n.kind == Node::Kind::Range)
        for (const std::string& m : member_names(n.name, n.hi, n.lo)) out.push_back({m, n.line, n.column});
    for (const Node& m : n.args) names_of(m, out);
}

Bits bit_exprs(const std::vector<Target>& bits) {
    Bits b;
    for (const Target& t : bits) b.push_back(name_expr(t.name, t.line, t.column));
    return b;
}

bool fits(std::uint64_t value, size_t width) { return width >= 64 || (value >> width) == 0; }

bool bit_of(std::uint64_t value, size_t width, size_t k) { return (value >> (width - 1 - k) & 1) != 0; }

class Machine {
public:
    Machine(const StatesStmt& s, Scope& scope, Expansion& x) : st_(s), scope_(scope), x_(x) {}

    void run() {
        std::vector<Target> bits;
        bool ok = !st_.broken && scope_.targets(st_.bits, bits) && declared(bits);
        if (ok) {
            // The codes and the transitions are checked each on its own.
            const bool coded = codes(bits.size());
            ok = transitions() && coded;
            ok = ok && all_named() && small(bits.size());
        }
        if (!ok) {
            std::vector<Target> names;
            names_of(st_.bits, names);
            for (const Target& t : names) x_.refused.push_back(t.name);
            return;
        }
        const Bits q = bit_exprs(bits);
        for (const StateDef& s : st_.states) in_.push_back(equals(q, s.value, s.line, s.column));
        for (size_t k = 0; k < bits.size(); ++k) x_.equations.push_back(next_bit(k, bits));
    }

private:
    bool declared(const std::vector<Target>& bits) {
        if (bits.size() > static_cast<size_t>(kMaxSetWidth)) {
            scope_.error(st_.line, st_.column,
                         "a state of " + std::to_string(bits.size()) + " bits: the limit is " +
                             std::to_string(kMaxSetWidth));
            return false;
        }
        for (const Target& t : bits)
            if (!scope_.is_pin(t.name)) {
                scope_.error(t.line, t.column,
                             "unknown name " + t.name + " (the state bits are declared in PINS)");
                return false;
            }
        return true;
    }

    bool codes(size_t width) {
        if (st_.states.empty()) {
            scope_.error(st_.line, st_.column, "STATES without states (NAME = code)");
            return false;
        }
        if (st_.states.size() > kMaxStates) {
            scope_.error(st_.line, st_.column, "more than " + std::to_string(kMaxStates) + " states");
            return false;
        }
        bool ok = true;
        std::map<std::uint64_t, const StateDef*> by_code;
        for (size_t i = 0; i < st_.states.size(); ++i) {
            const StateDef& s = st_.states[i];
            if (index_.emplace(upper(s.name), i).second) names_.push_back(s.name);
            if (!fits(s.value, width)) {
                size_t needed = 0;
                for (std::uint64_t v = s.value; v != 0; v >>= 1) ++needed;
                scope_.error(s.line, s.code_column,
                             "code " + s.code + " of " + s.name + " needs " + std::to_string(needed) +
                                 " bits; the state has " + std::to_string(width));
                ok = false;
                continue;
            }
            if (const auto [it, fresh] = by_code.emplace(s.value, &s); !fresh) {
                scope_.error(s.line, s.code_column,
                             "code " + s.code + " of " + s.name + " is " + it->second->name +
                                 "'s too (line " + std::to_string(it->second->line) + ")");
                ok = false;
            }
        }
        return ok;
    }

    // The state called name, or -1 after an error at column.
    int state(const std::string& name, int line, int column) {
        const auto it = index_.find(upper(name));
        if (it != index_.end()) return static_cast<int>(it->second);
        scope_.error(line, column, "unknown state " + name + did_you_mean(name, names_));
        return -1;
    }

    bool transitions() {
        bool ok = true;
        outgoing_.assign(st_.states.size(), {});
        named_.assign(st_.states.size(), false);
        for (const Transition& t : st_.transitions) {
            const int from = state(t.from, t.line, t.column), to = state(t.to, t.line, t.to_column);
            Bits cond = {const_expr(true, t.line, t.column)};
            if (t.conditional && scope_.bits(t.condition, cond) && cond.size() != 1) {
                scope_.error(t.condition.line, t.condition.column,
                             "a condition is one signal, not a set of " + std::to_string(cond.size()));
                ok = false;
                continue;
            }
            if (from < 0 || to < 0 || cond.size() != 1) {
                ok = false;
                continue;
            }
            std::vector<Step>& out = outgoing_[static_cast<size_t>(from)];
            if (out.size() == kMaxTransitions) {
                scope_.error(
                    t.line, t.column,
                    "state " + t.from + " has more than " + std::to_string(kMaxTransitions) + " transitions");
                ok = false;
                continue;
            }
            out.push_back({static_cast<size_t>(to), std::move(cond[0])});
            named_[static_cast<size_t>(from)] = named_[static_cast<size_t>(to)] = true;
        }
        return ok;
    }

    bool all_named() {
        bool ok = true;
        for (size_t i = 0; i < st_.states.size(); ++i)
            if (!named_[i]) {
                const StateDef& s = st_.states[i];
                scope_.error(s.line, s.column, "state " + s.name + " is in no transition");
                ok = false;
            }
        return ok;
    }

    // The equations' size counted before they are made.
    bool small(size_t width) {
        size_t per_bit = st_.states.size() * (width + 1);
        for (const std::vector<Step>& out : outgoing_) {
            size_t before = 0;
            for (const Step& s : out) {
                const size_t n = node_count(s.condition) + 1;
                per_bit += width + n + before;
                before += n;
            }
            per_bit += width + before;
        }
        if (per_bit * width <= kMaxNodes) return true;
        scope_.error(st_.line, st_.column,
                     "STATES too large: its equations would hold more than " + std::to_string(kMaxNodes) +
                         " names and operators");
        return false;
    }

    Equation next_bit(size_t k, const std::vector<Target>& bits) {
        const size_t w = bits.size();
        std::vector<Expr> terms;
        for (size_t s = 0; s < st_.states.size(); ++s) {
            std::vector<Expr> none_before;  // the earlier conditions, negated
            for (const Step& step : outgoing_[s]) {
                if (bit_of(st_.states[step.to].value, w, k)) {
                    std::vector<Expr> factors = {in_[s], step.condition};
                    factors.insert(factors.end(), none_before.begin(), none_before.end());
                    terms.push_back(and_of(std::move(factors), st_.line, st_.column));
                }
                none_before.push_back(not_expr(step.condition));
            }
            if (bit_of(st_.states[s].value, w, k)) {
                none_before.insert(none_before.begin(), in_[s]);
                terms.push_back(and_of(std::move(none_before), st_.line, st_.column));
            }
        }
        // A code no state has goes to the first state.
        const bool unused = w < 64 && st_.states.size() < (std::uint64_t{1} << w);
        if (unused && bit_of(st_.states.front().value, w, k))
            terms.push_back(not_expr(or_of(in_, st_.line, st_.column)));
        Equation eq;
        eq.name = bits[k].name;
        eq.kind = EqKind::Reg;
        eq.expr = or_of(std::move(terms), bits[k].line, bits[k].column);
        eq.line = bits[k].line;
        eq.column = bits[k].column;
        return eq;
    }

    struct Step {
        size_t to = 0;
        Expr condition;
    };

    const StatesStmt& st_;
    Scope& scope_;
    Expansion& x_;
    std::map<std::string, size_t> index_;  // upper-case state name -> its place
    std::vector<std::string> names_;
    std::vector<std::vector<Step>> outgoing_;  // by state, in the order written
    std::vector<bool> named_;
    std::vector<Expr> in_;  // by state: the machine is in it
};

}  // namespace

void declare_states(const StatesStmt& states, Scope& scope) {
    std::vector<Target> bits;
    names_of(states.bits, bits);
    const bool usable = !states.broken && !bits.empty() && bits.size() <= static_cast<size_t>(kMaxSetWidth);
    const Bits q = bit_exprs(bits);
    for (const StateDef& s : states.states) {
        if (scope.taken(s.name, s.line, s.column)) continue;
        if (usable && fits(s.value, bits.size()))
            scope.declare_state(s.name, equals(q, s.value, s.line, s.column), s.line);
        else
            scope.refuse_state(s.name);
    }
}

void expand_states(const StatesStmt& states, Scope& scope, Expansion& out) {
    Machine(states, scope, out).run();
}

}  // namespace kesl
