#include "app/ui/worker_lane.h"

#include <QCoreApplication>

WorkerLane::WorkerLane() { _pool.setMaxThreadCount(1); }

WorkerLane::~WorkerLane() {
    drop();
    _pool.clear();
    _pool.waitForDone();
}

void WorkerLane::start(Work work) {
    ++_state->pending;
    const quint64 generation = _state->generation;
    // A landing queued behind the lane's end finds no state and does nothing.
    std::weak_ptr<State> state = _state;
    _pool.start([work = std::move(work), generation, state] {
        Landing landing = work();
        QMetaObject::invokeMethod(
            qApp,
            [landing = std::move(landing), generation, state] {
                const std::shared_ptr<State> s = state.lock();
                if (!s || s->generation != generation) return;
                --s->pending;
                if (landing) landing();
            },
            Qt::QueuedConnection);
    });
}

void WorkerLane::drop() {
    ++_state->generation;
    _state->pending = 0;
}
