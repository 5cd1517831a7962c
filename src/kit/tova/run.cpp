// TOVA's run: arguments, the files beside the vector file, the simulation
// and its outputs. Every output is prepared before any is written, so an
// error leaves NAME.SO and NAME.JED as they were.
#include "tova/run.h"

#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

#include "base/file_io.h"
#include "base/file_set.h"
#include "pld/library.h"
#include "tova/design.h"
#include "tova/files.h"
#include "tova/jed_design.h"
#include "tova/jed_vectors.h"
#include "tova/report.h"
#include "tova/vector_run.h"
#include "tova/vectors.h"

namespace tova {

std::string parse_args(const std::vector<std::string>& in, Options& o, bool& help, bool& version) {
    help = version = false;
    // --gal may stand anywhere before the vector file.
    std::vector<std::string> args;
    for (size_t k = 0; k < in.size(); ++k) {
        if ((in[k] == "--gal" || in[k].rfind("--gal=", 0) == 0) && k + 1 < in.size()) {
            o.gal = true;
            o.gal_device = in[k].size() > 6 ? upper(in[k].substr(6)) : "";
        } else if (in[k] == "--device" && k + 2 < in.size()) {
            o.device = in[++k];
        } else if (in[k].rfind("--device=", 0) == 0) {
            o.device = in[k].substr(9);
        } else {
            args.push_back(in[k]);
        }
    }
    size_t i = 0;
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) return help = true, "";
    if (!args.empty() && args[0] == "--version") return version = true, "";
    if (i < args.size() && !args[i].empty() && args[i][0] == '-') {
        for (char c : args[i].substr(1)) {
            switch (c) {
                case 'l':
                    o.listing = true;
                    break;
                case 'v':
                    o.view = true;
                    break;
                case 'j':
                    o.jedec = true;
                    break;
                case 'w':
                    o.waves = true;
                    break;
                case 'd':
                    o.waves_only = true;
                    break;
                case 'u':
                    o.library = true;
                    break;
                default:
                    return std::string("unknown option '") + c + "' (options: j l v u d w)";
            }
        }
        ++i;
    }
    if (o.library) {
        if (i >= args.size()) return "option u needs a device library before the vector file";
        o.library_path = args[i++];
    }
    if (i >= args.size()) return "no vector file (NAME.SI) named";
    o.si_path = args[i++];
    if (i < args.size()) return "unexpected argument " + args[i];
    return "";
}

namespace {

int fail(std::ostream& err, const base::Error& d) {
    err << "TOVA: " << d.text() << "\n";
    return kExitError;
}

// The design's NAME.EXT beside the vector file (NAME.GAL.EXT with --gal),
// or an error that names the spellings tried and the option of KESL that
// writes it.
base::Result<std::string> design_file(const std::string& si, const VectorFile& vf, const std::string& dir,
                                      bool gal, const std::string& ext, char option) {
    const std::string full = (gal ? "GAL." : "") + ext;
    std::vector<std::string> tried;
    std::string path = find_beside(dir, vf.design.text, full, &tried);
    if (path.empty())
        return base::Error{si, vf.design.line, 0, missing_text(vf.design.text, full, tried, option, gal)};
    return path;
}

// A warning when the design's source is newer than its ABS file.
std::string stale_warning(const std::string& dir, const std::string& name, const std::string& abs) {
    const std::string pld = find_beside(dir, name, "PLD");
    if (pld.empty() || mtime_ns(pld) <= mtime_ns(abs)) return "";
    return "warning: " + abs + " is older than " + pld + ": compile it again\n";
}

base::Result<Design> load(const Options& o, const std::string& program_dir, const std::string& abs) {
    const std::string lib = o.library ? o.library_path : pld::default_library(program_dir);
    if (lib.empty()) return base::Error{"", 0, 0, "no device library: set ZRMLIB or use option u"};
    return load_design(abs, lib);
}

// DESIGN NAME.JED: the map beside the vector file, for the device of the
// command line or of the DEVICE line.
base::Result<Design> load_jed(const Options& o, const std::string& program_dir, const std::string& si,
                              const VectorFile& vf, const std::string& dir) {
    const std::string& n = vf.design.text;
    std::vector<std::string> tried;
    const std::string found = find_beside(dir, n.substr(0, n.size() - 4), n.substr(n.size() - 3), &tried);
    if (found.empty())
        return base::Error{si, vf.design.line, 0,
                           missing_text(n.substr(0, n.size() - 4), "JED", tried, 'j', false)};
    const std::string device = o.device.empty() ? vf.device.text : o.device;
    if (device.empty())
        return base::Error{si, vf.design.line, 0, n + " names no device: add a DEVICE line or --device"};
    const std::string lib = o.library ? o.library_path : pld::default_library(program_dir);
    if (lib.empty()) return base::Error{"", 0, 0, "no device library: set ZRMLIB or use option u"};
    // What load_jed_design() does, the map read in chunks: a map with many
    // V fields takes no more memory than one with none.
    auto jed = JedecFile::read(found);
    if (!jed) return jed.error();
    auto library = pld::read_library(lib);
    if (!library) return library.error();
    const pld::Device* dev = library->find(device);
    if (!dev) return base::Error{found, 0, 0, "device " + device + " is not in the library " + lib};
    return jed_design(*dev, (*jed)->jedec(), found);
}

// NAME.SO beside the vector file, in the case of the vector file's extension.
std::string so_path(const Options& o, const std::string& si, const std::string& dir,
                    const std::string& si_name) {
    const bool lower = si_name.size() > 2 && std::islower(static_cast<unsigned char>(si_name.back()));
    const std::string ext = lower ? "so" : "SO";
    return dir + stem_of(si) + (o.gal ? (lower ? ".gal." : ".GAL.") : ".") + ext;
}

// NAME.JED read for new vectors: a JEDEC file whose map is the design's.
base::Result<std::unique_ptr<JedecFile>> read_target(const std::string& path, const Design& d,
                                                     const std::string& abs) {
    auto f = JedecFile::read(path);
    if (!f) return f;
    if (auto m = (*f)->check_map(d, abs); !m) return m.error();
    return f;
}

// The report's parts as the run makes them: the table, the waveforms and
// the warnings each in a scratch file of its own (the order of the report
// is not the order they come in), a vector at a time.
struct ReportParts {
    bool table = false, waves = false;
    Scratch table_text, wave_text, warning_text;
    std::string title;
    std::string summary;

    // The whole report (what report_text() made before), chunk by chunk.
    base::Status each(const std::function<bool(std::string_view)>& f) {
        if (!f(title + "\n")) return base::Ok{};
        if (table) {
            if (auto s = table_text.read_back(f); !s) return s;
            if (!f("\n")) return base::Ok{};
        }
        if (waves) {
            if (auto s = wave_text.read_back(f); !s) return s;
            if (!f("\n")) return base::Ok{};
        }
        if (warning_text.size() > 0) {
            if (auto s = warning_text.read_back(f); !s) return s;
            if (!f("\n")) return base::Ok{};
        }
        f(summary + "\n");
        return base::Ok{};
    }
};

// Output written through a buffer to one file of a FileSet.
struct SetWriter {
    base::FileSet& set;
    size_t n;
    std::string buf;
    base::Status status = base::Ok{};
    bool put(std::string_view t) {
        buf += t;
        if (buf.size() >= size_t{64} << 10) flush();
        return status.ok();
    }
    base::Status flush() {
        if (status && !buf.empty()) status = set.write(n, buf);
        buf.clear();
        return status;
    }
};

}  // namespace

int run(const Options& o, const std::string& program_dir, std::ostream& out, std::ostream& err) {
    const std::string& si = o.si_path;
    // The whole file is read once before anything else, as a check: its
    // first fault comes before any other error, as when it was read whole.
    VectorReader reader(si);
    if (auto c = reader.check(); !c) return fail(err, c.error());
    const base::Result<VectorFile> vf = reader.file();
    const std::string dir = dir_of(si);
    // With --gal the GAL's files of the design: NAME.GAL.ABS, NAME.GAL.JED.
    const std::string name = vf->design.text + (o.gal ? ".GAL" : "");
    // j edits a file KESL writes: it waits for a compile of the design to
    // end, and holds one off, by KESL's lock on the design's source.
    base::FileLock lock;
    if (o.jedec) {
        if (const std::string pld = find_beside(dir, vf->design.text, "PLD"); !pld.empty()) {
            auto l = base::FileLock::take(
                pld, [&] { err << "TOVA: " << pld << " is being compiled; waiting for it" << std::endl; });
            if (!l) return fail(err, l.error());
            lock = std::move(*l);
        }
    }
    std::string stale;
    base::Result<Design> design = base::Error{};
    std::string abs_path;
    if (names_jedec(vf->design.text)) {
        if (o.jedec)
            return fail(err, {si, vf->design.line, 0,
                              "option j puts vectors into a compiled design's map: DESIGN names a map"});
        design = load_jed(o, program_dir, si, *vf, dir);
    } else {
        auto abs = design_file(si, *vf, dir, o.gal, "ABS", 'a');
        if (!abs) return fail(err, abs.error());
        abs_path = *abs;
        stale = stale_warning(dir, vf->design.text, abs_path);
        design = load(o, program_dir, abs_path);
    }
    if (!design) return fail(err, design.error());
    if (!o.gal_device.empty() && upper(design->model.device) != o.gal_device)
        return fail(
            err, base::Error{abs_path, 0, 0,
                             "holds a " + design->model.device + " map, not " + o.gal_device + ": compile " +
                                 upper(vf->design.text) + ".PLD with --gal=" + o.gal_device + " first"});
    auto started = VectorRun::start(*design, *vf, si);
    if (!started) return fail(err, started.error());
    VectorRun& runner = **started;

    // NAME.JED read before the vectors run, its faults told after them, as
    // when it was read once they had all passed.
    const std::string si_name = si.substr(dir.size());
    std::optional<base::Result<std::unique_ptr<JedecFile>>> jed;
    std::string jed_path;
    if (o.jedec) {
        auto path = design_file(si, *vf, dir, o.gal, "JED", 'j');
        if (!path)
            jed.emplace(path.error());
        else
            jed.emplace(read_target(jed_path = *path, *design, abs_path));
    }
    const bool report_out = o.listing || o.view;
    ReportParts parts;
    parts.table = !o.waves_only;
    parts.waves = o.waves || o.waves_only;
    parts.title = report_title(Simulation{design->name, design->model.device, {}, {}, {}, {}, 0, 0}, si_name);
    // Scratch files only for what is written: the report when it is shown
    // or listed, the JEDEC vectors when NAME.JED can take them; the
    // warnings always, for standard error.
    Scratch jed_vectors;
    const bool want_jed = jed && *jed;
    const std::pair<Scratch*, bool> scratches[] = {{&parts.table_text, report_out && parts.table},
                                                   {&parts.wave_text, report_out && parts.waves},
                                                   {&parts.warning_text, true},
                                                   {&jed_vectors, want_jed}};
    for (const auto& [scratch, needed] : scratches)
        if (needed)
            if (auto c = scratch->create(dir); !c) return fail(err, c.error());
    parts.warning_text.write(stale);

    std::vector<std::string> inputs, outputs;
    for (const Name& n : vf->inputs) inputs.push_back(n.text);
    for (const Name& n : vf->outputs) outputs.push_back(n.text);
    const TableWriter table(inputs, outputs);
    WaveWriter waves(inputs, outputs);
    const std::optional<JedecLines> lines =
        want_jed ? std::optional<JedecLines>(std::in_place, *design, *vf) : std::nullopt;
    std::string text, wave_text, jed_text;
    if (parts.table_text.is_open()) parts.table_text.write(table.head());
    if (parts.wave_text.is_open()) {
        waves.begin(wave_text);
        parts.wave_text.write(wave_text);
    }
    size_t jed_count = 0;
    {
        // The same file again (the descriptor read once), its vectors run.
        reader.rewind();
        if (auto h = reader.head(); !h) return fail(err, h.error());
        Vector v;
        std::vector<base::Error> warned;
        for (;;) {
            auto more = reader.next(v);
            if (!more) return fail(err, more.error());
            if (!*more) break;
            auto r = runner.step(v, warned);
            if (!r) return fail(err, r.error());
            const VectorResult& res = **r;
            if (parts.table_text.is_open()) {
                text.clear();
                table.row(text, runner.count() - 1, res);
                parts.table_text.write(text);
            }
            if (parts.wave_text.is_open()) {
                wave_text.clear();
                waves.add(wave_text, res);
                parts.wave_text.write(wave_text);
            }
            for (const base::Error& w : warned) parts.warning_text.write("warning: " + w.text() + "\n");
            warned.clear();
            // A failed vector keeps NAME.JED as it is: no more vectors for it.
            if (lines && runner.failed() == 0) {
                jed_text.clear();
                lines->add(jed_text, v, res);
                jed_vectors.write(jed_text);
                jed_count += JedecLines::lines(res);
            }
        }
    }
    if (parts.wave_text.is_open()) {
        wave_text.clear();
        waves.finish(wave_text);
        parts.wave_text.write(wave_text);
    }
    parts.summary = report_summary(runner.count(), runner.passed(), runner.failed());

    const bool write_jed = o.jedec && runner.failed() == 0;
    if (write_jed) {
        if (!*jed) return fail(err, jed->error());
        if (auto s = (**jed)->check_size(jed_count, lines->pins()); !s) return fail(err, s.error());
    }
    // NAME.SO and NAME.JED replaced together or not at all.
    base::FileSet outputs_set;
    if (o.listing) {
        auto n = outputs_set.open(so_path(o, si, dir, si_name));
        if (!n) return fail(err, n.error());
        SetWriter w{outputs_set, *n, {}};
        if (auto s = parts.each([&](std::string_view t) { return w.put(t); }); !s)
            return fail(err, s.error());
        if (auto s = w.flush(); !s) return fail(err, s.error());
    }
    if (write_jed) {
        auto n = outputs_set.open(jed_path);
        if (!n) return fail(err, n.error());
        if (auto s = (**jed)->write(outputs_set, *n, jed_vectors, jed_count, lines->pins()); !s)
            return fail(err, s.error());
    }
    if (auto w = outputs_set.commit(); !w) return fail(err, w.error());

    if (auto s =
            parts.warning_text.read_back([&](std::string_view t) { return static_cast<bool>(err << t); });
        !s)
        return fail(err, s.error());
    if (o.view) {
        if (auto s = parts.each([&](std::string_view t) { return static_cast<bool>(out << t); }); !s)
            return fail(err, s.error());
    } else {
        out << parts.summary << "\n";
    }
    if (o.jedec && runner.failed() > 0)
        out << upper(name) << ".JED not changed: a programmer must not test a chip against failing vectors\n";
    out.flush();
    return runner.failed() == 0 ? kExitPass : kExitFail;
}

}  // namespace tova
