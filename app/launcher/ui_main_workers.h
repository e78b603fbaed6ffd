#pragma once
// The launcher's background workers and its drop target:
// - Worker runs one project pipeline run on its own thread;
// - ScriptWorker runs one child process and turns its output lines into
//   status and progress reports;
// - DropList is the list that takes dropped files and folders.
// Workers never touch a widget: they only emit signals, which reach the
// window on the interface thread through queued connections. A worker is a
// job task (app/core/jobs.h) created without a parent that deletes itself
// (deleteLater) once it has ended, so it is never destroyed while running.
#include "app/core/jobs.h"
#include "app/core/script_lines.h"
#include "app/core/utils_paths.h"

#include <QByteArray>
#include <QListWidget>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lc_ui_main)

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

namespace ui_main_workers {
// The line reading lives in app/core/script_lines.h; these names stay for callers.
using script_lines::leading_number;
using script_lines::LineSplitter;
using script_lines::ScriptLineParser;
}  // namespace ui_main_workers

// One pipeline run. Built on the interface thread; run() executes on a
// worker and holds it until the pipeline returns. stop_flag_func is
// called on the worker thread before each step.
class Worker : public jobs::Task {
    Q_OBJECT
public:
    Worker(utils_paths::ProjectFolders folders, QStringList steps, int max_side, int crop_pad, bool skip_existing,
           std::function<bool()> stop_flag_func, QString bats_dir = QString());

    utils_paths::ProjectFolders folders;
    QStringList steps;
    int max_side = 1600;
    int crop_pad = 24;
    bool skip_existing = false;
    std::function<bool()> stop_flag_func;

    // Any thread: kills the step script running now (and any later one of this
    // run) at once. Used when the window closes.
    void kill_running_step() { _kill.store(true); }

Q_SIGNALS:
    void progress(int cur, int total, const QString& stage, const QString& filename);
    void status(const QString& msg);
    // After every outcome: done, stopped, failed or an error.
    void finished_ok();

protected:
    void run() override;

private:
    QString _bats_dir;
    std::atomic<bool> _kill{false};
};

// Runs `cmd` (program first) in `cwd` with standard error merged into
// standard output and reports its lines. The process object lives on the
// worker thread only; stop() merely raises a flag that the reading loop
// polls, and the loop then kills its child.
class ScriptWorker : public jobs::Task {
    Q_OBJECT
public:
    ScriptWorker(QStringList cmd, QString cwd);

    QStringList cmd;
    QString cwd;

    // Any thread, never fails, does not wait: the child is killed within one
    // poll interval. A stop before the child exists keeps it from starting.
    void stop() { _stop.store(true); }

Q_SIGNALS:
    void status(const QString& line);
    void progress(int done, int total, const QString& name);
    // The script's outcome: true when the child ended normally with code 0.
    void finished(bool ok);

protected:
    void run() override;

private:
    void _run_child();

    std::atomic<bool> _stop{false};
};

// One file job of the window (copying images into input, packing a ZIP) on
// its own thread, so the window stays responsive on thousands of files. The
// job gets a progress function and a cancel test; what it returns is read by
// the window from outcome() once the job has ended.
class FileJobWorker : public jobs::Task {
    Q_OBJECT
public:
    struct Outcome {
        int done = 0;          // files copied or packed
        int skipped = 0;       // names already taken
        QStringList failures;  // one text per failed file, naming it and the cause
        QString error;         // the job as a whole failed: why
        bool cancelled = false;
    };
    using ProgressFn = std::function<void(int done, int total, const QString& name)>;
    using Job = std::function<Outcome(const ProgressFn& progress, const std::function<bool()>& cancelled)>;

    explicit FileJobWorker(Job job);

    // Any thread: asks the job to give up as soon as it can.
    void cancel() { _cancel.store(true); }
    // Interface thread, after the job has ended.
    const Outcome& outcome() const { return _outcome; }

Q_SIGNALS:
    void progress(int done, int total, const QString& name);

protected:
    void run() override;

private:
    Job _job;
    Outcome _outcome;
    std::atomic<bool> _cancel{false};
};

// The list that takes drops of local files and folders. It also serves as
// drop rules for another widget (the drop zone frame) that installs it as an
// event filter.
class DropList : public QListWidget {
    Q_OBJECT
public:
    DropList();

    // Drops whose data carries URLs; all other drags are refused.
    bool take_drag(QDragEnterEvent* event);
    bool take_drag_move(QDragMoveEvent* event);
    void take_drop(QDropEvent* event);

Q_SIGNALS:
    void files_dropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
