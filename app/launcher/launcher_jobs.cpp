/*
 * Resets and shares the pipeline's stop flag and, at closing, stops the workers one after another,
 * so the waits can add up to three times wait_ms.
 */
#include "app/launcher/launcher_jobs.h"

void LauncherJobs::begin_run() {
    _stop_requested->store(false);
    _last_run_status.clear();
    _run_step_started = 0;
}

std::function<bool()> LauncherJobs::stop_flag_func() const {
    return [flag = _stop_requested] { return flag->load(); };
}

void LauncherJobs::stop_all(int wait_ms) {
    if (_worker && _worker->isRunning()) {
        // Set before the kill, so the pipeline finds it set once the killed step returns.
        _stop_requested->store(true);
        _worker->kill_running_step();
        _worker->wait(wait_ms);
    }
    if (_script_worker && _script_worker->isRunning()) {
        _script_worker->stop();
        _script_worker->wait(wait_ms);
    }
    if (_file_job && _file_job->isRunning()) {
        _file_job->cancel();
        _file_job->wait(wait_ms);
    }
}
