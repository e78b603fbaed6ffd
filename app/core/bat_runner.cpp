/*
 * Turns a script path, a folder and extra arguments into one blocking child run. run_step_script
 * checks both paths, builds the command, announces it through the hook, runs it and merges the two
 * decoded streams. run_bat calls it without hooks and turns a non-zero exit code into an
 * exception.
 */
#include "app/core/bat_runner.h"
#include "app/platform/file_names.h"

#include "app/platform/step_scripts.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace bat_runner {

namespace {

QString canonical_path(const QString& path) {
    return platform::canonical_or_clean(path);
}

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

}  // namespace

StepRun run_step_script(const QString& bat_path, const QString& workdir, const QStringList& extra_args,
                        const StepHooks& hooks) {
    const QString bat = canonical_path(bat_path);
    // Emptiness is tested on the raw argument, not on the resolved form, so an empty path is
    // refused whatever it resolves to.
    if (bat_path.isEmpty() || !QFileInfo::exists(bat)) fail(QStringLiteral("Missing BAT: ") + bat);
    const QString dir = canonical_path(workdir);
    if (workdir.isEmpty() || !QFileInfo::exists(dir)) fail(QStringLiteral("Missing workdir: ") + dir);

    const platform::ScriptCommand command = platform::step_script_command(bat, QStringList{dir} + extra_args);
    StepRun result;
    result.command_line = (QStringList{command.program} + command.arguments).join(QLatin1Char(' '));
    if (hooks.starting) hooks.starting(result.command_line);
    const platform::ScriptRun run = platform::run_script(command, hooks.should_kill);
    // A script that did not start has no exit code to hand back, so this throws; a returned
    // StepRun comes from a started script.
    if (!run.started) fail(run.start_error);

    result.output = platform::decode_script_output(run.std_out);
    const QString errors = platform::decode_script_output(run.std_err);
    // Output "a\n" and errors "b\n" give "a\n\nb" after the trim, which also removes this line
    // feed when standard output was empty.
    if (!errors.isEmpty()) result.output += QLatin1Char('\n') + errors;
    result.output = result.output.trimmed();
    result.exit_code = run.exit_code;
    return result;
}

QString run_bat(const QString& bat_path, const QString& workdir, const std::optional<QStringList>& extra_args) {
    const StepRun run = run_step_script(bat_path, workdir, extra_args.value_or(QStringList{}));
    if (run.exit_code != 0) {
        if (!run.output.isEmpty()) fail(run.output);
        fail(QFileInfo(canonical_path(bat_path)).fileName() + QStringLiteral(" failed (exit ") +
             QString::number(run.exit_code) + QLatin1Char(')'));
    }
    return run.output;
}

}  // namespace bat_runner
