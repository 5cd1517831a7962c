// Directory sorting: subdirectories first, each group by unsigned byte
// order; the same order as an exchange sort of each group; the notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "files/dir.h"
#include "screen/win.h"
#include "support/test_support.h"

namespace {

DirEntry entry(const std::string& name, bool dir) { return DirEntry{name, uint16_t(dir ? 0x10 : 0), 0, 0}; }

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const DirEntry& e : dir_entries) out.push_back(e.name);
    return out;
}

bool bytes_greater(const std::string& a, const std::string& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) > static_cast<unsigned char>(b[i]);
    return a.size() > b.size();
}

// The order that moving subdirectories first and then bubble-sorting each
// group gives, written plainly, to check the fast sort against.
std::vector<DirEntry> exchange_sorted(std::vector<DirEntry> v) {
    std::stable_partition(v.begin(), v.end(), [](const DirEntry& e) { return e.is_dir(); });
    const size_t dirs = static_cast<size_t>(std::count_if(v.begin(), v.end(), [](const DirEntry& e) { return e.is_dir(); }));
    auto bubble = [&](size_t from, size_t count) {
        for (size_t pass = 0; pass < count; ++pass)
            for (size_t j = from; j + 1 < from + count - pass; ++j)
                if (bytes_greater(v[j].name, v[j + 1].name)) std::swap(v[j], v[j + 1]);
    };
    bubble(0, dirs);
    bubble(dirs, v.size() - dirs);
    return v;
}

class DirSort : public ::testing::Test {
protected:
    zt::Headless h;
    void SetUp() override {
        screen_setup(window_table, pane_table, 3, "%s", "t");
        win_open(PANE_MESSAGE);
    }
};

struct SortCase {
    std::vector<std::pair<std::string, bool>> in;
    std::vector<std::string> out;
};

TEST_F(DirSort, Orders) {
    const SortCase cases[] = {
        {{{"FILE2", false}, {"SUB", true}, {"FILE1", false}, {"..", true}}, {"..", "SUB", "FILE1", "FILE2"}},
        {{{"C", false}, {"A", false}, {"B", false}}, {"A", "B", "C"}},
        {{{"Z", true}, {"..", true}, {".", true}, {"M", true}}, {".", "..", "M", "Z"}},
        {{}, {}},
        {{{"AB", false}, {"A", false}}, {"A", "AB"}},             // a prefix sorts first
        {{{"\xE9t\xE9", false}, {"zed", false}, {"Zed", false}}, {"Zed", "zed", "\xE9t\xE9"}},  // unsigned bytes
        {{{"b.pld", false}, {"a", true}, {"a.pld", false}, {"b", true}}, {"a", "b", "a.pld", "b.pld"}},
    };
    for (const SortCase& c : cases) {
        dir_entries.clear();
        for (const auto& [n, d] : c.in) dir_entries.push_back(entry(n, d));
        dir_cursor = 7;
        dir_page_top = 41;
        dir_sort();
        EXPECT_EQ(names(), c.out);
        EXPECT_EQ(dir_cursor, 1);
        EXPECT_EQ(dir_page_top, 1);
    }
    EXPECT_NE(h.row(5).find("Sorting files."), std::string::npos);
    EXPECT_NE(h.row(7).find("Please wait."), std::string::npos);
}

TEST_F(DirSort, MatchesExchangeSortOnRandomLists) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        std::vector<DirEntry> v;
        const int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) {
            std::string name;
            const int len = 1 + static_cast<int>(rng() % 4);
            for (int k = 0; k < len; ++k) name += "a.B\xE9z"[rng() % 5];
            v.push_back(entry(name + std::to_string(i), rng() % 3 == 0));
        }
        dir_entries = v;
        dir_sort();
        const std::vector<DirEntry> want = exchange_sorted(v);
        ASSERT_EQ(dir_entries.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(dir_entries[i].name, want[i].name) << "round " << round << " index " << i;
            EXPECT_EQ(dir_entries[i].attribute, want[i].attribute);
        }
    }
}

TEST(DirSwap, ExchangesContents) {
    DirEntry a{"A", 0x10, 3, 2}, b{"B", 0x01, 5, 17};
    dir_swap_entries(a, b);
    EXPECT_EQ(a.name, "B");
    EXPECT_EQ(a.attribute, 0x01);
    EXPECT_EQ(a.row, 5);
    EXPECT_EQ(a.column, 17);
    EXPECT_EQ(b.name, "A");
    EXPECT_EQ(b.attribute, 0x10);
    EXPECT_EQ(b.row, 3);
    EXPECT_EQ(b.column, 2);
}

}  // namespace
