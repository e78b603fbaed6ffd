/*
 * Runs window commands so that what they throw ends in a message and not in the event loop.
 * run_guarded() turns the exception into text and passes it to report_command_failure(), which a
 * caller holding a failure as text can also use.
 */
#include "app/imagemgr/library/command_guard.h"

#include "app/platform/exception_text.h"
#include "app/ui/ui_seam.h"

#include <cstdio>
#include <exception>

namespace imagemgr {

void run_guarded(QWidget* window, const QString& command, const std::function<void()>& body) {
    QString cause;
    // `body` is the caller's command: it may throw anything, and none of it
    // may cross the event loop.
    try {
        body();
        return;
    } catch (const std::exception& e) {
        cause = QString::fromLocal8Bit(e.what());
    } catch (...) {
        cause = QStringLiteral("unknown error");
    }
    // Reached after a failure only, and outside the handlers, so the box does not open while an
    // exception is still being handled.
    report_command_failure(window, command, cause);
}

void report_command_failure(QWidget* window, const QString& command, const QString& cause) {
    std::fprintf(stderr, "[image manager] %s failed: %s\n", qPrintable(command), qPrintable(cause));
    // Flushed before the box is asked for, so the line is out even while the user has not
    // answered.
    std::fflush(stderr);
    ui_seam::ui().critical(window, command,
                            QStringLiteral("The command \u201c") + command + QStringLiteral("\u201d failed:\n\n") +
                                cause);
}

void log_handled_error(const QString& step) {
    platform::log_caught(QStringLiteral("[image manager] ") + step + QStringLiteral(" failed"));
}

}  // namespace imagemgr
