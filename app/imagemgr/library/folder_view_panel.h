#pragma once
// The folder page of the image manager: a header (Back, folder name, Explorer,
// path) above a grid of one tile per image or video of one folder. Tiles carry
// their file's path text under Qt::UserRole and their kind ("image"/"video")
// under Qt::UserRole + 1. Image tiles get thumbnails from a ThumbQueue on the
// shared pool, nearest the viewport first.
// The tile menu reaches its window through the window's TileCommands (a
// rotate is the file command that turns the file on disk).
// Everything runs on the interface thread.
#include "app/imagemgr/library/selection_page.h"
#include "app/imagemgr/library/thumb_worker.h"
#include "app/imagemgr/library/thumbnail_reload.h"
#include "app/imagemgr/library/tile_delegate.h"
#include "app/imagemgr/library/tile_thumbnails.h"
#include "app/ui/elided_label.h"
#include "image/turn.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QObject>
#include <QSet>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariant>
#include <QWidget>

#include "app/imagemgr/library/thumb_worker.h"

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;

namespace folder_view {
// "image", "video" or "other" by the path's last extension, lower-cased.
QString kind(const QString& path);
// The kind stored in a tile; a tile without one counts as an image.
QString tile_kind(const QListWidgetItem* item);

namespace detail {
// A tile's file path: its Qt::UserRole text, else the first line of a tooltip
// that looks like a path, else its trimmed text; empty for no tile.
QString get_item_path(const QListWidgetItem* item);
}  // namespace detail
}  // namespace folder_view

class FolderViewSignals : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void back_to_feed();
    void open_in_explorer(const QString& folder);
    // Never emitted by the panel; the host relays it as it is.
    void open_viewer(const QString& path, const QStringList& paths, int index);
    void selectionChanged();
};

// The inline rename editor: a line edit with the file name's stem. Editing
// keys become signals; the view's own commit path never writes a tile.
class StemOnlyDelegate : public imagemgr::TileDelegate {
    Q_OBJECT
public:
    using imagemgr::TileDelegate::TileDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

Q_SIGNALS:
    void commitRequested(int row, const QString& new_stem);
    void cancelRequested(int row);
    void tabRequested(int row, bool forward);
    // The editor lost the keyboard focus (the view then closes it unwritten).
    void focusLost(int row);

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;
};

namespace imagemgr {
class TileCommands;
}

class FolderViewPanel : public QWidget, public imagemgr::SelectablePage, public imagemgr::ThumbnailReload {
    Q_OBJECT
public:
    using PlaceholderFn = std::function<QPixmap(int)>;

    explicit FolderViewPanel(PlaceholderFn make_placeholder_fn, QWidget* parent = nullptr);
    ~FolderViewPanel() override;

    // Listing and sorting. max_items <= 0 means no limit.
    void open_folder(const QString& folder, int max_items = 5000);
    void set_sort(const QString& sort_by = QStringLiteral("name"), const QString& sort_order = QStringLiteral("asc"));

    // Thumbnails and tile size.
    void clear_thumbnail_cache();
    // Forgets the cached icons without reloading any (a page behind another
    // is listed anew before it shows again).
    void forget_thumbnail_cache();
    void set_thumb_size(int px);
    // Forgets the thumbnails not yet started (a closing window).
    void drop_pending_thumbnails();
    // Thumbnails of the current listing that have not reported yet, and those
    // being decoded right now.
    int pending_thumbnail_count() const;
    int running_thumbnail_count() const;

    // Inline rename.
    void start_rename_item(int row);
    void start_rename_selected();
    bool rename_session_active() const { return _rename_session_active; }

    Q_INVOKABLE QStringList get_selected_image_paths() const override;
    Q_INVOKABLE void select_all() override;
    Q_INVOKABLE void clear_selection() override;
    Q_INVOKABLE void invert_selection() override;

    FolderViewSignals* const signals;
    // The shared thumbnail pool (thumbs::pool()).
    jobs::Pool* const threadpool;
    int thumb_size = 160;
    std::optional<QString> current_folder;
    QPushButton* btn_back = nullptr;
    ElidedLabel* lbl_title = nullptr;
    QPushButton* btn_explorer = nullptr;
    ElidedLabel* lbl_path = nullptr;
    // Media files whose names are not valid UTF-8 cannot be opened, so they
    // get no tile; this line names them instead (hidden when there are none).
    QLabel* lbl_unlisted = nullptr;
    QListWidget* list = nullptr;

    // The listing, for the window and the tools that watch it: the files of
    // the tiles in grid order, the images among them, each tile by its path
    // text, and the icons made so far by path text.
    const QStringList& items() const { return _items; }
    const QStringList& image_items() const { return _image_items; }
    const QHash<QString, QListWidgetItem*>& item_map() const { return _item_map; }
    const QHash<QString, QIcon>& thumb_cache() const { return _thumbs->cache(); }

Q_SIGNALS:
    // A job this panel started has reported (after its result was applied);
    // for progress watchers such as the benchmark.
    void thumbnail_reported(const QString& path, bool ok);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Thumbnails and tile size.
    QIcon _video_icon();
    // The icon cached for `path` when there is one; otherwise the file is
    // decoded again on the pool (its icon lands on its tile and in the cache)
    // and the tile's icon as it is now comes back.
    QIcon _icon_for_path(const QString& path);
    // The tile of exactly `path` gets its file's picture again, decoded on
    // the pool ahead of the waiting thumbnails.
    void _refresh_thumbnail_for_path(const QString& path) override;
    void _apply_thumb_size();
    void _on_thumb_done(const QString& path, const QIcon& icon);
    // The tile keeps its placeholder; its tooltip names the cause.
    void _on_thumb_fail(const QString& path, const QString& error = {});
    void _on_rename_commit(int row, const QString& new_stem);
    void _on_rename_cancel(int row);
    void _on_rename_tab(int row, bool forward);
    void _end_rename_session();
    // Menu, opening and selection.
    void _call_window_action(void (imagemgr::TileCommands::*command)());
    void _emit_open_viewer_for_path(const QString& path);
    // The tile menu for `item` (a child of the panel; the caller deletes it);
    // null when the tile has no path. _on_list_context_menu shows it.
    QMenu* _build_context_menu(QListWidgetItem* item);
    void _on_list_context_menu(const QPoint& pos);
    // Asks the window's file command rotate_path_via_viewer with `path` and `turn`.
    void _rotate_via_viewer(const QString& path, image_io::Turn turn);
    void _emit_explorer();
    void _on_item_double_clicked(QListWidgetItem* item);
    PlaceholderFn _make_placeholder;
    QStringList _items;
    QStringList _image_items;
    std::optional<QIcon> _video_icon_cache;
    QString _sort_by = QStringLiteral("name");
    QString _sort_order = QStringLiteral("asc");
    QHash<QString, QListWidgetItem*> _item_map;
    bool _rename_session_active = false;
    StemOnlyDelegate* _rename_delegate = nullptr;

    void _setup_inline_rename();
    // The folder's media files in the sort order; the names that are not
    // valid UTF-8 (which no path opens) go to `unlisted`, sorted.
    QStringList _list_media_files(const QString& folder, QStringList* unlisted = nullptr) const;
    // Puts the waiting thumbnails in order, nearest the viewport first.
    void _order_pending_by_viewport();
    std::vector<ThumbQueue::Request> _nearest_first(std::vector<ThumbQueue::Request> waiting) const;
    // Decodes the image tiles of `paths` again on the pool, nearest the
    // viewport first; each icon lands (and is cached, an empty one for an
    // unreadable file) as its decode ends, on a tile still listed. Takes over
    // from the waiting requests of the listing or an earlier call.
    void _set_tile_icons(const QStringList& paths);
    // A file decoded again (by _set_tile_icons or a refresh).
    void _on_reloaded(const QString& path, const QIcon& icon, const QString& error = {});

    imagemgr::TileThumbnails* _thumbs = nullptr;
    // A new listing's requests until its jobs start (the next turn); each
    // listing counts up so a late start of an older one does nothing.
    std::vector<ThumbQueue::Request> _held;
    int _open_generation = 0;
    bool _reorder_queued = false;
};
