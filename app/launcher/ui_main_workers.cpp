/*
 * Carries out the launcher's long work off the interface thread and takes in dropped files. Each
 * worker's run() blocks until its pipeline, child process or job is over. Results travel as
 * signals, except that a file job leaves its outcome in a member to be read afterwards. Stop
 * requests come in through atomic flags, and exceptions derived from std::exception are turned
 * into status or error text inside run(). The drop list is separate from the workers: it reduces a
 * drop to local paths and emits them in one signal.
 */
#include "app/launcher/ui_main_workers.h"

#include "app/core/pipeline.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <exception>
#include <stdexcept>

Q_LOGGING_CATEGORY(lc_ui_main, "app.ui_main")


// ---- pipeline worker ----

Worker::Worker(utils_paths::ProjectFolders folders_, QStringList steps_, int max_side_, int crop_pad_,
               bool skip_existing_, std::function<bool()> stop_flag_func_, QString bats_dir)
    : folders(std::move(folders_)),
      steps(std::move(steps_)),
      max_side(max_side_),
      crop_pad(crop_pad_),
      skip_existing(skip_existing_),
      stop_flag_func(std::move(stop_flag_func_)),
      _bats_dir(std::move(bats_dir)) {}

void Worker::run() {
    try {
        Pipeline pipeline(folders, max_side, crop_pad, _bats_dir);
        // The pipeline gets the address of the flag, not its value, so a kill raised in the middle
        // of a run is visible to it. The flag is a member and outlives this local pipeline.
        pipeline.set_kill_flag(&_kill);
        pipeline.run_steps(
            steps,
            [this](int cur, int total, const QString& label, const QString& filename) {
                Q_EMIT progress(cur, total, label, filename);
            },
            [this](const QString& text) { Q_EMIT status(text); }, stop_flag_func, skip_existing);
    } catch (const std::exception& e) {
        const QString what = QString::fromUtf8(e.what());
        qCCritical(lc_ui_main).noquote() << "Pipeline error in Worker.run:" << what;
        Q_EMIT status(QStringLiteral("Pipeline error: ") + what);
    }
    // Reached after a caught error too, by which time the error text has already gone out through
    // status().
    Q_EMIT finished_ok();
}

// ---- script worker ----

ScriptWorker::ScriptWorker(QStringList cmd_, QString cwd_) : cmd(std::move(cmd_)), cwd(std::move(cwd_)) {}

void ScriptWorker::run() {
    try {
        // Each path through _run_child() that emits finished does so as its last act, so a throw
        // means the signal is still owed and the handler below sends it.
        _run_child();
    } catch (const std::exception& e) {
        const QString what = QString::fromUtf8(e.what());
        qCCritical(lc_ui_main).noquote() << "Script error in ScriptWorker.run:" << what;
        // The window hears the run ended.
        Q_EMIT status(QStringLiteral("Script error: ") + what);
        Q_EMIT finished(false);
    }
}

void ScriptWorker::_run_child() {
    using ui_main_workers::LineSplitter;
    using ui_main_workers::ScriptLineParser;

    if (cmd.isEmpty()) throw std::runtime_error("no program to run");
    // A stop that came this early is no error: the run ends with finished(false) and no status
    // text.
    if (_stop.load()) {
        Q_EMIT finished(false);
        return;
    }

    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    // A script that reads standard input gets end of file at once instead of waiting for input
    // nobody can type.
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setWorkingDirectory(cwd);
    proc.start(cmd.first(), cmd.mid(1));
    // There is no time limit here; false means the start itself failed, for instance because the
    // program was not found.
    if (!proc.waitForStarted(-1)) {
        throw std::runtime_error((cmd.first() + QStringLiteral(": ") + proc.errorString()).toStdString());
    }

    ScriptLineParser parser;
    LineSplitter splitter;
    // One raw line gives nothing when the parser skips it, otherwise a status and, if it carried
    // numbers, a progress report after it.
    const auto handle = [&](const QByteArray& raw) {
        const ScriptLineParser::Result r = parser.handle(QString::fromLocal8Bit(raw));
        if (r.skip) return;
        Q_EMIT status(r.status);
        if (r.has_progress) Q_EMIT progress(r.done, r.total, r.name);
    };

    bool killed = false;
    for (;;) {
        // The kill is sent once, and the loop keeps going until the process is really gone, so
        // output written before the kill is still reported.
        if (!killed && _stop.load()) {
            proc.kill();
            killed = true;
        }
        // Short waits keep a stop request answered promptly.
        proc.waitForReadyRead(50);
        for (const QByteArray& line : splitter.feed(proc.readAll())) handle(line);
        if (proc.state() == QProcess::NotRunning) {
            // The state is tested after the read above, so this second read collects whatever is
            // still buffered once the child has ended.
            for (const QByteArray& line : splitter.feed(proc.readAll())) handle(line);
            break;
        }
    }
    // Output may end without a line break; the splitter then still holds the last piece, which
    // would be lost without this.
    if (const auto last = splitter.finish()) handle(*last);
    proc.waitForFinished(-1);
    // A killed child counts as a crash exit, where the exit code means nothing, hence both tests.
    // A child that exits with 0 before the kill reaches it still reports true.
    Q_EMIT finished(proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0);
}

// ---- file jobs ----

FileJobWorker::FileJobWorker(Job job) : _job(std::move(job)) {}

void FileJobWorker::run() {
    const ProgressFn report = [this](int done, int total, const QString& name) { Q_EMIT progress(done, total, name); };
    const auto cancelled = [this] { return _cancel.load(); };
    try {
        // The job runs on this thread and has to poll cancelled() itself; nothing here interrupts
        // it.
        _outcome = _job(report, cancelled);
    } catch (const std::exception& e) {
        // After a throw the assignment never happened, so the counts stay 0 and the failure list
        // empty even if some files were already handled.
        _outcome.error = QString::fromUtf8(e.what());
    } catch (...) {
        // The job is the caller's: whatever it throws is its outcome's error.
        _outcome.error = QStringLiteral("unexpected error");
    }
    // Only the failure of the whole job is logged; texts about single files stay in the outcome's
    // failures.
    if (!_outcome.error.isEmpty()) qCWarning(lc_ui_main).noquote() << "File job failed:" << _outcome.error;
}

// ---- drop list ----

DropList::DropList() {
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDefaultDropAction(Qt::CopyAction);
    setDropIndicatorShown(true);
    setDragEnabled(false);
    setFixedHeight(45);
}

bool DropList::take_drag(QDragEnterEvent* event) {
    // Any URL passes at this stage, web links included; take_drop() sorts out the local ones.
    if (event->mimeData() && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return true;
    }
    event->ignore();
    return false;
}

bool DropList::take_drag_move(QDragMoveEvent* event) {
    if (event->mimeData() && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return true;
    }
    event->ignore();
    return false;
}

void DropList::take_drop(QDropEvent* event) {
    if (!event->mimeData() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString local = url.toLocalFile();
        // toLocalFile() is empty for a URL that is not a local file. Two files dropped with one
        // web link give two paths; a web link alone gives no signal, though the drop is still
        // accepted.
        if (!local.isEmpty()) paths.append(local);
    }
    if (!paths.isEmpty()) Q_EMIT files_dropped(paths);
    event->acceptProposedAction();
}

void DropList::dragEnterEvent(QDragEnterEvent* event) {
    take_drag(event);
}

void DropList::dragMoveEvent(QDragMoveEvent* event) {
    take_drag_move(event);
}

void DropList::dropEvent(QDropEvent* event) {
    // The base class handler is not called, so the view inserts no items of its own; the paths
    // leave only through files_dropped.
    take_drop(event);
}

bool DropList::eventFilter(QObject* watched, QEvent* event) {
    // The list's own drags, including those over its viewport, arrive at the handlers above. For
    // another widget, returning true keeps even a refused drag from that widget's own handlers.
    if (watched != this && watched != viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
            take_drag(static_cast<QDragEnterEvent*>(event));
            return true;
        case QEvent::DragMove:
            take_drag_move(static_cast<QDragMoveEvent*>(event));
            return true;
        case QEvent::Drop:
            take_drop(static_cast<QDropEvent*>(event));
            return true;
        default:
            break;
        }
    }
    return QListWidget::eventFilter(watched, event);
}
