// Every minimisation level against brute-force truth tables, and the
// properties each level promises beyond a correct result.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "functions.h"

namespace kesl::min::test {
namespace {

constexpr Level kLevels[] = {Level::None, Level::Quick, Level::Exact, Level::Heuristic, Level::Best};

Options at(Level level, bool merge = true) {
    Options o;
    o.level = level;
    o.merge = merge;
    o.budget = std::chrono::milliseconds(10000);
    return o;
}

bool same_cube_set(Cover a, Cover b) {
    auto less = [](const Cube& x, const Cube& y) {
        return x.care != y.care ? x.care < y.care : x.value < y.value;
    };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    a.erase(std::unique(a.begin(), a.end()), a.end());
    b.erase(std::unique(b.begin(), b.end()), b.end());
    return a == b;
}

bool contains_cube(const Cube& a, const Cube& b) {
    return (a.care & ~b.care) == 0 && ((a.value ^ b.value) & a.care) == 0;
}

TEST(Minimise, EveryLevelImplementsTheFunction) {
    for (const Function& f : function_table()) {
        for (Level level : kLevels) {
            for (bool merge : {true, false}) {
                SCOPED_TRACE(f.name + " m" + std::to_string(int(level)) + (merge ? "" : " r"));
                Cover r = minimise(f.on, f.dc, f.nvars, at(level, merge));
                EXPECT_EQ(check_implements(r, f.on, f.dc, f.nvars), "") << to_string(r, f.nvars);
                EXPECT_TRUE(implements(r, f.on, f.dc, f.nvars));
            }
        }
    }
}

TEST(Minimise, NoneKeepsTheTermsAsWritten) {
    for (const Function& f : function_table()) {
        SCOPED_TRACE(f.name);
        Cover r = minimise(f.on, f.dc, f.nvars, at(Level::None));
        EXPECT_TRUE(same_cube_set(r, f.on));
        EXPECT_LE(r.size(), f.on.size());
    }
}

TEST(Minimise, QuickLeavesNoAbsorbedOrAdjacentTerms) {
    for (const Function& f : function_table()) {
        SCOPED_TRACE(f.name);
        Cover r = minimise(f.on, f.dc, f.nvars, at(Level::Quick));
        for (std::size_t i = 0; i < r.size(); ++i)
            for (std::size_t j = 0; j < r.size(); ++j) {
                if (i == j) continue;
                EXPECT_FALSE(contains_cube(r[i], r[j])) << to_string({r[i], r[j]}, f.nvars);
                bool adjacent = r[i].care == r[j].care && std::popcount(r[i].value ^ r[j].value) == 1;
                EXPECT_FALSE(adjacent) << to_string({r[i], r[j]}, f.nvars);
            }
    }
}

TEST(Minimise, QuickMergesToAFixpoint) {
    // Four minterms of a 2-cube merge in two rounds into one term.
    Function f = {"square", 3, {{7, 0}, {7, 1}, {7, 2}, {7, 3}}, {}};
    Cover r = minimise(f.on, f.dc, 3, at(Level::Quick));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].care, 4u);
    EXPECT_EQ(r[0].value, 0u);
}

TEST(Minimise, WithoutMergingQuickOnlyDropsAbsorbedTerms) {
    for (const Function& f : function_table()) {
        SCOPED_TRACE(f.name);
        Cover r = minimise(f.on, f.dc, f.nvars, at(Level::Quick, false));
        // Every term kept is one as written, and every term written is in one kept.
        for (const Cube& c : r)
            EXPECT_TRUE(std::find(f.on.begin(), f.on.end(), c) != f.on.end()) << to_string({c}, f.nvars);
        for (const Cube& c : f.on)
            EXPECT_TRUE(std::any_of(r.begin(), r.end(), [&](const Cube& k) { return contains_cube(k, c); }));
    }
    Function pair = {"pair", 2, {{3, 0}, {3, 1}}, {}};
    EXPECT_EQ(minimise(pair.on, pair.dc, 2, at(Level::Quick, false)).size(), 2u);
    EXPECT_EQ(minimise(pair.on, pair.dc, 2, at(Level::Quick, true)).size(), 1u);
}

}  // namespace
}  // namespace kesl::min::test
