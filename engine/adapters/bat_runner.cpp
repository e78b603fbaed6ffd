/*
 * Checks both paths, hands the script to the platform layer and turns the outcome into returned
 * text or an exception. Each failure raised here goes through one helper that never returns, so
 * code after a check can rely on it having passed.
 */
#include "engine/adapters/bat_runner.h"

#include "app/platform/step_scripts.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace bat_runner {

namespace {

QString canonical_path(const QString& path) {
    const QFileInfo info(path);
    // Qt gives an empty canonical path for a file that does not exist; the cleaned absolute path
    // then lets the error message still name the place.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

}  // namespace

QString run_bat(const QString& bat_path, const QString& workdir, const std::optional<QStringList>& extra_args) {
    const QString bat = canonical_path(bat_path);
    if (bat_path.isEmpty() || !QFileInfo::exists(bat)) fail(QStringLiteral("Missing BAT: ") + bat);
    const QString dir = canonical_path(workdir);
    if (workdir.isEmpty() || !QFileInfo::exists(dir)) fail(QStringLiteral("Missing workdir: ") + dir);

    QStringList args{dir};
    if (extra_args) args += *extra_args;
    const platform::ScriptRun run = platform::run_script(platform::step_script_command(bat, args));
    if (!run.started) fail(run.start_error);

    QString output = platform::decode_script_output(run.std_out);
    const QString errors = platform::decode_script_output(run.std_err);
    if (!errors.isEmpty()) output += QLatin1Char('\n') + errors;
    output = output.trimmed();

    // The output is already trimmed, so a script that printed only blanks gets the message with
    // its exit code.
    if (run.exit_code != 0) {
        if (!output.isEmpty()) fail(output);
        fail(QFileInfo(bat).fileName() + QStringLiteral(" failed (exit ") + QString::number(run.exit_code) +
             QLatin1Char(')'));
    }
    return output;
}

}  // namespace bat_runner
