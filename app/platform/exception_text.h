#pragma once
// What a catch-all caught, in words, so a handler that cannot name the
// failure's type can still log it.
#include <QString>

namespace platform {

// The message of the exception being handled: what() of a std::exception,
// else "unknown exception". Call only inside a catch block.
QString current_exception_text();

// Writes "<context>: <current_exception_text()>" to standard error. For
// catch-alls that must not let a failure escape (event handlers, clean-up)
// yet should leave a trace of it.
void log_caught(const QString& context);

}  // namespace platform
