// The size classes and runs over one region: pages taken from its bottom up,
// the class of each page in a map of its own, free lists a class.
#include "kesl/heap.h"

#include <sys/mman.h>

#include <algorithm>

namespace kesl {

namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;
// The region is made writable this much at a time at least.
constexpr std::size_t kCommit = kHugePage;
// A class's spans double from a page to this.
constexpr std::size_t kMostSpan = 64 * 1024;
constexpr std::size_t kHeader = 16;

std::uintptr_t round_up(std::uintptr_t v, std::size_t to) { return (v + to - 1) / to * to; }

}  // namespace

bool Heap::map_region() {
    tried_ = true;
    const std::size_t pages = reserve_ / kPage;
    // The page map: touched a page of it for every 16 MiB used, in small
    // pages.
    void* map =
        mmap(nullptr, pages, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED) return false;
#ifdef MADV_NOHUGEPAGE
    madvise(map, pages, MADV_NOHUGEPAGE);
#endif
    // Address space only: nothing is committed until made writable.
    void* p =
        mmap(nullptr, reserve_ + kHugePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        munmap(map, pages);
        return false;
    }
    base_ = round_up(reinterpret_cast<std::uintptr_t>(p), kHugePage);
#ifdef MADV_HUGEPAGE
    // A refusal leaves small pages.
    if (huge_) madvise(reinterpret_cast<void*>(base_), reserve_, MADV_HUGEPAGE);
#endif
    page_class_ = static_cast<std::uint8_t*>(map);
    top_ = writable_ = base_;
    size_ = reserve_;
    return true;
}

std::uintptr_t Heap::take_pages(std::size_t bytes, std::uint8_t mark) {
    if (size_ == 0 && (tried_ || !map_region())) return 0;
    std::uintptr_t p = 0;
    // The end of the smallest freed run that holds it, so that a large
    // block's memory serves any class once freed. Freed runs are large
    // blocks, 64 KiB at least, so the list is short against the memory it
    // holds.
    Run** best = nullptr;
    for (Run** r = &runs_; *r != nullptr; r = &(*r)->next)
        if ((*r)->bytes >= bytes && (best == nullptr || (*r)->bytes < (*best)->bytes)) best = r;
    if (best != nullptr) {
        Run* run = *best;
        run->bytes -= bytes;
        p = reinterpret_cast<std::uintptr_t>(run) + run->bytes;
        if (run->bytes == 0) *best = run->next;
    } else {
        if (bytes > base_ + size_ - top_) return 0;
        if (top_ + bytes > writable_) {
            const std::size_t more =
                std::min(round_up(top_ + bytes - writable_, kCommit), base_ + size_ - writable_);
            if (mprotect(reinterpret_cast<void*>(writable_), more, PROT_READ | PROT_WRITE) != 0) return 0;
            writable_ += more;
        }
        p = top_;
        top_ += bytes;
    }
    std::fill_n(page_class_ + (p - base_) / kPage, bytes / kPage, mark);
    return p;
}

bool Heap::new_span(int c) {
    const std::size_t size = class_size(c);
    const std::size_t bytes =
        span_[c] == 0 ? round_up(size, kPage) : std::min(2 * span_[c], std::max(kMostSpan, span_[c]));
    const std::uintptr_t p = take_pages(bytes, static_cast<std::uint8_t>(c));
    if (p == 0) return false;
    span_[c] = bytes;
    next_[c] = p;
    // The blocks that fit whole; the rest of the span is left unused.
    end_[c] = p + bytes / size * size;
    return true;
}

void* Heap::allocate_run(std::size_t n) {
    if (n > reserve_) return nullptr;
    const std::size_t bytes = round_up(n + kHeader, kPage);
    const std::uintptr_t p = take_pages(bytes, 0);
    if (p == 0) return nullptr;
    page_class_[(p - base_) / kPage] = kRun;
    Run* run = reinterpret_cast<Run*>(p);
    run->bytes = bytes;
    return reinterpret_cast<char*>(p) + kHeader;
}

void* Heap::allocate_more(std::size_t n) {
    if (n > kLargest) return allocate_run(n);
    const int c = class_of(n);
    if (!new_span(c)) return nullptr;
    return allocate(n);
}

void Heap::release_run(std::uintptr_t a) {
    Run* run = reinterpret_cast<Run*>(a - kHeader);
    run->next = runs_;
    runs_ = run;
}

}  // namespace kesl
