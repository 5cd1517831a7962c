// Level Heuristic: the expand / irredundant / reduce loop. Starting from
// primes of an irredundant cover, reduce shrinks the cubes so that expand
// can grow them in other directions; the loop stops when a round gains
// nothing. A last try reduces every cube on its own against the rest and
// expands the results to see whether one new prime replaces two cubes.
#include <algorithm>

#include "kesl/min/levels.h"
#include "kesl/min/steps.h"

namespace kesl::min {

namespace {

struct Cost {
    std::size_t terms;
    int lits;
    bool operator<(const Cost& o) const { return terms != o.terms ? terms < o.terms : lits < o.lits; }
};
Cost cost(const Cover& f) { return {f.size(), literals(f)}; }

// Each cube reduced as far as the others (unreduced) allow, then expanded;
// the new primes that swallow another reduced cube join the cover.
Cover last_gasp(const Cover& f, const Cover& dc, const Cover& off) {
    Cover reduced;
    for (std::size_t i = 0; i < f.size(); ++i) {
        Cover rest;
        for (std::size_t j = 0; j < f.size(); ++j)
            if (j != i && intersects(f[j], f[i])) rest.push_back(cofactor(f[j], f[i]));
        for (const Cube& d : dc)
            if (intersects(d, f[i])) rest.push_back(cofactor(d, f[i]));
        std::optional<Cube> s = complement_supercube(rest);
        if (s) reduced.push_back(intersection(f[i], *s));
    }
    Cover grown = expand(reduced, off);
    // expand() drops the reduced cubes a grown one swallowed: fewer cubes
    // back than went in means some new prime covers two.
    if (grown.size() >= reduced.size()) return f;
    Cover all = f;
    all.insert(all.end(), grown.begin(), grown.end());
    return irredundant(single_cube_containment(std::move(all)), dc);
}

constexpr unsigned kShuffles = 2;
constexpr std::size_t kShuffleTerms = 1000;

// Reduce, expand, irredundant until a round gains nothing, then the last try.
void improve(Cover& f, const Cover& dc, const Cover& off, bool gasp = true) {
    for (;;) {
        for (;;) {
            Cover g = irredundant(expand(reduce(f, dc), off), dc);
            if (!(cost(g) < cost(f))) break;
            f = std::move(g);
        }
        if (!gasp) break;
        Cover g = last_gasp(f, dc, off);
        if (!(cost(g) < cost(f))) break;
        f = std::move(g);
    }
}

}  // namespace

Cover minimise_heuristic(const Cover& on_in, const Cover& dc_in) {
    // The terms as given without those contained in another, kept for the
    // second start below, and merged as level Quick merges them.
    const Cover contained = single_cube_containment(on_in);
    Cover on = merged(contained), dc = minimise_quick(dc_in, true);
    if (on.empty()) return {};
    Cover all = on;
    all.insert(all.end(), dc.begin(), dc.end());
    Cover off = complement(all);
    if (off.empty()) return {Cube{}};
    // Two starts: the merged on-set expanded smallest cube first, and the
    // on-set as given expanded least shared cube first. Essential primes of
    // the first are in every cover: they join the don't-cares while the rest
    // is worked on.
    Cover f = irredundant(expand(on, off), dc);
    Cover essential, rest;
    for (std::size_t i = 0; i < f.size(); ++i) (is_essential(f, i, dc) ? essential : rest).push_back(f[i]);
    dc.insert(dc.end(), essential.begin(), essential.end());
    f = std::move(rest);
    improve(f, dc, off);
    Cover pool = f;
    Cover start;
    for (const Cube& c : contained)
        if (std::none_of(essential.begin(), essential.end(), [&](const Cube& e) { return contains(e, c); }))
            start.push_back(c);
    Cover g = irredundant(expand(start, off, Order::Weight), dc);
    improve(g, dc, off);
    pool.insert(pool.end(), g.begin(), g.end());
    if (cost(g) < cost(f)) f = std::move(g);
    // The loop ends in a local minimum; rounds in shuffled orders look
    // around it, on covers small enough for the extra rounds to be cheap.
    for (unsigned seed = 1; seed <= kShuffles && !f.empty() && f.size() <= kShuffleTerms; ++seed) {
        Cover h = irredundant(expand(reduce(f, dc, seed), off, Order::Size, seed), dc);
        improve(h, dc, off);
        pool.insert(pool.end(), h.begin(), h.end());
        if (cost(h) < cost(f)) f = std::move(h);
    }
    // All the primes the runs found: a cover may mix those of several.
    Cover mixed = irredundant(single_cube_containment(std::move(pool)), dc);
    if (cost(mixed) < cost(f)) f = std::move(mixed);
    f.insert(f.end(), essential.begin(), essential.end());
    return f;
}

}  // namespace kesl::min
