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
#include <deque>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "kesl/min/cube.h"
#include "kesl/spelling_table.h"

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
        : signals_(s), nvars_(nvars), vars_(min::all_vars(nvars)), opt_(o), error_(e) {}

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
        switch (e.op) {
            case Expr::Op::Const:
            case Expr::Op::Name:
                return {};
            case Expr::Op::Not: {
                const Estimate a = estimate(e.args[0], true);
                return {a.neg, a.pos};
            }
            case Expr::Op::And:
            case Expr::Op::Or:
            case Expr::Op::Xor:
                break;
        }
        keep = keep && e.op != Expr::Op::Xor;
        if (keep)
            if (const auto it = estimates_.find(&e); it != estimates_.end()) return it->second;
        // Down the left links of e's chain without a call each (a long
        // equation is a chain of thousands), then back up combining them as
        // a call a link would: an inner link is never kept.
        const size_t base = spine_.size();
        const Expr* bottom = &e;
        for (; bottom->args[0].op == e.op; bottom = &bottom->args[0]) spine_.push_back(bottom);
        Estimate est =
            combined(e.op, operand_estimate(bottom->args[0], e.op), operand_estimate(bottom->args[1], e.op));
        while (spine_.size() > base) {
            const Expr* link = spine_.back();
            spine_.pop_back();
            est = combined(e.op, est, operand_estimate(link->args[1], e.op));
        }
        if (keep) estimates_.emplace(&e, est);
        return est;
    }

    static Estimate combined(Expr::Op op, const Estimate& a, const Estimate& b) {
        Estimate est;
        if (op == Expr::Op::And)
            est = {a.pos * b.pos, a.neg + b.neg};
        else if (op == Expr::Op::Or)
            est = {a.pos + b.pos, a.neg * b.neg};
        else
            est = {a.pos * b.neg + a.neg * b.pos, a.pos * b.pos + a.neg * b.neg};
        const auto capped = [](double x) { return x > 1e18 ? 1e18 : x; };
        return {capped(est.pos), capped(est.neg)};
    }

    // An operand of a node of operator op; a literal (most operands of a
    // long equation) is one term either way, without a call.
    Estimate operand_estimate(const Expr& x, Expr::Op op) {
        return is_literal(&x) ? Estimate{} : estimate(x, x.op != op);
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
        const bool sum = (e.op == Expr::Op::Or) == want;
        if (!sum)
            if (const std::optional<bool> done = literal_term(e, want, out)) return *done;
        // The operand list of this depth of nesting, kept for the next chain
        // at that depth (a long equation has hundreds of them).
        if (depth_ == operand_lists_.size()) operand_lists_.emplace_back();
        std::vector<const Expr*>& operands = operand_lists_[depth_];
        chain(e, operands);
        ++depth_;
        const bool ok = sum ? join(e, operands, want, out) : product(e, operands, want, out);
        --depth_;
        return ok;
    }

    struct XorCovers {
        Cover pos, neg;
        bool pos_taken = false, neg_taken = false;
    };

    // The operands of the chain of e's operator that e heads, first to last.
    void chain(const Expr& e, std::vector<const Expr*>& out) {
        out.clear();
        std::vector<const Expr*>& later = chain_stack_;
        later.assign(1, &e);
        while (!later.empty()) {
            const Expr* x = later.back();
            later.pop_back();
            for (; x->op == e.op; x = &x->args[0]) later.push_back(&x->args[1]);
            out.push_back(x);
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
        const Signal* s = signal_of(e.name);
        if (!usable(s)) return unusable(e, s);
        out = term(*s, want);
        return true;
    }

    static bool usable(const Signal* s) { return s && !s->refused && s->var >= 0; }
    // The term of a usable signal (want) or of its complement (!want).
    static Cube term(const Signal& s, bool want) {
        const std::uint64_t bit = std::uint64_t{1} << s.var;
        return Cube{bit, s.active_low == want ? 0 : bit};
    }

    // The signal a spelling names (nullptr: none), looked up once a
    // spelling: a long equation names the same few signals thousands of
    // times.
    const Signal* signal_of(std::string_view name) {
        const Signal* const* known = spellings_.find(name);
        return known ? *known : learn(name);
    }
    const Signal* learn(std::string_view name) {
        const auto it = signals_.find(upper(name));
        return spellings_.insert(name, it == signals_.end() ? nullptr : &it->second);
    }

    // Why e's name (its signal s) cannot be used, in error_; false.
    bool unusable(const Expr& e, const Signal* s) {
        if (!s)
            error_ = {"", e.line, e.column, "unknown name " + e.name};
        else if (s->refused)
            error_ = {"", e.line, e.column, ""};
        else
            error_ = {"", e.line, e.column, e.name + " cannot be used in an equation: " + s->why_not};
        return false;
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

    // The product e heads when its operands are literals (NAME or !NAME),
    // as a minterm is written: its term made as the chain is walked, as
    // product() multiplying the literals in one at a time makes it (the
    // first contradiction or unusable name ends it). nullopt at an operand
    // that is no literal before that: product() takes the chain then, and
    // does with the literals before it what was done here.
    std::optional<bool> literal_term(const Expr& e, bool want, Cover& out) {
        std::vector<const Expr*>& later = chain_stack_;
        later.assign(1, &e);
        Cube acc;
        bool first = true;
        while (!later.empty()) {
            const Expr* x = later.back();
            later.pop_back();
            for (; x->op == e.op; x = &x->args[0]) later.push_back(&x->args[1]);
            if (!is_literal(x)) return std::nullopt;
            const bool negated = x->op == Expr::Op::Not;
            const Expr& name = negated ? x->args[0] : *x;
            const Signal* s = signal_of(name.name);
            if (!usable(s)) return unusable(name, s);
            const Cube c = tidied(term(*s, want != negated));
            if (!first && (acc.value & c.care) != (c.value & acc.care)) {
                out.clear();
                return true;
            }
            acc = first ? c : tidied(Cube{acc.care | c.care, acc.value | c.value});
            first = false;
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
        const std::uint64_t care = c.care & vars_;
        return {care, c.value & care};
    }

    const SignalTable& signals_;
    // By spelling as used; the expression's names outlive the expansion.
    SpellingTable<const Signal*> spellings_;
    int nvars_;
    std::uint64_t vars_;  // the array's variables
    const ExpandOptions& opt_;
    Diagnostic& error_;
    std::unordered_map<const Expr*, XorCovers> xors_;
    std::unordered_map<const Expr*, Estimate> estimates_;
    std::deque<std::vector<const Expr*>> operand_lists_;  // by depth of nesting (a deque: they stay put)
    size_t depth_ = 0;
    std::vector<const Expr*> chain_stack_;  // chain()'s and literal_term()'s walk
    std::vector<const Expr*> spine_;        // estimate()'s links, innermost last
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
