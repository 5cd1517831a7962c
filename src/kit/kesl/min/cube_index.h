// A table from cubes to numbers (their places in a cover), for the
// look-ups of a cube among many that the minimisers make once a cube or once
// a literal: open addressing over a power-of-two number of slots, at most
// half of them used, so that a look-up is a hash and about one comparison,
// and an entry costs no allocation of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kesl/min/minimise.h"

namespace kesl::min {

class CubeIndex {
public:
    // Room for expected cubes before it grows.
    explicit CubeIndex(std::size_t expected = 0) { resize(expected); }

    // The number entered for c, or nullptr.
    const std::size_t* find(const Cube& c) const {
        for (std::size_t i = start(c);; i = (i + 1) & mask()) {
            const Slot& s = slots_[i];
            if (s.value == kFree) return nullptr;
            if (s.key == c) return &s.value;
        }
    }
    bool contains(const Cube& c) const { return find(c) != nullptr; }

    // Enters c with number n unless c is in the table; whether it was
    // entered (the first number entered for a cube stays). Pre: n is not
    // SIZE_MAX.
    bool insert(const Cube& c, std::size_t n) {
        if (2 * (count_ + 1) > slots_.size()) resize(2 * count_ + 2);
        std::size_t i = start(c);
        for (; slots_[i].value != kFree; i = (i + 1) & mask())
            if (slots_[i].key == c) return false;
        slots_[i] = {c, n};
        ++count_;
        return true;
    }

private:
    static constexpr std::size_t kFree = SIZE_MAX;  // the value of a free slot
    struct Slot {
        Cube key;
        std::size_t value = kFree;
    };

    std::size_t mask() const { return slots_.size() - 1; }
    std::size_t start(const Cube& c) const {
        return static_cast<std::size_t>((CubeHash{}(c)*0x9E3779B97F4A7C15ull) >> shift_);
    }

    // At least twice as many slots as n cubes need, the entries kept.
    void resize(std::size_t n) {
        std::size_t size = 16;
        int bits = 4;
        while (size < 2 * n) size *= 2, ++bits;
        if (size <= slots_.size()) return;
        std::vector<Slot> old(size);
        old.swap(slots_);
        shift_ = 64 - bits;
        for (const Slot& s : old) {
            if (s.value == kFree) continue;
            std::size_t i = start(s.key);
            while (slots_[i].value != kFree) i = (i + 1) & mask();
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    int shift_ = 60;
};

}  // namespace kesl::min
