#pragma once
// Runs one step script on a folder and returns what it printed. Blocks the
// calling thread until the script ends; keeps no state. Nothing in the
// program calls it: the pipeline has its own step runner.
#include <QString>
#include <QStringList>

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

}  // namespace bat_runner
