/*
 * Threads reach the budget through take(), which blocks until the bytes fit under the limit; the
 * returned Hold hands them back through give_back(), which wakes the waiters. One mutex guards the
 * running total.
 */
#include "app/core/memory_budget.h"

#include <algorithm>
#include <atomic>

namespace jobs {

namespace {

std::atomic<qint64> g_forced{0};

}  // namespace

qint64 batch_budget_bytes(const platform::MemoryFigures& m) {
    // With 16 GB physical and 3 GB available, the quarter gives 4 GB and the cap below lowers it
    // to 1.5 GB, under the floor.
    qint64 budget = std::max(m.physical / 4, kBudgetFloorBytes);
    // Memory others are using now is not ours to take, floor or not.
    if (m.available > 0) budget = std::min(budget, m.available / 2);
    return budget;
}

qint64 batch_budget_bytes() {
    const qint64 forced = g_forced.load();
    return forced > 0 ? forced : batch_budget_bytes(platform::memory_figures());
}

void force_batch_budget_bytes(qint64 bytes) { g_forced.store(std::max<qint64>(bytes, 0)); }

MemoryBudget::Hold MemoryBudget::take(qint64 bytes) {
    if (bytes <= 0) return Hold(this, 0);
    std::unique_lock lock(_mutex);
    _freed.wait(lock, [&] { return _held == 0 || _held + bytes <= _limit; });
    _held += bytes;
    return Hold(this, bytes);
}

qint64 MemoryBudget::held() {
    const std::lock_guard lock(_mutex);
    return _held;
}

void MemoryBudget::give_back(qint64 bytes) {
    {
        const std::lock_guard lock(_mutex);
        _held -= bytes;
    }
    // Waiters ask for different sizes, so all of them must test again.
    _freed.notify_all();
}

}  // namespace jobs
