#include "app/core/jobs.h"

#include <QThread>

#include <chrono>

namespace jobs {

namespace {
thread_local Pool* t_current_pool = nullptr;
}  // namespace

Pool* current_pool() { return t_current_pool; }

detail::OnPool::OnPool(Pool* pool) : _was(t_current_pool) { t_current_pool = pool; }
detail::OnPool::~OnPool() { t_current_pool = _was; }

Pool::Pool(const QString& name, int threads) : _name(name) {
    _pool.setObjectName(name);
    _pool.setMaxThreadCount(threads > 0 ? threads : QThread::idealThreadCount());
}

Pool::~Pool() {
    _pool.clear();
    _pool.waitForDone();
}

// Never destroyed: leaving the program does not wait for a worker that is
// left to finish on its own.
Pool& long_workers() {
    static Pool* pool = new Pool(QStringLiteral("long workers"), 64);
    return *pool;
}

Task::~Task() { wait(); }

void Task::start() {
    {
        const std::lock_guard lock(_mutex);
        _running = true;
    }
    jobs::run(
        long_workers(), this,
        [this](const Control&) {
            run();
            // Signalled under the lock: a waiter that wakes may free this.
            const std::lock_guard lock(_mutex);
            _running = false;
            _ran.notify_all();
            return true;
        },
        [this](bool) { Q_EMIT ended(); });
}

bool Task::isRunning() const {
    const std::lock_guard lock(_mutex);
    return _running;
}

bool Task::wait(int ms) {
    std::unique_lock lock(_mutex);
    if (ms < 0) {
        _ran.wait(lock, [this] { return !_running; });
        return true;
    }
    return _ran.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !_running; });
}

}  // namespace jobs
