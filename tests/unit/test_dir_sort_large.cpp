// Sorting lists large enough to be keyed, sorted and merged in slices on
// several threads: the order must be that of one stable sort by group and
// byte order, also for names that share their first 15 bytes, names that
// are prefixes of others, bytes above 127 and equal names.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "files/dir.h"
#include "screen/win.h"
#include "support/test_support.h"

namespace {

bool stable_less(const DirEntry& a, const DirEntry& b) {
    if (a.is_dir() != b.is_dir()) return a.is_dir();
    return a.name < b.name;
}

std::string random_name(std::mt19937& rng) {
    static const std::string kPrefixes[] = {"", "design000", "a_very_long_common_prefix_", "\xE9t\xE9", "Sim"};
    std::string name = kPrefixes[rng() % 5];
    const int len = static_cast<int>(rng() % 20);
    for (int k = 0; k < len; ++k) name += "aB.z9\xFF"[rng() % 6];
    return name.empty() ? "x" : name;
}

TEST(DirSortLarge, SameAsOneStableSort) {
    zt::Headless h;
    screen_setup(window_table, pane_table, 3, "%s", "t");
    std::mt19937 rng(99);
    for (size_t n : {size_t{16384 * 2 + 7}, size_t{100000}, size_t{16384 * 5 + 1}}) {
        dir_free_list();
        for (size_t i = 0; i < n; ++i) {
            dir_add_entry(random_name(rng), static_cast<uint16_t>(rng() % 4 == 0 ? 0x10 : 0));
            dir_entries.back().row = static_cast<int16_t>(i % 20);
            dir_entries.back().column = static_cast<int16_t>(i % 2 ? 2 : 17);
        }
        std::vector<DirEntry> want = dir_entries;
        std::stable_sort(want.begin(), want.end(), stable_less);
        dir_sort();
        ASSERT_EQ(dir_entries.size(), want.size());
        size_t wrong = 0;
        for (size_t i = 0; i < n; ++i)
            wrong += dir_entries[i].name != want[i].name || dir_entries[i].attribute != want[i].attribute ||
                     dir_entries[i].row != want[i].row || dir_entries[i].column != want[i].column;
        EXPECT_EQ(wrong, 0u) << "n = " << n;
    }
}

}  // namespace
