// Test vectors made from a compiled design's own map, so that they pass on
// it by construction and catch a chip or a design that behaves otherwise.
// Combinational: every input combination when the inputs number at most
// 12, else all low, all high, walking ones, walking zeros and 4,000 random
// vectors. Registered: the states reachable from the start TOVA simulates
// (every register 0 as the design names it) by clocking with those inputs,
// each state preloaded and followed by clocked inputs, at most 10,000
// vectors in all. The expected outputs are what the simulator shows; a map
// whose outputs do not settle at one of the vectors gets none, since that
// vector could not pass.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "tova/design.h"

namespace tova {

struct MakeOptions {
    int exhaustive_inputs = 12;     // every combination up to this many inputs
    int random_vectors = 4000;      // else walking patterns and this many random ones
    long long max_vectors = 10000;  // registered designs: the bound on the vectors
    long long max_steps = 2000000;  // the search for reachable states stops here
    std::uint64_t seed = 1;
};

struct MadeVectors {
    std::string text;  // the vector file
    long long vectors = 0;
    std::string how;  // one line: what the vectors cover
};

// `name` is the design's name as the DESIGN line gives it; `source` the
// file the map came from, for the file's heading.
base::Result<MadeVectors> make_vectors(const Design& d, const std::string& name, const std::string& source,
                                       const MakeOptions& o = {});

}  // namespace tova
