// The JEDEC-file commands: their arguments, files and reports.
#include "tova/jed_run.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

#include "base/file_io.h"
#include "pld/library.h"
#include "tova/compare.h"
#include "tova/files.h"
#include "tova/jed_design.h"
#include "tova/jed_vectors.h"
#include "tova/make_vectors.h"
#include "tova/report.h"
#include "tova/run.h"
#include "tova/vector_run.h"
#include "tova/vectors.h"

namespace tova {

namespace {

struct JedArgs {
    std::string command;  // --compare, --vectors-of, --make-vectors
    bool listing = false, view = false, force = false;
    std::string library;
    std::vector<std::string> operands;
    CompareOptions compare;
};

bool number(const std::string& s, long long& v) {
    if (s.empty() || s.size() > 12) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    return true;
}

std::string parse(const std::vector<std::string>& args, JedArgs& a) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& s = args[i];
        long long n = 0;
        if (s == "--compare" || s == "--vectors-of" || s == "--make-vectors") {
            if (!a.command.empty()) return "only one of --compare, --vectors-of, --make-vectors";
            a.command = s;
        } else if (s == "--force") {
            a.force = true;
        } else if (s.rfind("--exhaustive-limit=", 0) == 0) {
            if (!number(s.substr(19), n) || n > 40) return "--exhaustive-limit takes a number up to 40";
            a.compare.exhaustive_limit = static_cast<int>(n);
        } else if (s.rfind("--random=", 0) == 0) {
            if (!number(s.substr(9), n) || n < 1) return "--random takes a number of vectors";
            a.compare.random_vectors = n;
        } else if (s.size() > 1 && s[0] == '-' && s[1] != '-') {
            for (char c : s.substr(1)) {
                if (c == 'l')
                    a.listing = true;
                else if (c == 'v')
                    a.view = true;
                else if (c == 'u') {
                    if (i + 1 >= args.size()) return "option u needs a device library";
                    a.library = args[++i];
                } else
                    return std::string("unknown option '") + c + "' here (options: l v u)";
            }
        } else if (s.rfind("--", 0) == 0) {
            return "unknown option " + s;
        } else {
            a.operands.push_back(s);
        }
    }
    return "";
}

int fail(std::ostream& err, const base::Error& e) {
    err << "TOVA: " << e.text() << "\n";
    return kExitError;
}

base::Result<pld::Library> library(const JedArgs& a, const std::string& program_dir) {
    const std::string lib = a.library.empty() ? pld::default_library(program_dir) : a.library;
    if (lib.empty()) return base::Error{"", 0, 0, "no device library: set ZRMLIB or use option u"};
    return pld::read_library(lib);
}

base::Result<Design> load(const pld::Library& lib, const std::string& device, const std::string& path) {
    const pld::Device* dev = lib.find(device);
    if (!dev) return base::Error{"", 0, 0, "device " + device + " is not in the library " + lib.path};
    auto text = base::read_whole(path, base::kMaxKitInput);
    if (!text) return text.error();
    auto jed = pld::jedec_read(*text, path);
    if (!jed) return jed.error();
    return jed_design(*dev, *jed, path);
}

int compare(const JedArgs& a, const pld::Library& lib, std::ostream& out, std::ostream& err) {
    const auto& op = a.operands;
    if (op.size() != 3 && op.size() != 4)
        return fail(err, {"", 0, 0, "--compare takes DEVICE A.JED [DEVICE] B.JED"});
    const std::string dev_b = op.size() == 4 ? op[2] : op[0];
    auto da = load(lib, op[0], op[1]);
    if (!da) return fail(err, da.error());
    auto db = load(lib, dev_b, op.back());
    if (!db) return fail(err, db.error());
    if (da->model.pins != db->model.pins)
        return fail(err, {"", 0, 0,
                          op[0] + " has " + std::to_string(da->model.pins) + " pins, " + dev_b + " " +
                              std::to_string(db->model.pins) + ": not parts for one socket"});
    const CompareResult r = compare_models(da->model, op[1], db->model, op.back(), a.compare);
    out << r.text << std::flush;
    return r.equal ? kExitPass : kExitFail;
}

// The map's V fields run as a vector file, one at a time: a column a
// signal pin; a preload vector (P on the clock pin) presets the registers
// of the next one.
struct FieldRun {
    const Design& d;
    const std::string& path;
    VectorFile head;
    std::vector<const Signal*> in, outs;
    std::vector<Preset> pending;
    size_t fields = 0;

    FieldRun(const Design& design, const std::string& p) : d(design), path(p) {
        head.design = {d.name, 0};
        for (int pin = 1; pin <= d.model.pins; ++pin)
            for (const Signal& s : d.signals)
                if (s.pin == pin) (s.output ? outs : in).push_back(&s);
        for (const Signal* s : in) head.inputs.push_back({s->name, 0});
        for (const Signal* s : outs) head.outputs.push_back({s->name, 0});
    }

    // The next V field: false when it is a preload (nothing to run yet),
    // an Error when it does not fit the device; warnings to `warn`.
    base::Result<bool> field(std::string_view v, Vector& vec, Scratch& warn) {
        const int line = static_cast<int>(++fields);
        if (static_cast<int>(v.size()) != d.model.pins)
            return base::Error{path, line, 0,
                               "V field " + std::to_string(fields) + " has " + std::to_string(v.size()) +
                                   " characters for " + std::to_string(d.model.pins) + " pins"};
        const char clk = d.model.clock_pin ? v[d.model.clock_pin - 1] : ' ';
        if (clk == 'P' || clk == 'p') {
            for (const Signal* s : outs) {
                const int cell = d.model.cell_of_pin(s->pin);
                const char c = v[s->pin - 1];
                if (d.model.cells[cell].registered && (c == '0' || c == '1'))
                    pending.push_back({{s->name, line}, c == '1'});
            }
            return false;
        }
        vec.line = line;
        vec.in.clear();
        vec.out.clear();
        for (const Signal* s : in) {
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(v[s->pin - 1])));
            vec.in += c == '0' || c == '1' || c == 'C' ? c : 'X';
        }
        for (const Signal* s : outs) {
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(v[s->pin - 1])));
            if (c == '0' || c == '1')
                warn.write("warning: " +
                           base::Error{path, line, 0,
                                       s->name + " is driven as an input; TOVA checks it as an output only"}
                               .text() +
                           "\n");
            vec.out += c == 'H' ? '1' : c == 'L' ? '0' : c == 'Z' ? 'Z' : 'X';
        }
        vec.preload = std::move(pending);
        pending.clear();
        return true;
    }
};

int vectors(const JedArgs& a, const pld::Library& lib, std::ostream& out, std::ostream& err) {
    if (a.operands.size() != 2) return fail(err, {"", 0, 0, "--vectors-of takes NAME.JED DEVICE"});
    const std::string& path = a.operands[0];
    const std::string& device = a.operands[1];
    const pld::Device* dev = lib.find(device);
    if (!dev) return fail(err, {"", 0, 0, "device " + device + " is not in the library " + lib.path});
    // Read in chunks: a map with a million V fields takes no more memory
    // than one with none.
    auto file = JedecFile::read(path);
    if (!file) return fail(err, file.error());
    auto d = jed_design(*dev, (*file)->jedec(), path);
    if (!d) return fail(err, d.error());
    if ((*file)->vectors() == 0)
        return fail(err, {path, 0, 0, "the JEDEC file has no V fields (test vectors)"});
    FieldRun fields(*d, path);
    auto started = VectorRun::start(*d, fields.head, path);
    if (!started) return fail(err, started.error());
    VectorRun& runner = **started;
    const std::string dir = dir_of(path);
    Scratch table_text, field_warnings, run_warnings;
    for (Scratch* s : {&table_text, &field_warnings, &run_warnings})
        if (auto c = s->create(dir); !c) return fail(err, c.error());
    std::vector<std::string> inputs, outputs;
    for (const Name& n : fields.head.inputs) inputs.push_back(n.text);
    for (const Name& n : fields.head.outputs) outputs.push_back(n.text);
    const TableWriter table(inputs, outputs);
    table_text.write(table.head());
    std::optional<base::Error> error;
    Vector vec;
    std::vector<base::Error> warned;
    std::string row;
    auto read = (*file)->each_vector([&](std::string_view v) {
        auto f = fields.field(v, vec, field_warnings);
        if (!f) return error = f.error(), false;
        if (!*f) return true;
        auto r = runner.step(vec, warned);
        if (!r) return error = r.error(), false;
        row.clear();
        table.row(row, runner.count() - 1, **r);
        table_text.write(row);
        for (const base::Error& w : warned) run_warnings.write("warning: " + w.text() + "\n");
        warned.clear();
        return true;
    });
    if (!read) return fail(err, read.error());
    if (error) return fail(err, *error);
    const std::string summary = report_summary(runner.count(), runner.passed(), runner.failed());
    const std::string title =
        report_title(Simulation{d->name, d->model.device, {}, {}, {}, {}, 0, 0}, path.substr(dir.size()));
    const bool warnings = field_warnings.size() + run_warnings.size() > 0;
    // The report as it reads: title, table, warnings, summary.
    auto report = [&](const std::function<bool(std::string_view)>& put) -> base::Status {
        if (!put(title + "\n")) return base::Ok{};
        if (auto s = table_text.read_back(put); !s) return s;
        if (!put("\n")) return base::Ok{};
        if (auto s = field_warnings.read_back(put); !s) return s;
        if (auto s = run_warnings.read_back(put); !s) return s;
        if (warnings && !put("\n")) return base::Ok{};
        put(summary + "\n");
        return base::Ok{};
    };
    if (a.listing) {
        const std::string name = path.substr(dir.size());
        const bool lower = !name.empty() && std::islower(static_cast<unsigned char>(name.back()));
        base::FileSet set;
        auto n = set.open(dir + stem_of(path) + (lower ? ".so" : ".SO"));
        if (!n) return fail(err, n.error());
        base::Status w = base::Ok{};
        if (auto s = report([&](std::string_view t) { return (w = set.write(*n, t)).ok(); }); !s)
            return fail(err, s.error());
        if (!w) return fail(err, w.error());
        if (auto c = set.commit(); !c) return fail(err, c.error());
    }
    auto to_err = [&](std::string_view t) { return static_cast<bool>(err << t); };
    if (auto s = field_warnings.read_back(to_err); !s) return fail(err, s.error());
    if (auto s = run_warnings.read_back(to_err); !s) return fail(err, s.error());
    if (a.view) {
        if (auto s = report([&](std::string_view t) { return static_cast<bool>(out << t); }); !s)
            return fail(err, s.error());
    } else {
        out << summary << "\n";
    }
    out << std::flush;
    return runner.failed() == 0 ? kExitPass : kExitFail;
}

// --make-vectors PATH/NAME: NAME.SI beside NAME.ABS, from its map.
int make(const JedArgs& a, const std::string& program_dir, std::ostream& out, std::ostream& err) {
    if (a.operands.size() != 1) return fail(err, {"", 0, 0, "--make-vectors takes PATH/NAME"});
    std::string path = a.operands[0];
    const std::string dir = dir_of(path);
    std::string name = path.substr(dir.size());
    for (const char* ext : {".ABS", ".PLD", ".SI"})
        if (name.size() > std::string(ext).size() &&
            upper(name.substr(name.size() - std::string(ext).size())) == ext) {
            name = stem_of(name);
            break;
        }
    if (name.empty()) return fail(err, {"", 0, 0, "--make-vectors takes PATH/NAME"});
    std::vector<std::string> tried;
    const std::string abs = find_beside(dir, name, "ABS", &tried);
    if (abs.empty()) return fail(err, {"", 0, 0, missing_text(name, "ABS", tried, 'a', false)});
    const std::string lib = a.library.empty() ? pld::default_library(program_dir) : a.library;
    if (lib.empty()) return fail(err, {"", 0, 0, "no device library: set ZRMLIB or use option u"});
    auto d = load_design(abs, lib);
    if (!d) return fail(err, d.error());
    const bool lower = std::islower(static_cast<unsigned char>(name.back()));
    const std::string si = dir + name + (lower ? ".si" : ".SI");
    if (!a.force && base::is_regular_file(si))
        return fail(err,
                    {"", 0, 0, si + " exists: TOVA --make-vectors does not write over it without --force"});
    auto m = make_vectors(*d, name, abs.substr(dir_of(abs).size()));
    if (!m) return fail(err, m.error());
    if (auto w = base::write_whole(si, m->text); !w) return fail(err, w.error());
    if (const std::string pld = find_beside(dir, name, "PLD"); !pld.empty() && mtime_ns(pld) > mtime_ns(abs))
        err << "warning: " << abs << " is older than " << pld << ": compile it again\n";
    out << "wrote " << si << ": " << m->vectors << " vectors, " << m->how << "\n" << std::flush;
    return kExitPass;
}

}  // namespace

bool is_jed_command(const std::vector<std::string>& args) {
    for (const std::string& s : args)
        if (s == "--compare" || s == "--vectors-of" || s == "--make-vectors") return true;
    return false;
}

int run_jed_command(const std::vector<std::string>& args, const std::string& program_dir, std::ostream& out,
                    std::ostream& err) {
    JedArgs a;
    if (std::string e = parse(args, a); !e.empty()) return fail(err, {"", 0, 0, e});
    if (a.command == "--make-vectors") return make(a, program_dir, out, err);
    auto lib = library(a, program_dir);
    if (!lib) return fail(err, lib.error());
    if (a.command == "--compare") return compare(a, *lib, out, err);
    return vectors(a, *lib, out, err);
}

}  // namespace tova
