#pragma once
// The image manager's left navigation: Hide Empty / Unhide Empty links, the
// library folder tree and a hint. The tree's one top-level item is the
// library root; sub-folders are listed when a folder is first expanded;
// No-Scan folders are marked; while Hide Empty is on, main folders (the
// root's direct children) without any image or video below them are left
// out. The window owns the root and the No-Scan list and pushes them in; the
// panel reports the user's picks through its signals. Interface thread only:
// every listing runs synchronously there.
#include "app/platform/file_identity.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <unordered_set>

class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace left_tree::detail {
// True when `folder` holds a folder other than a backup folder (its item
// then gets a placeholder child, so it can be expanded).
bool has_subdirs(const QString& folder);
}  // namespace left_tree::detail

class LeftTreePanel : public QWidget {
    Q_OBJECT
public:
    explicit LeftTreePanel(QWidget* parent = nullptr);

    // Stores the root as given and rebuilds the tree.
    void set_root(const QString& root);
    // Replaces the No-Scan set (the panel's own copy); touches no item.
    void set_noscan_paths(const QSet<QString>& paths);
    // The folder of the current item, or none.
    std::optional<QString> get_selected_folder_path() const;
    // Builds the tree anew from the root, keeping expanded folders and the
    // current folder; does nothing while no root is set.
    void rebuild_tree();
    // Selects the folder's item when it is already in the tree.
    void select_path_if_loaded(const QString& folder);
    // Brings the No-Scan marks of every loaded item in line, in place.
    void apply_noscan_visuals();

    std::optional<QString> root_path;
    QSet<QString> noscan;
    QSet<QString> noscan_norm;
    QHash<QString, QTreeWidgetItem*> tree_items;
    bool hide_empty_main_folders = true;
    QPushButton* btn_hide_empty = nullptr;
    QPushButton* btn_unhide_empty = nullptr;
    QTreeWidget* tree = nullptr;

Q_SIGNALS:
    void open_in_ui(const QString& folder);
    void open_in_explorer(const QString& folder);
    void request_back_to_feed();
    void noscan_changed(const QStringList& noscan_list);
    // A line for the window's status: folders a listing could not show.
    void status_message(const QString& text);

private:
    // Slots.
    void _sync_hide_controls();
    void _ui_hide_empty_main();
    void _ui_unhide_empty_main();
    void _on_item_clicked(QTreeWidgetItem* item, int column);
    void _on_selection_changed();
    void _on_double_clicked(QTreeWidgetItem* item, int column);
    void _on_context_menu(const QPoint& pos);
    void _on_item_expanded(QTreeWidgetItem* item);
    void _on_item_changed(QTreeWidgetItem* item, int column);
    // The menu for a right-click at `pos` (viewport coordinates); none where
    // no item carrying a path is.
    QMenu* _build_context_menu(const QPoint& pos);
    // Items and media tests.
    bool _has_media_files_direct(const QString& folder) const;
    bool _has_media_anywhere(const QString& folder);
    bool _should_hide_main_folder(const QString& folder);
    QString _display_name_for_folder(const QString& folder) const;
    QTreeWidgetItem* _make_folder_item(const QString& folder);
    void _populate_children(QTreeWidgetItem* parent_item, const QString& folder, int depth_limit = 1);
    // Rebuild and expansion state.
    QStringList _get_expanded_paths() const;
    void _restore_expanded_paths(const QStringList& paths);
    void _expand_to_path(const QString& target);
    QHash<QString, bool> _media_anywhere_cache;

    bool _media_walk(const QString& folder, std::unordered_set<platform::FileIdentity>& visited, bool& cut);
    bool _is_noscan(const QString& path_text) const;
    void _set_noscan_marks(QTreeWidgetItem* item, const QString& path_text, bool set_check);
};
