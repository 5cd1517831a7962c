// The floors' work, shared by the in-process floors (bench_floors.cpp) and
// the terminal floor program (floor_key.cpp): the fastest plain way to do
// what zidez does before its first page, so a ratio against it is a ratio
// against the work itself.
//
// Directory: one getdents64 call per 1 MiB of entries (no readdir buffer
// in between), each kept name copied once into one arena and noted as
// (offset, length, directory), both vectors reserved from the directory's
// size so they do not grow while reading; the type from d_type (a stat
// only where the file system does not tell it). Sorting is std::sort of
// the notes, directories first, then byte order, on one thread.
//
// Document: mmap with MAP_POPULATE (the pages are mapped in the call, not
// one fault at a time while scanning), LFs found sixteen bytes at a time
// with SSE2 (memchr per line spends more on calls than on bytes), the line starts
// as 32-bit offsets in a vector reserved for the worst case (untouched
// reserve costs address space only). Or read() into one buffer of the
// file's size, then the same scan.
//
// Releasing is left to the destructors, which the benchmarks run outside
// the timed part: zidez frees its list or index after its first page too.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace floorwork {

struct Dirent64 {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The extension of name (after its last '.') is ext, without regard to case.
inline bool has_extension(std::string_view name, std::string_view ext) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.size() - dot - 1 != ext.size()) return false;
    for (size_t i = 0; i < ext.size(); ++i)
        if (lower(name[dot + 1 + i]) != lower(ext[i])) return false;
    return true;
}

struct Names {
    struct Note {
        uint32_t offset;
        uint16_t length;
        bool dir;
    };
    std::vector<char> arena;
    std::vector<Note> notes;
    std::string_view name(const Note& n) const { return {arena.data() + n.offset, n.length}; }
    size_t size() const { return notes.size(); }
};

// Every name of the directory but "." and "..", or with `ext` only those
// with that extension. False when it cannot be read.
inline bool read_dir(const char* path, std::string_view ext, bool all, Names& out) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    ::fstat(fd, &st);
    const size_t guess = std::max<size_t>(static_cast<size_t>(st.st_size), 1 << 16);
    out.arena.reserve(guess);
    out.notes.reserve(guess / 16);
    constexpr size_t kBuffer = 1 << 20;
    static thread_local std::unique_ptr<char[]> buffer(new char[kBuffer]);
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, buffer.get(), kBuffer);
        if (got <= 0) break;
        for (long at = 0; at < got;) {
            const auto* e = reinterpret_cast<const Dirent64*>(buffer.get() + at);
            at += e->reclen;
            const std::string_view name(e->name);
            if (name == "." || name == "..") continue;
            if (!all && !has_extension(name, ext)) continue;
            bool dir = e->type == DT_DIR;
            if (e->type == DT_UNKNOWN) {
                struct stat est {};
                dir = ::fstatat(fd, e->name, &est, 0) == 0 && S_ISDIR(est.st_mode);
            }
            out.notes.push_back(
                {static_cast<uint32_t>(out.arena.size()), static_cast<uint16_t>(name.size()), dir});
            out.arena.insert(out.arena.end(), name.begin(), name.end());
        }
    }
    ::close(fd);
    return true;
}

inline void sort_names(Names& n) {
    std::sort(n.notes.begin(), n.notes.end(), [&n](const Names::Note& a, const Names::Note& b) {
        if (a.dir != b.dir) return a.dir;
        return n.name(a) < n.name(b);
    });
}

struct Lines {
    const char* data = nullptr;
    size_t size = 0;
    bool mapped = false;
    std::unique_ptr<char[]> owned;
    std::vector<uint32_t> starts;
    Lines() = default;
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;
    ~Lines() {
        if (mapped && size) ::munmap(const_cast<char*>(data), size);
    }
    std::string_view line(size_t i) const {
        const size_t from = starts[i];
        size_t to = i + 1 < starts.size() ? starts[i + 1] - 1 : size;
        if (to < from) to = from;
        return {data + from, to - from};
    }
};

// Each LF found sixteen bytes at a time (SSE2: a compare and a bit mask,
// the set bits walked), or by memchr elsewhere; a line starts after it.
inline void scan_lines(Lines& l) {
    l.starts.reserve(l.size / 2 + 2);
    l.starts.push_back(0);
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= l.size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l.data + i));
        for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf))); bits;
             bits &= bits - 1)
            l.starts.push_back(static_cast<uint32_t>(i + static_cast<size_t>(__builtin_ctz(bits)) + 1));
    }
#endif
    while (i < l.size) {
        const void* at = std::memchr(l.data + i, '\n', l.size - i);
        if (!at) break;
        i = static_cast<size_t>(static_cast<const char*>(at) - l.data) + 1;
        l.starts.push_back(static_cast<uint32_t>(i));
    }
    if (l.starts.back() == l.size && l.starts.size() > 1) l.starts.pop_back();  // no line after the last LF
}

// Pre: the file is smaller than 4 GiB (32-bit offsets).
inline bool map_lines(const char* path, Lines& l) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    ::fstat(fd, &st);
    l.size = static_cast<size_t>(st.st_size);
    if (l.size) {
        void* map = ::mmap(nullptr, l.size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map == MAP_FAILED) {
            ::close(fd);
            return false;
        }
        l.data = static_cast<const char*>(map);
        l.mapped = true;
    }
    ::close(fd);
    scan_lines(l);
    return true;
}

inline bool read_lines(const char* path, Lines& l) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    ::fstat(fd, &st);
    l.owned.reset(new char[static_cast<size_t>(st.st_size) + 1]);
    size_t got = 0;
    while (got < static_cast<size_t>(st.st_size)) {
        const ssize_t n = ::read(fd, l.owned.get() + got, static_cast<size_t>(st.st_size) - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    l.data = l.owned.get();
    l.size = got;
    scan_lines(l);
    return true;
}

}  // namespace floorwork
