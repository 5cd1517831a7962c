// The compile, stage by stage: options, design file, library, device,
// parse, fit, outputs.
#include "kesl/compile.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "base/file_io.h"
#include "base/spellings.h"
#include "base/text.h"
#include "kesl/gal.h"
#include "kesl/messages.h"
#include "kesl/parser.h"
#include "kesl/writers.h"
#include "pld/jedec.h"

namespace kesl {

namespace {

std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a name that is no regular file is, for a message.
std::string kind_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "a dangling link";
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    return "not a regular file";
}

std::string device_list(const pld::Library& lib) {
    std::string s;
    for (const pld::Device& d : lib.devices) s += (s.empty() ? "" : " ") + d.name;
    return s;
}

// The options of the --gal compile: its JEDEC file, and of the PAL's
// options those that hold for the GAL too (the ABS file, listing, DOC
// sections, simulation, the fitting choices); no other output.
Options gal_options(const Options& pal) {
    Options g;
    g.jedec = true;
    g.absolute = pal.absolute;
    g.listing = pal.listing;
    g.expanded = pal.expanded;
    g.fuse_plot = pal.fuse_plot;
    g.no_merge = pal.no_merge;
    g.security = pal.security;
    g.library = pal.library;
    g.simulate = pal.simulate;
    g.waveform = pal.waveform;
    g.level = pal.level;
    return g;
}

struct OutputFile {
    bool wanted;
    const char* ext;
    std::string (*text)(const Compilation&);
};

class Compiler {
public:
    Compiler(const Request& r, Compilation& c) : req_(r), c_(c) {}

    Outcome run() {
        base::FileSet own;
        set_ = req_.outputs ? req_.outputs : &own;
        compile_all();
        if (!req_.outputs) put_in_place(own);
        return out_;
    }

private:
    // The whole compile, its files added to the set.
    void compile_all() {
        c_.version = req_.version;
        std::string error;
        if (req_.options)
            c_.options = *req_.options;
        else if (!parse_options(req_.flags, c_.options, error))
            return void(fail("KESL: " + error));
        if (!read_design()) return;
        const bool parsed = parse();
        if (parsed && read_library() && choose_device()) fit();
        std::stable_sort(c_.diagnostics.begin(), c_.diagnostics.end(),
                         [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
        for (const Diagnostic& d : c_.diagnostics)
            if (!d.warning) out_.status = 1;
        c_.omitted = cap_messages(c_.diagnostics);
        for (const Diagnostic& d : c_.diagnostics) {
            std::string report = diagnostic_report(c_.path, d, c_.source);
            report.pop_back();  // main ends each with a newline
            out_.errors.push_back(std::move(report));
        }
        for (const std::string& t : omitted_text(c_.omitted)) out_.errors.push_back(c_.path + ": " + t);
        for (const std::string& n : c_.notes) out_.messages.push_back(n);
        if (c_.options.listing) write(".LST", lst_text(c_));
        if (out_.status == 0) write_outputs();
        // The GAL's files are written whenever the design fits the GAL, also
        // when the PAL refuses it.
        if (req_.gal && parsed && c_.device) replacement();
    }

    // The run's files in place, all or none: none when one of them could not
    // be written.
    void put_in_place(base::FileSet& set) {
        if (unwritable_) {
            out_.errors.push_back("KESL: no file was replaced");
            drop_wrote_lines();
            return;
        }
        if (base::Status s = set.commit(); !s) {
            out_.status = 1;
            out_.errors.push_back("KESL: " + s.error().text() + "; no file was replaced");
            drop_wrote_lines();
        }
    }

    // The "Wrote ..." lines go: nothing was written.
    void drop_wrote_lines() {
        for (auto it = out_.wrote_lines.rbegin(); it != out_.wrote_lines.rend(); ++it)
            out_.messages.erase(out_.messages.begin() + static_cast<long>(*it));
        out_.wrote_lines.clear();
    }

    Outcome& fail(const std::string& message) {
        out_.status = 1;
        out_.errors.push_back(message);
        return out_;
    }

    bool read_design() {
        if (req_.source) {
            c_.path = req_.source_name;
            c_.stem = req_.design;
            c_.name = base_name(c_.stem);
            c_.stem += req_.suffix;
            c_.source = *req_.source;
            return true;
        }
        c_.path = find_with_extension(req_.design, "PLD");
        if (c_.path.empty()) {
            const std::string other = find_with_extension(req_.design, "PLD", false);
            if (!other.empty())
                return fail("KESL: " + other + ": " + kind_of(other) + ", not a design file"), false;
            return fail("KESL: " + req_.design + ".PLD: no such design file"), false;
        }
        c_.stem = c_.path.substr(0, c_.path.size() - 4);
        c_.name = base_name(c_.stem);
        c_.stem += req_.suffix;
        if (!req_.outputs) {
            auto lock = base::FileLock::take(c_.path, [&] {
                if (req_.notice)
                    req_.notice("KESL: " + c_.path + " is being compiled by another run; waiting for it");
            });
            if (!lock) return fail("KESL: " + lock.error().text()), false;
            lock_ = std::move(*lock);
        }
        base::Result<std::string> text = base::read_whole(c_.path, base::kMaxKitInput);
        if (!text) return fail("KESL: " + text.error().text()), false;
        c_.source = std::move(text.value());
        return true;
    }

    // The design and its errors; what could be read is fitted even so, so
    // that one run shows every error that stands on its own.
    bool parse() {
        parse_design(c_.source, c_.design, c_.diagnostics);
        return true;
    }

    bool read_library() {
        std::string path = req_.library;
        if (path.empty()) path = pld::default_library(req_.exe_dir);
        if (path.empty()) {
            c_.diagnostics.push_back(
                {"", 0, 0, "no device library: set ZRMLIB to the path of ZRM.DL, or name one with option u"});
            return false;
        }
        base::Result<pld::Library> lib = pld::read_library(path);
        if (!lib) {
            c_.diagnostics.push_back({"", 0, 0, "the device library cannot be used: " + lib.error().text()});
            return false;
        }
        c_.library = std::move(lib.value());
        return true;
    }

    bool choose_device() {
        const std::string& line = c_.design.device;
        std::string name = base::upper(req_.device);
        if (name.empty() && line.empty()) {
            c_.diagnostics.push_back({"", 0, 0, "no device: choose one, or name it in a DEVICE line"});
            return false;
        }
        if (!name.empty() && !line.empty() && name != line && req_.suffix.empty())
            c_.notes.push_back("The command line names device " + name + ", the DEVICE line " + line +
                               ": compiled for " + name + ".");
        if (name.empty()) name = line;
        c_.device = c_.library.find(name);
        if (!c_.device) {
            const int at = name == line && req_.device.empty() ? c_.design.device_line : 0;
            c_.diagnostics.push_back({"", at, at ? c_.design.device_column : 0,
                                      "unknown device " + name + " (" + c_.library.path + " has " +
                                          device_list(c_.library) + ")"});
            return false;
        }
        return true;
    }

    void fit() {
        FitOptions fo;
        fo.minimise.level = c_.options.level;
        fo.minimise.merge = !c_.options.no_merge;
        // The exact and best levels share about a second among the
        // equations, so that a whole compile stays near that.
        const long calls = std::max<long>(1, static_cast<long>(c_.design.equations.size()));
        fo.minimise.budget = std::chrono::milliseconds(std::max(20L, 900L / calls));
        fo.security = c_.options.security;
        fo.register_enable_pin = req_.register_enable_pin;
        if (c_.device->has_modes() || c_.device->has_configurable_cells()) {
            const bool cells = c_.device->has_configurable_cells();
            GalFit g = fit_gal(c_.design, *c_.device, fo, c_.name);
            if (!g.mode) {
                c_.diagnostics.insert(c_.diagnostics.end(), g.diagnostics.begin(), g.diagnostics.end());
                return;
            }
            c_.configured = g.device;
            c_.device = c_.configured.get();
            c_.gal_mode = g.why;
            c_.notes.push_back(c_.device->name + (cells ? ": " : " in ") + g.why + ".");
            if (c_.device->powerdown_pin != 0)
                c_.notes.push_back(c_.device->name + ": the power-down fuse is written off, so pin " +
                                   std::to_string(c_.device->powerdown_pin) + " is an ordinary input.");
            c_.fit = std::move(g.fit);
        } else {
            c_.fit = fit_design(c_.design, *c_.device, fo);
        }
        c_.diagnostics.insert(c_.diagnostics.end(), c_.fit.diagnostics.begin(), c_.fit.diagnostics.end());
        const Options& o = c_.options;
        if (o.pdif) c_.notes.push_back("Option p: this compiler does not write PDIF files.");
        if (o.deactivate)
            c_.notes.push_back(
                "Option d: " + c_.device->name +
                " has no programmable OR terms; its unused product terms are always left off.");
        if (o.no_merge && o.level != min::Level::Quick)
            c_.notes.push_back("Option r: product-term merging is repressed at minimization level 1 only.");
        if (c_.fit.exact_abandoned)
            c_.notes.push_back("The exact minimization ran out of time; the best cover found is used.");
    }

    void write(const char* ext, const std::string& text) {
        const std::string path = c_.stem + ext;
        base::Status s = set_->add(path, text);
        if (!s) {
            out_.status = 1;
            unwritable_ = out_.unwritable = true;
            out_.errors.push_back("KESL: " + s.error().text());
            return;
        }
        out_.written.push_back(base_name(path));
    }

    void write_outputs() {
        const Options& o = c_.options;
        const OutputFile files[] = {
            {o.jedec, ".JED", jed_text},
            {o.hex, ".HEX", hex_text},
            {o.hl, ".HL", hl_text},
            {o.pla, ".PLA", pla_text},
            {o.absolute || o.simulate, ".ABS", abs_text},
            {o.expanded || o.fuse_plot, ".DOC", doc_text},
        };
        // Every text is made before any file is replaced.
        std::vector<std::pair<const char*, std::string>> texts;
        for (const OutputFile& f : files)
            if (f.wanted) texts.emplace_back(f.ext, f.text(c_));
        if (o.jedec) note_vectors();
        for (const auto& [ext, text] : texts) write(ext, text);
        int used = 0, available = 0;
        for (const pld::OutputCell& cell : c_.device->outputs) available += cell.terms();
        for (const FittedOutput& f : c_.fit.outputs) used += static_cast<int>(f.terms.size());
        out_.messages.push_back(c_.path + ": compiled for " + c_.device->name + ", " + std::to_string(used) +
                                " of " + std::to_string(available) + " product terms used.");
        if (!out_.written.empty()) {
            std::string names;
            for (const std::string& n : out_.written) names += (names.empty() ? "" : ", ") + n;
            out_.wrote_lines.push_back(out_.messages.size());
            out_.messages.push_back("Wrote " + names + ".");
        }
        if (out_.status == 0 && o.simulate) {
            out_.simulate = true;
            // The GAL's files share the design's vector file.
            const std::string si_stem = c_.stem.substr(0, c_.stem.size() - req_.suffix.size());
            out_.simulation_input = find_with_extension(si_stem, "SI");
            if (out_.simulation_input.empty())
                out_.messages.push_back("Option s: there is no " + c_.name + ".SI to simulate.");
            else
                out_.simulations.push_back({out_.simulation_input, !req_.suffix.empty()});
        }
    }

    // The NAME.JED about to be replaced, when it holds test vectors.
    void note_vectors() {
        const std::string found = find_with_extension(c_.stem, "JED");
        if (found.empty()) return;
        base::Result<std::string> old = base::read_whole(found, base::kMaxKitInput);
        if (!old) return;
        base::Result<pld::Jedec> jed = pld::jedec_read(*old, found);
        if (jed && !jed->vectors.empty()) out_.jedec_with_vectors.push_back(c_.stem + ".JED");
    }

    static bool is_gal(const pld::Device& d) { return d.has_modes() || d.has_configurable_cells(); }

    // The GAL --gal or --gal=DEVICE names for the PAL; "" after an error.
    std::string replacement_device(const std::string& pal, int pins) {
        const std::string not_written = "; " + c_.name + ".GAL.JED not written";
        if (req_.gal_device.empty()) {
            std::string gal = gal_for(pal);
            if (gal.empty())
                fail("KESL: --gal: " + pal +
                     " has no GAL replacement (G16V8 takes the place of P16L8, P16R4, P16R6 "
                     "and P16R8, G20V8 that of P20L8, P20R4, P20R6 and P20R8; --gal=G22V10 takes "
                     "a 24-pin design)" +
                     not_written);
            return gal;
        }
        const std::string gal = base::upper(req_.gal_device);
        const pld::Device* d = c_.library.find(gal);
        if (!d || !is_gal(*d)) {
            fail("KESL: --gal=" + req_.gal_device + ": " + (d ? gal + " is not a GAL" : "no such device") +
                 " (" + c_.library.path + " has " + device_list(c_.library) + ")" + not_written);
            return {};
        }
        if (d->pins != pins) {
            fail("KESL: --gal=" + gal + ": " + pal + " has " + std::to_string(pins) + " pins, " + gal + " " +
                 std::to_string(d->pins) + ": another package" + not_written);
            return {};
        }
        return gal;
    }

    // --gal: the same design compiled for the GAL that takes the PAL's
    // socket, into STEM.GAL.JED (and STEM.GAL.ABS, .LST, .DOC when the PAL's
    // are asked for).
    void replacement() {
        if (c_.configured || is_gal(*c_.device)) {
            if (out_.status == 0)
                out_.messages.push_back("--gal: " + c_.device->name + " is a GAL already; " + c_.name +
                                        ".JED is its file.");
            return;
        }
        const std::string gal = replacement_device(c_.device->name, c_.device->pins);
        if (gal.empty()) return;
        Request r = req_;
        r.gal = false;
        r.device = gal;
        r.suffix = ".GAL";
        r.options = gal_options(c_.options);
        if (c_.library.find(gal)->has_configurable_cells()) r.register_enable_pin = c_.device->enable;
        r.outputs = set_;
        Compilation g;
        const Outcome o = compile(r, g);
        if (o.status != 0) out_.status = o.status;
        unwritable_ = unwritable_ || o.unwritable;
        out_.errors.insert(out_.errors.end(), o.errors.begin(), o.errors.end());
        for (size_t line : o.wrote_lines) out_.wrote_lines.push_back(out_.messages.size() + line);
        out_.messages.insert(out_.messages.end(), o.messages.begin(), o.messages.end());
        out_.simulations.insert(out_.simulations.end(), o.simulations.begin(), o.simulations.end());
        out_.jedec_with_vectors.insert(out_.jedec_with_vectors.end(), o.jedec_with_vectors.begin(),
                                       o.jedec_with_vectors.end());
    }

    const Request& req_;
    Compilation& c_;
    Outcome out_;
    base::FileSet* set_ = nullptr;
    base::FileLock lock_;      // on the design, while its files are made
    bool unwritable_ = false;  // a file of this run or its GAL's could not be added to the set
};

}  // namespace

std::string find_with_extension(const std::string& stem, const std::string& ext, bool regular) {
    // The directory part as written; the name in the spellings of
    // base/spellings.h (tried by name, no directory is read).
    const size_t cut = stem.rfind('/') + 1;  // 0 without a '/'
    const std::string dir = stem.substr(0, cut);
    const std::vector<std::string> names = base::spellings(stem.substr(cut), ext);
    if (regular) return base::find_spelling(dir, names);
    for (const std::string& n : names) {
        struct stat st {};
        if (::lstat((dir + n).c_str(), &st) == 0) return dir + n;
    }
    return {};
}

Outcome compile(const Request& request, Compilation& c) { return Compiler(request, c).run(); }

std::vector<std::string> dropped_vectors(const Outcome& out) {
    std::vector<std::string> notes;
    for (const std::string& path : out.jedec_with_vectors) {
        base::Result<std::string> text = base::read_whole(path, base::kMaxKitInput);
        base::Result<pld::Jedec> jed =
            text ? pld::jedec_read(*text, path) : base::Result<pld::Jedec>(text.error());
        if (jed && !jed->vectors.empty()) continue;
        notes.push_back(base_name(path) + ": test vectors dropped; simulate with j to put them back");
    }
    return notes;
}

}  // namespace kesl
