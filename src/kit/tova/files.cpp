// TOVA's files (see files.h).
#include "tova/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/file_io.h"
#include "base/spellings.h"
#include "base/text.h"

namespace tova {

std::string find_beside(const std::string& dir, const std::string& name, const std::string& ext,
                        std::vector<std::string>* tried) {
    std::vector<std::string> names = base::spellings(name, ext);
    std::string found = base::find_spelling(dir, names);
    if (tried) *tried = std::move(names);
    return found;
}

std::string missing_text(const std::string& name, const std::string& ext,
                         const std::vector<std::string>& tried, char option, bool gal) {
    std::string names;
    for (const std::string& t : tried) names += (names.empty() ? "" : ", ") + t;
    return "no " + base::upper(name) + "." + base::upper(ext) + " beside it (tried " + names + "): compile " +
           base::upper(name) + ".PLD with option " + option + (gal ? " and --gal" : "") + " first";
}

std::string dir_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string stem_of(const std::string& path) {
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

long long mtime_ns(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

namespace {

constexpr size_t kChunk = size_t{64} << 10;

std::string size_text(size_t cap) {
    constexpr size_t kMB = size_t{1} << 20;
    if (cap >= kMB && cap % kMB == 0) return std::to_string(cap / kMB) + " MB";
    return std::to_string(cap) + " bytes";
}

}  // namespace

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

base::Status LineReader::open(const std::string& path, size_t cap) {
    path_ = path;
    cap_ = cap;
    std::string reason;
    fd_ = base::open_regular(path, &reason);
    if (fd_ < 0) {
        if (reason == "not a regular file") return base::Error{path, 0, 0, "cannot read: not a regular file"};
        return base::Error{path, 0, 0, "cannot open: " + reason};
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && static_cast<unsigned long long>(st.st_size) > cap)
        return base::Error{path, 0, 0, "cannot read: larger than " + size_text(cap)};
    return base::Ok{};
}

// One more chunk at the end of buf_, what was consumed dropped first; false
// at the end of the file or on an error.
bool LineReader::fill() {
    if (memory_ || eof_ || error_ || fd_ < 0) return false;
    buf_.erase(0, pos_);
    pos_ = 0;
    const size_t had = buf_.size();
    buf_.resize(had + kChunk);
    errno = 0;
    const size_t got = base::read_full(fd_, buf_.data() + had, kChunk);
    buf_.resize(had + got);
    total_ += got;
    if (got < kChunk) {
        eof_ = true;
        if (errno != 0)
            error_ = base::Error{path_, 0, 0, std::string("cannot read: ") + std::strerror(errno)};
    }
    if (total_ > cap_) error_ = base::Error{path_, 0, 0, "cannot read: larger than " + size_text(cap_)};
    if (first_) {
        first_ = false;
        if (buf_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
    }
    return !error_;
}

bool LineReader::next(std::string_view& line) {
    if (memory_) {
        if (first_) {
            first_ = false;
            if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        }
        if (pos_ >= text_.size()) return false;
        size_t eol = text_.find('\n', pos_);
        if (eol == std::string_view::npos) eol = text_.size();
        line = text_.substr(pos_, eol - pos_);
        pos_ = eol + 1;
        return true;
    }
    if (first_) {
        if (!fill()) return false;
        scan_ = pos_;
    }
    // Each pass reads one more chunk or ends: the file's end closes the line.
    for (;;) {
        const size_t eol = buf_.find('\n', scan_);
        if (eol != std::string::npos) {
            line = std::string_view(buf_).substr(pos_, eol - pos_);
            pos_ = scan_ = eol + 1;
            return true;
        }
        const size_t searched = buf_.size() - pos_;
        if (!fill()) {
            if (error_ || pos_ >= buf_.size()) return false;
            line = std::string_view(buf_).substr(pos_);
            pos_ = scan_ = buf_.size();
            return true;
        }
        scan_ = pos_ + searched;
    }
}

void LineReader::rewind() {
    if (!memory_ && fd_ >= 0) ::lseek(fd_, 0, SEEK_SET);
    buf_.clear();
    pos_ = scan_ = 0;
    total_ = 0;
    eof_ = false;
    first_ = true;
    error_.reset();
}

void LineReader::drain() {
    while (fill()) pos_ = buf_.size();
}

Scratch::~Scratch() {
    if (fd_ >= 0) ::close(fd_);
}

base::Status Scratch::create(const std::string& dir) {
    std::vector<std::string> dirs{dir.empty() ? "." : dir};
    if (const char* t = std::getenv("TMPDIR"); t && *t) dirs.emplace_back(t);
    dirs.emplace_back("/tmp");
    int err = 0;
    for (const std::string& d : dirs) {
        fd_ = ::open(d.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0) return base::Ok{};
        err = errno;
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = d + (d.back() == '/' ? "" : "/") + ".tovaXXXXXX";
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ >= 0) {
            ::unlink(name.c_str());
            return base::Ok{};
        }
    }
    return base::Error{"", 0, 0, std::string("cannot make a scratch file: ") + std::strerror(err)};
}

bool Scratch::flush() {
    if (err_ == 0 && !buf_.empty()) {
        if (base::write_all(fd_, buf_))
            written_ += buf_.size();
        else
            err_ = errno != 0 ? errno : EIO;
    }
    buf_.clear();
    return err_ == 0;
}

void Scratch::write(std::string_view data) {
    buf_ += data;
    if (buf_.size() >= kChunk) flush();
}

base::Status Scratch::read_at(uint64_t at, std::string& out, size_t n) {
    if (!flush())
        return base::Error{"", 0, 0, std::string("cannot write a scratch file: ") + std::strerror(err_)};
    out.resize(n);
    errno = 0;
    if (base::pread_full(fd_, out.data(), n, at) != n)
        return base::Error{
            "", 0, 0,
            std::string("cannot read a scratch file back: ") + std::strerror(errno != 0 ? errno : EIO)};
    return base::Ok{};
}

base::Status Scratch::read_back(const std::function<bool(std::string_view)>& f) {
    const std::string why = "cannot write a scratch file: ";
    if (!flush()) return base::Error{"", 0, 0, why + std::strerror(err_)};
    std::string chunk(kChunk, '\0');
    for (uint64_t at = 0; at < written_;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, written_ - at));
        errno = 0;
        const size_t got = base::pread_full(fd_, chunk.data(), want, at);
        if (got != want)
            return base::Error{
                "", 0, 0,
                std::string("cannot read a scratch file back: ") + std::strerror(errno != 0 ? errno : EIO)};
        if (!f(std::string_view(chunk).substr(0, got))) break;
        at += got;
    }
    return base::Ok{};
}

}  // namespace tova
