// Fork and join with std::thread; join() sleeps until a thread ends.
#include "platform/parallel.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace plat {

size_t parallel_width(size_t count, size_t min_each) {
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t by_size = min_each ? count / min_each : count;
    return std::max<size_t>(1, std::min({by_size, cores, size_t{8}}));
}

void parallel_run(size_t n, const std::function<void(size_t)>& task) {
    std::vector<std::thread> helpers;
    size_t started = 1;
    try {
        helpers.reserve(n > 0 ? n - 1 : 0);
        for (; started < n; ++started) helpers.emplace_back(task, started);
    } catch (const std::system_error&) {
        // Fewer threads than tasks: the caller runs those not started.
    }
    if (n > 0) task(0);
    for (size_t i = started; i < n; ++i) task(i);
    for (std::thread& t : helpers) t.join();
}

}  // namespace plat
