// Expansion of expressions to covers, in the polarity the caller needs: a
// node asked for its complement passes the question down by De Morgan (NOT
// flips it, AND and OR trade places), so nothing is ever complemented as a
// cover. A chain of ORs (or of ANDs asked for their complement) is a sum:
// its operands' covers joined; a chain of ANDs (or of ORs, complemented) is
// a product, multiplied out an operand at a time with duplicate and absorbed
// terms dropped and neighbours merged after each step, so that what is kept
// stays near the function's size. Where the other polarity's expansion is
// the smaller (a sum of a few products asked for its complement), that one
// is made and complemented as a cover. XOR needs both polarities of its
// operands; an XOR node's two covers are made together and kept until both
// are taken.
#include "kesl/to_covers.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "kesl/min/cube.h"

namespace kesl {

namespace {

using base::upper;

// A product is multiplied out only while its distinct terms, before they
// are tidied, stay below this many: the bound of the work one step does.
constexpr size_t kMaxProductWork = 8 * kMaxExpandedTerms;
// Nor are more pairs of terms than this tried in one step.
constexpr size_t kMaxProductPairs = 2500 * kMaxExpandedTerms;

class Expander {
public:
    Expander(const SignalTable& s, int nvars, const ExpandOptions& o, Diagnostic& e)
        : signals_(s), nvars_(nvars), opt_(o), error_(e) {}

    // The cover of e (want) or of !e (!want); a sum comes back untidied.
    // Where the other polarity's expansion is the smaller (a sum of a few
    // products asked for its complement), that one is made and complemented.
    bool run(const Expr& e, bool want, Cover& out) {
        if (e.op == Expr::Op::And || e.op == Expr::Op::Or) {
            const Estimate est = estimate(e, true);
            if (est.size(!want) < est.size(want)) {
                if (!direct(e, !want, out)) return false;
                tidy(out);
                out = min::complement(out);
                return size_ok(e, out);
            }
        }
        return direct(e, want, out);
    }

private:
    // Upper bounds of the terms each polarity of a node expands to.
    struct Estimate {
        double pos = 1, neg = 1;
        double size(bool want) const { return want ? pos : neg; }
    };

    // Kept (keep) for the ANDs and ORs run() may be called on: every one but
    // an inner link of a chain of one operator, which only its chain's head
    // asks for; so a chain of thousands of links keeps one entry.
    Estimate estimate(const Expr& e, bool keep) {
        keep = keep && (e.op == Expr::Op::And || e.op == Expr::Op::Or);
        if (keep)
            if (const auto it = estimates_.find(&e); it != estimates_.end()) return it->second;
        Estimate est;
        const auto capped = [](double x) { return x > 1e18 ? 1e18 : x; };
        switch (e.op) {
            case Expr::Op::Const:
            case Expr::Op::Name:
                break;
            case Expr::Op::Not: {
                const Estimate a = estimate(e.args[0], true);
                est = {a.neg, a.pos};
                break;
            }
            case Expr::Op::And:
            case Expr::Op::Or:
            case Expr::Op::Xor: {
                const Estimate a = estimate(e.args[0], e.args[0].op != e.op);
                const Estimate b = estimate(e.args[1], e.args[1].op != e.op);
                if (e.op == Expr::Op::And)
                    est = {a.pos * b.pos, a.neg + b.neg};
                else if (e.op == Expr::Op::Or)
                    est = {a.pos + b.pos, a.neg * b.neg};
                else
                    est = {a.pos * b.neg + a.neg * b.pos, a.pos * b.pos + a.neg * b.neg};
                est = {capped(est.pos), capped(est.neg)};
                break;
            }
        }
        if (keep) estimates_.emplace(&e, est);
        return est;
    }

    // The expansion of e in the polarity asked for, by its operator.
    bool direct(const Expr& e, bool want, Cover& out) {
        switch (e.op) {
            case Expr::Op::Const:
                out.clear();
                if (e.value == want) out.push_back(Cube{});
                return true;
            case Expr::Op::Name:
                return name(e, want, out);
            case Expr::Op::Not:
                return run(e.args[0], !want, out);
            case Expr::Op::Xor:
                return take_xor(e, want, out);
            case Expr::Op::And:
            case Expr::Op::Or:
                break;
        }
        std::vector<const Expr*> operands;
        chain(e, operands);
        const bool sum = (e.op == Expr::Op::Or) == want;
        return sum ? join(e, operands, want, out) : product(e, operands, want, out);
    }

    struct XorCovers {
        Cover pos, neg;
        bool pos_taken = false, neg_taken = false;
    };

    // The operands of the chain of e's operator that e heads.
    static void chain(const Expr& e, std::vector<const Expr*>& out) {
        std::vector<const Expr*> stack{&e};
        while (!stack.empty()) {
            const Expr* x = stack.back();
            stack.pop_back();
            if (x->op != e.op) {
                out.push_back(x);
                continue;
            }
            stack.push_back(&x->args[1]);
            stack.push_back(&x->args[0]);
        }
    }

    bool name(const Expr& e, bool want, Cover& out) {
        Cube c;
        if (!literal(e, want, c)) return false;
        out.assign(1, c);
        return true;
    }

    // The term of the Name e (want) or of its complement (!want).
    bool literal(const Expr& e, bool want, Cube& out) {
        // The signal of each spelling looked up once: a long equation
        // names the same few signals thousands of times.
        auto known = spellings_.find(e.name);
        if (known == spellings_.end()) known = spellings_.emplace(e.name, signals_.find(upper(e.name))).first;
        const auto it = known->second;
        if (it == signals_.end()) {
            error_ = {"", e.line, e.column, "unknown name " + e.name};
            return false;
        }
        if (it->second.refused) {
            error_ = {"", e.line, e.column, ""};
            return false;
        }
        if (it->second.var < 0) {
            error_ = {"", e.line, e.column, e.name + " cannot be used in an equation: " + it->second.why_not};
            return false;
        }
        const std::uint64_t bit = std::uint64_t{1} << it->second.var;
        out = Cube{bit, it->second.active_low == want ? 0 : bit};
        return true;
    }

    // An operand of a product or an XOR: its cover, tidied.
    bool operand(const Expr& e, bool want, Cover& out) {
        if (!run(e, want, out)) return false;
        tidy(out);
        return size_ok(e, out);
    }

    bool join(const Expr& e, const std::vector<const Expr*>& operands, bool want, Cover& out) {
        out.clear();
        Cover part;
        for (const Expr* x : operands) {
            if (!run(*x, want, part)) return false;
            out.insert(out.end(), part.begin(), part.end());
            if (out.size() > kMaxProductWork) {
                tidy(out);
                if (!size_ok(e, out)) return false;
            }
        }
        return true;
    }

    bool product(const Expr& e, const std::vector<const Expr*>& operands, bool want, Cover& out) {
        if (std::all_of(operands.begin(), operands.end(), is_literal)) return literals(operands, want, out);
        Cover part;
        for (size_t i = 0; i < operands.size(); ++i) {
            if (!operand(*operands[i], want, i == 0 ? out : part)) return false;
            if (i > 0 && !multiply(e, out, part)) return false;
            if (out.empty()) return true;  // a contradiction: the rest cannot change it
        }
        return true;
    }

    static bool is_literal(const Expr* x) {
        return x->op == Expr::Op::Name || (x->op == Expr::Op::Not && x->args[0].op == Expr::Op::Name);
    }

    // A product of literals (NAME or !NAME), as a minterm is written: its
    // term made at once, as multiplying the literals in one at a time makes
    // it (the first contradiction ends it, empty).
    bool literals(const std::vector<const Expr*>& operands, bool want, Cover& out) {
        Cube acc;
        for (size_t i = 0; i < operands.size(); ++i) {
            const bool negated = operands[i]->op == Expr::Op::Not;
            Cube c;
            if (!literal(negated ? operands[i]->args[0] : *operands[i], want != negated, c)) return false;
            c = tidied(c);
            if (i > 0 && (acc.value & c.care) != (c.value & acc.care)) {
                out.clear();
                return true;
            }
            acc = i == 0 ? c : tidied(Cube{acc.care | c.care, acc.value | c.value});
        }
        out.assign(1, acc);
        return true;
    }

    // acc = acc & b, tidied; false past the limits. The first of equal
    // products stays.
    bool multiply(const Expr& e, Cover& acc, const Cover& b) {
        const size_t pairs = acc.size() * b.size();
        if (pairs > kMaxProductPairs) return too_large(e);
        if (acc.size() == 1 && b.size() == 1) {  // a literal more: no set, no copy
            const Cube& x = acc[0];
            const Cube& y = b[0];
            const std::uint64_t both = x.care & y.care;
            if ((x.value & both) != (y.value & both))
                acc.clear();
            else
                acc[0] = Cube{x.care | y.care, x.value | y.value};
            tidy(acc);
            return true;
        }
        std::unordered_set<Cube, min::CubeHash> seen;
        Cover out;
        for (const Cube& x : acc)
            for (const Cube& y : b) {
                const std::uint64_t both = x.care & y.care;
                if ((x.value & both) != (y.value & both)) continue;  // x & !x
                const Cube c{x.care | y.care, x.value | y.value};
                if (!seen.insert(c).second) continue;
                if (seen.size() > kMaxProductWork) return too_large(e);
                out.push_back(c);
            }
        tidy(out);
        acc = std::move(out);
        return size_ok(e, acc);
    }

    // a ^ b is a & !b # !a & b; its complement a & b # !a & !b.
    bool take_xor(const Expr& e, bool want, Cover& out) {
        auto it = xors_.find(&e);
        if (it == xors_.end()) {
            Cover a1, a0, b1, b0;
            if (!operand(e.args[0], true, a1) || !operand(e.args[0], false, a0) ||
                !operand(e.args[1], true, b1) || !operand(e.args[1], false, b0))
                return false;
            XorCovers x;
            if (!either(e, a1, b0, a0, b1, x.pos) || !either(e, a1, b1, a0, b0, x.neg)) return false;
            it = xors_.emplace(&e, std::move(x)).first;
        }
        XorCovers& x = it->second;
        // Kept until both polarities were taken (one asked for again later
        // is made again).
        out = want ? x.pos : x.neg;
        (want ? x.pos_taken : x.neg_taken) = true;
        if (x.pos_taken && x.neg_taken) xors_.erase(it);
        return true;
    }

    // p & q # r & s, tidied.
    bool either(const Expr& e, Cover p, const Cover& q, Cover r, const Cover& s, Cover& out) {
        if (!multiply(e, p, q) || !multiply(e, r, s)) return false;
        out = std::move(p);
        out.insert(out.end(), r.begin(), r.end());
        tidy(out);
        return size_ok(e, out);
    }

    void tidy(Cover& c) const {
        if (c.size() <= 1) {  // what the minimiser makes of one term: it, its columns cleaned
            if (opt_.tidy && !c.empty()) c[0] = clean(c[0]);
            return;
        }
        if (opt_.tidy) {
            min::Options quick;
            quick.level = min::Level::Quick;
            quick.merge = opt_.merge;
            c = min::minimise(c, {}, nvars_, quick);
        } else {
            std::unordered_set<Cube, min::CubeHash> seen;
            Cover out;
            for (const Cube& x : c)
                if (seen.insert(x).second) out.push_back(x);
            c = std::move(out);
        }
    }

    bool size_ok(const Expr& e, const Cover& c) { return c.size() <= kMaxExpandedTerms || too_large(e); }
    bool too_large(const Expr& e) {
        error_ = {"", e.line, e.column,
                  "expression too large: its expansion passes " + std::to_string(kMaxExpandedTerms) +
                      " product terms, the limit of the compiler"};
        return false;
    }

    // One term as tidy() leaves it.
    Cube tidied(const Cube& c) const { return opt_.tidy ? clean(c) : c; }

    // A term's columns past the array and value bits outside its care
    // cleared, as min::minimise cleans its input.
    Cube clean(const Cube& c) const {
        const std::uint64_t care = c.care & min::all_vars(nvars_);
        return {care, c.value & care};
    }

    const SignalTable& signals_;
    // By spelling as used; the expression's names outlive the expansion.
    std::unordered_map<std::string_view, SignalTable::const_iterator, SpellingHash> spellings_;
    int nvars_;
    const ExpandOptions& opt_;
    Diagnostic& error_;
    std::unordered_map<const Expr*, XorCovers> xors_;
    std::unordered_map<const Expr*, Estimate> estimates_;
};

}  // namespace

Cover and_covers(const Cover& a, const Cover& b) {
    Cover out;
    for (const Cube& x : a)
        for (const Cube& y : b) {
            const std::uint64_t both = x.care & y.care;
            if ((x.value & both) != (y.value & both)) continue;  // x & !x
            out.push_back(Cube{x.care | y.care, x.value | y.value});
        }
    return out;
}

bool expand(const Expr& e, const SignalTable& signals, int nvars, bool want, const ExpandOptions& options,
            Cover& out, Diagnostic& error) {
    return Expander(signals, nvars, options, error).run(e, want, out);
}

}  // namespace kesl
