#pragma once
// What the rename tools share about their runs: one rename done, and the one
// failure after files were renamed, when their undo log could not be written
// or brought up to date (the renames stay made).
#include "app/platform/error.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace rename_undo {

// One rename: the path before and the path after.
struct RenamePair {
    QString old_path;
    QString new_path;
    bool operator==(const RenamePair& other) const = default;
};

// "<verb> N file(s), but the undo log could not be written: <cause>", of the
// log at `log_path` (empty when none is known). `verb` is how the tool speaks
// of its renames ("Renamed", "Moved"); `cause` stays the error's cause.
platform::Error undo_log_error(const QString& verb, qsizetype renamed, const QString& cause,
                               const QString& log_path = {});

// The summary's line for the entries of an undo whose file stands at its old
// name already (undone before, or never renamed by a batch cut short), which
// are no failures: "Already undone (the file is at its old name): N".
QString already_undone_line(qsizetype count);

// The texts the user reads, in order.
QStringList texts(const QList<platform::Error>& errors);

}  // namespace rename_undo
