#include "app/imagemgr/commands/actions/background_batch.h"

#include "app/ui/modals.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace imagemgr::actions {

namespace {
constexpr int kDialogDelayMs = 300;

// Holds back the user's input while it lives: a batch's first moments take
// no clicks or keys, as the dialog that follows would not.
class InputHold : public QObject {
public:
    explicit InputHold(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }
    ~InputHold() override { qApp->removeEventFilter(this); }
    // Input passes again from now on; the hold goes at the next turn.
    void release() {
        qApp->removeEventFilter(this);
        deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Wheel:
            case QEvent::Shortcut:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::ContextMenu:
                return true;
            default:
                return QObject::eventFilter(watched, event);
        }
    }
};
}  // namespace

QString progress_text(int done, int total) {
    return QString::number(done) + QStringLiteral(" of ") + QString::number(total) + QStringLiteral(" files done");
}

BackgroundBatch::BackgroundBatch(QWidget* window) : QObject(window) { control.cancel = &_cancel; }

BackgroundBatch::~BackgroundBatch() { cancel_and_wait(); }

void BackgroundBatch::start(const BatchJob& job, const std::function<void(const BatchLanding&)>& on_finished) {
    // The job runs on the pool its files spread over: its thread is one of
    // the batch's workers.
    _future = jobs::run(
        ops::batch_pool(), this, [this, job](const jobs::Control&) { return job(control); },
        [this, on_finished](const BatchLanding& landing) {
            _finished = true;
            if (on_finished) on_finished(landing);
        });
}

void BackgroundBatch::cancel_and_wait() {
    _cancel = true;
    _future.waitForFinished();
}

void run_batch_in_background(QWidget* window, const QString& working_text, const BatchJob& job_work) {
    auto* job = new BackgroundBatch(window);
    QPointer<modals::ProgressDialog> dialog = new modals::ProgressDialog(window, QStringLiteral("Working…"), working_text);
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<QLabel> label = dialog->lbl;
    QPointer<QProgressBar> bar = dialog->pb;

    // Laid out and drawn once now, while the cores are still free: its first
    // drawing (the style, the fonts, their glyphs) is the costliest thing
    // this thread does, and shown later, with every core busy, the dialog
    // then only has to be mapped.
    // The progress line's form is drawn too, then the first text comes back.
    dialog->lbl->setText(working_text + QLatin1Char('\n') + progress_text(0, 0));
    dialog->ensurePolished();
    dialog->adjustSize();
    (void)dialog->grab();
    dialog->lbl->setText(working_text);

    QObject::connect(dialog->btn_cancel, &QPushButton::clicked, job, [job, label] {
        job->cancel();
        if (label) label->setText(QStringLiteral("Cancelling… files in progress are being finished."));
    });
    job->control.progress = [job, label, bar, working_text](int done_files, int total) {
        QMetaObject::invokeMethod(
            job,
            [job, label, bar, working_text, done_files, total] {
                if (bar) bar->setValue(total > 0 ? done_files * 100 / total : 100);
                if (label && !job->cancelled())
                    label->setText(working_text + QLatin1Char('\n') + progress_text(done_files, total));
            },
            Qt::QueuedConnection);
    };
    // A short batch (one small file, say) shows no dialog: for its first
    // moments the user's input is held back, then the dialog takes over.
    QPointer<InputHold> hold = new InputHold(job);
    QTimer::singleShot(kDialogDelayMs, hold, [hold, dialog] {
        if (dialog) dialog->show();
        if (hold) hold->release();
    });
    job->start(job_work, [job, hold, dialog](const BatchLanding& landing) {
        // Gone at once, with its timer: a batch that ends before the dialog's
        // delay must not have the dialog shown over the box that reports it
        // (which runs an event loop of its own before any deferred deletion).
        if (hold) {
            hold->release();
            delete hold.data();
        }
        if (dialog) {
            dialog->close_dialog();
            dialog->deleteLater();
        }
        job->deleteLater();
        if (landing) landing();
    });
}

void cancel_batches_of(QWidget* window) {
    if (!window) return;
    for (BackgroundBatch* job : window->findChildren<BackgroundBatch*>(Qt::FindDirectChildrenOnly))
        job->cancel_and_wait();
}

}  // namespace imagemgr::actions
