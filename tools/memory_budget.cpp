/*
 * Waiting and releasing share one mutex and one condition variable, which also guard the running
 * total.
 */
#include "tools/memory_budget.h"

namespace script_support {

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
    // Wakes every waiter, since their sizes differ and a single woken one might still not fit.
    _freed.notify_all();
}

}  // namespace script_support
