// Level None: the sum of products as written, only exact duplicates removed.
#include "kesl/min/cube_index.h"
#include "kesl/min/levels.h"

namespace kesl::min {

Cover minimise_none(const Cover& on) {
    Cover out;
    CubeIndex seen(on.size());
    for (const Cube& c : on)
        if (seen.insert(c, out.size())) out.push_back(c);
    return out;
}

}  // namespace kesl::min
