#pragma once
// Reads one cell of the rename dialog's preview table the way a table item
// would show it: text, colours, font, tick and flags; and finds the parts of
// the dialog a user sees: the operation list, the parameter bar, the count.
#include "app/ui/dialog_bulk_rename.h"

#include <QBrush>
#include <QDir>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

// The tick of `row` as its check cell shows it.
inline bool row_ticked(const AdvancedRenameDialog& d, int row) {
    return PreviewCell(d, row, 0).checkState() == Qt::Checked;
}

// The files of the ticked rows, in row order, as paths in the chosen folder.
inline QStringList ticked_files(const AdvancedRenameDialog& d) {
    const QDir folder(QDir::fromNativeSeparators(d.folder_edit->text().trimmed()));
    QStringList out;
    for (int r = 0; r < preview_rows(d); ++r)
        if (row_ticked(d, r)) out << folder.filePath(PreviewCell(d, r, 1).text());
    return out;
}

// A click on the cell at `row`, `col` of the preview table.
inline void click_cell(const AdvancedRenameDialog& d, int row, int col) {
    Q_EMIT d.table->clicked(d.table->model()->index(row, col));
}

inline adv_rename::OpList* op_list(const AdvancedRenameDialog& d) {
    return d.findChild<adv_rename::OpList*>();
}

inline QWidget* params_bar(const AdvancedRenameDialog& d) {
    return d.findChild<QWidget*>(QStringLiteral("paramsBar"));
}

inline QLayout* params_bar_layout(const AdvancedRenameDialog& d) {
    return params_bar(d)->layout();
}

// "N files  •  M will change" above the table.
inline QLabel* preview_count(const AdvancedRenameDialog& d) {
    return d.findChild<QLabel*>(QStringLiteral("previewCount"));
}

// The button captioned `text`, or null.
inline QPushButton* button(const QWidget& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace testenv
