// The JEDEC vectors of a simulated vector file, from the design's view of
// each vector (expected outputs as H, L, Z) turned into pin levels.
#include "tova/jed_vectors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>

#include "base/file_io.h"
#include "pld/jedec.h"

namespace tova {

JedecLines::JedecLines(const Design& d, const VectorFile& head) : clock_pin_(d.model.clock_pin) {
    blank_.assign(static_cast<size_t>(d.model.pins), 'X');
    for (int p : d.power_pins) blank_[p - 1] = 'N';
    for (const Name& n : head.inputs) {
        const Signal* sig = d.find(n.text);
        in_.push_back({sig->pin, sig->active_low});
    }
    for (const Name& n : head.outputs) {
        const Signal* sig = d.find(n.text);
        out_.push_back({sig->pin, sig->active_low});
    }
}

void JedecLines::add(std::string& out, const Vector& v, const VectorResult& r) const {
    if (!r.registers.empty()) {
        // A preload vector: P on the clock pin, the registers' pin levels.
        const size_t at = out.size();
        out += blank_;
        out[at + clock_pin_ - 1] = 'P';
        for (auto [pin, level] : r.registers) out[at + pin - 1] = level ? '1' : '0';
    }
    const size_t at = out.size();
    out += blank_;
    for (size_t c = 0; c < v.in.size(); ++c) {
        const char x = v.in[c];
        out[at + in_[c].pin - 1] = x == 'C' || x == 'X' ? x : ((x == '1') != in_[c].active_low ? '1' : '0');
    }
    for (size_t c = 0; c < v.out.size(); ++c) {
        const char x = v.out[c];
        out[at + out_[c].pin - 1] = x == 'Z' || x == 'X' ? x : ((x == '1') != out_[c].active_low ? 'H' : 'L');
    }
}

std::vector<std::string> jedec_vectors(const Design& d, const VectorFile& vf, const Simulation& sim) {
    const JedecLines lines(d, vf);
    std::vector<std::string> out;
    std::string both;
    for (size_t i = 0; i < vf.vectors.size() && i < sim.results.size(); ++i) {
        both.clear();
        lines.add(both, vf.vectors[i], sim.results[i]);
        for (size_t at = 0; at < both.size(); at += lines.pins())
            out.push_back(both.substr(at, lines.pins()));
    }
    return out;
}

namespace {

// Why the file's map is not the simulated one; "" when it is.
std::string map_difference(const pld::Jedec& j, const Design& d) {
    if (j.fuses.size() != d.fuses.size())
        return "it has " + std::to_string(j.fuses.size()) + " fuses, the design " +
               std::to_string(d.fuses.size());
    for (int n = 0; n < d.fuses.size(); ++n)
        if (j.fuses.get(n) != d.fuses.get(n)) return "fuse " + std::to_string(n) + " differs";
    if (j.security != d.security) return "the security fuse differs";
    return "";
}

}  // namespace

base::Result<std::string> jedec_set_vectors(const std::string& jed, const std::string& file, const Design& d,
                                            const std::string& abs, const std::vector<std::string>& vectors) {
    auto j = pld::jedec_read(jed, file);
    if (!j) return j.error();
    if (const std::string why = map_difference(*j, d); !why.empty())
        return base::Error{"", 0, 0,
                           file + " does not hold the map of " + abs + ": " + why + "; compile again"};
    // Each vector adds its characters and "\nV12345 " and "*": refused before
    // the file is made when the kit could not read it back.
    size_t size = jed.size();
    for (const std::string& v : vectors) size += v.size() + 16;
    if (size > base::kMaxKitInput)
        return base::Error{"", 0, 0,
                           file + " cannot take " + std::to_string(vectors.size()) +
                               " vectors: it would be larger than the " +
                               std::to_string(base::kMaxKitInput >> 20) + " MB the kit reads"};
    j->vectors = vectors;
    return pld::jedec_write(*j);
}

namespace {

constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';
constexpr size_t kChunk = size_t{64} << 10;

bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string size_text(size_t cap) {
    constexpr size_t kMB = size_t{1} << 20;
    if (cap >= kMB && cap % kMB == 0) return std::to_string(cap / kMB) + " MB";
    return std::to_string(cap) + " bytes";
}

// What the kit's reader takes as a sent transmission checksum: up to four
// hex digits after ETX, blanks around them; 0 for none.
unsigned sent_checksum(std::string_view tail) {
    tail = tail.substr(0, 5);
    while (!tail.empty() && space(tail.front())) tail.remove_prefix(1);
    while (!tail.empty() && space(tail.back())) tail.remove_suffix(1);
    tail = tail.substr(0, 4);
    unsigned v = 0;
    if (tail.empty()) return 0;
    const auto [end, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), v, 16);
    return ec == std::errc() && end == tail.data() + tail.size() ? v : 0;
}

}  // namespace

// The file split as the kit's reader splits it: the text before STX, the
// header up to the first '*', the '*'-ended fields, the rest before ETX,
// and what follows ETX. Fed a chunk at a time. Reducing, it makes the
// file's text with each run of V fields standing as one empty V field
// with at most one line end, remembering the line ends it left out so
// that a line the reader names in it can be turned into the file's own;
// comparing, it hands each V field's test characters to a callback.
struct JedecFile::Scan {
    bool reduce = true;
    std::function<bool(std::string_view)> on_vector;  // comparing: false stops

    enum { Before, Header, Fields, Tail } zone = Before;
    std::string reduced;
    int reduced_lines = 0;                  // '\n' in reduced
    std::vector<std::pair<int, int>> runs;  // (reduced line of a run, line ends it left out)
    uint64_t at = 0, etx_at = 0;
    unsigned sum = 0;
    int lines = 0, etx_line = 0;  // '\n' met; the line of ETX
    size_t vectors = 0;
    bool stopped = false;
    std::string tail;

    // The field being read.
    std::string seg;  // its text while it is not known to be a V field
    bool seg_blank = true, seg_v = false, digits = true;
    int seg_nl = 0;
    bool seg_crlf = false;
    char prev = 0;
    std::string chars;  // comparing: its test characters
    // The run of V fields before it.
    bool in_run = false;
    int run_nl = 0;
    bool run_crlf = false;

    void put(std::string_view t) {
        if (!reduce) return;
        reduced += t;
        reduced_lines += static_cast<int>(std::count(t.begin(), t.end(), '\n'));
    }
    void end_run() {
        if (!in_run) return;
        if (run_nl > 0) runs.emplace_back(reduced_lines + 1, run_nl - 1);
        put(run_nl == 0 ? "V*" : run_crlf ? "V\r\n*" : "V\n*");
        in_run = false;
        run_nl = 0;
        run_crlf = false;
    }
    void new_field() {
        seg.clear();
        seg_blank = true;
        seg_v = false;
        digits = true;
        seg_nl = 0;
        seg_crlf = false;
        chars.clear();
    }
    // A V field's first character met: what was held of it was blanks.
    void becomes_v() {
        seg_v = true;
        seg_nl = static_cast<int>(std::count(seg.begin(), seg.end(), '\n'));
        seg_crlf = seg.find("\r\n") != std::string::npos;
        seg.clear();
    }

    void byte(char c) {
        if (c == '\n') ++lines;
        switch (zone) {
            case Before:
                put(std::string_view(&c, 1));
                if (c == kStx) {
                    zone = Header;
                    sum = static_cast<unsigned char>(c);
                }
                break;
            case Header:
                put(std::string_view(&c, 1));
                sum += static_cast<unsigned char>(c);
                if (c == '*') zone = Fields, new_field();
                if (c == kEtx) etx();
                break;
            case Fields:
                sum += static_cast<unsigned char>(c);
                field_byte(c);
                break;
            case Tail:
                tail += c;
                break;
        }
        prev = c;
        ++at;
    }

    void field_byte(char c) {
        if (seg_v) {
            if (c == '*') {
                ++vectors;
                if (!reduce && on_vector && !on_vector(chars)) stopped = true;
                in_run = true;
                run_nl += seg_nl;
                run_crlf = run_crlf || seg_crlf;
                new_field();
            } else if (c == kEtx) {
                // A V field without its '*': the reader refuses it at its start.
                end_run();
                put(seg_nl == 0 ? "V" : seg_crlf ? "V\r\n" : "V\n");
                put(std::string_view(&c, 1));
                etx();
            } else {
                if (c == '\n') ++seg_nl, seg_crlf = seg_crlf || prev == '\r';
                if (digits && std::isdigit(static_cast<unsigned char>(c))) return;
                digits = false;
                if (!reduce && !space(c)) chars += c;
            }
            return;
        }
        if (seg_blank && (c == 'V' || c == 'v')) {
            becomes_v();
            return;
        }
        seg_blank = seg_blank && space(c);
        seg += c;
        if (c == '*' || c == kEtx) {
            end_run();
            put(seg);
            if (c == kEtx) {
                etx();
                return;
            }
            new_field();
        }
    }

    void etx() {
        zone = Tail;
        etx_at = at;
        etx_line = lines + 1;
    }

    // Pre: every chunk fed. The reduced text's end: what follows ETX with
    // a checksum of 0 ("not computed") before it, which the reader does
    // not check; the file's own is checked against `sum` by the caller.
    std::string after() const {
        size_t hex = 0;
        while (hex < tail.size() && std::isxdigit(static_cast<unsigned char>(tail[hex]))) ++hex;
        return tail.substr(hex);
    }
    void finish() {
        if (zone == Tail) put("0" + after());
        // A file cut short: the field being read is text like any other.
        if (zone == Fields) {
            end_run();
            if (seg_v) put(seg_nl == 0 ? "V" : seg_crlf ? "V\r\n" : "V\n");
            put(seg);
        }
    }
    // A line of the reduced text as a line of the file.
    int file_line(int line) const {
        int add = 0;
        for (const auto& [start, left_out] : runs)
            if (start < line) add += left_out;
        return line + add;
    }
};

JedecFile::~JedecFile() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// Feeds the file's bytes to f a chunk at a time; false and the reason when
// a read fails.
template <class F>
bool each_chunk(int fd, uint64_t size, std::string& why, F f) {
    std::string chunk(kChunk, '\0');
    for (uint64_t at = 0; at < size;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, size - at));
        errno = 0;
        const size_t got = base::pread_full(fd, chunk.data(), want, at);
        if (got == 0) {
            if (errno != 0) return why = std::strerror(errno), false;
            break;
        }
        if (!f(std::string_view(chunk).substr(0, got))) break;
        at += got;
    }
    return true;
}

}  // namespace

base::Result<std::unique_ptr<JedecFile>> JedecFile::read(const std::string& path) {
    std::unique_ptr<JedecFile> t(new JedecFile);
    t->path_ = path;
    std::string reason;
    t->fd_ = base::open_regular(path, &reason);
    if (t->fd_ < 0) {
        if (reason == "not a regular file") return base::Error{path, 0, 0, "cannot read: not a regular file"};
        return base::Error{path, 0, 0, "cannot open: " + reason};
    }
    struct stat st {};
    if (::fstat(t->fd_, &st) != 0)
        return base::Error{path, 0, 0, std::string("cannot read: ") + std::strerror(errno)};
    t->size_ = static_cast<uint64_t>(st.st_size);
    if (t->size_ > base::kMaxKitInput)
        return base::Error{path, 0, 0, "cannot read: larger than " + size_text(base::kMaxKitInput)};
    Scan scan;
    std::string why;
    uint64_t seen = 0;
    const bool read_ok = each_chunk(t->fd_, t->size_, why, [&](std::string_view c) {
        for (char ch : c) scan.byte(ch);
        seen += c.size();
        return true;
    });
    if (!read_ok) return base::Error{path, 0, 0, "cannot read: " + why};
    t->size_ = seen;
    scan.finish();
    auto j = pld::jedec_read(scan.reduced, path);
    if (!j) {
        base::Error e = j.error();
        if (e.line > 0) e.line = scan.file_line(e.line);
        return e;
    }
    // The transmission checksum the reduced text left unchecked.
    if (const unsigned sent = sent_checksum(scan.tail); sent != 0 && sent != (scan.sum & 0xFFFF))
        return base::Error{path, scan.etx_line, 0,
                           "transmission checksum is " + pld::checksum_hex(sent) + ", the file sums to " +
                               pld::checksum_hex(scan.sum & 0xFFFF)};
    t->etx_at_ = scan.etx_at;
    t->sum_ = scan.sum & 0xFFFF;
    t->old_vectors_ = scan.vectors;
    t->jed_ = std::move(*j);
    return t;
}

base::Status JedecFile::check_map(const Design& d, const std::string& abs) const {
    if (const std::string why = map_difference(jed_, d); !why.empty())
        return base::Error{"", 0, 0,
                           path_ + " does not hold the map of " + abs + ": " + why + "; compile again"};
    return base::Ok{};
}

base::Status JedecFile::each_vector(const std::function<bool(std::string_view)>& f) const {
    Scan scan;
    scan.reduce = false;
    scan.on_vector = f;
    std::string why;
    const bool ok = each_chunk(fd_, size_, why, [&](std::string_view c) {
        for (char ch : c) {
            scan.byte(ch);
            if (scan.stopped) return false;
        }
        return true;
    });
    if (!ok) return base::Error{path_, 0, 0, "cannot read: " + why};
    return base::Ok{};
}

base::Status JedecFile::check_size(size_t count, size_t width) const {
    // Each vector adds its characters and "\nV12345 " and "*": refused before
    // the file is made when the kit could not read it back.
    if (size_ + count * (width + 16) > base::kMaxKitInput)
        return base::Error{"", 0, 0,
                           path_ + " cannot take " + std::to_string(count) +
                               " vectors: it would be larger than the " +
                               std::to_string(base::kMaxKitInput >> 20) + " MB the kit reads"};
    return base::Ok{};
}

base::Result<bool> JedecFile::same_vectors(Scratch& vectors, size_t count, size_t width) const {
    if (count != old_vectors_) return false;
    if (count == 0) return true;
    // The file's V fields read again, each against its record in the
    // scratch; the records fetched a chunk at a time.
    std::string held;
    size_t held_from = 0, seen = 0;
    const size_t per_chunk = std::max<size_t>(1, kChunk / std::max<size_t>(width, 1));
    base::Status back = base::Ok{};
    bool same = true;
    auto read = each_vector([&](std::string_view chars) {
        const size_t k = seen++;
        if (k >= count) return same = false;
        if (k < held_from || k >= held_from + held.size() / width) {
            const size_t n = std::min(per_chunk, count - k);
            back = vectors.read_at(static_cast<uint64_t>(k) * width, held, n * width);
            if (!back) return same = false;
            held_from = k;
        }
        same = std::string_view(held).substr((k - held_from) * width, width) == chars;
        return same;
    });
    if (!back) return back.error();
    if (!read) return read.error();
    return same && seen == count;
}

base::Status JedecFile::write(base::FileSet& set, size_t n, Scratch& vectors, size_t count,
                              size_t width) const {
    std::string out;
    base::Status w = base::Ok{};
    auto emit = [&](std::string_view t, unsigned* sum) {
        if (sum)
            for (char c : t) *sum += static_cast<unsigned char>(c);
        out += t;
        if (out.size() >= kChunk) {
            if (w) w = set.write(n, out);
            out.clear();
        }
    };
    const pld::JedecSource& src = *jed_.source;
    auto same = same_vectors(vectors, count, width);
    if (!same) return same.error();
    if (*same) {
        // Only the checksum is written anew: the file's text up to ETX as it is.
        std::string why;
        uint64_t done = 0;
        const bool ok = each_chunk(fd_, etx_at_ + 1, why, [&](std::string_view c) {
            emit(c, nullptr);
            done += c.size();
            return true;
        });
        if (!ok || done != etx_at_ + 1) return base::Error{path_, 0, 0, "cannot read: " + why};
        emit(pld::checksum_hex(sum_) + src.after, nullptr);
    } else {
        unsigned sum = 0;
        emit(src.before, nullptr);
        emit(std::string(1, kStx), &sum);
        // The file's own fields without its V and QV fields; the new QV
        // after the last Q field, the V fields at the end.
        size_t last_q = 0, k = 0;
        for (const pld::JedecField& f : src.fields) {
            if (f.id == "V" || f.id == "QV") continue;
            if (f.id.size() == 2 && f.id[0] == 'Q') last_q = k;
            ++k;
        }
        k = 0;
        for (const pld::JedecField& f : src.fields) {
            if (f.id == "V" || f.id == "QV") continue;
            emit(f.text, &sum);
            emit("*", &sum);
            if (k++ == last_q && count > 0) emit(src.newline + "QV" + std::to_string(count) + "*", &sum);
        }
        size_t number = 0;
        std::string field;
        auto back = vectors.read_back([&](std::string_view chunk) {
            for (size_t at = 0; at < chunk.size();) {
                const size_t take = std::min(width - field.size(), chunk.size() - at);
                field.append(chunk.substr(at, take));
                at += take;
                if (field.size() < width) break;
                // "V0001 ": the number in four digits at least.
                const std::string digits = std::to_string(++number);
                emit(src.newline, &sum);
                emit("V" + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits + " ", &sum);
                emit(field, &sum);
                emit("*", &sum);
                field.clear();
            }
            return true;
        });
        if (!back) return back;
        emit(src.end, &sum);
        emit(std::string(1, kEtx), &sum);
        emit(pld::checksum_hex(sum & 0xFFFF) + src.after, nullptr);
    }
    if (w && !out.empty()) w = set.write(n, out);
    return w;
}

}  // namespace tova
