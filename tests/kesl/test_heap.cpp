// KESL's heap: the size classes, blocks that never overlap and are reused
// once freed, large runs whose pages serve any class once freed, and a full
// region answered with nullptr (the program's operator new then takes malloc).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kesl/heap.h"

namespace {

using kesl::Heap;

TEST(Heap, EverySizeGetsTheSmallestClassThatHoldsIt) {
    int last = 1;
    for (std::size_t n = 1; n <= Heap::kLargest; ++n) {
        const int c = Heap::class_of(n);
        ASSERT_GE(c, 1) << n;
        ASSERT_LE(c, Heap::kClasses) << n;
        ASSERT_GE(Heap::class_size(c), n) << n;
        ASSERT_EQ(Heap::class_size(c) % 16, 0u) << n;
        if (c > 1) {
            ASSERT_LT(Heap::class_size(c - 1), n) << n;
        }
        ASSERT_TRUE(c == last || c == last + 1) << n;  // no class is skipped
        last = c;
    }
    EXPECT_EQ(last, Heap::kClasses);
    EXPECT_EQ(Heap::class_size(Heap::kClasses), Heap::kLargest);
    EXPECT_EQ(Heap::class_of(0), 1);
}

// Blocks of many sizes, each filled with its own byte: none overlaps another,
// each is aligned and lies in the region; freed ones come back before new
// spans are taken.
TEST(Heap, BlocksDoNotOverlapAndFreedOnesAreReused) {
    Heap heap(std::size_t{1} << 30, false);
    struct Block {
        unsigned char* p;
        std::size_t n;
    };
    std::vector<Block> blocks;
    std::uint32_t seed = 7;
    for (int k = 0; k < 4000; ++k) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t n = k % 50 == 0 ? 100000 + seed % 300000 : 1 + seed % (k % 7 == 0 ? 9000 : 300);
        auto* p = static_cast<unsigned char*>(heap.allocate(n));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        ASSERT_TRUE(heap.owns(p));
        std::memset(p, k & 0xFF, n);
        blocks.push_back({p, n});
    }
    for (std::size_t k = 0; k < blocks.size(); ++k)
        for (std::size_t i = 0; i < blocks[k].n; i += 97) ASSERT_EQ(blocks[k].p[i], k & 0xFF) << k;

    // Every other block freed, then as many of the same sizes again: no new
    // span or run is needed (each run goes to the smallest freed one).
    const std::size_t used = heap.used();
    for (std::size_t k = 0; k < blocks.size(); k += 2) heap.release(blocks[k].p);
    for (std::size_t k = 0; k < blocks.size(); k += 2) {
        blocks[k].p = static_cast<unsigned char*>(heap.allocate(blocks[k].n));
        ASSERT_NE(blocks[k].p, nullptr);
        std::memset(blocks[k].p, 0xEE, blocks[k].n);
    }
    EXPECT_EQ(heap.used(), used);
    for (std::size_t k = 1; k < blocks.size(); k += 2)
        for (std::size_t i = 0; i < blocks[k].n; i += 97) ASSERT_EQ(blocks[k].p[i], k & 0xFF) << k;
    heap.release(nullptr);
}

// A freed large block's pages serve a later large block, or spans of small
// blocks, before the region grows.
TEST(Heap, AFreedRunsPagesAreTakenBeforeNewOnes) {
    Heap heap(std::size_t{1} << 30, false);
    auto* big = static_cast<char*>(heap.allocate(300000));
    ASSERT_NE(big, nullptr);
    const std::size_t used = heap.used();
    heap.release(big);
    auto* again = static_cast<char*>(heap.allocate(200000));
    EXPECT_GE(again, big);
    EXPECT_LT(again, big + 300000);
    EXPECT_EQ(heap.used(), used);
    std::memset(again, 1, 200000);
    // What is left of it (100 kB) holds the first spans of a class (4, 8, 16
    // and 32 kB: 78 blocks of 768 bytes).
    for (int k = 0; k < 78; ++k) {
        auto* p = static_cast<char*>(heap.allocate(700));
        ASSERT_GE(p, big - 16);
        ASSERT_LT(p + 700, again);
        std::memset(p, 2, 700);
    }
    EXPECT_EQ(heap.used(), used);
    EXPECT_EQ(again[0], 1);
    EXPECT_EQ(again[199999], 1);
    // A larger block than any freed run comes from new pages.
    auto* bigger = static_cast<char*>(heap.allocate(400000));
    ASSERT_NE(bigger, nullptr);
    EXPECT_GT(heap.used(), used);
    const void* outside = &heap;
    EXPECT_FALSE(heap.owns(outside));
}

TEST(Heap, AFullRegionGivesNullptr) {
    Heap heap(std::size_t{1} << 20, false);  // 1 MiB, of which the page map takes none
    EXPECT_EQ(heap.allocate(std::size_t{2} << 20), nullptr);
    std::size_t got = 0;
    while (heap.allocate(1000) != nullptr) got += 1000;
    EXPECT_GT(got, std::size_t{900} << 10);
    EXPECT_LE(got, std::size_t{1} << 20);
    EXPECT_EQ(heap.allocate(Heap::kLargest + 1), nullptr);  // less than a span is left
}

}  // namespace
