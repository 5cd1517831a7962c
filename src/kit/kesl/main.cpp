// KESL, the kit's logic compiler: `KESL -FLAGS [LIBRARY.DL] [DEVICE] DESIGN`.
// main parses the arguments, runs the compile and, with option s, the
// simulator, and turns the outcome into messages and an exit status:
// 0 compiled, 1 the design has errors or a file could not be read or
// written, 2 a bad command line; with option s, the simulator's status.
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "kesl/compile.h"
#include "kesl/convert_jed.h"
#include "kesl/from_jed.h"
#include "kesl/run_tova.h"

namespace {

constexpr const char* kUsage =
    "Usage: KESL -FLAGS [--gal[=GAL]] [LIBRARY.DL] [DEVICE] DESIGN\n"
    "Logic compiler of the ZRM Starter Kit: compiles DESIGN.PLD for a device.\n"
    "\n"
    "  FLAGS      option letters: j JEDEC, h ASCII-hex, i HL, a absolute file,\n"
    "             l listing, x expanded terms, f fuse plot and chip diagram,\n"
    "             p PDIF, b Berkeley PLA, d deactivate unused OR terms,\n"
    "             r repress product-term merging, g security fuse,\n"
    "             u use LIBRARY.DL, s simulate afterwards, w waveform output,\n"
    "             m0 .. m4 minimization level (m1 by default)\n"
    "  LIBRARY.DL the device library, with option u (default: $ZRMLIB, else\n"
    "             ZRM.DL beside KESL or in ../share/zidez)\n"
    "  DEVICE     the device, e.g. P16R4 (default: the design's DEVICE line)\n"
    "  DESIGN     the design file without its .PLD extension\n"
    "  --gal      also write DESIGN.GAL.JED for the GAL that replaces the PAL\n"
    "             (G16V8 for P16L8/R4/R6/R8, G20V8 for P20L8/R4/R6/R8), also\n"
    "             when the PAL refuses the design\n"
    "  --gal=GAL  that GAL instead, of the same package (e.g. --gal=G22V10 for\n"
    "             a 24-pin PAL design)\n"
    "  --from-jed DEVICE NAME.JED\n"
    "             read a fuse map back: write NAME.PLD beside it (pins P1..Pn,\n"
    "             one minimised equation an output; --force writes over it)\n"
    "  --gal[=GAL] DEVICE OLD.JED\n"
    "             a PAL's fuse map moved to the GAL: OLD.GAL.JED, then checked\n"
    "             by TOVA --compare (exit 1 when it behaves otherwise)\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of the options: a design or device after it may begin\n"
    "             with '-'\n";

int answer(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "KESL: write error: %s\n", std::strerror(errno));
    return 1;
}

int usage_error(const std::string& what) {
    std::fprintf(stderr, "KESL: %s\nTry 'KESL --help'.\n", what.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef M_MMAP_THRESHOLD
    // A compile is short: memory it frees (the tokens, the syntax tree)
    // stays with it for what it builds next, instead of going back to the
    // system and coming again as fresh pages, each a page fault.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    // "--" ends the options: a design or device after it may begin with '-'.
    size_t dashes = args.size();
    for (size_t k = 0; k < args.size(); ++k)
        if (args[k] == "--") {
            dashes = k;
            break;
        }
    for (size_t k = 0; k < dashes; ++k) {
        if (args[k] == "--help") return answer(kUsage);
        if (args[k] == "--version") return answer(std::string("KESL ") + ZIDEZ_VERSION + "\n");
    }
    if (kesl::is_from_jed(args)) return kesl::run_from_jed(args, base::executable_dir());
    if (kesl::is_convert_jed(args)) return kesl::run_convert_jed(args, base::executable_dir(), ZIDEZ_VERSION);
    kesl::Request req;
    req.version = ZIDEZ_VERSION;
    req.exe_dir = base::executable_dir();
    std::vector<std::string> words;  // the arguments that are no option
    bool first = true;
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (k == dashes) continue;
        if (k > dashes) {
            words.push_back(a);
        } else if (a == "--gal" || a.rfind("--gal=", 0) == 0) {
            req.gal = true;  // may stand anywhere before the design
            req.gal_device = a.size() > 6 ? a.substr(6) : "";
        } else if (a.rfind("--", 0) == 0) {
            return usage_error("unknown option '" + a + "'");
        } else if (first && a.size() >= 1 && a[0] == '-') {
            req.flags = a.substr(1);
            kesl::Options options;
            std::string error;
            if (!kesl::parse_options(req.flags, options, error))
                return usage_error(error + " in '" + a + "'");
            first = false;
        } else {
            words.push_back(a);
            first = false;
        }
    }
    const bool library = req.flags.find('u') != std::string::npos;
    const size_t left = words.size();
    if (left < 1u + library || left > 2u + library)
        return usage_error("expected [LIBRARY.DL] [DEVICE] DESIGN");
    size_t i = 0;
    if (library) req.library = words[i++];
    if (words.size() - i == 2) req.device = words[i++];
    req.design = words[i];

    req.notice = [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); };
    // The compilation lives to the end of the process, which hands its
    // memory back at once: freeing a large design's trees one node at a
    // time costs more than compiling a small one.
    static kesl::Compilation* const compilation = new kesl::Compilation;
    kesl::Compilation& c = *compilation;
    const kesl::Outcome out = kesl::compile(req, c);
    for (const std::string& m : out.messages) std::printf("%s\n", m.c_str());
    std::fflush(stdout);
    for (const std::string& e : out.errors) std::fprintf(stderr, "%s\n", e.c_str());
    // Option s: the simulator on the PAL's files and, with --gal, the GAL's;
    // the first failure's status is KESL's.
    int status = out.status;
    for (const kesl::Simulation& s : out.simulations) {
        std::string error;
        const int st = kesl::run_simulator(req.exe_dir, c.options, req.library, s.input, s.gal, error);
        if (st < 0) std::fprintf(stderr, "KESL: %s\n", error.c_str());
        if (status == 0) status = st < 0 ? 1 : st;
    }
    for (const std::string& note : kesl::dropped_vectors(out)) std::printf("%s\n", note.c_str());
    // Messages that could not be written (a full disk, a closed pipe) are a
    // failure too.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "KESL: write error on standard output: %s\n", std::strerror(errno));
        if (status == 0) status = 1;
    }
    return status;
}
