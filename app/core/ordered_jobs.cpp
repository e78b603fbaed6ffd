/*
 * Each worker loops in work(), claiming the next job number under the mutex, running the job
 * unlocked and storing its error text. take() waits for one result and moves the window on, which
 * lets blocked workers claim more. stop(), also run by the destructor, ends the claiming and waits
 * for the pool.
 */
#include "app/core/ordered_jobs.h"

namespace jobs {

OrderedJobs::OrderedJobs(int count, int workers, int window, std::function<QString(int)> job,
                         std::function<void()> worker_end)
    : _count(count), _window(std::max(1, window)), _job(std::move(job)), _worker_end(std::move(worker_end)),
      _done(size_t(count), 0), _errors(size_t(count)),
      _pool(QStringLiteral("ordered jobs"), std::max(1, std::min(workers, count))) {
    // Each worker thread ends by itself after its last job, side by side with
    // the others, instead of waiting idle to be joined one by one at the end.
    _pool.threads()->setExpiryTimeout(0);
    const int n = std::max(0, std::min(workers, count));
    for (int t = 0; t < n; ++t) _pool.threads()->start([this] { work(); });
}

OrderedJobs::~OrderedJobs() { stop(); }

void OrderedJobs::work() {
    for (;;) {
        std::unique_lock lock(_mutex);
        // With a window of 4 and _taken at 2, jobs up to number 5 may start; job 6 waits for
        // take(2).
        _work_cv.wait(lock, [this] { return _stopping || _next >= _count || _next < _taken + _window; });
        if (_stopping || _next >= _count) break;
        const int i = _next++;
        lock.unlock();
        QString error = _job(i);
        lock.lock();
        _errors[size_t(i)] = std::move(error);
        _done[size_t(i)] = 1;
        _done_cv.notify_all();
    }
    if (_worker_end) _worker_end();
}

QString OrderedJobs::take(int i) {
    std::unique_lock lock(_mutex);
    _done_cv.wait(lock, [&] { return _done[size_t(i)] != 0; });
    // The maximum keeps the window from sliding back if a lower number is taken later.
    _taken = std::max(_taken, i + 1);
    _work_cv.notify_all();
    return _errors[size_t(i)];
}

bool OrderedJobs::ready(int i) {
    std::lock_guard lock(_mutex);
    return _done[size_t(i)] != 0;
}

std::vector<int> OrderedJobs::stop() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _work_cv.notify_all();
    _pool.wait();
    std::vector<int> left;
    // Everything below _taken counts as taken, so the search starts there.
    for (int i = _taken; i < _count; ++i)
        if (_done[size_t(i)]) left.push_back(i);
    return left;
}

}  // namespace jobs
