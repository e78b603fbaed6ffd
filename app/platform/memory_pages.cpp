/*
 * Handles page mapping at both ends of a large buffer's life: one class has threads fault pages in
 * ahead of the writer, the other maps its own region and drops its front piece by piece. The
 * mapper's threads share only a chunk counter; the releasable buffer keeps a mark of how far it
 * has been dropped.
 */
#include "app/platform/memory_pages.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>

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
    // Rounded inward to whole pages, as madvise needs an aligned start; the partial pages at
    // either end are left to the filling thread.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) / page * page;
    if (end <= begin) return;
    const std::size_t chunks = (end - begin + CHUNK - 1) / CHUNK;
    // Shared ownership keeps the counter alive for as long as a thread uses it.
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    const int threads = std::clamp(QThread::idealThreadCount(), 1, MAX_THREADS);
    for (int i = 0; i < threads; ++i) {
        _threads.emplace_back([=] {
            // fetch_add gives each chunk to exactly one thread, in rising order.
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
    // Emptied so that the destructor's own wait finds nothing left to join.
    _threads.clear();
}

// mmap refuses a length of zero, so an empty request still maps something.
ReleasablePages::ReleasablePages(std::size_t bytes) : _size(std::max<std::size_t>(bytes, 1)) {
    void* p = mmap(nullptr, _size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    _base = static_cast<unsigned char*>(p);
}

ReleasablePages::~ReleasablePages() { munmap(_base, _size); }

void ReleasablePages::release(std::size_t bytes) {
    static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    // Rounded down because the last partial page may still be in use: with 4096-byte pages, 10000
    // releases 8192.
    const std::size_t upto = std::min(bytes, _size) / page * page;
    // `bytes` counts from the start of the buffer, not from the last call, so a smaller or
    // repeated value does nothing.
    if (upto <= _released) return;
    madvise(_base + _released, upto - _released, MADV_DONTNEED);
    _released = upto;
}

}  // namespace platform
