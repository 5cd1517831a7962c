// Level Exact: a minimum number of product terms. All primes of ON | DC,
// the covering table of ON's points that the don't-cares leave, and a
// minimum cover of it.
#include "kesl/min/levels.h"
#include "kesl/min/steps.h"

namespace kesl::min {

std::optional<Cover> minimise_exact(const Cover& on_in, const Cover& dc_in, int nvars, Deadline& deadline) {
    (void)nvars;
    // Merging changes no point, and makes the covers the steps work on smaller.
    Cover on = minimise_quick(on_in, true), dc = minimise_quick(dc_in, true);
    if (on.empty()) return Cover{};
    Cover all = on;
    all.insert(all.end(), dc.begin(), dc.end());
    std::optional<Cover> p = primes(all, deadline);
    if (!p) return std::nullopt;
    std::optional<CoverTable> table = cover_table(*p, dc, deadline);
    if (!table) return std::nullopt;
    std::optional<std::vector<int>> chosen = minimum_cover(*table, deadline);
    if (!chosen) return std::nullopt;
    Cover out;
    for (int c : *chosen) out.push_back((*p)[c]);
    return out;
}

}  // namespace kesl::min
