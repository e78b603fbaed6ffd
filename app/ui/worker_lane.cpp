/*
 * Hands work to a one-thread pool under the current generation number, so advancing that number is
 * what cuts off landings still to come.
 */
#include "app/ui/worker_lane.h"

WorkerLane::WorkerLane(const QString& name) : _pool(name, 1) {}

WorkerLane::~WorkerLane() {
    // Dropping first leaves the work waited for below with nowhere to land.
    drop();
    _pool.clear();
    _pool.wait();
}

void WorkerLane::start(Work work) {
    ++*_pending;
    jobs::run(
        _pool, &_context, _generation, [work = std::move(work)](const jobs::Control&) { return work(); },
        [pending = _pending](const Landing& landing) {
            --*pending;
            if (landing) landing();
        });
}

void WorkerLane::drop() {
    _generation.advance();
    *_pending = 0;
}
