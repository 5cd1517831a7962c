// The steps the exact and heuristic levels are built from, one file each:
// primes, the covering table and its solver, expand, irredundant, reduce.
#pragma once

#include <optional>
#include <vector>

#include "kesl/min/cube.h"

namespace kesl::min {

// The prime implicants of f; empty optional when the deadline passed first.
std::optional<Cover> primes(const Cover& f, Deadline& deadline);

// A covering problem: choose columns so that every row holds one of them.
using Row = std::vector<int>;  // sorted column numbers
struct CoverTable {
    int ncols = 0;
    std::vector<Row> rows;
};

// The covering problem of choosing cubes of cols, with the cubes of fixed
// always there, so that they cover every point of every column's cube: one
// row for each part of a column's cube, listing the columns that cover it.
std::optional<CoverTable> cover_table(const Cover& cols, const Cover& fixed, Deadline& deadline);

// A minimum set of columns meeting every row; empty optional when the
// deadline passed first.
std::optional<std::vector<int>> minimum_cover(const CoverTable& table, Deadline& deadline);
// A small set of columns meeting every row, chosen greedily.
std::vector<int> greedy_cover(const CoverTable& table);

// The heuristic loop's steps. off is the off-set, dc the don't-cares.
Cover expand(Cover f, const Cover& off);
Cover irredundant(const Cover& f, const Cover& dc);
Cover reduce(const Cover& f, const Cover& dc);
// The smallest cube containing the complement of f (empty when f is a tautology).
std::optional<Cube> complement_supercube(const Cover& f);

}  // namespace kesl::min
