#include "tools/rename_undo.h"

namespace rename_undo {

UndoLogError::UndoLogError(const QString& verb, QList<RenamePair> applied, const QString& cause,
                           std::optional<QString> planned_log)
    : std::runtime_error(QStringLiteral("%1 %2 file(s), but the undo log could not be written: %3")
                             .arg(verb)
                             .arg(applied.size())
                             .arg(cause)
                             .toStdString()),
      _cause(cause),
      _applied(std::move(applied)),
      _planned_log(std::move(planned_log)) {}

}  // namespace rename_undo
