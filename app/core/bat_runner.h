#pragma once
// Runs one step script on a folder and returns what it printed. Blocks the
// calling thread until the script ends; keeps no state. The pipeline runs its
// steps through run_step_script.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace bat_runner {

// Runs `bat_path` through the platform's script interpreter with the canonical
// `workdir` as its first argument and `extra_args` after it, each as one
// argument. Relative paths are taken against the current folder. Returns
// standard output, then (when not empty) a line feed and standard error, the
// whole trimmed. Throws std::runtime_error with "Missing BAT: <path>" or
// "Missing workdir: <path>" before starting anything (the script is tested
// first), with the combined output on a non-zero exit code, or with
// "<name> failed (exit <code>)" when there was no output.
QString run_bat(const QString& bat_path, const QString& workdir,
                const std::optional<QStringList>& extra_args = std::nullopt);

struct StepRun {
    QString command_line;  // the interpreter and its arguments, space-joined (for logs)
    QString output;        // standard output, then standard error, trimmed
    int exit_code = 0;     // minus the signal number after a crash or kill
};

struct StepHooks {
    std::function<void(const QString& command_line)> starting;  // called just before the start
    std::function<bool()> should_kill;                            // polled while the script runs
};

// What run_bat does short of judging the exit code: resolves and checks both
// paths (same errors), runs the script and returns its output and exit code.
StepRun run_step_script(const QString& bat_path, const QString& workdir, const QStringList& extra_args,
                        const StepHooks& hooks = {});

}  // namespace bat_runner
