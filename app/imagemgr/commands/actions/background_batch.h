#pragma once
// Runs a batch on a worker while its window shows a window-modal progress
// dialog (working text, files done of total, Cancel); what the command does
// with the batch's result runs on the interface thread once the batch has
// ended. The interface thread keeps serving events meanwhile, from the
// window's own event loop. Cancel starts no further file; files in flight
// finish.
#include "app/core/jobs.h"
#include "app/imagemgr/commands/ops/batch_runner.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>

class QWidget;

namespace imagemgr::actions {

using BatchWork = std::function<void(const ops::BatchControl&)>;
// Runs on the interface thread once the work has ended (also after a
// cancel), with what the work threw, if anything.
using BatchDone = std::function<void(std::exception_ptr failure)>;
// How a command runs its batch: (window, working text, work, done).
using BatchRunner = std::function<void(QWidget*, const QString&, const BatchWork&, const BatchDone&)>;

// The worker behind one running batch: a child of the window while it runs,
// so that closing the window can cancel it and wait for the files in flight.
class BackgroundBatch : public QObject {
    Q_OBJECT
public:
    explicit BackgroundBatch(QWidget* window);
    ~BackgroundBatch() override;

    // `on_finished` runs on the interface thread after the work, unless this
    // object is gone by then.
    void start(const BatchWork& work, const std::function<void()>& on_finished);
    void cancel() { _cancel = true; }
    // Raises the cancel flag and blocks until the worker has ended.
    void cancel_and_wait();
    bool cancelled() const { return _cancel.load(); }
    bool finished() const { return _finished; }
    // Rethrows what the work threw, on the calling thread.
    void rethrow_failure();
    // What the work threw (null when nothing), handed over once.
    std::exception_ptr take_failure() { return std::exchange(_failure, nullptr); }

    ops::BatchControl control;

private:
    // What one batch run hands back: only whether it failed (the command's
    // own result is gathered by its work).
    struct Ended {
        std::exception_ptr failure;
    };
    std::atomic<bool> _cancel{false};
    bool _finished = false;
    QFuture<Ended> _future;
    std::exception_ptr _failure;
};

// The default runner: the progress dialog titled "Working…" over `window`,
// shown once the batch has run for 300 ms (until then user input is held
// back, so a short batch shows no dialog and takes no clicks); returns at
// once.
void run_batch_in_background(QWidget* window, const QString& working_text, const BatchWork& work,
                             const BatchDone& done);

// Cancels every batch running under `window` and waits for its files in flight.
void cancel_batches_of(QWidget* window);

// "3 of 10 files done"
QString progress_text(int done, int total);

}  // namespace imagemgr::actions
