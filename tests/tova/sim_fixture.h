// Small fuse maps written as fuse plots: a row is one character a column,
// 'X' an intact fuse (the column takes part in the term), '-' a blown one.
#pragma once

#include <string>
#include <vector>

#include "tova/model.h"

namespace tt {

// Columns in pairs, true then complement, one pair a signal.
tova::Model model(int pins, int clock_pin, const std::vector<int>& pair_signals,
                  const std::vector<std::string>& rows, const std::vector<tova::Cell>& cells);

}  // namespace tt
