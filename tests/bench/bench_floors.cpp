// The slow ways. Each returns a count so the work cannot be optimised
// away, and releases what it built before it returns.
#include "bench_floors.h"

#include <dirent.h>
#include <fcntl.h>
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

// The caller owns the descriptor and closes it; a failed open throws, so no negative value comes
// back.
int open_or_throw(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    return fd;
}

}  // namespace

// No entry is filtered out, so "." and ".." are counted too: the made directory of 1,000 files and
// 10 subdirectories normally gives 1,012.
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
    // Once the inner loop ends, a holds the least name from there on. Only the strings move, so
    // both loops can keep following next: c, a, b becomes a, c, b and then a, b, c.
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

// memchr stops at its first hit, so each block is read to its end only while the file holds no
// byte of value 1. In that case hits stays 0 and the result is the plain byte count.
size_t floor_scan_blocks(const std::string& path) {
    const int fd = open_or_throw(path);
    std::vector<char> block(size_t{1} << 20);
    size_t total = 0, hits = 0;
    // total is also the next file offset. A file of 3,000,000 bytes takes two full blocks, one of
    // 902,848 bytes, and a read of 0 that ends the loop.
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
    // tail points at the link to fill next, first head itself, so an empty list needs no case of
    // its own.
    Record** tail = &head;
    size_t count = 0;
    std::string line;
    // c is an int so that a byte of 0xFF stays distinct from EOF.
    for (int c; (c = std::getc(f)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        // sizeof(Record) already covers the header and one character, so adding the line's length
        // is always enough. The text gets no terminating zero; length says where it ends.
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
