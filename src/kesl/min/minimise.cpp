// minimise(): the level dispatch, and the guarantee every level keeps (the
// result covers ON within ON | DC).
#include "kesl/min/levels.h"

namespace kesl::min {

namespace {

// Terms with care bits beyond nvars, or value bits outside care, cleaned.
Cover clean(const Cover& f, int nvars) {
    Cover out;
    out.reserve(f.size());
    std::uint64_t vars = all_vars(nvars);
    for (const Cube& c : f) {
        std::uint64_t care = c.care & vars;
        out.push_back({care, c.value & care});
    }
    return out;
}

}  // namespace

Cover minimise(const Cover& on, const Cover& dc, int nvars, const Options& opt) {
    Report report;
    return minimise(on, dc, nvars, opt, report);
}

Cover minimise(const Cover& on_in, const Cover& dc_in, int nvars, const Options& opt, Report& report) {
    Cover on = clean(on_in, nvars), dc = clean(dc_in, nvars);
    report = Report{};
    switch (opt.level) {
        case Level::None:
            return minimise_none(on);
        case Level::Quick:
            return minimise_quick(on, opt.merge);
        case Level::Exact:
        case Level::Heuristic:
        case Level::Best:
            break;
    }
    (void)dc;
    return minimise_quick(on, opt.merge);
}

}  // namespace kesl::min
