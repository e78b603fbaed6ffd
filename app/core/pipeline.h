#pragma once
// The step pipeline: runs a project's processing steps, each an outside step
// script run on the project root, one after the other, with a run log in the
// project's logs folder and the run's outcome in state.json.
//
// One Pipeline serves one run. run_steps() runs entirely on the calling thread
// (the launcher's pipeline worker) and blocks it until the run is over; the
// callbacks and the stop flag are called on that thread. Only
// kill_running_step() may be called from another thread.
#include "app/core/state.h"
#include "app/core/utils_paths.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

class Pipeline {
public:
    using Json = project_state::Json;
    // (step number from 1, step count, step label, file name - always empty)
    using ProgressCallback = std::function<void(int, int, const QString&, const QString&)>;
    using StatusCallback = std::function<void(const QString&)>;
    using StopFlag = std::function<bool()>;

    // One row of the error list: source ("Batch Run"), stage, error.
    struct ErrorEntry {
        QString source;
        QString stage;
        QString error;
        bool operator==(const ErrorEntry&) const = default;
    };

    // Step key -> step script file name (with the platform's script extension),
    // in table order: rename_only, resize_only, rename_resize, crop.
    static const std::vector<std::pair<QString, QString>>& STEP_BATS();
    // "rename_resize" -> "Rename Resize".
    static QString step_label(const QString& step);
    // The leading decimal digits after trimming; 1600 when there are none.
    static int parse_max_side(const QString& text);

    // Loads the state object from folders.state (a fresh one when the file is
    // missing or unreadable); writes nothing. `bats_dir` is the folder of the
    // step scripts; empty means engine/bats beside the running executable.
    // Throws when the state file's existence cannot be tested.
    explicit Pipeline(utils_paths::ProjectFolders folders, int max_side = 1600, int crop_pad = 24,
                      QString bats_dir = QString());
    Pipeline(utils_paths::ProjectFolders folders, const QString& max_side, int crop_pad = 24,
             QString bats_dir = QString());

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Runs `steps` in list order. The outcome is told by the last status text
    // ("Done.", "Stopped.", "Failed (see Error Queue)."), the run record and the
    // run log. A step's own failure is recorded, never thrown; an error while
    // creating the logs folder or saving state.json, or one thrown by a
    // callback or the stop flag, leaves run_steps as std::exception.
    void run_steps(const QStringList& steps, const ProgressCallback& progress_cb, const StatusCallback& status_cb,
                   const StopFlag& stop_flag, bool skip_existing = true);

    // rename_resize then crop, skip-existing on. `file_list` and `only_failed`
    // change nothing.
    void run_full(const QStringList& file_list, const ProgressCallback& progress_cb, const StatusCallback& status_cb,
                  const StopFlag& stop_flag, bool only_failed = false);

    // One entry when the run record in memory says "failed", else none.
    QList<ErrorEntry> get_error_list() const;

    // Thread-safe, from any thread: kills the step script running now, and any
    // started later by this pipeline, at once. The run is then recorded as
    // "stopped" ("Stopped by user.") and ends with "Stopped.". Used when the
    // launcher window closes.
    void kill_running_step();

    // Also kill the running step script whenever `*flag` is true. For an owner
    // that outlives several pipelines (the launcher's worker): it sets its own
    // flag from any thread and never reaches into the pipeline. `flag` must
    // outlive run_steps; nullptr removes it. Set before run_steps starts.
    void set_kill_flag(const std::atomic<bool>* flag) { _external_kill = flag; }

    const utils_paths::ProjectFolders& folders() const { return _folders; }
    int max_side() const { return _max_side; }
    int crop_pad() const { return _crop_pad; }
    const Json& state() const { return _state; }
    // Empty until run_steps opens the log.
    const QString& log_file() const { return _log_file; }

private:
    bool _kill_was_requested() const;
    void _start_log();
    void _log(const QString& text);
    void _set_run_meta(const QString& status, const QString& stage = QString(), const QString& error = QString());
    QString _bats_dir() const;
    QString _run_bat(const QString& bat_filename, const QString& workdir, const QStringList& extra_args = {});
    QStringList _extra_args_for_step(const QString& step, bool skip_existing) const;

    utils_paths::ProjectFolders _folders;
    int _max_side = 1600;
    int _crop_pad = 24;
    Json _state;
    QString _log_file;
    QString _bats_override;
    std::atomic<bool> _kill_requested{false};
    const std::atomic<bool>* _external_kill = nullptr;
};
