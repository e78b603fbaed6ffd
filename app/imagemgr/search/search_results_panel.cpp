#include "app/imagemgr/search/search_results_panel.h"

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
    connect(list, &QListWidget::itemSelectionChanged, this, &SearchResultsPanel::selectionChanged);
    connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        QStringList paths;
        for (int i = 0; i < list->count(); ++i) paths << list->item(i)->data(Qt::UserRole).toString();
        Q_EMIT open_viewer(item->data(Qt::UserRole).toString(), paths, list->row(item));
    });
}

void SearchResultsPanel::set_results(const QStringList& paths, const QString& query, const QString& scope_label) {
    list->clear();
    for (const QString& p : paths) {
        auto* item = new QListWidgetItem(p, list);
        item->setData(Qt::UserRole, p);
    }
    QString header = QString::number(paths.size()) + QStringLiteral(" result(s) for “") + query + QStringLiteral("”");
    if (!scope_label.isEmpty()) header += QStringLiteral(" — ") + scope_label;
    lbl_header->setText(header);
}

QStringList SearchResultsPanel::get_selected_image_paths() const {
    QStringList out;
    for (const QListWidgetItem* item : list->selectedItems()) {
        const QString p = item->data(Qt::UserRole).toString();
        if (!p.isEmpty()) out << p;
    }
    return out;
}

void SearchResultsPanel::select_path(const QString& path_str) {
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (item->data(Qt::UserRole).toString() == path_str) {
            list->setCurrentItem(item);
            list->scrollToItem(item, QAbstractItemView::PositionAtCenter);
            return;
        }
    }
}
