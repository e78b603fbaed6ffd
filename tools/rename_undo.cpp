/*
 * Builds wording for rename results out of the values the caller passes in; it touches no file and
 * keeps no state.
 */
#include "tools/rename_undo.h"

namespace rename_undo {

platform::Error undo_log_error(const QString& verb, qsizetype renamed, const QString& cause, const QString& log_path) {
    // The cause is filled in last, so a "%1" inside it, say from a file name, stays plain text.
    return platform::Error::worded(QStringLiteral("%1 %2 file(s), but the undo log could not be written: %3")
                                       .arg(verb)
                                       .arg(renamed)
                                       .arg(cause),
                                   log_path, cause);
}

QString already_undone_line(qsizetype count) {
    return QStringLiteral("Already undone (the file is at its old name): %1").arg(count);
}

QStringList texts(const QList<platform::Error>& errors) {
    QStringList out;
    out.reserve(errors.size());
    for (const platform::Error& e : errors) out << e.text();
    return out;
}

}  // namespace rename_undo
