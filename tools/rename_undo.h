#pragma once
// What the rename tools share about their runs: one rename done, and the one
// failure after files were renamed, when their undo log could not be written
// or brought up to date (the renames stay made).
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace rename_undo {

// One rename: the path before and the path after.
struct RenamePair {
    QString old_path;
    QString new_path;
    bool operator==(const RenamePair& other) const = default;
};

class UndoLogError : public std::runtime_error {
public:
    // `verb` is how the tool speaks of its renames ("Renamed", "Moved");
    // `planned_log` the log written before the first rename, when it stays.
    UndoLogError(const QString& verb, QList<RenamePair> applied, const QString& cause,
                 std::optional<QString> planned_log = std::nullopt);

    // "<verb> N file(s), but the undo log could not be written: <cause>"
    QString message() const { return QString::fromStdString(what()); }
    const QString& cause() const { return _cause; }
    int renamed_count() const { return int(_applied.size()); }
    // The renames done, in order.
    const QList<RenamePair>& applied() const { return _applied; }
    const std::optional<QString>& planned_log() const { return _planned_log; }

private:
    QString _cause;
    QList<RenamePair> _applied;
    std::optional<QString> _planned_log;
};

}  // namespace rename_undo
