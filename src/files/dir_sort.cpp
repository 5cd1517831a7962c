// Directory sorting: subdirectories first, then files, each group in
// ascending unsigned byte order of the names. A stable O(n log n) sort
// gives the same order an exchange sort of each group would.
#include <algorithm>

#include "files/dir.h"
#include "screen/win.h"

namespace {

// std::string compares as memcmp does: byte by byte, unsigned.
bool name_less(const std::string& a, const std::string& b) { return a.compare(b) < 0; }

bool entry_less(const DirEntry& a, const DirEntry& b) {
    if (a.is_dir() != b.is_dir()) return a.is_dir();
    return name_less(a.name, b.name);
}

}  // namespace

void dir_sort() {
    dir_cursor = 1;
    dir_page_top = 1;
    win_clear(PANE_MESSAGE);
    win_printf(PANE_MESSAGE, 3, 'C', "Sorting files.");
    win_printf(PANE_MESSAGE, 5, 'C', "Please wait.");
    std::stable_sort(dir_entries.begin(), dir_entries.end(), entry_less);
}

void dir_swap_entries(DirEntry& a, DirEntry& b) {
    std::swap(a.name, b.name);
    std::swap(a.attribute, b.attribute);
    std::swap(a.row, b.row);
    std::swap(a.column, b.column);
}
