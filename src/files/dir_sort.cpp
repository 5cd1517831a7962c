// Directory sorting: subdirectories first, then files, each group in
// ascending unsigned byte order of the names. A stable O(n log n) sort
// gives the same order an exchange sort of each group would. It sorts small
// keys, not the entries: the group and the first 15 bytes of the name
// packed into two integers that compare as the bytes do, the entry's place
// breaking ties, so most comparisons touch no string; the entries are then
// moved once into their sorted places. A large list is keyed, sorted and
// moved in slices on several threads, the sorted slices merged.
#include <algorithm>
#include <cstdint>

#include "files/dir.h"
#include "platform/parallel.h"
#include "screen/win.h"

namespace {

constexpr size_t kKeyBytes = 15;

struct SortKey {
    uint64_t high;   // 0 for a subdirectory, 1 for a file; then name bytes 0-6
    uint64_t low;    // name bytes 7-14
    uint32_t index;  // place in the list before sorting
};

// Byte i of a name, 0 past its end: as no name holds a zero byte, a
// prefix then sorts before the longer name, as byte order has it.
uint64_t byte_at(std::string_view name, size_t i) {
    return i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
}

SortKey key_of(const DirEntry& e, uint32_t index) {
    uint64_t high = e.is_dir() ? 0 : 1;
    for (size_t i = 0; i < 7; ++i) high = high << 8 | byte_at(e.name, i);
    uint64_t low = 0;
    for (size_t i = 7; i < kKeyBytes; ++i) low = low << 8 | byte_at(e.name, i);
    return SortKey{high, low, index};
}

}  // namespace

namespace {

// Orders keys as bytes order the names; ties (equal names) by place.
bool key_less(const SortKey& a, const SortKey& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    // The first 15 bytes agree: the rest of the names, then the place.
    const std::string_view x = dir_entries[a.index].name;
    const std::string_view y = dir_entries[b.index].name;
    const int rest = x.size() > kKeyBytes || y.size() > kKeyBytes
                         ? x.substr(std::min(x.size(), kKeyBytes)).compare(y.substr(std::min(y.size(), kKeyBytes)))
                         : 0;
    return rest != 0 ? rest < 0 : a.index < b.index;
}

// Slice k of w over [0, n).
size_t cut(size_t n, size_t k, size_t w) { return n * k / w; }

// The keys of the whole list in order: each slice keyed and sorted by a
// task of its own, then neighbouring runs merged, pairs at once, until one
// run is left. The result is the same as one sort's: key_less is a strict
// total order.
std::vector<SortKey> sorted_keys() {
    const size_t n = dir_entries.size();
    const size_t w = plat::parallel_width(n, 16384);
    std::vector<SortKey> keys(n), merged(n);
    plat::parallel_run(w, [&](size_t k) {
        const size_t begin = cut(n, k, w), end = cut(n, k + 1, w);
        for (size_t i = begin; i < end; ++i) keys[i] = key_of(dir_entries[i], static_cast<uint32_t>(i));
        std::sort(keys.begin() + static_cast<ptrdiff_t>(begin), keys.begin() + static_cast<ptrdiff_t>(end), key_less);
    });
    std::vector<size_t> bounds;
    for (size_t k = 0; k <= w; ++k) bounds.push_back(cut(n, k, w));
    while (bounds.size() > 2) {
        const size_t pairs = (bounds.size() - 1) / 2;
        plat::parallel_run(pairs, [&](size_t p) {
            const auto at = [&](size_t b) { return keys.begin() + static_cast<ptrdiff_t>(bounds[b]); };
            std::merge(at(2 * p), at(2 * p + 1), at(2 * p + 1), at(2 * p + 2),
                       merged.begin() + static_cast<ptrdiff_t>(bounds[2 * p]), key_less);
        });
        const size_t odd = bounds.size() - 1 - 2 * pairs;  // a run left over without a partner
        if (odd) std::copy(keys.begin() + static_cast<ptrdiff_t>(bounds[bounds.size() - 2]), keys.end(),
                           merged.begin() + static_cast<ptrdiff_t>(bounds[bounds.size() - 2]));
        std::vector<size_t> next;
        for (size_t b = 0; b < bounds.size(); b += 2) next.push_back(bounds[b]);
        if (next.back() != n) next.push_back(n);
        bounds.swap(next);
        keys.swap(merged);
    }
    return keys;
}

}  // namespace

void dir_sort() {
    dir_cursor = 1;
    dir_page_top = 1;
    win_clear(PANE_MESSAGE);
    win_printf(PANE_MESSAGE, 3, 'C', "Sorting files.");
    win_printf(PANE_MESSAGE, 5, 'C', "Please wait.");
    const std::vector<SortKey> keys = sorted_keys();
    std::vector<DirEntry> sorted(dir_entries.size());
    const size_t w = plat::parallel_width(keys.size(), 16384);
    plat::parallel_run(w, [&](size_t k) {
        for (size_t i = cut(keys.size(), k, w); i < cut(keys.size(), k + 1, w); ++i)
            sorted[i] = std::move(dir_entries[keys[i].index]);
    });
    dir_entries.swap(sorted);
}

void dir_swap_entries(DirEntry& a, DirEntry& b) {
    std::swap(a.name, b.name);
    std::swap(a.attribute, b.attribute);
    std::swap(a.row, b.row);
    std::swap(a.column, b.column);
}
