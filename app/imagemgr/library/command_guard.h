#pragma once
// The one guard around each window command: an error that escapes the
// command is logged on standard error and shown in a critical box naming
// the command, instead of reaching the event loop.
#include <QString>

#include <functional>

class QWidget;

namespace imagemgr {

void run_guarded(QWidget* window, const QString& command, const std::function<void()>& body);

// What the guard does with a failure: `cause` on standard error and in the
// critical box naming `command`. For a failure that came back as a value
// (from a worker, say).
void report_command_failure(QWidget* window, const QString& command, const QString& cause);

// Called inside a handler: says on standard error what a step that may fail
// without harm to its command threw.
void log_handled_error(const QString& step);

}  // namespace imagemgr
