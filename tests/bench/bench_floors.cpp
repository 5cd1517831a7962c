// Floor implementations. Each returns a count so the work cannot be
// optimised away, and releases what it built before it returns.
#include "bench_floors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace zb {
namespace {

struct ListNode {
    ListNode* next;
    std::string name;
};

// Appends the offset after every LF of [data, data + size) to starts.
void scan_line_ends(const char* data, size_t size, std::vector<uint64_t>& starts) {
    const char* p = data;
    const char* end = data + size;
    while (p < end) {
        const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
        if (!lf) break;
        p = static_cast<const char*>(lf) + 1;
        starts.push_back(static_cast<uint64_t>(p - data));
    }
}

int open_or_throw(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    return fd;
}

}  // namespace

size_t floor_readdir_sort(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) throw std::runtime_error("cannot open " + dir);
    while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names.size();
}

size_t floor_exchange_sort_list(const std::string& dir) {
    ListNode* head = nullptr;
    size_t count = 0;
    DIR* d = ::opendir(dir.c_str());
    if (!d) throw std::runtime_error("cannot open " + dir);
    while (dirent* e = ::readdir(d)) {
        head = new ListNode{head, e->d_name};
        ++count;
    }
    ::closedir(d);
    for (ListNode* a = head; a; a = a->next)
        for (ListNode* b = a->next; b; b = b->next)
            if (b->name < a->name) std::swap(a->name, b->name);
    while (head) {
        ListNode* next = head->next;
        delete head;
        head = next;
    }
    return count;
}

size_t floor_mmap_offsets(const std::string& path) {
    const int fd = open_or_throw(path);
    struct stat st{};
    ::fstat(fd, &st);
    const size_t size = static_cast<size_t>(st.st_size);
    void* map = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
    ::close(fd);
    if (map == MAP_FAILED) throw std::runtime_error("cannot map " + path);
    std::vector<uint64_t> starts{0};
    scan_line_ends(static_cast<const char*>(map), size, starts);
    if (map) ::munmap(map, size);
    return starts.size();
}

size_t floor_read_offsets(const std::string& path) {
    const int fd = open_or_throw(path);
    struct stat st{};
    ::fstat(fd, &st);
    std::string text(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    std::vector<uint64_t> starts{0};
    scan_line_ends(text.data(), got, starts);
    return starts.size();
}

size_t floor_scan_blocks(const std::string& path) {
    const int fd = open_or_throw(path);
    std::vector<char> block(size_t{1} << 20);
    size_t total = 0, hits = 0;
    for (ssize_t n; (n = ::pread(fd, block.data(), block.size(), static_cast<off_t>(total))) > 0;) {
        if (std::memchr(block.data(), 1, static_cast<size_t>(n))) ++hits;
        total += static_cast<size_t>(n);
    }
    ::close(fd);
    return total + hits;
}

size_t floor_getline_vector(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines.size();
}

size_t floor_getc_records(const std::string& path) {
    struct Record {
        Record* next;
        size_t length;
        char text[1];
    };
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + path);
    Record* head = nullptr;
    Record** tail = &head;
    size_t count = 0;
    std::string line;
    for (int c; (c = std::getc(f)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        auto* r = static_cast<Record*>(std::malloc(sizeof(Record) + line.size()));
        if (!r) std::abort();
        r->next = nullptr;
        r->length = line.size();
        std::memcpy(r->text, line.data(), line.size());
        *tail = r;
        tail = &r->next;
        ++count;
        line.clear();
    }
    std::fclose(f);
    while (head) {
        Record* next = head->next;
        std::free(head);
        head = next;
    }
    return count;
}

}  // namespace zb
