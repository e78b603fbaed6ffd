#include "app/platform/step_scripts.h"

#include <QProcess>

namespace platform {

QString step_script_extension() {
#ifdef Q_OS_WIN
    return QStringLiteral(".bat");
#else
    return QStringLiteral(".sh");
#endif
}

ScriptCommand step_script_command(const QString& script, const QStringList& args) {
    ScriptCommand command;
#ifdef Q_OS_WIN
    // cmd.exe re-reads its own command line, so this form is not safe for
    // values holding & or %; it is neither built nor tested here.
    command.program = QStringLiteral("cmd.exe");
    command.arguments = QStringList{QStringLiteral("/d"), QStringLiteral("/c"), script} + args;
#else
    command.program = QStringLiteral("/bin/sh");
    command.arguments = QStringList{script} + args;
#endif
    return command;
}

ScriptRun run_script(const ScriptCommand& command, const std::function<bool()>& should_kill) {
    ScriptRun run;
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.start();
    if (!process.waitForStarted(-1)) {
        run.start_error = process.errorString();
        return run;
    }
    run.started = true;
    process.closeWriteChannel();

    // Without a kill test nothing can interrupt the wait; with one, the wait
    // wakes briefly so that a kill asked for by another thread is acted on here,
    // on the thread that owns the process object.
    bool killed = false;
    while (process.state() != QProcess::NotRunning) {
        if (should_kill && !killed && should_kill()) {
            process.kill();
            killed = true;
        }
        process.waitForFinished(should_kill && !killed ? 50 : -1);
    }
    run.std_out = process.readAllStandardOutput();
    run.std_err = process.readAllStandardError();
    run.exit_code = process.exitStatus() == QProcess::CrashExit ? -process.exitCode() : process.exitCode();
    if (process.exitStatus() == QProcess::CrashExit && run.exit_code == 0) run.exit_code = -1;
    return run;
}

QString decode_script_output(const QByteArray& bytes) {
    QString text = QString::fromLocal8Bit(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace platform
