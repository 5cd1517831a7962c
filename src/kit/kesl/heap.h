// KESL's heap. A compile allocates thousands of small blocks (syntax nodes,
// expression trees and their operand vectors, cubes) and frees most of them
// soon after, a tree at a time; the general allocator spends more on that
// than the compile spends on a small design. Here a block of up to kLargest
// bytes comes from a size class (16-byte steps to 512, then four steps a
// doubling) carved from spans of one region of address space, a class's
// spans growing from one page as it is used; a freed block goes on its
// class's list and is the next one of that class given out. A larger block
// is a run of pages of its own; freed, its pages serve later runs and spans
// of any class. Every block comes from malloc when the region is full or
// could not be had. All of it lies in one region so that it can come in huge
// pages: one page fault for 2 MiB instead of one for every 4 KiB.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace kesl {

class Heap {
public:
    static constexpr std::size_t kLargest = 64 * 1024;
    static constexpr int kClasses = 60;  // 1..60
    static constexpr std::size_t kPage = 4096;

    // A heap over `reserve` bytes of address space, taken at the first
    // allocation (nothing is mapped before); huge: in huge pages where the
    // system gives them.
    constexpr Heap(std::size_t reserve, bool huge) : reserve_(reserve), huge_(huge) {}
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    // n bytes aligned to 16, or nullptr when no memory is left. A block of a
    // class comes from its free list or its open span here; the rest is
    // allocate_more()'s.
    void* allocate(std::size_t n) {
        if (n <= kLargest) {
            const int c = class_of(n);
            if (FreeBlock* f = free_[c]) {
                free_[c] = f->next;
                return f;
            }
            const std::size_t size = class_size(c);
            if (next_[c] + size <= end_[c]) {
                void* p = reinterpret_cast<void*>(next_[c]);
                next_[c] += size;
                return p;
            }
        }
        return allocate_more(n);
    }
    // p from allocate() (nullptr is ignored).
    void release(void* p) {
        if (p == nullptr) return;
        const auto a = reinterpret_cast<std::uintptr_t>(p);
        const std::uint8_t c = page_class_[(a - base_) / kPage];
        if (c == kRun) return release_run(a);
        auto* f = static_cast<FreeBlock*>(p);
        f->next = free_[c];
        free_[c] = f;
    }
    // Whether p lies in the region (came from here, not malloc).
    bool owns(const void* p) const { return reinterpret_cast<std::uintptr_t>(p) - base_ < size_; }
    // Bytes of the region given to spans and runs so far.
    std::size_t used() const { return top_ - base_; }

    // The class of a block of n bytes (0..kLargest), and the block size of
    // a class.
    static constexpr int class_of(std::size_t n) {
        if (n <= 512) return n == 0 ? 1 : static_cast<int>((n + 15) >> 4);
        // 2^(b-1) < n <= 2^b; four classes between, each a quarter of 2^(b-1).
        const int b = std::bit_width(n - 1);
        const int quarter = static_cast<int>((n - 1) >> (b - 3));  // 4..7
        return 32 + (b - 10) * 4 + (quarter - 4) + 1;
    }
    static constexpr std::size_t class_size(int c) {
        if (c <= 32) return static_cast<std::size_t>(c) * 16;
        const int b = (c - 33) / 4 + 10;
        const int quarter = (c - 33) % 4 + 4;
        return static_cast<std::size_t>(quarter + 1) << (b - 3);
    }

private:
    static constexpr std::uint8_t kRun = 0xFF;  // the page map's mark of a run's first page
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Run {            // the header of a large block, 16 bytes before it
        std::size_t bytes;  // of the run, header included
        Run* next;          // when free
    };
    bool map_region();
    std::uintptr_t take_pages(std::size_t bytes, std::uint8_t mark);
    bool new_span(int c);
    void* allocate_more(std::size_t n);
    void* allocate_run(std::size_t n);
    void release_run(std::uintptr_t a);

    std::size_t reserve_;
    bool huge_;
    bool tried_ = false;
    std::uintptr_t base_ = 0;  // the region, 2 MiB aligned
    std::size_t size_ = 0;     // 0 until mapped
    std::uintptr_t top_ = 0;   // pages are taken from the bottom up
    std::uintptr_t writable_ = 0;
    std::uint8_t* page_class_ = nullptr;  // a byte a page of the region: its class, kRun or 0
    FreeBlock* free_[kClasses + 1] = {};
    std::uintptr_t next_[kClasses + 1] = {};  // the open span of each class
    std::uintptr_t end_[kClasses + 1] = {};
    std::size_t span_[kClasses + 1] = {};  // the bytes of the class's last span
    Run* runs_ = nullptr;                  // freed runs, what is left of them
};

}  // namespace kesl
