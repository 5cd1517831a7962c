// Sorting lists large enough to be keyed, sorted and merged in slices on
// several threads: the order must be that of one stable sort by group and
// byte order, also for names that share their first 15 bytes, names that
// are prefixes of others, bytes above 127 and equal names, and for lists
// already in order, in reverse order or of one name.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

#include "files/dir.h"
#include "platform/parallel.h"
#include "screen/win.h"
#include "support/test_support.h"

namespace {

bool stable_less(const DirEntry& a, const DirEntry& b) {
    if (a.is_dir() != b.is_dir()) return a.is_dir();
    return a.name < b.name;
}

std::string random_name(std::mt19937& rng) {
    static const std::string kPrefixes[] = {"", "design000", "a_very_long_common_prefix_", "\xE9t\xE9",
                                            "Sim"};
    std::string name = kPrefixes[rng() % 5];
    const int len = static_cast<int>(rng() % 20);
    for (int k = 0; k < len; ++k) name += "aB.z9\xFF"[rng() % 6];
    return name.empty() ? "x" : name;
}

enum class Order { Random, Sorted, Reversed, OneName };

// The entries of one case: random names, the same sorted or reversed (as
// some file systems list them), or one name throughout; every entry's
// place in row and column, so stability shows.
void fill(size_t n, Order order, std::mt19937& rng) {
    std::vector<std::pair<std::string, uint16_t>> in;
    for (size_t i = 0; i < n; ++i)
        in.emplace_back(order == Order::OneName ? "same" : random_name(rng),
                        static_cast<uint16_t>(rng() % 4 == 0 ? 0x10 : 0));
    const auto less = [](const auto& a, const auto& b) {
        return (a.second & 0x10) != (b.second & 0x10) ? (a.second & 0x10) != 0 : a.first < b.first;
    };
    if (order == Order::Sorted) std::stable_sort(in.begin(), in.end(), less);
    if (order == Order::Reversed) std::stable_sort(in.rbegin(), in.rend(), less);
    dir_free_list();
    for (size_t i = 0; i < n; ++i) {
        dir_add_entry(in[i].first, in[i].second);
        dir_entries.back().row = static_cast<int16_t>(i % 20);
        dir_entries.back().column = static_cast<int16_t>(i / 20 % 30000);
    }
}

TEST(DirSortLarge, SameAsOneStableSort) {
    zt::Headless h;
    screen_setup(window_table, pane_table, 3, "%s", "t");
    std::mt19937 rng(99);
    const struct {
        size_t n;
        Order order;
    } cases[] = {
        {16384 * 2 + 7, Order::Random}, {100000, Order::Random},   {16384 * 5 + 1, Order::Random},
        {100000, Order::Sorted},        {100000, Order::Reversed}, {50000, Order::OneName},
    };
    for (const auto& c : cases) {
        fill(c.n, c.order, rng);
        std::vector<DirEntry> want = dir_entries;
        std::stable_sort(want.begin(), want.end(), stable_less);
        dir_sort();
        ASSERT_EQ(dir_entries.size(), want.size());
        size_t wrong = 0;
        for (size_t i = 0; i < c.n; ++i)
            wrong += dir_entries[i].name != want[i].name || dir_entries[i].attribute != want[i].attribute ||
                     dir_entries[i].row != want[i].row || dir_entries[i].column != want[i].column;
        EXPECT_EQ(wrong, 0u) << "n = " << c.n << ", order " << static_cast<int>(c.order);
    }
}

// The fork and join the sort runs on: every task runs once and all have
// ended when the call returns, also for more tasks than threads, a call
// from inside a task, and calls from two threads at once.
TEST(ParallelRun, RunsEveryTaskOnceAndJoins) {
    const auto check = [](size_t n) {
        std::vector<std::atomic<int>> runs(n);
        plat::parallel_run(n, [&](size_t i) {
            if (i == 1) plat::parallel_run(3, [&](size_t) { std::this_thread::yield(); });
            runs[i].fetch_add(1);
        });
        size_t wrong = 0;
        for (const auto& r : runs) wrong += r.load() != 1;
        return wrong;
    };
    for (size_t n : {0, 1, 2, 5, 8, 21}) EXPECT_EQ(check(n), 0u) << n;
    size_t other = 1;
    std::thread t([&] {
        other = 0;
        for (int k = 0; k < 50; ++k) other += check(7);
    });
    size_t here = 0;
    for (int k = 0; k < 50; ++k) here += check(6);
    t.join();
    EXPECT_EQ(here, 0u);
    EXPECT_EQ(other, 0u);
}

}  // namespace
