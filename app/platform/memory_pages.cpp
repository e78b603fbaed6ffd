#include "app/platform/memory_pages.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

// Below this a buffer maps quickly enough on the filling thread.
constexpr std::size_t MIN_BYTES = std::size_t(16) << 20;
// Pages are handed out in chunks of this size, front first.
constexpr std::size_t CHUNK = std::size_t(2) << 20;
constexpr int MAX_THREADS = 4;

}  // namespace

PageMapper::PageMapper(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (!data || bytes < MIN_BYTES) return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) / page * page;
    if (end <= begin) return;
    const std::size_t chunks = (end - begin + CHUNK - 1) / CHUNK;
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    const int threads = std::clamp(QThread::idealThreadCount(), 1, MAX_THREADS);
    for (int i = 0; i < threads; ++i) {
        _threads.emplace_back([=] {
            for (std::size_t c = next->fetch_add(1); c < chunks; c = next->fetch_add(1)) {
                const std::uintptr_t from = begin + c * CHUNK;
                const std::uintptr_t to = std::min(end, from + CHUNK);
                // An older kernel refuses the request: the filling thread
                // then maps the pages itself, as without this.
                if (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0) return;
            }
        });
    }
#else
    (void)data;
    (void)bytes;
#endif
}

PageMapper::~PageMapper() {
    wait();
}

void PageMapper::wait() {
    for (std::thread& t : _threads) {
        if (t.joinable()) t.join();
    }
    _threads.clear();
}

}  // namespace platform
