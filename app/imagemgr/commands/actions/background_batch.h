#pragma once
// Runs a batch on a worker while its window shows a window-modal progress
// dialog (working text, files done of total, Cancel); what the command does
// with the batch's value runs on the interface thread once the batch has
// ended. The interface thread keeps serving events meanwhile, from the
// window's own event loop. Cancel starts no further file; files in flight
// finish.
#include "app/core/jobs.h"
#include "app/imagemgr/commands/ops/batch_runner.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <utility>

class QWidget;

namespace imagemgr::actions {

// A batch's value, bound to what its command does with it: the job returns
// it from the worker, and the runner calls it on the interface thread.
using BatchLanding = std::function<void()>;
// The work of one batch. It runs on a worker and returns its value; it must
// not throw (a failure is part of the value).
using BatchJob = std::function<BatchLanding(const ops::BatchControl&)>;
// How a command runs its batch: (window, working text, job). The landing the
// job returns runs on the interface thread once the job has ended (also
// after a cancel). Tests run it at once.
using BatchRunner = std::function<void(QWidget*, const QString&, const BatchJob&)>;

// Runs `work(control)` through `runner` and hands what it returns to
// `land(value)` on the interface thread. `work` must not throw.
template <class Work, class Land>
void run_batch(const BatchRunner& runner, QWidget* window, const QString& working_text, Work work, Land land) {
    runner(window, working_text,
           [work = std::move(work), land = std::move(land)](const ops::BatchControl& control) -> BatchLanding {
               return [value = work(control), land]() mutable { land(std::move(value)); };
           });
}

// The worker behind one running batch: a child of the window while it runs,
// so that closing the window can cancel it and wait for the files in flight.
class BackgroundBatch : public QObject {
    Q_OBJECT
public:
    explicit BackgroundBatch(QWidget* window);
    ~BackgroundBatch() override;

    // Runs `job` on the batch pool; `on_finished` gets what it returned, on
    // the interface thread after the work, unless this object is gone by then.
    void start(const BatchJob& job, const std::function<void(const BatchLanding&)>& on_finished);
    void cancel() { _cancel = true; }
    // Raises the cancel flag and blocks until the worker has ended.
    void cancel_and_wait();
    bool cancelled() const { return _cancel.load(); }
    bool finished() const { return _finished; }

    ops::BatchControl control;

private:
    std::atomic<bool> _cancel{false};
    bool _finished = false;
    QFuture<BatchLanding> _future;
};

// The default runner: the progress dialog titled "Working…" over `window`,
// shown once the batch has run for 300 ms (until then user input is held
// back, so a short batch shows no dialog and takes no clicks); returns at
// once.
void run_batch_in_background(QWidget* window, const QString& working_text, const BatchJob& job);

// Cancels every batch running under `window` and waits for its files in flight.
void cancel_batches_of(QWidget* window);

// "3 of 10 files done"
QString progress_text(int done, int total);

}  // namespace imagemgr::actions
