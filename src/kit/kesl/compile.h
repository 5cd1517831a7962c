// The compiler's core: `KESL -FLAGS [LIBRARY.DL] [DEVICE] DESIGN` without
// its process. It reads DESIGN.PLD (any case of the extension) and the
// device library, parses, fits, and writes the files the options ask for
// beside the design, only when the compile succeeded (the listing is written
// either way). A run's files are one set (base/file_set.h), put in place all
// or none; two runs on one design take turns by a lock on DESIGN.PLD.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/file_set.h"
#include "kesl/design.h"
#include "kesl/fitter.h"
#include "kesl/messages.h"
#include "kesl/options.h"
#include "pld/library.h"

namespace kesl {

struct Request {
    std::string flags;               // the option letters, without '-'
    std::optional<Options> options;  // when set, these instead of flags (the --gal compile)
    std::string library;             // with option u
    std::string device;              // empty: the DEVICE line's
    std::string design;              // the design's path without its extension
    std::string exe_dir;             // where the program lies, for the default library
    std::string version;             // for the files' headers
    bool gal = false;                // --gal: also the GAL that replaces the PAL, as DESIGN.GAL.JED
    std::string gal_device;          // --gal=DEVICE: that GAL; empty: by the PAL's package
    std::string suffix;              // added to the outputs' stem (".GAL" for that GAL's files)
    // A PAL's enable pin, kept by a GAL whose registers have enable rows
    // (the PAL design's registered outputs stay enabled by that pin low).
    int register_enable_pin = 0;
    // The set the outputs join (the GAL compile of --gal joins its PAL's);
    // nullptr: the compile locks the design, makes its own set and puts it
    // in place at the end, all files or none.
    base::FileSet* outputs = nullptr;
    // Told at once, while the compile goes on: that it waits for another
    // run on the same design.
    std::function<void(const std::string&)> notice;
    // The design's text when it is not read from DESIGN.PLD (a fuse map read
    // back), and the name its messages give it.
    const std::string* source = nullptr;
    std::string source_name;
};

// Everything the output writers read.
struct Compilation {
    std::string version;
    std::string path;    // the design file as found, e.g. dir/DEMO.PLD
    std::string stem;    // dir/DEMO: outputs are stem + ".JED" ...
    std::string name;    // DEMO
    std::string source;  // the design file's text
    Options options;
    Design design;
    pld::Library library;
    const pld::Device* device = nullptr;
    std::shared_ptr<pld::Device> configured;  // a GAL's mode as the design configures it
    std::string gal_mode;                     // the GAL mode chosen and why
    Fit fit;
    std::vector<Diagnostic> diagnostics;  // parse, device and fit messages, capped
    Omitted omitted;                      // the messages past the cap
    std::vector<std::string> notes;       // one-line notes (options, device choice)
};

// A simulation option s asks for: TOVA on the vector file, with --gal for
// the GAL's files.
struct Simulation {
    std::string input;  // the design's .SI
    bool gal = false;
};

struct Outcome {
    int status = 0;  // 0 compiled; 1 errors
    // For standard error: "FILE:LINE:COL: message", then the source line
    // and a caret under the column, lines of one text.
    std::vector<std::string> errors;
    std::vector<std::string> messages;    // for standard output
    std::vector<std::string> written;     // the files of the set, by name
    bool unwritable = false;              // one could not be written: none is put in place
    std::vector<size_t> wrote_lines;      // the messages that say what was written
    bool simulate = false;                // option s and the compile succeeded
    std::string simulation_input;         // stem + ".SI", when it exists
    std::vector<Simulation> simulations;  // the PAL's and, with --gal, the GAL's
    // The JEDEC files this run replaced that held test vectors: unless a
    // simulation puts vectors back, they are dropped (main says so).
    std::vector<std::string> jedec_with_vectors;
};

// The notes for the JEDEC files of out.jedec_with_vectors that hold no test
// vectors now: "NAME.JED: test vectors dropped; simulate with j to put them
// back". Read after the simulations ran.
std::vector<std::string> dropped_vectors(const Outcome& out);

// Compiles; c is left with what was read and fitted (for tests).
Outcome compile(const Request& request, Compilation& c);

// The file STEM.EXT (stem may hold a directory part, kept as written) in
// the first of its spellings (base/spellings.h) that is a regular file, ""
// when none; with regular false, a name of any kind (a directory, a FIFO).
std::string find_with_extension(const std::string& stem, const std::string& ext, bool regular = true);

}  // namespace kesl
