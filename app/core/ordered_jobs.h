#pragma once
// Runs numbered jobs on a few worker threads while the caller takes the
// results strictly in job order. Workers only start a job while it lies
// within `window` jobs of the oldest result not yet taken, which bounds how
// many images are decoded or held at once. The workers are a job pool of
// their own, so the caller's thread is never one of them.
#include "app/core/jobs.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace jobs {

class OrderedJobs {
public:
    // `job(i)` returns an empty text on success, else the error text. It runs
    // on a worker thread and must not throw. `worker_end` runs on each worker
    // thread after its last job (the image library's callers free its
    // per-thread buffers there: vips_thread_shutdown).
    OrderedJobs(int count, int workers, int window, std::function<QString(int)> job, std::function<void()> worker_end);
    ~OrderedJobs();  // stops and joins

    // Blocks until job `i` is done and returns its error text (empty = ok).
    // Results are taken in increasing order; taking one frees a window slot.
    QString take(int i);

    // True when job `i` is done, so that take(i) would not wait.
    bool ready(int i);

    // Stops handing out jobs, waits for running ones, and returns the indices
    // of jobs that finished but were never taken.
    std::vector<int> stop();

private:
    void work();

    const int _count;
    const int _window;
    std::function<QString(int)> _job;
    std::function<void()> _worker_end;
    std::mutex _mutex;
    std::condition_variable _work_cv;
    std::condition_variable _done_cv;
    int _next = 0;
    int _taken = 0;
    bool _stopping = false;
    std::vector<char> _done;
    std::vector<QString> _errors;
    // The workers: one job each that takes job numbers until none are left.
    jobs::Pool _pool;
};

}  // namespace jobs
