#include "functions.h"

#include <bit>
#include <random>

namespace kesl::min::test {

namespace {

Cube minterm(std::uint64_t point, int nvars) {
    std::uint64_t care = nvars >= 64 ? ~0ull : (1ull << nvars) - 1;
    return {care, point & care};
}

Function parity(int n) {
    Function f{"parity" + std::to_string(n), n, {}, {}};
    for (std::uint64_t p = 0; p < (1ull << n); ++p)
        if (std::popcount(p) % 2 == 1) f.on.push_back(minterm(p, n));
    return f;
}

Function majority(int n) {
    Function f{"majority" + std::to_string(n), n, {}, {}};
    for (std::uint64_t p = 0; p < (1ull << n); ++p)
        if (std::popcount(p) > n / 2) f.on.push_back(minterm(p, n));
    return f;
}

// Cube from text, one character a variable from variable 0: 1, 0 or -.
Cube cube(const char* text) {
    Cube c;
    for (int i = 0; text[i]; ++i) {
        if (text[i] == '-') continue;
        c.care |= 1ull << i;
        if (text[i] == '1') c.value |= 1ull << i;
    }
    return c;
}

}  // namespace

Function random_function(int nvars, unsigned seed, double p_on, double p_dc, int cubes) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    Function f{
        "random" + std::to_string(nvars) + "_" + std::to_string(seed) + (cubes ? "c" : "m"), nvars, {}, {}};
    if (cubes > 0) {
        // Random cubes with about half the variables each.
        for (int k = 0; k < cubes; ++k) {
            Cube c;
            for (int v = 0; v < nvars; ++v) {
                double r = u(rng);
                if (r < 0.5) continue;
                c.care |= 1ull << v;
                if (r < 0.75) c.value |= 1ull << v;
            }
            (u(rng) < p_dc ? f.dc : f.on).push_back(c);
        }
        return f;
    }
    for (std::uint64_t p = 0; p < (1ull << nvars); ++p) {
        double r = u(rng);
        if (r < p_on)
            f.on.push_back(minterm(p, nvars));
        else if (r < p_on + p_dc)
            f.dc.push_back(minterm(p, nvars));
    }
    return f;
}

std::vector<Function> function_table() {
    std::vector<Function> t;
    t.push_back({"zero", 3, {}, {}});
    t.push_back({"one", 3, {Cube{}}, {}});
    t.push_back({"all_dc", 2, {}, {Cube{}}});
    t.push_back({"one_var", 1, {cube("1")}, {}});
    t.push_back({"and_or", 4, {cube("11--"), cube("--11"), cube("1111")}, {}});
    // Cyclic: no essential prime, two minimum covers of three terms.
    t.push_back(
        {"cyclic", 3, {cube("10-"), cube("-10"), cube("0-1"), cube("1-0"), cube("01-"), cube("-01")}, {}});
    // The on-set and the don't-cares overlap.
    t.push_back({"on_dc_overlap", 4, {cube("11--"), cube("0000")}, {cube("1---"), cube("000-")}});
    // Written with redundant, duplicated and nested terms.
    t.push_back({"messy",
                 5,
                 {cube("1-1--"), cube("1-1--"), cube("111--"), cube("-0-11"), cube("10-11"), cube("0--11"),
                  cube("---11")},
                 {cube("00000")}});
    for (int n = 1; n <= 8; ++n) t.push_back(parity(n));
    for (int n : {3, 5, 7}) t.push_back(majority(n));
    for (int n = 2; n <= 8; ++n) {
        t.push_back(random_function(n, 100 + n, 0.4, 0.2));
        t.push_back(random_function(n, 200 + n, 0.5, 0.0));
        t.push_back(random_function(n, 300 + n, 0.3, 0.3, 3 * n));
    }
    return t;
}

std::vector<bool> truth(const Cover& f, int nvars) {
    std::vector<bool> t(std::size_t(1) << nvars, false);
    for (std::uint64_t p = 0; p < t.size(); ++p) t[p] = evaluate(f, p);
    return t;
}

std::string check_implements(const Cover& f, const Cover& on, const Cover& dc, int nvars) {
    std::vector<bool> tf = truth(f, nvars), ton = truth(on, nvars), tdc = truth(dc, nvars);
    for (std::uint64_t p = 0; p < tf.size(); ++p) {
        if (ton[p] && !tf[p]) return "point " + std::to_string(p) + " of the on-set not covered";
        if (tf[p] && !ton[p] && !tdc[p]) return "point " + std::to_string(p) + " of the off-set covered";
    }
    return "";
}

std::string to_string(const Cover& f, int nvars) {
    std::string s;
    for (const Cube& c : f) {
        for (int v = 0; v < nvars; ++v) s += (c.care >> v & 1) ? ((c.value >> v & 1) ? '1' : '0') : '-';
        s += ' ';
    }
    return s.empty() ? "(empty)" : s;
}

}  // namespace kesl::min::test
