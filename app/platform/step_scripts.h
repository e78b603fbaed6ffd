#pragma once
// How the platform runs a step script: which extension the scripts carry,
// which interpreter starts them, and a blocking run that captures their output.
// Every value reaches the script as one argument of an argument list; no
// command string is ever built, so no character of a path or option is taken
// as shell syntax.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// ".sh" here (POSIX sh scripts); ".bat" on Windows.
QString step_script_extension();

struct ScriptCommand {
    QString program;        // the interpreter
    QStringList arguments;  // the script, then its own arguments unchanged
};

// The interpreter call that runs `script` with `args`.
ScriptCommand step_script_command(const QString& script, const QStringList& args);

struct ScriptRun {
    bool started = false;
    QString start_error;  // why the interpreter could not be started
    int exit_code = 0;    // the exit status, or minus the signal number after a crash or kill
    QByteArray std_out;
    QByteArray std_err;
};

// Runs `command` to its end on the calling thread, standard output and
// standard error captured separately. No working folder or environment is
// changed; the child's standard input is closed at once. When `should_kill` is
// given it is polled (on the calling thread) while the child runs, and the
// child is killed once it returns true.
ScriptRun run_script(const ScriptCommand& command, const std::function<bool()>& should_kill = {});

// Script output as text: the system's local encoding, CR LF and lone CR read as LF.
QString decode_script_output(const QByteArray& bytes);

}  // namespace platform
