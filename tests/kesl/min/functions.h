// Test functions for the minimisers, and a truth table to check results by.
#pragma once

#include <string>
#include <vector>

#include "kesl/min/minimise.h"

namespace kesl::min::test {

struct Function {
    std::string name;
    int nvars;
    Cover on, dc;
};

// Random, parity, majority, constants and hand-made functions of 1 to 8 inputs.
std::vector<Function> function_table();
// A random function: each point on with probability p_on, else don't-care
// with probability p_dc; written as minterms, or as random cubes when cubes > 0.
Function random_function(int nvars, unsigned seed, double p_on, double p_dc, int cubes = 0);

// The function's points, one bit a point (nvars <= 20).
std::vector<bool> truth(const Cover& f, int nvars);

// Empty when f covers on within on | dc, else the first point that fails.
std::string check_implements(const Cover& f, const Cover& on, const Cover& dc, int nvars);

std::string to_string(const Cover& f, int nvars);

}  // namespace kesl::min::test
