/*
 * Shows the library's folders as a tree that reads each level from disk when it is first expanded.
 * Each item carries its path and a mark that its children were read; labels are made from the path
 * and the No-Scan set. Selecting or double-clicking a folder emits open_in_ui. A rebuild starts
 * again from the root with the tree's signals blocked, so it opens nothing by itself.
 */
#include "app/imagemgr/left_tree_panel.h"

#include "app/imagemgr/state.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kPathRole = Qt::UserRole;
// Set once an item's sub-folders have been read, also when there were none.
constexpr int kFilledRole = Qt::UserRole + 1;
}  // namespace

LeftTreePanel::LeftTreePanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    layout->addWidget(tree);
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { _fill_children(item); });
    connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (const auto path = get_selected_folder_path()) Q_EMIT open_in_ui(*path);
    });
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        const QString path = item->data(0, kPathRole).toString();
        if (!path.isEmpty()) Q_EMIT open_in_ui(path);
    });
}

// Changes the sets only. Labels already in the tree follow at the next apply_noscan_visuals() or
// rebuild.
void LeftTreePanel::set_noscan_paths(const QSet<QString>& paths) {
    noscan = paths;
    noscan_norm.clear();
    for (const QString& p : paths) noscan_norm.insert(imagemgr::_norm_path(p));
}

void LeftTreePanel::_label(QTreeWidgetItem* item) {
    const QString path = item->data(0, kPathRole).toString();
    QString name = QFileInfo(path).fileName();
    // A file system root such as "/" has no file name, so its path is shown instead.
    if (name.isEmpty()) name = path;
    const bool excluded = noscan_norm.contains(imagemgr::_norm_path(path));
    item->setText(0, excluded ? name + QStringLiteral("  (No-Scan)") : name);
    item->setForeground(0, excluded ? QBrush(QColor(150, 150, 150)) : QBrush());
}

void LeftTreePanel::apply_noscan_visuals() {
    const QSignalBlocker block(tree);
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) items << tree->topLevelItem(i);
    while (!items.isEmpty()) {
        QTreeWidgetItem* item = items.takeFirst();
        _label(item);
        for (int i = 0; i < item->childCount(); ++i) items << item->child(i);
    }
}

QTreeWidgetItem* LeftTreePanel::_make_item(const QString& path, const QString&) {
    auto* item = new QTreeWidgetItem;
    item->setData(0, kPathRole, path);
    _label(item);
    // The arrow is shown before the sub-folders are known; without it a folder not yet read could
    // not be expanded. _fill_children() takes it away if there are none.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

void LeftTreePanel::_fill_children(QTreeWidgetItem* item) {
    if (item->data(0, kFilledRole).toBool()) return;
    // Marked before reading, so folding and unfolding does not add the children twice. Folders
    // made on disk later appear after a rebuild.
    item->setData(0, kFilledRole, true);
    const QDir dir(item->data(0, kPathRole).toString());
    const auto subs = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& info : subs)
        if (!info.isSymLink()) item->addChild(_make_item(info.filePath(), info.fileName()));
    if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void LeftTreePanel::set_root(const QString& new_root) {
    root = new_root;
    rebuild_tree();
}

void LeftTreePanel::rebuild_tree() {
    if (!root) return;
    // Read before clear(), which deletes the items that hold the path.
    const auto selected = get_selected_folder_path();
    const QSignalBlocker block(tree);
    tree->clear();
    QTreeWidgetItem* top = _make_item(*root, *root);
    tree->addTopLevelItem(top);
    // The blocked signals keep the expansion below from filling the root, so it is done by hand.
    _fill_children(top);
    top->setExpanded(true);
    if (selected) {
        // Just the root and its first level exist at this point, so a selection deeper down is not
        // restored.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, kPathRole).toString() == *selected) tree->setCurrentItem(*it);
    }
}

// Does nothing for a folder whose parent was never expanded, as it has no item yet. Paths are
// compared in normalised form, so another spelling of the same folder can match.
void LeftTreePanel::select_path_if_loaded(const QString& folder) {
    const QString key = imagemgr::_norm_path(folder);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (imagemgr::_norm_path((*it)->data(0, kPathRole).toString()) == key) {
            if (tree->currentItem() != *it) tree->setCurrentItem(*it);
            return;
        }
    }
}

std::optional<QString> LeftTreePanel::get_selected_folder_path() const {
    const QTreeWidgetItem* item = tree->currentItem();
    if (!item) return std::nullopt;
    const QString path = item->data(0, kPathRole).toString();
    if (path.isEmpty()) return std::nullopt;
    return path;
}
