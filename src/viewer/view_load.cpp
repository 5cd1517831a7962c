// Reading the quick-reference document into its compact form: one text
// buffer and a table of line offsets, so a document of millions of lines
// needs no allocation per line. The document is read in blocks from a
// regular file only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>

#include "viewer/viewer.h"

namespace {

constexpr size_t kBlock = 1 << 20;
constexpr uint8_t kCR = 13, kLF = 10;

// Bytes that end a piece, end the document or hide the rest of a line.
bool is_special(uint8_t b) { return b == kCR || b == kLF || b == VIEW_EOF_MARK || b == 0; }

}  // namespace

bool ViewSplitter::end_line() {
    first_ = false;
    piece_ = 0;
    hidden_ = false;
    // Offsets are 32 bits: a larger text counts as not fitting.
    if (doc_.text.size() > std::numeric_limits<uint32_t>::max()) {
        full_ = true;
        return false;
    }
    doc_.starts.push_back(static_cast<uint32_t>(doc_.text.size()));
    if (doc_.footprint() > cap_) full_ = true;
    return !full_;
}

bool ViewSplitter::feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size() && !ended_ && !full_) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (skip_lf_) {
            skip_lf_ = false;
            if (b == kLF) {
                ++i;
                continue;
            }
        }
        if (!is_special(b)) {
            // A run of ordinary bytes, as far as the piece reaches, in one append.
            const size_t limit = std::min(VIEW_LINE_MAX - piece_, bytes.size() - i);
            size_t run = 1;
            while (run < limit && !is_special(static_cast<uint8_t>(bytes[i + run]))) ++run;
            if (!hidden_) doc_.text.append(bytes.data() + i, run);
            i += run;
            piece_ += run;
            if (piece_ == VIEW_LINE_MAX) end_line();
            continue;
        }
        ++i;
        if (b == kCR || b == kLF) {
            skip_lf_ = b == kCR;
            end_line();
        } else if (b == VIEW_EOF_MARK) {
            ended_ = true;
            if (piece_ > 0 || first_) end_line();
        } else {  // NUL: taken, but nothing after it shows
            hidden_ = true;
            if (++piece_ == VIEW_LINE_MAX) end_line();
        }
    }
    return !full_;
}

bool ViewSplitter::finish() {
    if (!ended_ && !full_ && (piece_ > 0 || first_)) end_line();
    ended_ = true;
    return !full_;
}

int view_open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

ViewLoad view_load(int fd, ViewDocument& doc, size_t cap) {
    try {
        doc = ViewDocument{};
        struct stat st{};
        if (::fstat(fd, &st) == 0 && st.st_size > 0)
            doc.text.reserve(std::min(static_cast<size_t>(st.st_size), cap));
        ViewSplitter split(doc, cap);
        std::string block(kBlock, '\0');
        for (;;) {
            const ssize_t got = ::read(fd, block.data(), block.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;  // a read error ends the document as its end does
            if (!split.feed(std::string_view(block.data(), static_cast<size_t>(got)))) return ViewLoad::NoMemory;
        }
        return split.finish() ? ViewLoad::Ok : ViewLoad::NoMemory;
    } catch (const std::bad_alloc&) {
        doc = ViewDocument{};
        return ViewLoad::NoMemory;
    }
}

ViewLoad view_load_bytes(std::string_view bytes, ViewDocument& doc, size_t cap) {
    try {
        doc = ViewDocument{};
        ViewSplitter split(doc, cap);
        return split.feed(bytes) && split.finish() ? ViewLoad::Ok : ViewLoad::NoMemory;
    } catch (const std::bad_alloc&) {
        doc = ViewDocument{};
        return ViewLoad::NoMemory;
    }
}
