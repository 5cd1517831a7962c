// The names of a design, sets and numbers expanded to plain expressions,
// LET names put in where they are used, and the statements in their order.
#include "kesl/elaborate.h"

#include <algorithm>

#include "base/text.h"
#include "kesl/messages.h"

namespace kesl {

namespace {

using base::upper;

// LET names may use each other this many deep.
constexpr size_t kMaxLetDepth = 64;
// An expression with its LET names put in is refused when its tree is
// deeper than this (it is walked recursively later).
constexpr size_t kMaxExpandedDepth = 4100;

Expr balanced(std::vector<Expr>& terms, size_t lo, size_t hi, Expr::Op op) {
    if (hi - lo == 1) return std::move(terms[lo]);
    const size_t mid = lo + (hi - lo) / 2;
    Expr e;
    e.op = op;
    e.line = terms[lo].line;
    e.column = terms[lo].column;
    e.args.push_back(balanced(terms, lo, mid, op));
    e.args.push_back(balanced(terms, mid, hi, op));
    return e;
}

// The nodes and the depth of a tree, walked without recursion.
struct Measure {
    size_t nodes = 0;
    size_t depth = 0;
};

Measure measure(const Expr& root) {
    Measure m;
    std::vector<std::pair<const Expr*, size_t>> stack = {{&root, 1}};
    while (!stack.empty()) {
        const auto [e, depth] = stack.back();
        stack.pop_back();
        ++m.nodes;
        m.depth = std::max(m.depth, depth);
        for (const Expr& a : e->args) stack.emplace_back(&a, depth + 1);
    }
    return m;
}

std::string range_text(std::string_view name, int hi, int lo) {
    return std::string(name) + "[" + std::to_string(hi) + (hi == lo ? "" : ".." + std::to_string(lo)) + "]";
}

int width_of(int hi, int lo) { return std::abs(hi - lo) + 1; }

const char* op_text(Node::Kind k) {
    switch (k) {
        case Node::Kind::And:
            return "'&'";
        case Node::Kind::Xor:
            return "'^'";
        default:
            return "'#'";
    }
}

std::string members(size_t n) { return std::to_string(n) + (n == 1 ? " member" : " members"); }

}  // namespace

// --- building blocks ---------------------------------------------------------

Expr const_expr(bool value, int line, int column) {
    Expr e;
    e.op = Expr::Op::Const;
    e.value = value;
    e.line = line;
    e.column = column;
    return e;
}

Expr name_expr(std::string_view name, int line, int column) {
    Expr e;
    e.op = Expr::Op::Name;
    e.name = name;
    e.line = line;
    e.column = column;
    return e;
}

Expr not_expr(Expr e) {
    negate(e);
    return e;
}

void negate(Expr& e) {
    std::vector<Expr> arg;
    arg.reserve(1);
    arg.push_back(std::move(e));
    e.op = Expr::Op::Not;
    e.value = false;
    e.name.clear();
    e.args = std::move(arg);
    e.line = e.args[0].line;
    e.column = e.args[0].column;
}

Expr and_of(std::vector<Expr> terms, int line, int column) {
    if (terms.empty()) return const_expr(true, line, column);
    return balanced(terms, 0, terms.size(), Expr::Op::And);
}

Expr or_of(std::vector<Expr> terms, int line, int column) {
    if (terms.empty()) return const_expr(false, line, column);
    return balanced(terms, 0, terms.size(), Expr::Op::Or);
}

Expr equals(const Bits& bits, std::uint64_t value, int line, int column) {
    std::vector<Expr> literals;
    const size_t w = bits.size();
    for (size_t k = 0; k < w; ++k) {
        const bool one = (value >> (w - 1 - k) & 1) != 0;
        literals.push_back(one ? bits[k] : not_expr(bits[k]));
    }
    return and_of(std::move(literals), line, column);
}

size_t node_count(const Expr& e) { return measure(e).nodes; }

std::string binary_text(std::uint64_t v, int width) {
    std::string s = "0b";
    for (int k = width - 1; k >= 0; --k) s += (v >> k & 1) ? '1' : '0';
    return s;
}

// --- the scope -----------------------------------------------------------------

Scope::Scope(const Source& source, std::vector<Diagnostic>& diagnostics) : source_(source), ds_(diagnostics) {
    for (const PinDecl& p : source.pins) {
        const std::string key = upper(p.name);
        pins_.emplace(key, p.name);
        first_line_.emplace(key, p.line);
    }
    refused_ = source.refused;
}

void Scope::error(int line, int column, std::string message) {
    ds_.push_back({"", line, column, std::move(message)});
    ++errors_;
}

void Scope::warning(int line, int column, std::string message) {
    ds_.push_back({"", line, column, std::move(message), true});
}

bool Scope::is_pin(const std::string& name) const { return pins_.count(upper(name)) != 0; }

bool Scope::taken(const std::string& name, int line, int column) {
    const std::string key = upper(name);
    const auto it = first_line_.find(key);
    if (it == first_line_.end()) {
        first_line_[key] = line;
        return false;
    }
    error(line, column,
          "name " + name + " declared twice (first on line " + std::to_string(it->second) + ")");
    return true;
}

void Scope::declare_let(const LetStmt& let) {
    if (taken(let.name, let.line, let.column)) return;
    const std::string key = upper(let.name);
    lets_[key].stmt = &let;
    let_order_.push_back(key);
}

void Scope::declare_state(const std::string& name, const Expr& in_state, int line) {
    const std::string key = upper(name);
    states_[key] = in_state;
    state_names_.push_back(name);
    first_line_.emplace(key, line);
}

void Scope::refuse_state(const std::string& name) { refused_.insert(upper(name)); }

void Scope::check_lets() {
    for (const std::string& key : let_order_) {
        const Let& l = lets_[key];
        if (l.state != Let::State::Unvisited) continue;
        reset_budget();
        Bits b;
        let_bits(key, l.stmt->line, l.stmt->column, b);
    }
}

bool Scope::spend(size_t nodes, int line, int column) {
    const bool within = spent_ <= kMaxNodes;
    spent_ += nodes;
    if (spent_ <= kMaxNodes) return true;
    if (within)
        error(line, column,
              "expression too large: more than " + std::to_string(kMaxNodes) +
                  " names and operators once its sets, LET names and states are put in");
    return false;
}

std::vector<std::string> Scope::known_names() const {
    std::vector<std::string> names;
    for (const PinDecl& p : source_.pins) names.push_back(p.name);
    for (const std::string& key : let_order_) names.push_back(lets_.at(key).stmt->name);
    names.insert(names.end(), state_names_.begin(), state_names_.end());
    return names;
}

// A spelling of up to seven bytes as a number: its bytes and its length, so
// that two spellings have the same number only when they are the same; 0
// for a longer one.
std::uint64_t Scope::packed_spelling(std::string_view s) {
    if (s.empty() || s.size() > 7) return 0;
    std::uint64_t k = s.size();
    for (size_t i = 0; i < s.size(); ++i)
        k |= std::uint64_t{static_cast<unsigned char>(s[i])} << (8 * (i + 1));
    return k;
}

bool Scope::pin_spelling(std::string_view name) {
    const std::uint64_t packed = packed_spelling(name);
    std::uint64_t& cached = short_pins_[packed * 0x9E3779B97F4A7C15ull >> 58];
    if (packed != 0 && cached == packed) return true;
    if (pin_spellings_.count(name) == 0) {
        if (pins_.count(upper(name)) == 0) return false;
        pin_spellings_.emplace(name);
    }
    if (packed != 0) cached = packed;
    return true;
}

bool Scope::name(std::string_view name, int line, int column, Bits& out) {
    // A pin's spelling is looked up once: a long equation names the same
    // few pins thousands of times.
    const auto pin = [&] {
        out.clear();
        Expr& e = out.emplace_back();
        e.op = Expr::Op::Name;
        e.name = name;
        e.line = line;
        e.column = column;
        return true;
    };
    if (pin_spelling(name)) return pin();
    const std::string key = upper(name);
    if (lets_.count(key)) return let_bits(key, line, column, out);
    if (const auto it = states_.find(key); it != states_.end()) {
        if (!spend(node_count(it->second), line, column)) return false;
        out = {it->second};
        return true;
    }
    if (refused_.count(key)) return false;
    error(line, column, "unknown name " + std::string(name) + did_you_mean(name, known_names()));
    return false;
}

bool Scope::let_bits(const std::string& key, int line, int column, Bits& out) {
    Let& l = lets_[key];
    switch (l.state) {
        case Let::State::Done:
            if (!spend(l.nodes, line, column)) return false;
            out = l.bits;
            return true;
        case Let::State::Failed:
            return false;
        case Let::State::InProgress: {
            // The cycle: from this name's place on the stack back to it.
            std::string path;
            for (auto it = std::find(let_stack_.begin(), let_stack_.end(), key); it != let_stack_.end();
                 ++it) {
                path += lets_[*it].stmt->name + " -> ";
                lets_[*it].state = Let::State::Failed;
            }
            error(line, column, "LET " + l.stmt->name + " uses itself: " + path + l.stmt->name);
            return false;
        }
        case Let::State::Unvisited:
            break;
    }
    if (let_stack_.size() >= kMaxLetDepth) {
        error(line, column, "LET names nested more than " + std::to_string(kMaxLetDepth) + " deep");
        return false;
    }
    l.state = Let::State::InProgress;
    let_stack_.push_back(key);
    Bits b;
    const bool ok = expression(l.stmt->expr, b);
    let_stack_.pop_back();
    Let& done = lets_[key];
    if (done.state == Let::State::Failed) return false;  // in a cycle, reported
    if (!ok) {
        done.state = Let::State::Failed;
        return false;
    }
    size_t nodes = 0;
    for (const Expr& e : b) {
        const Measure m = measure(e);
        nodes += m.nodes;
        if (m.depth > kMaxExpandedDepth) {
            error(done.stmt->line, done.stmt->column,
                  "LET " + done.stmt->name + " nested too deeply: more than " +
                      std::to_string(kMaxExpandedDepth) + " levels once its LET names are put in");
            done.state = Let::State::Failed;
            return false;
        }
    }
    done.state = Let::State::Done;
    done.nodes = nodes;
    done.bits = b;
    out = std::move(b);
    return true;
}

bool Scope::range(const Node& n, std::vector<Target>& out) {
    const std::string key = upper(n.name);
    const std::string shown = range_text(n.name, n.hi, n.lo);
    if (const auto it = source_.sets.find(key); it != source_.sets.end()) {
        const PinSet& s = it->second;
        const int low = std::min(s.hi, s.lo), high = std::max(s.hi, s.lo);
        for (int i : {n.hi, n.lo})
            if (i < low || i > high) {
                error(n.line, n.column,
                      shown + " reaches outside " + range_text(s.name, s.hi, s.lo) + ": index " +
                          std::to_string(i) + ", " + members(static_cast<size_t>(width_of(n.hi, n.lo))) +
                          " asked, " + std::to_string(width_of(s.hi, s.lo)) + " declared");
                return false;
            }
    } else if (lets_.count(key) || states_.count(key)) {
        error(n.line, n.column, std::string(n.name) + " is not a set of PINS: it takes no index");
        return false;
    }
    for (const std::string& m : member_names(n.name, n.hi, n.lo)) out.push_back({m, n.line, n.column});
    return true;
}

bool Scope::targets(const Node& n, std::vector<Target>& out) {
    switch (n.kind) {
        case Node::Kind::Name:
            if (lets_.count(upper(n.name)) || states_.count(upper(n.name))) {
                error(n.line, n.column,
                      std::string(n.name) + (lets_.count(upper(n.name)) ? " is a LET name" : " is a state") +
                          ": it takes no equation");
                return false;
            }
            out.push_back({std::string(n.name), n.line, n.column});
            return true;
        case Node::Kind::Range:
            return range(n, out);
        default: {
            bool ok = true;
            for (const Node& m : n.args) ok = targets(m, out) && ok;
            return ok;
        }
    }
}

namespace {

// Member k of an operand w members wide: its own member, or a single
// signal's copy (moved where it is used the last time).
Expr member(Bits& x, size_t k, size_t w) {
    if (x.size() != 1) return std::move(x[k]);
    if (k + 1 == w) return std::move(x[0]);
    return x[0];
}

}  // namespace

// A chain of one operator (a # b # c, a left-deep tree as the parser builds
// it) is walked along its left spine, so that a long equation costs neither
// stack nor copies of what was built so far.
// The spines of the chains being walked share one stack: a chain's operand
// may hold a chain of another operator.
bool Scope::binary(const Node& n, Bits& out) {
    const size_t bottom = spines_.size();
    spines_.push_back(&n);
    while (spines_.back()->args[0].kind == n.kind && spines_.back()->args[0].args.size() == 2)
        spines_.push_back(&spines_.back()->args[0]);
    Bits acc, b;
    bool ok = bits(spines_.back()->args[0], acc);
    for (size_t k = spines_.size(); k-- > bottom;) {
        const Node& at = *spines_[k];
        const bool right = bits(at.args[1], b);
        ok = ok && right && combine(at, acc, b);
    }
    spines_.resize(bottom);
    if (ok) out = std::move(acc);
    return ok;
}

// a = a OP b, member by member.
bool Scope::combine(const Node& n, Bits& a, Bits& b) {
    if (a.size() != b.size() && a.size() != 1 && b.size() != 1) {
        error(n.line, n.column,
              std::string(op_text(n.kind)) + " between sets of different widths: " + members(a.size()) +
                  " on the left, " + members(b.size()) + " on the right");
        return false;
    }
    const size_t w = std::max(a.size(), b.size());
    // A single signal with a set goes with every member: its copies count.
    const Bits& single = a.size() == 1 ? a : b;
    if (w > 1 && (a.size() == 1 || b.size() == 1) &&
        !spend(node_count(single[0]) * (w - 1), n.line, n.column))
        return false;
    const Expr::Op op = n.kind == Node::Kind::And   ? Expr::Op::And
                        : n.kind == Node::Kind::Xor ? Expr::Op::Xor
                                                    : Expr::Op::Or;
    const auto node = [&](Expr&& left, Expr&& right) {
        Expr e;
        e.op = op;
        e.line = n.line;
        e.column = n.column;
        e.args.reserve(2);
        e.args.push_back(std::move(left));
        e.args.push_back(std::move(right));
        return e;
    };
    if (w == 1) {  // two signals: the node is built in a's place
        std::vector<Expr> two;
        two.reserve(2);
        two.push_back(std::move(a[0]));
        two.push_back(std::move(b[0]));
        Expr& e = a[0];
        e.op = op;
        e.value = false;
        e.name.clear();
        e.args = std::move(two);
        e.line = n.line;
        e.column = n.column;
        return true;
    }
    Bits out;
    out.reserve(w);
    for (size_t k = 0; k < w; ++k) {
        Expr left = member(a, k, w), right = member(b, k, w);
        out.push_back(node(std::move(left), std::move(right)));
    }
    a = std::move(out);
    return true;
}

bool Scope::compare(const Node& n, Bits& out) {
    Bits a;
    if (!bits(n.args[0], a)) return false;
    const size_t w = a.size();
    std::uint64_t value = 0;
    number_value(n.name, value);  // it fits: the parser checked
    if (w < 64 && (value >> w) != 0) {
        size_t needed = 0;
        for (std::uint64_t v = value; v != 0; v >>= 1) ++needed;
        error(n.line, n.column,
              std::string(n.name) + " needs " + std::to_string(needed) + " bits; the set before '" +
                  (n.kind == Node::Kind::Equal ? "==" : "!=") + "' has " + std::to_string(w));
        return false;
    }
    Expr p = equals(a, value, n.line, n.column);
    out = {n.kind == Node::Kind::Equal ? std::move(p) : not_expr(std::move(p))};
    return true;
}

bool Scope::expression(const Node& n, Bits& out) {
    Expr e;
    if (!plain(n, e)) return bits(n, out);
    out.clear();
    out.push_back(std::move(e));
    return true;
}

// What bits() makes of a plain expression (one member), each node built in
// its place in the tree: no member vectors, no moves. Chains are walked
// along their left spine as binary() walks them.
bool Scope::plain(const Node& n, Expr& e) {
    const Node* at = &n;
    Expr* into = &e;
    while (true) {
        into->line = at->line;
        into->column = at->column;
        switch (at->kind) {
            case Node::Kind::Const:
                into->op = Expr::Op::Const;
                into->value = at->value;
                return true;
            case Node::Kind::Name:
                if (!pin_spelling(at->name)) return false;
                into->op = Expr::Op::Name;
                into->name = at->name;
                return true;
            case Node::Kind::Not:
                into->op = Expr::Op::Not;
                into->args = std::vector<Expr>(1);
                return plain(at->args[0], into->args[0]);
            case Node::Kind::And:
            case Node::Kind::Xor:
            case Node::Kind::Or: {
                into->op = at->kind == Node::Kind::And   ? Expr::Op::And
                           : at->kind == Node::Kind::Xor ? Expr::Op::Xor
                                                         : Expr::Op::Or;
                into->args = std::vector<Expr>(2);
                if (!plain(at->args[1], into->args[1])) return false;
                const Node& left = at->args[0];
                into = &into->args[0];
                if (left.kind == at->kind && left.args.size() == 2) {
                    at = &left;
                    continue;
                }
                return plain(left, *into);
            }
            default:
                return false;
        }
    }
}

bool Scope::bits(const Node& n, Bits& out) {
    out.clear();
    switch (n.kind) {
        case Node::Kind::Const:
            out.push_back(const_expr(n.value, n.line, n.column));
            return true;
        case Node::Kind::Name:
            return name(n.name, n.line, n.column, out);
        case Node::Kind::Range: {
            std::vector<Target> ts;
            if (!range(n, ts)) return false;
            for (const Target& t : ts) {
                Bits b;
                if (!name(t.name, t.line, t.column, b)) return false;  // the first unknown member only
                if (b.size() != 1) {
                    error(t.line, t.column,
                          t.name + " is a set of " + members(b.size()) + ", not one member");
                    return false;
                }
                out.push_back(std::move(b[0]));
            }
            return true;
        }
        case Node::Kind::Set: {
            bool ok = true;
            for (const Node& m : n.args) {
                Bits b;
                if (!bits(m, b)) {
                    ok = false;
                    continue;
                }
                for (Expr& e : b) out.push_back(std::move(e));
            }
            if (ok && out.size() > static_cast<size_t>(kMaxSetWidth)) {
                error(n.line, n.column,
                      "a set of " + members(out.size()) + ": the limit is " + std::to_string(kMaxSetWidth));
                return false;
            }
            return ok;
        }
        case Node::Kind::Not:
            if (!bits(n.args[0], out)) return false;
            for (Expr& e : out) negate(e);
            if (!out.empty()) out.front().line = n.line, out.front().column = n.column;
            return true;
        case Node::Kind::And:
        case Node::Kind::Xor:
        case Node::Kind::Or:
            return binary(n, out);
        case Node::Kind::Equal:
        case Node::Kind::NotEqual:
            return compare(n, out);
    }
    return false;
}

// --- the statements in order ----------------------------------------------------

namespace {

// The names a target lists, unchecked (for who owns which output).
void plain_names(const Node& n, std::vector<std::string>& out) {
    if (n.kind == Node::Kind::Name) out.emplace_back(n.name);
    if (n.kind == Node::Kind::Range)
        for (const std::string& m : member_names(n.name, n.hi, n.lo)) out.push_back(m);
    for (const Node& m : n.args) plain_names(m, out);
}

// The construct whose outputs take no other = or := equation.
struct Owner {
    std::string what;  // "the TABLE on line 12"
    int line = 0;
};

class Elaborator {
public:
    Elaborator(const Source& s, Design& d, std::vector<Diagnostic>& ds) : src_(s), d_(d), scope_(s, ds) {}

    int run() {
        declare();
        for (const Statement& st : src_.statements) {
            scope_.reset_budget();
            if (const auto* eq = std::get_if<EquationStmt>(&st)) equation(*eq);
            if (const auto* tab = std::get_if<TableStmt>(&st)) {
                Expansion x;
                expand_table(*tab, scope_, x);
                take(x);
            }
            if (const auto* sm = std::get_if<StatesStmt>(&st)) {
                Expansion x;
                expand_states(*sm, scope_, x);
                take(x);
            }
        }
        scope_.check_lets();
        dont_cares();
        warn_loops(d_, scope_);
        return scope_.errors();
    }

private:
    // Names first: a LET or state name may be used before its definition.
    void declare() {
        for (const Statement& st : src_.statements) {
            if (const auto* let = std::get_if<LetStmt>(&st)) scope_.declare_let(*let);
            if (const auto* sm = std::get_if<StatesStmt>(&st)) declare_states(*sm, scope_);
        }
        for (const Statement& st : src_.statements) {
            std::vector<std::string> names;
            std::string what;
            int line = 0;
            if (const auto* tab = std::get_if<TableStmt>(&st)) {
                plain_names(tab->out, names);
                what = "the TABLE on line " + std::to_string(tab->line);
                line = tab->line;
            } else if (const auto* sm = std::get_if<StatesStmt>(&st)) {
                plain_names(sm->bits, names);
                what = "the STATES on line " + std::to_string(sm->line);
                line = sm->line;
            }
            for (const std::string& n : names) {
                const auto [it, fresh] = owners_.emplace(upper(n), Owner{what, line});
                if (!fresh && it->second.line != line)
                    scope_.error(line, 1, n + " is an output of " + it->second.what + " already");
            }
        }
    }

    void refuse(const std::string& name) { d_.refused.insert(upper(name)); }

    void equation(const EquationStmt& eq) {
        std::vector<Target> ts;
        bool ok = scope_.targets(eq.target, ts);
        Bits e;
        ok = scope_.expression(eq.expr, e) && ok;
        if (ok && e.size() != ts.size() && e.size() != 1) {
            scope_.error(eq.line, eq.column,
                         "the target has " + members(ts.size()) + ", its expression " + members(e.size()));
            ok = false;
        }
        if (ok && e.size() == 1 && ts.size() > 1)
            ok = scope_.spend(node_count(e[0]) * (ts.size() - 1), eq.line, eq.column);
        if (!ok) {
            for (const Target& t : ts) refuse(t.name);
            return;
        }
        for (size_t k = 0; k < ts.size(); ++k) {
            const Target& t = ts[k];
            const bool output = eq.assign == Assign::Comb || eq.assign == Assign::Reg;
            if (const auto it = owners_.find(upper(t.name)); output && it != owners_.end()) {
                scope_.error(
                    t.line, t.column,
                    t.name + " is an output of " + it->second.what + ": it takes no other = or := equation");
                continue;
            }
            Equation q;
            q.name = t.name;
            q.kind = eq.assign == Assign::Reg      ? EqKind::Reg
                     : eq.assign == Assign::Enable ? EqKind::Enable
                                                   : EqKind::Comb;
            // One expression for several targets is copied, the last time moved.
            q.expr = e.size() == 1 && k + 1 < ts.size() ? e[0] : std::move(e.size() == 1 ? e[0] : e[k]);
            q.line = t.line;
            q.column = t.column;
            if (eq.assign == Assign::DontCare)
                dont_care(std::move(q), true);
            else
                d_.equations.push_back(std::move(q));
        }
    }

    void take(Expansion& x) {
        for (Equation& e : x.equations) d_.equations.push_back(std::move(e));
        for (Equation& e : x.dont_cares) dont_care(std::move(e), false);
        for (const std::string& n : x.refused) refuse(n);
    }

    struct DontCares {
        std::vector<Equation> parts;
        int given_line = 0;  // of the NAME.DC equation, when there is one
    };

    void dont_care(Equation e, bool given) {
        const std::string key = upper(e.name);
        if (!dcs_.count(key)) dc_order_.push_back(key);
        DontCares& dc = dcs_[key];
        if (given && dc.given_line > 0) {
            scope_.error(e.line, e.column,
                         "second equation for " + e.name + ".DC (first on line " +
                             std::to_string(dc.given_line) + ")");
            return;
        }
        if (given) dc.given_line = e.line;
        dc.parts.push_back(std::move(e));
    }

    // One .DC equation a name: what the tables and the .DC lines give, ORed.
    void dont_cares() {
        std::set<std::string> outputs;
        for (const Equation& e : d_.equations)
            if (e.kind != EqKind::Enable) outputs.insert(upper(e.name));
        for (const std::string& key : dc_order_) {
            std::vector<Equation>& parts = dcs_[key].parts;
            if (parts.empty()) continue;
            Equation merged = parts.front();
            if (!outputs.count(key) && !d_.refused.count(key)) {
                scope_.error(merged.line, merged.column,
                             merged.name + ".DC without an equation for " + merged.name);
                continue;
            }
            std::vector<Expr> exprs;
            exprs.reserve(parts.size());
            for (Equation& p : parts) exprs.push_back(std::move(p.expr));
            merged.expr = or_of(std::move(exprs), merged.line, merged.column);
            d_.dont_cares.push_back(std::move(merged));
        }
    }

    const Source& src_;
    Design& d_;
    Scope scope_;
    std::map<std::string, Owner> owners_;
    std::map<std::string, DontCares> dcs_;
    std::vector<std::string> dc_order_;
};

}  // namespace

void elaborate(const Source& source, bool incomplete, Design& design, std::vector<Diagnostic>& diagnostics) {
    design = Design{};
    design.title = source.title;
    design.revision = source.revision;
    design.device = source.device;
    design.device_line = source.device_line;
    design.device_column = source.device_column;
    design.pins = source.pins;
    design.refused = source.refused;
    const int errors = Elaborator(source, design, diagnostics).run();
    design.incomplete = incomplete || errors > 0;
}

}  // namespace kesl
