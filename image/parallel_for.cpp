/*
 * Each thread, the caller's included, runs the same loop, which claims the next index from a
 * shared atomic counter until the counter reaches `count` or a job has thrown.
 */
#include "image/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace image_parallel {

void parallel_for(int count, int threads, const std::function<void(int)>& job) {
    if (count <= 0) return;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto work = [&] {
        for (int i; !failed.load() && (i = next.fetch_add(1)) < count;) {
            try {
                job(i);
            } catch (...) {  // the caller's job may throw anything; it is passed on as it was
                const std::lock_guard lock(failure_mutex);
                if (!failure) failure = std::current_exception();
                failed = true;
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        // The caller counts as one thread: 8 threads for 3 jobs start 2 helpers, and `threads` of
        // 1 or less starts none.
        const int helper_count = std::min(threads, count) - 1;
        if (helper_count > 0) helpers.reserve(size_t(helper_count));
        for (int t = 0; t < helper_count; ++t) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break;
            }
        }
        work();
    }
    // Leaving the block above joined the helpers, so `failure` can be read here without the lock.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace image_parallel
