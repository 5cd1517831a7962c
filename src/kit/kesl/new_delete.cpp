// KESL's operator new and delete: blocks come from the compile's Heap
// (heap.h) for the thread that allocated first, which is the only one a
// compile runs on; another thread's blocks and whatever the heap cannot give
// come from malloc. A heap block freed by another thread is left unused
// rather than put on a list that thread does not own.
#include <atomic>
#include <cstdlib>
#include <new>

#include "kesl/heap.h"

namespace {

// Address space for the size classes; a design that needs more goes on in
// malloc's memory.
constexpr std::size_t kReserve = std::size_t{8} << 30;

constinit kesl::Heap heap(kReserve, true);
constinit std::atomic<const void*> owner{nullptr};
thread_local char marker;

bool on_owner() {
    const void* me = &marker;
    const void* o = owner.load(std::memory_order_relaxed);
    if (o == me) return true;
    if (o != nullptr) return false;
    return owner.compare_exchange_strong(o, me) || o == me;
}

void* take(std::size_t n) noexcept {
    if (on_owner())
        if (void* p = heap.allocate(n)) return p;
    return std::malloc(n == 0 ? 1 : n);
}

void give(void* p) noexcept {
    if (p == nullptr) return;
    if (!heap.owns(p)) {
        std::free(p);
        return;
    }
    if (on_owner()) heap.release(p);
}

void* take_or_throw(std::size_t n) {
    void* p = take(n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t n) { return take_or_throw(n); }
void* operator new[](std::size_t n) { return take_or_throw(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }
