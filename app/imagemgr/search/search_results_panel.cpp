/*
 * Shows a list of result paths under a header line and answers which rows are selected.
 * set_results rebuilds the rows from the paths, each row carries its path as item data, and the
 * selection and lookup functions read that data instead of the visible text.
 */
#include "app/imagemgr/search/search_results_panel.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

SearchResultsPanel::SearchResultsPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    lbl_header = new QLabel(this);
    lbl_header->setTextFormat(Qt::PlainText);
    list = new QListWidget(this);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(lbl_header);
    layout->addWidget(list, 1);
    connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const QString p = item->data(Qt::UserRole).toString();
        // The row number also serves as the index into paths, because set_results adds one row per
        // path in the same order. Sorting the rows would break this.
        Q_EMIT open_viewer(p, paths, list->row(item));
    });
}

void SearchResultsPanel::set_results(const QStringList& new_paths, const QString& query, const QString& scope_label) {
    paths = new_paths;
    // Deletes the old items, which the list owns.
    list->clear();
    list->setSpacing(10);
    for (const QString& p : paths) {
        // Passing the list to the constructor appends the item and hands over its ownership.
        auto* item = new QListWidgetItem(QFileInfo(p).fileName() + QLatin1Char('\n') + p, list);
        item->setData(Qt::UserRole, p);
    }
    QString header = QStringLiteral("Results: ") + QString::number(paths.size());
    if (!query.isEmpty()) header += QStringLiteral("   |   Query: \"") + query + QLatin1Char('"');
    if (!scope_label.isEmpty()) header += QStringLiteral("   |   Scope: ") + scope_label;
    lbl_header->setText(header);
}

QStringList SearchResultsPanel::get_selected_image_paths() const {
    QStringList out;
    for (const QListWidgetItem* item : list->selectedItems()) out << item->data(Qt::UserRole).toString();
    return out;
}

// Selects the first row with exactly this path text; without a match the selection and the scroll
// position stay as they are.
void SearchResultsPanel::select_path(const QString& path_str) {
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (item->data(Qt::UserRole).toString() == path_str) {
            list->setCurrentItem(item);
            item->setSelected(true);
            list->scrollToItem(item, QAbstractItemView::PositionAtCenter);
            return;
        }
    }
}
