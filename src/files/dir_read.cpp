// Directory reading: the list of one directory's entries that match a
// mask, in directory order, and the list state the browser works on.
#include <new>

#include "files/dir.h"

std::vector<DirEntry> dir_entries;
int dir_count = 0;
int dir_cursor = 1;
int dir_page_top = 1;
int16_t dir_sort_on = 0;
std::string current_path;
std::string dir_mask = "*.*";
size_t dir_entry_cap = 1000000;

void dir_reset() {
    dir_free_list();
    dir_count = 0;
    dir_cursor = 1;
    dir_page_top = 1;
    dir_sort_on = 0;
    current_path.clear();
    dir_mask = "*.*";
    dir_found_attr = 0;
    dir_found_size = 0;
    dir_entry_cap = 1000000;
    dir_set_path_style(plat::PathStyle::Posix);
}

namespace {

// Appends one found entry; false when the list is full (the cap stands in
// for an exhausted heap, so a huge directory cannot stall the screen).
bool append_entry(const std::string& name) {
    if (dir_entries.size() >= dir_entry_cap) return false;
    try {
        dir_entries.push_back(DirEntry{name, dir_found_attr, 0, 0});
    } catch (const std::bad_alloc&) {
        return false;
    }
    dir_count = static_cast<int>(dir_entries.size());
    return true;
}

}  // namespace

// Pre: path is empty or ends in the separator.
int dir_read(const std::string& path, std::string& mask, int attributes) {
    dir_free_list();
    dir_count = 0;
    std::string name;
    int result = 1;
    if (!dir_find(path + mask, name, attributes, 0)) {
        if (mask == "*.*") return 0;
        mask = "*.*";
        result = 2;
        if (!dir_find(path + mask, name, attributes, 0)) return 0;
    }
    do {
        if (!append_entry(name)) return 255;
    } while (dir_find("", name, attributes, 1));
    return result;
}

void dir_free_list() {
    dir_entries.clear();
    dir_entries.shrink_to_fit();
}

DirEntry* dir_entry_at(int index) {
    if (dir_entries.empty()) return nullptr;
    if (index < 1) index = 1;
    size_t i = static_cast<size_t>(index) - 1;
    return &dir_entries[i < dir_entries.size() ? i : dir_entries.size() - 1];
}
