// TOVA --make-vectors on an arbitrary map: the first line names a device
// and the rest is a JEDEC text for it, or an absolute file (its own DEVICE
// line names the part). A map TOVA takes yields vectors or a message; the
// vectors stay within their bound, parse back, and all pass on the map
// they were made from.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "pld/jedec.h"
#include "pld/library.h"
#include "tova/design.h"
#include "tova/jed_design.h"
#include "tova/make_vectors.h"
#include "tova/vector_run.h"
#include "tova/vectors.h"

namespace {

const std::string kLibrary = ZIDEZ_SOURCE_DIR "/kit/ZRM.DL";

const pld::Library& library() {
    static const base::Result<pld::Library> lib = pld::read_library(kLibrary);
    fz::require(static_cast<bool>(lib));
    return lib.value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Reader in{data, size};
    const std::string name = in.piece('\n');
    const std::string text = in.rest();
    base::Result<tova::Design> d = base::Error{"", 0, 0, "no map"};
    if (const auto jed = pld::jedec_read(text, "F.JED")) {
        const pld::Device* dev = library().find(name);
        if (!dev) return 0;
        d = tova::jed_design(*dev, *jed, "F.JED");
    } else {
        d = tova::load_design(fz::write_file("F.ABS", text), kLibrary);
    }
    if (!d) {
        fz::require(!d.error().message.empty());
        return 0;
    }
    // The bounds made smaller than TOVA's, so that a run stays short under
    // the sanitizers and the searches hit their limits more often.
    tova::MakeOptions o;
    o.exhaustive_inputs = 8;
    o.random_vectors = 300;
    o.max_vectors = 2000;
    o.max_steps = 20000;
    const auto made = tova::make_vectors(*d, "F", "F.ABS", o);
    if (!made) {
        fz::require(!made.error().message.empty());
        return 0;
    }
    // Every combination, walking patterns and the random ones over at most
    // 64 signals, or the registered designs' bound.
    fz::require(made->vectors <= std::max<long long>({o.max_vectors, 1 << o.exhaustive_inputs,
                                                      2 + 2 * 64 + o.random_vectors}));
    const auto vf = tova::parse_vectors(made->text, "F.SI");
    fz::require(static_cast<bool>(vf));
    const auto sim = tova::simulate(*d, *vf, "F.SI");
    fz::require(sim && static_cast<long long>(sim->results.size()) == made->vectors);
    fz::require(sim->failed == 0 && sim->passed == static_cast<int>(made->vectors));
    return 0;
}
