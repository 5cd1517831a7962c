// KESL --from-jed on an arbitrary JEDEC text for one of a few devices (the
// first line names it; else one is picked by the input's size): the map is
// read back to a design, or refused with a message about the file. A design
// read back parses without errors, fits its device, and the map it fits to
// behaves as the original at every pin under TOVA's compare.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kesl/fitter.h"
#include "kesl/from_jed.h"
#include "kesl/gal.h"
#include "kesl/parser.h"
#include "pld/jedec.h"
#include "pld/library.h"
#include "tova/compare.h"
#include "tova/jed_design.h"

namespace {

const pld::Library& library() {
    static const base::Result<pld::Library> lib = pld::read_library(ZIDEZ_SOURCE_DIR "/kit/ZRM.DL");
    fz::require(static_cast<bool>(lib));
    return lib.value();
}

constexpr const char* kDevices[] = {"P16L8", "P16R4", "P20R8", "G16V8", "G20V8", "G22V10", "A22V10"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Reader in{data, size};
    const std::string name = in.piece('\n');
    const std::string text = in.rest();
    const pld::Device* dev = library().find(name);
    if (!dev) dev = library().find(kDevices[size % std::size(kDevices)]);
    fz::require(dev != nullptr);
    const auto jed = pld::jedec_read(text, "F.JED");
    if (!jed) return 0;
    const auto design = kesl::design_from_map(*dev, *jed, "F.JED");
    if (!design) {
        fz::require(design.error().file == "F.JED" && !design.error().message.empty());
        return 0;
    }

    kesl::Design d;
    std::vector<kesl::Diagnostic> diagnostics;
    fz::require(kesl::parse_design(*design, d, diagnostics));
    kesl::FitOptions fo;
    fo.minimise.level = kesl::min::Level::Quick;
    pld::Jedec back;
    if (dev->has_modes() || dev->has_configurable_cells()) {
        const kesl::GalFit g = kesl::fit_gal(d, *dev, fo, "F");
        fz::require(g.mode != nullptr && !g.fit.failed());
        back.fuses = g.fit.fuses;
    } else {
        const kesl::Fit fit = kesl::fit_design(d, *dev, fo);
        fz::require(!fit.failed());
        back.fuses = fit.fuses;
    }

    const auto a = tova::jed_design(*dev, *jed, "F.JED");
    const auto b = tova::jed_design(*dev, back, "B.JED");
    fz::require(a && b);
    tova::CompareOptions o;
    o.exhaustive_limit = 14;
    o.random_vectors = 4096;
    const tova::CompareResult r = tova::compare_models(a->model, "F.JED", b->model, "B.JED", o);
    fz::require(r.equal || r.text.find("undecided") != std::string::npos);
    return 0;
}
