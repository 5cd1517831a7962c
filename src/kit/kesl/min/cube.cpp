// Cover operations: cofactors, containment, the splitting variable, and the
// small helpers the public header declares.
#include "kesl/min/cube.h"

#include <algorithm>
#include <array>
#include <vector>

#include "kesl/min/cube_index.h"

namespace kesl::min {

Cover cofactor(const Cover& f, const Cube& p) {
    Cover out;
    out.reserve(f.size());
    for (const Cube& c : f)
        if (intersects(c, p)) out.push_back(cofactor(c, p));
    return out;
}

namespace {

// f sorted by size_of, stably: a counting sort, sizes being 0 to 64.
Cover by_size(const Cover& f) {
    std::array<std::size_t, 66> first{};
    for (const Cube& c : f) ++first[static_cast<std::size_t>(size_of(c)) + 1];
    for (std::size_t s = 1; s < first.size(); ++s) first[s] += first[s - 1];
    Cover out(f.size());
    for (const Cube& c : f) out[first[static_cast<std::size_t>(size_of(c))]++] = c;
    return out;
}

}  // namespace

Cover single_cube_containment(Cover f) {
    // Larger cubes first, so a cube can only be contained in one already kept.
    f = by_size(f);
    Cover out;
    out.reserve(f.size());
    // The kept cubes, and their care masks in the order they came: k
    // contains c when k's mask is a subset of c's and c agrees with k on
    // it, one look-up a mask; of c's own mask, when they are equal.
    CubeIndex kept(f.size());
    std::vector<std::uint64_t> masks;
    CubeIndex known_masks;  // a mask as the cube {mask, 0}
    for (const Cube& c : f) {
        bool inside = false;
        for (std::uint64_t m : masks)
            if (m != c.care && (m & ~c.care) == 0 && kept.contains(Cube{m, c.value & m})) {
                inside = true;
                break;
            }
        if (inside || !kept.insert(c, out.size())) continue;
        out.push_back(c);
        if (known_masks.insert(Cube{c.care, 0}, masks.size())) masks.push_back(c.care);
    }
    return out;
}

bool has_universal(const Cover& f) {
    return std::any_of(f.begin(), f.end(), [](const Cube& c) { return is_universal(c); });
}

Polarity polarity(const Cover& f) {
    Polarity p;
    for (const Cube& c : f) {
        p.pos |= c.care & c.value;
        p.neg |= c.care & ~c.value;
    }
    return p;
}

int split_variable(const Cover& f) {
    std::array<int, 64> pos{}, neg{};
    std::uint64_t used = 0;
    for (const Cube& c : f) {
        used |= c.care;
        for (std::uint64_t m = c.care; m; m &= m - 1) {
            int v = std::countr_zero(m);
            if ((c.value >> v) & 1)
                ++pos[v];
            else
                ++neg[v];
        }
    }
    int best = -1;
    long best_key = -1;
    for (std::uint64_t m = used; m; m &= m - 1) {
        int v = std::countr_zero(m);
        bool binate = pos[v] > 0 && neg[v] > 0;
        // Binate variables first, then by how many cubes use the variable,
        // then by balance.
        long key = (binate ? 1L << 40 : 0) + (long(pos[v] + neg[v]) << 20) + std::min(pos[v], neg[v]);
        if (key > best_key) best_key = key, best = v;
    }
    return best;
}

bool evaluate(const Cover& f, std::uint64_t point) {
    return std::any_of(f.begin(), f.end(), [&](const Cube& c) { return ((point ^ c.value) & c.care) == 0; });
}

int literals(const Cover& f) {
    int n = 0;
    for (const Cube& c : f) n += size_of(c);
    return n;
}

bool covers(const Cover& f, const Cube& c) { return tautology(cofactor(f, c)); }

bool implements(const Cover& f, const Cover& on, const Cover& dc) {
    Cover f_dc = f;
    f_dc.insert(f_dc.end(), dc.begin(), dc.end());
    for (const Cube& c : on)
        if (!covers(f_dc, c)) return false;
    Cover on_dc = on;
    on_dc.insert(on_dc.end(), dc.begin(), dc.end());
    for (const Cube& c : f)
        if (!covers(on_dc, c)) return false;
    return true;
}

}  // namespace kesl::min
