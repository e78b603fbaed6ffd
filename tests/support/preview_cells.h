#pragma once
// Reads one cell of the rename dialog's preview table the way a table item
// would show it: text, colours, font, tick and flags.
#include "app/ui/dialog_bulk_rename.h"

#include <QBrush>
#include <QFont>
#include <QTableView>

namespace testenv {

class PreviewCell {
public:
    PreviewCell(const AdvancedRenameDialog& d, int row, int col) : _index(d.table->model()->index(row, col)) {}

    bool exists() const { return _index.isValid(); }
    QString text() const { return _index.data(Qt::DisplayRole).toString(); }
    QBrush foreground() const { return qvariant_cast<QBrush>(_index.data(Qt::ForegroundRole)); }
    QBrush background() const { return qvariant_cast<QBrush>(_index.data(Qt::BackgroundRole)); }
    QFont font() const { return qvariant_cast<QFont>(_index.data(Qt::FontRole)); }
    Qt::CheckState checkState() const { return _index.data(Qt::CheckStateRole).value<Qt::CheckState>(); }
    Qt::ItemFlags flags() const { return _index.flags(); }

private:
    QModelIndex _index;
};

inline int preview_rows(const AdvancedRenameDialog& d) {
    return d.table->model()->rowCount();
}

}  // namespace testenv
