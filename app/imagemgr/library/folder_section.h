#pragma once
// One row of the all-folders feed: a header (folder name, path, count line,
// "Open" and "Explorer") above a strip of tiles that wraps into rows and grows
// until every row shows, so the feed's scroll bar is the only one. Tiles carry
// their path text under Qt::UserRole and their kind ("image", "video",
// "other") under Qt::UserRole + 1. The section knows no window type: its tile
// menu reaches the top-level window's operations by name (Q_INVOKABLE).
// The feed makes most of its sections deferred: such a section is an empty
// widget exactly as tall as its header and strip will be, holding its tiles
// as paths, until build() makes the header, the strip and the tiles (the
// feed builds the sections that come near the viewport). Until then the
// widget members below are null; every method answers for the tiles it holds.
// Interface thread only.
#include "app/ui/elided_label.h"
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;

namespace imagemgr {
class TileThumbnails;
}

namespace folder_section {
// "image", "video" or "other" by the last suffix of the path's file name,
// lower-cased; a name whose only dot is its first or last character has none.
QString _kind_for_path(const QString& p);
}  // namespace folder_section

class FolderSectionWidget : public QWidget {
    Q_OBJECT
public:
    // What a deferred section needs to be as tall as when built: the height
    // of a built header and the frame of a built strip (one side).
    struct Metrics {
        int header_h = 0;
        int frame = 0;
    };

    explicit FolderSectionWidget(const QString& folder, int thumb_size = 160, QWidget* parent = nullptr);
    // A deferred section of `media` tiles; `placeholder_pm` becomes their
    // icon when built.
    FolderSectionWidget(const QString& folder, const QStringList& media, int thumb_size,
                        const QPixmap& placeholder_pm, const Metrics& metrics, QWidget* parent = nullptr);

    bool is_built() const { return list != nullptr; }
    // Makes the header, the strip and the tiles of a deferred section (no-op
    // once built), at the width the section has now.
    void build();
    // A built section's metrics (polished; the header as laid out).
    Metrics metrics() const;
    // A deferred section takes `m` for its height.
    void set_metrics(const Metrics& m);
    // Top and bottom of tile `row` in the section's coordinates, built or not.
    std::pair<int, int> tile_extent(int row) const;

    // Size and count line.
    void set_thumb_size(int px);
    // "N item(s)".
    void set_count(int count);
    // "I image(s)", followed by " • V video(s)" when there are videos.
    void set_count(int images, int videos);

    // Tiles and icons.
    void add_placeholder_item(const QString& path, const QString& name, const QPixmap& placeholder_pm);
    // Only an image tile recorded under exactly `path` changes.
    void set_item_icon(const QString& path, const QPixmap& pixmap);
    void set_item_icon(const QString& path, const QIcon& icon);
    // Why the image tile of `path` has no thumbnail, shown below its path in
    // its tooltip; an empty `cause` gives the plain tooltip back.
    void set_item_failure(const QString& path, const QString& cause);
    // Empties the icon cache and reloads every image tile (thumbnail size,
    // decoded on the thumbnail pool); each tile repaints as its icon lands.
    void clear_thumbnail_cache();
    // Puts `icon` back on every image tile and empties the icon cache (the
    // feed's way of letting go of far-off thumbnails).
    void reset_image_icons(const QIcon& icon);
    int tile_count() const;
    // The tile recorded under exactly `path`; null when there is none.
    QListWidgetItem* item_for_path(const QString& path) const { return _items_by_path.value(path, nullptr); }
    // Icons of files decoded again so far (by clear_thumbnail_cache).
    int cached_icon_count() const;

    // Selection (image tiles only, except clear_selection).
    void select_all();
    void invert_selection();
    void clear_selection();
    QStringList selected_paths() const;

    // What is on disk changed. A tile whose file is gone is hidden (the rows
    // keep their numbers), unselected and no longer counted; a renamed file's
    // tile shows and carries its new name. False when no tile shows the path.
    bool forget_item(const QString& path);
    bool rename_item(const QString& from, const QString& to);
    // The paths of the tiles still shown, in order.
    QStringList shown_paths() const;

    QString folder;
    int thumb_size = 160;
    ElidedLabel* lbl_title = nullptr;
    ElidedLabel* lbl_path = nullptr;
    QLabel* lbl_count = nullptr;
    QPushButton* btn_open = nullptr;
    QPushButton* btn_explorer = nullptr;
    QListWidget* list = nullptr;

Q_SIGNALS:
    void item_clicked(const QString& path);
    void selectionChanged();
    // The header's "Open" and file manager buttons.
    void open_clicked();
    void explorer_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _apply_thumb_size();
    void _update_list_height();
    QIcon _video_icon(const QPixmap& placeholder_pm);
    // The file's icon at thumbnail size, upright, cached per path: the cached
    // one, or (none yet) the tile's icon as it is while the file is decoded
    // again on the pool; the new icon lands on the tile and in the cache.
    QIcon _icon_for_path(const QString& path);
    // The section's own thumbnails, made on first use.
    imagemgr::TileThumbnails* _tile_thumbnails();
    void _on_item_activated(QListWidgetItem* item);
    // Tile menu. The menu for `item` (a child of the section; the caller
    // deletes it); null when the tile has no path.
    QMenu* _build_context_menu(QListWidgetItem* item);
    void _on_list_context_menu(const QPoint& pos);
    QHash<QString, QListWidgetItem*> _items_by_path;
    std::optional<QIcon> _video_icon_cache;
    imagemgr::TileThumbnails* _thumbs = nullptr;

    // A deferred section's tiles (a forgotten one stays, hidden, so rows keep
    // their numbers as in a built strip).
    struct PendingTile {
        QString path;
        bool hidden = false;
    };
    void _make_widgets();
    void _add_tile(const QString& path, const QString& name, const QIcon& placeholder_icon,
                   const QPixmap& placeholder_pm);
    // The strip's height for `count` tiles in a viewport `viewport_w` wide.
    int _strip_height(int count, int viewport_w) const;
    void _update_deferred_height();
    QStringList _visible_pending() const;

    std::vector<PendingTile> _pending;
    QPixmap _pending_placeholder;
    Metrics _metrics;
    QString _count_text;
};
