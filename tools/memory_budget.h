#pragma once
// A byte budget shared by worker threads: work that holds much memory waits
// until what it needs fits next to what the others hold. Work larger than the
// whole budget runs when nothing else holds any, so nothing waits for ever.
#include <QtGlobal>

#include <condition_variable>
#include <mutex>

namespace script_support {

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

}  // namespace script_support
