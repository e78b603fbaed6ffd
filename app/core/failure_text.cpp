/*
 * Walks a failure's text line by line, with one flag telling whether a stack trace is being read.
 * The header line sets the flag and the first line that is not an indented frame clears it.
 * cause_line lets each qualifying line replace the one before, so the last wins, while split_trace
 * puts each line in one of two lists.
 */
#include "app/core/failure_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace failure_text {

namespace {

const QString TRACE_HEADER = QStringLiteral("Stack where it was caught");

// A blank line is no frame even when it holds spaces, so it ends the trace.
bool is_frame(const QString& line) {
    return !line.isEmpty() && line.at(0).isSpace() && !line.trimmed().isEmpty();
}

QStringList lines_of(const QString& text) {
    QString normal = text;
    // The pair goes first; otherwise "\r\n" would turn into two breaks and add an empty line.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return normal.split(QLatin1Char('\n'));
}

}  // namespace

bool is_library_warning(const QString& line) {
    static const QRegularExpression warning(
        QStringLiteral(R"(^\s*\([^()\s]*:\d+\): [\w.-]+-(WARNING|CRITICAL|Message|INFO|DEBUG) \*\*)"));
    return warning.match(line).hasMatch();
}

QString cause_line(const QString& error) {
    const QStringList lines = lines_of(error);
    bool in_trace = false;
    QString cause;
    for (const QString& line : lines) {
        if (line.startsWith(TRACE_HEADER)) {
            in_trace = true;
            continue;
        }
        if (in_trace && is_frame(line)) continue;
        in_trace = false;
        if (line.trimmed().isEmpty() || is_library_warning(line)) continue;
        cause = line.trimmed();
    }
    return cause.isEmpty() ? error.trimmed() : cause;
}

CrashOutput split_trace(const QString& output) {
    QStringList message;
    QStringList trace;
    bool in_trace = false;
    for (const QString& line : lines_of(output)) {
        if (line.startsWith(TRACE_HEADER)) {
            in_trace = true;
            trace << line;
            continue;
        }
        if (in_trace && is_frame(line)) {
            trace << line;
            continue;
        }
        // Indented lines count as frames only directly under the header: after header, "  f()",
        // "boom", a following "  detail" belongs to the message.
        in_trace = false;
        message << line;
    }
    return {message.join(QLatin1Char('\n')).trimmed(), trace.join(QLatin1Char('\n'))};
}

}  // namespace failure_text
