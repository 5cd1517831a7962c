// Level Quick: duplicates and absorbed terms removed, then pairs of terms
// that differ in one literal only merged into one, until no pair is left.
#include "kesl/min/cube_index.h"
#include "kesl/min/levels.h"

namespace kesl::min {

namespace {

// One pass: every term merged with the first partner still free that
// differs from it in one variable. Returns whether anything merged.
bool merge_pass(Cover& f) {
    CubeIndex index(f.size());
    for (std::size_t i = 0; i < f.size(); ++i) index.insert(f[i], i);
    std::vector<bool> used(f.size(), false);
    Cover out;
    bool merged = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (used[i]) continue;
        for (std::uint64_t m = f[i].care; m; m &= m - 1) {
            std::uint64_t bit = m & -m;
            const std::size_t* j = index.find({f[i].care, f[i].value ^ bit});
            if (!j || used[*j]) continue;
            used[i] = used[*j] = true;
            out.push_back({f[i].care & ~bit, f[i].value & ~bit});
            merged = true;
            break;
        }
        if (!used[i]) {
            used[i] = true;
            out.push_back(f[i]);
        }
    }
    f = std::move(out);
    return merged;
}

}  // namespace

// The containment drops duplicates too (the first of equal cubes stays).
Cover minimise_quick(const Cover& on, bool merge) {
    Cover f = single_cube_containment(on);
    return merge ? merged(std::move(f)) : f;
}

Cover merged(Cover f) {
    while (merge_pass(f)) f = single_cube_containment(std::move(f));
    return f;
}

}  // namespace kesl::min
