// Directory sorting: subdirectories first, then files, each group in
// ascending unsigned byte order of the names. A stable O(n log n) sort
// gives the same order an exchange sort of each group would. It sorts small
// keys, not the entries: the group and the first 15 bytes of the name
// packed into two integers that compare as the bytes do, the entry's place
// breaking ties, so most comparisons touch no string; the entries are then
// moved once into their sorted places.
#include <algorithm>
#include <cstdint>

#include "files/dir.h"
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
uint64_t byte_at(const std::string& name, size_t i) {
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

void dir_sort() {
    dir_cursor = 1;
    dir_page_top = 1;
    win_clear(PANE_MESSAGE);
    win_printf(PANE_MESSAGE, 3, 'C', "Sorting files.");
    win_printf(PANE_MESSAGE, 5, 'C', "Please wait.");
    std::vector<SortKey> keys;
    keys.reserve(dir_entries.size());
    for (size_t i = 0; i < dir_entries.size(); ++i) keys.push_back(key_of(dir_entries[i], static_cast<uint32_t>(i)));
    std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        // The first 15 bytes agree: the rest of the names, then the place.
        const std::string& x = dir_entries[a.index].name;
        const std::string& y = dir_entries[b.index].name;
        const int rest = x.size() > kKeyBytes || y.size() > kKeyBytes
                             ? x.compare(std::min(x.size(), kKeyBytes), std::string::npos, y,
                                         std::min(y.size(), kKeyBytes), std::string::npos)
                             : 0;
        return rest != 0 ? rest < 0 : a.index < b.index;
    });
    std::vector<DirEntry> sorted;
    sorted.reserve(dir_entries.size());
    for (const SortKey& k : keys) sorted.push_back(std::move(dir_entries[k.index]));
    dir_entries.swap(sorted);
}

void dir_swap_entries(DirEntry& a, DirEntry& b) {
    std::swap(a.name, b.name);
    std::swap(a.attribute, b.attribute);
    std::swap(a.row, b.row);
    std::swap(a.column, b.column);
}
