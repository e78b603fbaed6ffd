#pragma once
// Runs a batch on a worker thread while its window shows a window-modal
// progress dialog (working text, files done of total, Cancel), and returns
// when the batch has ended. The interface thread keeps serving events
// meanwhile. Cancel starts no further file; files in flight finish.
#include "app/imagemgr/commands/ops/batch_runner.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

class QWidget;

namespace imagemgr::actions {

using BatchWork = std::function<void(const ops::BatchControl&)>;
// How a command runs its batch: (window, working text, work).
using BatchRunner = std::function<void(QWidget*, const QString&, const BatchWork&)>;

// The worker behind one running batch: a child of the window while it runs,
// so that closing the window can cancel it and wait for the files in flight.
class BackgroundBatch : public QObject {
    Q_OBJECT
public:
    explicit BackgroundBatch(QWidget* window);
    ~BackgroundBatch() override;

    void start(const BatchWork& work, const std::function<void()>& on_finished);
    void cancel() { _cancel = true; }
    // Raises the cancel flag and blocks until the worker has ended.
    void cancel_and_wait();
    bool cancelled() const { return _cancel.load(); }
    // Rethrows what the work threw, on the calling thread.
    void rethrow_failure();

    ops::BatchControl control;

private:
    std::atomic<bool> _cancel{false};
    std::thread _thread;
    std::exception_ptr _failure;
};

// The default runner: the progress dialog titled "Working…" over `window`,
// shown once the batch has run for 300 ms (user input waits until then).
void run_batch_in_background(QWidget* window, const QString& working_text, const BatchWork& work);

// Cancels every batch running under `window` and waits for its files in flight.
void cancel_batches_of(QWidget* window);

// "3 of 10 files done"
QString progress_text(int done, int total);

}  // namespace imagemgr::actions
