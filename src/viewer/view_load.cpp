// Reading the quick-reference document into its compact form: one text
// buffer and a table of line offsets, so a document of millions of lines
// needs no allocation per line. The document is read in blocks from a
// regular file only. Runs of ordinary bytes are found eight bytes at a
// time; the text buffer is sized from the file and the offset table from
// the lines of the first block, and both are offered huge pages, as
// faulting in a large buffer 4 KB at a time costs more than the copying.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "viewer/viewer.h"

namespace {

constexpr size_t kBlock = 1 << 20;
constexpr uint8_t kCR = 13, kLF = 10;

// Bytes that end a piece, end the document or hide the rest of a line.
bool is_special(uint8_t b) { return b == kCR || b == kLF || b == VIEW_EOF_MARK || b == 0; }

// The first special byte in [p, p + n), or n. Eight bytes at a time: a
// byte equal to v becomes zero in w ^ v, and the zero-byte test marks the
// lowest zero byte exactly (a borrow can only mark bytes above it).
size_t find_special(const char* p, size_t n) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    auto zero_bytes = [](uint64_t x) { return (x - kOnes) & ~x & kHigh; };
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        const uint64_t hits = zero_bytes(w) | zero_bytes(w ^ (kOnes * kLF)) | zero_bytes(w ^ (kOnes * kCR)) |
                              zero_bytes(w ^ (kOnes * VIEW_EOF_MARK));
        if (hits) {
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<size_t>(std::countr_zero(hits) / 8);
            break;  // the bytes from i on, one at a time
        }
    }
    for (; i < n; ++i)
        if (is_special(static_cast<uint8_t>(p[i]))) return i;
    return n;
}

// Asks for huge pages on the whole 2 MB pages of a large buffer; only a hint.
void advise_huge_pages(const void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Room for the offsets of a document of `total` bytes, judged from the
// lines of its first block, within the cap.
void reserve_offsets(ViewDocument& doc, size_t seen, size_t total, size_t cap) {
    if (seen == 0 || total <= seen) return;
    const double per_byte = static_cast<double>(doc.starts.size()) / static_cast<double>(seen);
    const auto wanted = static_cast<size_t>(per_byte * static_cast<double>(total) * 1.05) + 64;
    const size_t most = cap / sizeof(uint32_t);
    doc.starts.reserve(std::min(wanted, most));
    advise_huge_pages(doc.starts.data(), doc.starts.capacity() * sizeof(uint32_t));
}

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
            const size_t run = 1 + find_special(bytes.data() + i + 1, limit - 1);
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
        const size_t size = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
        if (size > 0) {
            doc.text.reserve(std::min(size, cap));
            advise_huge_pages(doc.text.data(), doc.text.capacity());
        }
        ViewSplitter split(doc, cap);
        std::string block(kBlock, '\0');
        size_t taken = 0;
        for (;;) {
            const ssize_t got = ::read(fd, block.data(), block.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;  // a read error ends the document as its end does
            if (!split.feed(std::string_view(block.data(), static_cast<size_t>(got)))) return ViewLoad::NoMemory;
            if (taken == 0) reserve_offsets(doc, static_cast<size_t>(got), size, cap);
            taken += static_cast<size_t>(got);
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
