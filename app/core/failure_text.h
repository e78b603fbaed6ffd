#pragma once
// Reading a failure's text for the user: the line of a step's output that
// says why it failed, and a child's crash report split into its message and
// its stack trace (which belongs in the log, not in a box).
#include <QString>

namespace failure_text {

// A GLib-style library warning line, e.g.
// "(process:4711): VIPS-WARNING **: 10:01:02.345: error in tile 0 x 72".
bool is_library_warning(const QString& line);

// The line that names the cause: the last non-blank line of `error` that is
// neither a library warning nor a frame of a stack trace, trimmed; the
// trimmed text itself when no line qualifies.
QString cause_line(const QString& error);

struct CrashOutput {
    QString message;  // the output without the trace, trimmed
    QString trace;    // the "Stack where it was caught" block, or empty
};

// Splits `output` into the trace block (its header line and the indented
// frames under it) and everything else, each in its own order.
CrashOutput split_trace(const QString& output);

}  // namespace failure_text
