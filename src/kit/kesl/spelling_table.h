// A table from names as spelled to small values, for the look-ups the
// fitter makes once a literal: a long equation names the same few signals
// thousands of times. The keys are views of strings that outlive the table
// (the names in the design's expressions). Open addressing over a
// power-of-two number of slots, at most half of them used, so a look-up
// costs a hash of the name and about one comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kesl {

template <class Value>
class SpellingTable {
public:
    // The value entered for s, or nullptr.
    const Value* find(std::string_view s) const {
        if (slots_.empty()) return nullptr;
        const std::uint32_t h = hash(s);
        for (std::size_t i = h & mask();; i = (i + 1) & mask()) {
            const Slot& slot = slots_[i];
            if (!slot.used) return nullptr;
            if (slot.hash == h && same(slot.key, s)) return &slot.value;
        }
    }

    // Enters s with value v. Pre: s is not in the table.
    const Value& insert(std::string_view s, Value v) {
        if (2 * (count_ + 1) > slots_.size()) grow();
        ++count_;
        return place(Slot{s, hash(s), true, std::move(v)});
    }

private:
    struct Slot {
        std::string_view key;
        std::uint32_t hash = 0;
        bool used = false;
        Value value{};
    };

    // FNV-1a over every byte: names that differ only at the end (Q10, Q11)
    // spread as well as any.
    static std::uint32_t hash(std::string_view s) {
        std::uint32_t h = 2166136261u;
        for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return h;
    }

    // Byte by byte: a name is shorter than what a call to memcmp costs.
    static bool same(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

    std::size_t mask() const { return slots_.size() - 1; }

    const Value& place(Slot slot) {
        std::size_t i = slot.hash & mask();
        while (slots_[i].used) i = (i + 1) & mask();
        slots_[i] = std::move(slot);
        return slots_[i].value;
    }

    void grow() {
        std::vector<Slot> old(slots_.empty() ? 32 : 2 * slots_.size());
        old.swap(slots_);
        for (Slot& s : old)
            if (s.used) place(std::move(s));
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

}  // namespace kesl
