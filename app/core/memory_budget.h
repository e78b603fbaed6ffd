#pragma once
// A byte budget shared by worker threads: work that holds much memory waits
// until what it needs fits next to what the others hold. Work larger than the
// whole budget runs when nothing else holds any, so nothing waits for ever.
// The size of every batch's budget comes from one rule, read from the machine
// at the start of the batch.
#include "app/platform/machine_memory.h"

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

namespace jobs {

// The least a batch is given where the machine has it to spare.
inline constexpr qint64 kBudgetFloorBytes = qint64(1792) << 20;  // 1.75 GB

// What a batch may hold at once on a machine with `m`: a quarter of its
// physical memory, at least kBudgetFloorBytes, and never more than half of
// what is available (where the system says). Unknown physical memory gives
// the floor.
qint64 batch_budget_bytes(const platform::MemoryFigures& m);

// The same for this machine now; call once at the start of a batch. A figure
// forced with force_batch_budget_bytes() stands in for the rule.
qint64 batch_budget_bytes();

// Makes batch_budget_bytes() give `bytes` from now on (<= 0: the rule again).
// For benchmarks that measure a batch within a given budget.
void force_batch_budget_bytes(qint64 bytes);

class MemoryBudget {
public:
    explicit MemoryBudget(qint64 limit) : _limit(limit) {}

    // Holds `bytes` of the budget from take() until it goes out of scope; a
    // hold of 0 bytes never waits.
    class Hold {
    public:
        Hold(MemoryBudget* budget, qint64 bytes) : _budget(budget), _bytes(bytes) {}
        Hold(Hold&& other) noexcept : _budget(other._budget), _bytes(other._bytes) { other._bytes = 0; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        Hold& operator=(Hold&&) = delete;
        ~Hold() {
            if (_bytes > 0) _budget->give_back(_bytes);
        }

    private:
        MemoryBudget* _budget;
        qint64 _bytes;
    };

    // Waits until `bytes` fit (or nothing else is held), then holds them.
    Hold take(qint64 bytes);

    // Bytes held now.
    qint64 held();

private:
    void give_back(qint64 bytes);

    const qint64 _limit;
    qint64 _held = 0;
    std::mutex _mutex;
    std::condition_variable _freed;
};

}  // namespace jobs
