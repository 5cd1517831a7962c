// A design on a GAL: the mode chosen from its equations (a registered
// equation needs registered mode, an .OE term complex or registered mode,
// else simple mode first, but complex mode where simple mode would drive a
// centre pin the design leaves unused), each cell configured for its use, and every
// output's polarity set by its XOR fuse: the OR computes the signal itself,
// or its complement when only that fits the cell's rows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kesl/fitter.h"
#include "pld/gal.h"

namespace kesl {

struct GalFit {
    std::shared_ptr<pld::Device> device;  // the configured mode; fit points into it
    const pld::Device* mode = nullptr;    // nullptr when no mode takes the design
    std::vector<pld::GalCell> cells;
    Fit fit;
    std::string why;                      // the mode chosen and why, for the listing
    std::vector<Diagnostic> diagnostics;  // when no mode takes it: each mode's reasons
};

GalFit fit_gal(const Design& design, const pld::Device& gal, const FitOptions& options,
               const std::string& name);

// The GAL that takes a PAL's place in its socket, "" when there is none.
std::string gal_for(const std::string& pal);

}  // namespace kesl
