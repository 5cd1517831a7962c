// Directory sorting: subdirectories first, each group by unsigned byte
// order; the same order as an exchange sort of each group; the notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "files/dir.h"
#include "screen/win.h"
#include "support/test_support.h"

namespace {

void add(const std::string& name, bool dir) { dir_add_entry(name, uint16_t(dir ? 0x10 : 0)); }

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const DirEntry& e : dir_entries) out.push_back(std::string(e.name));
    return out;
}

// Bytes are compared as unsigned because char may be signed, and then 0xE9 would be -23 and sort
// before 'Z'. When one name is a prefix of the other, the longer is greater; equal names give
// false, so they are never swapped.
bool bytes_greater(std::string_view a, std::string_view b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) > static_cast<unsigned char>(b[i]);
    return a.size() > b.size();
}

// The order that moving subdirectories first and then bubble-sorting each
// group gives, written plainly, to check the fast sort against.
std::vector<DirEntry> exchange_sorted(std::vector<DirEntry> v) {
    std::stable_partition(v.begin(), v.end(), [](const DirEntry& e) { return e.is_dir(); });
    const size_t dirs =
        static_cast<size_t>(std::count_if(v.begin(), v.end(), [](const DirEntry& e) { return e.is_dir(); }));
    // Each pass moves the greatest remaining name to the end, so the range shrinks by one per
    // pass. Three names take two comparisons, then one, then none; an empty group makes no pass.
    auto bubble = [&](size_t from, size_t count) {
        for (size_t pass = 0; pass < count; ++pass)
            for (size_t j = from; j + 1 < from + count - pass; ++j)
                if (bytes_greater(v[j].name, v[j + 1].name)) std::swap(v[j], v[j + 1]);
    };
    bubble(0, dirs);
    bubble(dirs, v.size() - dirs);
    return v;
}

// dir_sort shows a notice while it works, so a headless screen is set up with the message pane
// open, and Orders can read the notice back from its rows.
class DirSort : public ::testing::Test {
protected:
    zt::Headless h;
    void SetUp() override {
        screen_setup(window_table, pane_table, 3, "%s", "t");
        win_open(PANE_MESSAGE);
    }
};

// In the input, true marks a subdirectory; the output holds the names alone.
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
        {{{"AB", false}, {"A", false}}, {"A", "AB"}},  // a prefix sorts first
        {{{"\xE9t\xE9", false}, {"zed", false}, {"Zed", false}},
         {"Zed", "zed", "\xE9t\xE9"}},  // unsigned bytes
        {{{"b.pld", false}, {"a", true}, {"a.pld", false}, {"b", true}}, {"a", "b", "a.pld", "b.pld"}},
    };
    for (const SortCase& c : cases) {
        // Adding appends to the global list, so the previous case has to be freed first.
        dir_free_list();
        for (const auto& [n, d] : c.in) add(n, d);
        // Values other than 1 show that the sort itself moves the cursor and the page top back to
        // the first entry, even when the list is empty.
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
    // A fixed seed makes a failing round come out the same on the next run.
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        dir_free_list();
        const int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) {
            std::string name;
            const int len = 1 + static_cast<int>(rng() % 4);
            // The letters mix a dot, both cases and a byte above 127. None is a digit, so the
            // index added below makes every name unique and leaves one correct order.
            for (int k = 0; k < len; ++k) name += "a.B\xE9z"[rng() % 5];
            add(name + std::to_string(i), rng() % 3 == 0);
        }
        // The copied entries still view the names held by dir_names, so this copy is usable only
        // until the list is freed.
        const std::vector<DirEntry> v = dir_entries;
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
    // Every field differs between the two entries, so a field left out of the exchange shows up.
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

// A list read from disk, names of 255 bytes (the longest a directory
// holds) filling more than one block of names: sorted, and sorted again as
// a second F3 does, every name is still whole and in order; a new read
// frees the list's names before it takes the next ones.
TEST_F(DirSort, NamesOfAReadListSurviveSorting) {
    zt::TempDir t;
    std::vector<std::string> want = {".", "..", "Adir", "zdir"};
    t.dir("zdir");
    t.dir("Adir");
    std::vector<std::string> files;
    for (int i = 0; i < 400; ++i) {
        // As 7 and 400 share no factor, i * 7 % 400 gives each number from 0 to 399 once, out of
        // order. For i = 1 the name is "n7_" padded with 252 times 'b' to 255 bytes.
        std::string name = "n" + std::to_string(i * 7 % 400) + "_";
        name.resize(255, static_cast<char>('a' + i % 26));
        files.push_back(name);
    }
    for (int i = 0; i < 50; ++i) files.push_back("s" + std::to_string(i) + ".pld");
    for (const std::string& f : files) t.file(f);
    // std::string also compares bytes as unsigned, so this is the order dir_sort must give the
    // files; the four directories already stand in front.
    std::sort(files.begin(), files.end());
    want.insert(want.end(), files.begin(), files.end());
    std::string mask = "*.*";
    ASSERT_EQ(dir_read(t.path + "/", mask, 0x11), 1);
    EXPECT_GT(dir_names.blocks(), 1u);
    // The second sort starts from a list in order and must leave it unchanged.
    for (int round = 0; round < 2; ++round) {
        dir_sort();
        EXPECT_EQ(names(), want) << "sort " << round + 1;
    }
    // The next list holds only the two dot entries, so a lower block count shows that the long
    // names were released and not kept beside the new ones.
    const size_t blocks = dir_names.blocks();
    ASSERT_EQ(dir_read(t.path + "/zdir/", mask, 0x11), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{".", ".."}));
    EXPECT_LT(dir_names.blocks(), blocks);
}

}  // namespace
