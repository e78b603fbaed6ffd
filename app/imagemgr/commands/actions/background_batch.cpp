#include "app/imagemgr/commands/actions/background_batch.h"

#include "app/ui/modals.h"

#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace imagemgr::actions {

namespace {
constexpr int kDialogDelayMs = 300;
}  // namespace

QString progress_text(int done, int total) {
    return QString::number(done) + QStringLiteral(" of ") + QString::number(total) + QStringLiteral(" files done");
}

BackgroundBatch::BackgroundBatch(QWidget* window) : QObject(window) { control.cancel = &_cancel; }

BackgroundBatch::~BackgroundBatch() { cancel_and_wait(); }

void BackgroundBatch::start(const BatchWork& work, const std::function<void()>& on_finished) {
    _thread = std::thread([this, work, on_finished] {
        try {
            work(control);
        } catch (...) {
            _failure = std::current_exception();
        }
        // Back on the interface thread; dropped if this object is gone.
        QMetaObject::invokeMethod(this, [on_finished] { on_finished(); }, Qt::QueuedConnection);
    });
}

void BackgroundBatch::cancel_and_wait() {
    _cancel = true;
    if (_thread.joinable()) _thread.join();
}

void BackgroundBatch::rethrow_failure() {
    if (_failure) std::rethrow_exception(std::exchange(_failure, nullptr));
}

void run_batch_in_background(QWidget* window, const QString& working_text, const BatchWork& work) {
    modals::ProgressDialog dialog(window, QStringLiteral("Working…"), working_text);
    dialog.setWindowModality(Qt::WindowModal);
    QPointer<QLabel> label = dialog.lbl;
    QPointer<QProgressBar> bar = dialog.pb;

    auto* job = new BackgroundBatch(window);
    const std::unique_ptr<BackgroundBatch> owned(job);
    QObject::connect(dialog.btn_cancel, &QPushButton::clicked, job, [job, label] {
        job->cancel();
        if (label) label->setText(QStringLiteral("Cancelling… files in progress are being finished."));
    });
    job->control.progress = [job, label, bar, working_text](int done, int total) {
        QMetaObject::invokeMethod(
            job,
            [job, label, bar, working_text, done, total] {
                if (bar) bar->setValue(total > 0 ? done * 100 / total : 100);
                if (label && !job->cancelled()) label->setText(working_text + QLatin1Char('\n') + progress_text(done, total));
            },
            Qt::QueuedConnection);
    };
    // A short batch (one small file, say) shows no dialog: for its first
    // moments the user's input waits, then the dialog takes over.
    QEventLoop loop;
    bool finished = false;
    job->start(work, [&loop, &finished] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kDialogDelayMs, &loop, [&loop] { loop.quit(); });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        dialog.show();
        loop.exec();
    }
    job->cancel_and_wait();
    dialog.close_dialog();
    job->rethrow_failure();
}

void cancel_batches_of(QWidget* window) {
    if (!window) return;
    for (BackgroundBatch* job : window->findChildren<BackgroundBatch*>(Qt::FindDirectChildrenOnly))
        job->cancel_and_wait();
}

}  // namespace imagemgr::actions
