// The minimisation levels and the steps they share; minimise() dispatches.
#pragma once

#include <optional>

#include "kesl/min/cube.h"

namespace kesl::min {

Cover minimise_none(const Cover& on);
Cover minimise_quick(const Cover& on, bool merge);
// Quick's merging: pairs of terms of f (no term contained in another) that
// differ in one literal merged, until no pair is left.
Cover merged(Cover f);
// Empty optional when the deadline passed first.
std::optional<Cover> minimise_exact(const Cover& on, const Cover& dc, Deadline& deadline);
Cover minimise_heuristic(const Cover& on, const Cover& dc);
Cover minimise_best(const Cover& on, const Cover& dc, std::chrono::milliseconds budget, Report& report);

}  // namespace kesl::min
