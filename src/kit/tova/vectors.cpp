// The vector-file parser: one statement a line, checked as it is read, the
// first fault returned with its line.
#include "tova/vectors.h"

#include <cctype>
#include <memory>
#include <string>

#include "base/file_io.h"
#include "pld/abs_file.h"
#include "tova/files.h"

namespace tova {

namespace {

bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

struct Line {
    std::string_view s;
    size_t at = 0;
    void skip() {
        while (at < s.size() && (blank(s[at]) || s[at] == ',')) ++at;
    }
    bool end() {
        skip();
        return at >= s.size();
    }
    std::string_view word() {
        skip();
        const size_t from = at;
        while (at < s.size() && name_char(s[at])) ++at;
        return s.substr(from, at - from);
    }
};

std::string shown(char c) {
    if (std::isprint(static_cast<unsigned char>(c))) return std::string("'") + c + "'";
    const char* hex = "0123456789ABCDEF";
    const auto u = static_cast<unsigned char>(c);
    return std::string("0x") + hex[u >> 4] + hex[u & 15];
}

}  // namespace

class VectorReader::Parser {
public:
    explicit Parser(const std::string& file) : file_(file) {}
    explicit Parser(std::string_view text, const std::string& file) : lines_(text), file_(file) {}
    base::Status open() { return lines_.open(file_, base::kMaxKitInput); }
    base::Status head();
    base::Result<bool> next(Vector& v);
    void drain() { lines_.drain(); }
    void rewind() {
        lines_.rewind();
        line_ = 0;
        vf_ = {};
        pending_.clear();
        part_ = Head;
    }
    const std::optional<base::Error>& read_error() const { return lines_.error(); }
    const VectorFile& file() const { return vf_; }

private:
    // An empty file still names its line 1, where an editor can go.
    base::Error fail(const std::string& msg) const {
        return base::Error{file_, line_ > 0 ? line_ : 1, 0, msg};
    }
    // A name at the cursor, or a message why there is none.
    std::string name(Line& l, Name& out) const;
    std::string header(Line& l, std::string_view kw);
    std::string order(Line& l);
    std::string preload(Line& l);
    std::string vector(Line& l, Vector& v);
    // The next line, comment cut off, that holds more than blanks; false at
    // the end of the file or a read error.
    bool line(Line& l);

    LineReader lines_;
    std::string file_;
    int line_ = 0;
    VectorFile vf_;
    std::vector<Preset> pending_;
    enum { Head, Body, Done } part_ = Head;
};

std::string VectorReader::Parser::name(Line& l, Name& out) const {
    l.skip();
    if (l.at >= l.s.size()) return "a signal name is missing";
    if (!name_start(l.s[l.at])) return shown(l.s[l.at]) + " cannot start a signal name";
    out.text = std::string(l.word());
    out.line = line_;
    if (out.text.size() > pld::kMaxNameLength)
        return out.text + " is longer than " + std::to_string(pld::kMaxNameLength) + " characters";
    return "";
}

std::string VectorReader::Parser::order(Line& l) {
    if (vf_.order_line != 0)
        return "a second ORDER line (the first is line " + std::to_string(vf_.order_line) + ")";
    vf_.order_line = line_;
    bool bar = false;
    std::vector<std::string> seen;
    while (!l.end()) {
        if (l.s[l.at] == '|') {
            if (bar) return "ORDER has a second '|'";
            bar = true;
            ++l.at;
            continue;
        }
        Name n;
        if (std::string e = name(l, n); !e.empty()) return e;
        const std::string key = upper(n.text);
        for (const std::string& s : seen)
            if (s == key) return n.text + " is named twice in ORDER";
        seen.push_back(key);
        (bar ? vf_.outputs : vf_.inputs).push_back(n);
    }
    if (!bar) return "ORDER needs a '|' between the inputs and the outputs";
    if (vf_.inputs.empty() && vf_.outputs.empty()) return "ORDER names no signals";
    return "";
}

std::string VectorReader::Parser::preload(Line& l) {
    if (l.end()) return "PRELOAD names no register";
    while (!l.end()) {
        Preset p;
        if (std::string e = name(l, p.reg); !e.empty()) return e;
        l.skip();
        if (l.at >= l.s.size() || l.s[l.at] != '=') return "PRELOAD " + p.reg.text + " needs =0 or =1";
        ++l.at;
        l.skip();
        const char v = l.at < l.s.size() ? l.s[l.at] : '\0';
        if (v != '0' && v != '1') return "PRELOAD " + p.reg.text + " needs =0 or =1";
        ++l.at;
        p.value = v == '1';
        pending_.push_back(p);
    }
    return "";
}

std::string VectorReader::Parser::vector(Line& l, Vector& v) {
    v.line = line_;
    const size_t nin = vf_.inputs.size(), nout = vf_.outputs.size();
    bool bar = false;
    std::string values;
    for (; l.at < l.s.size(); ++l.at) {
        const char c = l.s[l.at];
        if (blank(c)) continue;
        if (c == '|') {
            if (bar) return "a vector has one '|' at most";
            if (values.size() != nin)
                return "'|' after " + std::to_string(values.size()) + " values; ORDER has " +
                       std::to_string(nin) + " inputs";
            bar = true;
            continue;
        }
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const bool input = values.size() < nin;
        if (values.size() >= nin + nout)
            return "too many values: ORDER names " + std::to_string(nin + nout) + " signals (" +
                   std::to_string(nin) + " inputs, " + std::to_string(nout) + " outputs)";
        const std::string_view allowed = input ? "01CX" : "01ZX";
        if (allowed.find(u) == std::string_view::npos) {
            const Name& col = input ? vf_.inputs[values.size()] : vf_.outputs[values.size() - nin];
            return shown(c) + " is not a value for " + (input ? "input " : "output ") + col.text +
                   (input ? " (0, 1, C or X)" : " (0, 1, Z or X)");
        }
        values += u;
    }
    if (values.size() < nin + nout)
        return "too few values: " + std::to_string(values.size()) + ", ORDER names " +
               std::to_string(nin + nout) + " (" + std::to_string(nin) + " inputs, " + std::to_string(nout) +
               " outputs)";
    v.in = values.substr(0, nin);
    v.out = values.substr(nin);
    v.preload = std::move(pending_);
    pending_.clear();
    return "";
}

std::string VectorReader::Parser::header(Line& l, std::string_view kw) {
    if (kw == "DESIGN") {
        if (!vf_.design.text.empty()) return "a second DESIGN line";
        if (std::string e = name(l, vf_.design); !e.empty()) return "DESIGN: " + e;
        // NAME.JED, or a dotted name such as NAME.GAL.JED: a fuse map.
        std::string ext;
        while (l.at < l.s.size() && l.s[l.at] == '.' && vf_.design.text.size() <= pld::kMaxNameLength) {
            ++l.at;
            ext = std::string(l.word());
            vf_.design.text += "." + ext;
        }
        if (vf_.design.text.find('.') != std::string::npos && upper(ext) != "JED")
            return "DESIGN takes a name or NAME.JED";
        if (!l.end()) return "DESIGN takes one name";
        return "";
    }
    if (kw == "DEVICE") {
        if (!vf_.device.text.empty()) return "a second DEVICE line";
        if (std::string e = name(l, vf_.device); !e.empty()) return "DEVICE: " + e;
        if (!l.end()) return "DEVICE takes one name";
        return "";
    }
    if (kw == "ORDER") return order(l);
    if (kw == "PRELOAD") return preload(l);
    if (kw.empty())
        return shown(l.s[l.at]) + " cannot start a statement (DESIGN, DEVICE, ORDER, PRELOAD or VECTORS)";
    return std::string(kw) + " is not a statement here (DESIGN, DEVICE, ORDER, PRELOAD or VECTORS)";
}

bool VectorReader::Parser::line(Line& l) {
    std::string_view s;
    while (lines_.next(s)) {
        ++line_;
        if (size_t semi = s.find(';'); semi != std::string_view::npos) s = s.substr(0, semi);
        l = Line{s};
        if (!l.end()) return true;
    }
    return false;
}

base::Status VectorReader::Parser::head() {
    Line l;
    while (line(l)) {
        const std::string_view s = l.s;
        const std::string kw = name_start(s[l.at]) ? upper(l.word()) : "";
        std::string e;
        if (kw == "VECTORS") {
            if (vf_.design.text.empty()) return fail("VECTORS before a DESIGN line");
            if (vf_.order_line == 0)
                return fail("no ORDER line: name the inputs, then '|', then the outputs");
            if (!l.end()) return fail("VECTORS takes nothing after it");
            part_ = Body;
            return base::Ok{};
        }
        if (kw == "END") return fail("END before VECTORS");
        e = header(l, kw);
        if (!e.empty()) return fail(e);
    }
    if (lines_.error()) return *lines_.error();
    return fail(vf_.design.text.empty() ? "no DESIGN line" : "no VECTORS line");
}

base::Result<bool> VectorReader::Parser::next(Vector& v) {
    Line l;
    while (line(l)) {
        if (part_ == Done) return fail("text after END");
        const size_t mark = l.at;
        const std::string kw = name_start(l.s[l.at]) ? upper(l.word()) : "";
        std::string e;
        if (kw == "END") {
            if (!l.end()) return fail("END takes nothing after it");
            if (!pending_.empty()) return fail("PRELOAD after the last vector");
            part_ = Done;
            continue;
        }
        if (kw == "PRELOAD") {
            e = preload(l);
        } else {
            l.at = mark;
            e = vector(l, v);
            if (e.empty()) return true;
        }
        if (!e.empty()) return fail(e);
    }
    if (lines_.error()) return *lines_.error();
    if (part_ == Body) return fail("no END after the vectors");
    return false;
}

VectorReader::VectorReader(const std::string& file) : p_(std::make_unique<Parser>(file)) {}
VectorReader::VectorReader(std::string_view text, const std::string& file)
    : p_(std::make_unique<Parser>(text, file)), memory_(true) {}
VectorReader::~VectorReader() = default;

base::Status VectorReader::head() {
    if (!memory_ && !opened_) {
        opened_ = true;
        if (auto o = p_->open(); !o) return o;
    }
    return p_->head();
}

void VectorReader::rewind() { p_->rewind(); }

base::Result<bool> VectorReader::next(Vector& v) { return p_->next(v); }

const VectorFile& VectorReader::file() const { return p_->file(); }

base::Status VectorReader::check() {
    base::Status s = head();
    Vector v;
    base::Result<bool> more = true;
    if (s)
        while ((more = next(v)) && *more) count_++;
    if (s && more) return s;
    // A read error further on is what read_whole would have said first.
    p_->drain();
    if (p_->read_error()) return *p_->read_error();
    return s ? more.error() : s.error();
}

base::Result<VectorFile> parse_vectors(std::string_view text, const std::string& file) {
    VectorReader r(text, file);
    if (auto h = r.head(); !h) return h.error();
    VectorFile vf = r.file();
    for (;;) {
        Vector v;
        auto more = r.next(v);
        if (!more) return more.error();
        if (!*more) return vf;
        vf.vectors.push_back(std::move(v));
    }
}

}  // namespace tova
