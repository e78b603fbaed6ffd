#pragma once
// Work off the interface thread whose results land back on it: one worker
// thread of its own (a one-thread job pool), so work runs one at a time in
// the order given and lands in that order. The work returns its landing (a
// closure holding what it made, as values); the landing runs on the
// interface thread, never after the lane is gone, and never after `drop`
// was called since the work was given. Work must not throw, and must not
// touch widgets.
//
// A member of the object its landings belong to; used from the interface
// thread only.
#include "app/core/jobs.h"

#include <QObject>

#include <functional>
#include <memory>

class WorkerLane {
public:
    using Landing = std::function<void()>;
    using Work = std::function<Landing()>;

    explicit WorkerLane(const QString& name = QStringLiteral("worker lane"));
    // Work not yet begun is dropped; work under way finishes (waited for)
    // and lands nowhere.
    ~WorkerLane();
    WorkerLane(const WorkerLane&) = delete;
    WorkerLane& operator=(const WorkerLane&) = delete;

    // Runs `work` on the worker; its landing (when not empty) runs on the
    // interface thread unless dropped meanwhile.
    void start(Work work);
    // Work given before now lands nowhere (what runs still runs to its end;
    // what has not begun does not run).
    void drop();
    // Work given, neither landed nor dropped yet.
    int pending() const { return *_pending; }
    // The worker's pool (a test may hold the worker with a task of its own).
    QThreadPool* pool() { return _pool.threads(); }

private:
    std::shared_ptr<int> _pending = std::make_shared<int>(0);
    jobs::Generation _generation;
    jobs::Pool _pool;
    // Owns the watchers: nothing lands once it is gone.
    QObject _context;
};
