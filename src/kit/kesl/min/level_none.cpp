// Level None: the sum of products as written, only exact duplicates removed.
#include <algorithm>
#include <unordered_set>

#include "kesl/min/levels.h"

namespace kesl::min {

Cover minimise_none(const Cover& on) {
    Cover out;
    std::unordered_set<Cube, CubeHash> seen;
    seen.reserve(on.size());
    for (const Cube& c : on)
        if (seen.insert(c).second) out.push_back(c);
    return out;
}

}  // namespace kesl::min
