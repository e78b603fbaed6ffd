#pragma once
// The launcher window's background work and what the window keeps of it:
// the pipeline run (its worker, the stop flag, the last status and the step
// last begun, a crop asked for after it), the step script (its worker and
// the lines a Crop2 run wrote) and the file job (copy into input, ZIP
// export). The window owns one and starts at most one worker of each kind.
// Workers delete themselves once their thread has ended, so the pointers
// here go null then. Interface thread only; the stop flag is also read by
// the running pipeline, through stop_flag_func().
#include "app/launcher/ui_main_workers.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class LauncherJobs {
public:
    LauncherJobs() = default;
    LauncherJobs(const LauncherJobs&) = delete;
    LauncherJobs& operator=(const LauncherJobs&) = delete;

    // ---- pipeline run ----
    // A run is about to start: the stop flag is cleared, the last status and
    // the step begun are forgotten.
    void begin_run();
    // The run's worker, once built (with stop_flag_func()).
    void track_run(Worker* run) { _worker = run; }
    Worker* worker() const { return _worker; }
    // The test the run's worker makes before each step; it shares the flag,
    // so it outlives the window.
    std::function<bool()> stop_flag_func() const;
    void request_stop() { _stop_requested->store(true); }
    bool stop_requested() const { return _stop_requested->load(); }
    void note_status(const QString& msg) { _last_run_status = msg; }
    void note_step_started(int step) { _run_step_started = step; }
    const QString& last_run_status() const { return _last_run_status; }
    // The step of the run last begun (1-based), 0 before any.
    int run_step_started() const { return _run_step_started; }
    // True once, when a crop was asked for after the run.
    bool take_crop_after_run() { return std::exchange(_pending_crop_after_pipeline, false); }

    // ---- step script ----
    void track_script(ScriptWorker* run) { _script_worker = run; }
    ScriptWorker* script_worker() const { return _script_worker; }
    bool script_running() const { return _script_worker && _script_worker->isRunning(); }
    // What the running Crop2 writes, line by line.
    void begin_crop2_output() { _crop2_output.clear(); }
    void add_crop2_line(const QString& line) { _crop2_output.append(line); }
    QStringList take_crop2_output() { return std::exchange(_crop2_output, {}); }

    // ---- file job ----
    void track_file_job(FileJobWorker* run) { _file_job = run; }
    // `run`'s thread has ended: it is no longer the file job running.
    void file_job_ended(FileJobWorker* run) {
        if (_file_job == run) _file_job = nullptr;
    }
    FileJobWorker* file_job() const { return _file_job; }
    bool file_job_running() const { return _file_job && _file_job->isRunning(); }

    // Closing: asks each running worker to stop (the pipeline after killing
    // its step script) and waits up to `wait_ms` for each; one still running
    // then finishes on its own.
    void stop_all(int wait_ms);

private:
    std::shared_ptr<std::atomic<bool>> _stop_requested = std::make_shared<std::atomic<bool>>(false);
    QPointer<Worker> _worker;
    QPointer<ScriptWorker> _script_worker;
    QPointer<FileJobWorker> _file_job;
    QString _last_run_status;
    int _run_step_started = 0;
    bool _pending_crop_after_pipeline = false;
    QStringList _crop2_output;
};
