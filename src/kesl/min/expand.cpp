// Expand: each cube in turn grown into a prime implicant that stays off the
// off-set. A literal of a cube may be removed while, for every off-set cube,
// some remaining literal still conflicts with it (the blocking rows). The
// cube first grows towards other cubes of the cover it can swallow whole,
// most swallowed first, then drops every literal the blocking rows allow.
#include <algorithm>
#include <numeric>

#include "kesl/min/steps.h"

namespace kesl::min {

namespace {

class Expander {
public:
    Expander(Cover& f, std::vector<bool>& covered, const Cover& off) : f_(f), covered_(covered), off_(off) {}

    // Grows f[i] into a prime and marks the cubes it then contains.
    void grow(std::size_t i) {
        Cube c = f_[i];
        block_.clear();
        for (const Cube& r : off_) block_.push_back(conflict(c, r));
        std::vector<std::size_t> cands;
        for (std::size_t j = 0; j < f_.size(); ++j)
            if (j != i && !covered_[j] && feasible(supercube(c, f_[j]).care)) cands.push_back(j);
        while (!cands.empty()) {
            std::size_t pick = best_candidate(c, cands);
            c = supercube(c, f_[pick]);
            std::erase_if(cands, [&](std::size_t j) {
                return contains(c, f_[j]) || !feasible(supercube(c, f_[j]).care);
            });
        }
        c = make_prime(c);
        f_[i] = c;
        for (std::size_t j = 0; j < f_.size(); ++j)
            if (j != i && !covered_[j] && contains(c, f_[j])) covered_[j] = true;
    }

private:
    bool feasible(std::uint64_t care) const {
        return std::all_of(block_.begin(), block_.end(), [&](std::uint64_t m) { return (care & m) != 0; });
    }

    // The candidate whose supercube swallows the most other candidates; of
    // equals, the one that keeps most literals.
    std::size_t best_candidate(const Cube& c, const std::vector<std::size_t>& cands) const {
        std::size_t best = cands[0];
        int best_n = -1, best_size = -1;
        for (std::size_t j : cands) {
            Cube s = supercube(c, f_[j]);
            int n = 0;
            for (std::size_t k : cands) n += contains(s, f_[k]);
            if (n > best_n || (n == best_n && size_of(s) > best_size))
                best = j, best_n = n, best_size = size_of(s);
        }
        return best;
    }

    // Keeps a small set of c's literals that meets every blocking row: the
    // literal in most unmet rows first, then any kept literal not needed.
    Cube make_prime(const Cube& c) const {
        std::vector<std::uint64_t> rows;
        for (std::uint64_t m : block_) rows.push_back(m & c.care);
        std::uint64_t keep = 0;
        std::vector<bool> met(rows.size(), false);
        for (;;) {
            int count[64] = {};
            bool open = false;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                if (met[r]) continue;
                open = true;
                for (std::uint64_t m = rows[r]; m; m &= m - 1) ++count[std::countr_zero(m)];
            }
            if (!open) break;
            int v = int(std::max_element(count, count + 64) - count);
            if (count[v] == 0) break;  // a row c already fails; not reached for a cube off the off-set
            keep |= 1ull << v;
            for (std::size_t r = 0; r < rows.size(); ++r) met[r] = met[r] || ((rows[r] >> v) & 1);
        }
        for (std::uint64_t m = keep; m; m &= m - 1) {
            std::uint64_t without = keep & ~(m & -m);
            if (std::all_of(rows.begin(), rows.end(), [&](std::uint64_t r) { return (r & without) != 0; }))
                keep = without;
        }
        return {keep, c.value & keep};
    }

    Cover& f_;
    std::vector<bool>& covered_;
    const Cover& off_;
    std::vector<std::uint64_t> block_;
};

}  // namespace

Cover expand(Cover f, const Cover& off) {
    std::vector<std::size_t> order(f.size());
    std::iota(order.begin(), order.end(), 0);
    // Small cubes first: they have the most room to grow and to swallow others.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return size_of(f[a]) > size_of(f[b]); });
    std::vector<bool> covered(f.size(), false);
    Expander e(f, covered, off);
    for (std::size_t i : order)
        if (!covered[i]) e.grow(i);
    Cover out;
    for (std::size_t i = 0; i < f.size(); ++i)
        if (!covered[i]) out.push_back(f[i]);
    return out;
}

}  // namespace kesl::min
