#pragma once
// The image manager's all-folders feed: a grey status line above one
// FolderSectionWidget per library folder with images or videos, in one
// vertically scrolling column. The plain rebuild walks the library on the
// calling (interface) thread; the async one walks it on a worker and adds the
// sections a few at a time, in feed order, between turns of the event loop,
// so the window keeps painting. Thumbnails come from a ThumbQueue on the
// shared pool, for the tiles in or near the viewport, nearest first. Only the
// sections in or near the viewport are built (header, strip and tiles); the
// others wait as empty widgets of their future height, so the scroll bar is
// right from the start and a large library costs no more than a screen. Tiles
// far from the viewport go back to the shared placeholder and
// load again when near, so memory stays bounded however large the library.
// Paths travel as one text form: the section key is the folder's clean
// absolute path, a tile's path that folder, "/" and the file name.
// Interface thread only.
#include "app/core/jobs.h"
#include "app/imagemgr/library/folder_section.h"
#include "app/imagemgr/library/selection_page.h"
#include "app/imagemgr/library/thumbnail_reload.h"
#include "app/ui/elided_label.h"
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class ThumbQueue;
namespace imagemgr {
class TileThumbnails;
}

class ImageFeedSignals : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void open_in_ui(const QString& folder);
    void open_in_explorer(const QString& folder);
    void open_viewer(const QString& path, const QStringList& paths, int index);
    // True when a rebuild starts, false when it has ended (also by an error).
    void scan_state(bool busy);
    void selectionChanged();
};

namespace feed_panel {
// Tests by the last suffix, lower-cased: a bare file name against the media
// suffixes, a path against the image or the video suffixes.
bool _is_media_name(const QString& name);
bool _is_image_path(const QString& path);
bool _is_video_path(const QString& path);
// The folder part of a tile path ("/" for a file in the root).
QString parent_folder(const QString& path);
}  // namespace feed_panel

// The sections on show, in the order they were added (their order on screen).
// Iteration and find() give sections as they are (maybe not built yet);
// value() and first() build the section they give.
class FeedSectionMap {
public:
    using Entry = QPair<QString, FolderSectionWidget*>;
    FolderSectionWidget* value(const QString& key) const;
    FolderSectionWidget* find(const QString& key) const;
    void insert(const QString& key, FolderSectionWidget* section);
    void clear();
    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    QStringList keys() const;
    FolderSectionWidget* first() const;
    bool contains_section(const FolderSectionWidget* section) const;
    QList<Entry>::const_iterator begin() const { return _entries.cbegin(); }
    QList<Entry>::const_iterator end() const { return _entries.cend(); }

private:
    QList<Entry> _entries;
    QHash<QString, qsizetype> _index;  // key -> position in _entries
};

class ImageFeedPanel : public QWidget, public imagemgr::SelectablePage, public imagemgr::ThumbnailReload {
    Q_OBJECT
public:
    using PlaceholderFn = std::function<QPixmap(int)>;
    explicit ImageFeedPanel(PlaceholderFn make_placeholder_fn, QWidget* parent = nullptr);
    ~ImageFeedPanel() override;

    bool is_busy() const { return _busy; }
    void set_thumb_size(int px);
    void clear();

    // Selection: always one section's (the active one).
    Q_INVOKABLE QStringList get_selected_image_paths() const override;
    Q_INVOKABLE void select_all() override;
    Q_INVOKABLE void clear_selection() override;
    Q_INVOKABLE void invert_selection() override;
    // The section the selection is taken from (none before the first).
    const FolderSectionWidget* active_section() const { return _active_section; }

    // Rebuild. `max_folders` 0 or none: no limit; `max_images_per_folder` none
    // or <= 0: no cap. The async one returns at once: busy from its
    // scan_state(true) until its scan_state(false), after the last section;
    // a newer rebuild takes over from one still running.
    void rebuild_all_folders_feed_async(const QString& library_root, const QSet<QString>& noscan_norm,
                                        std::optional<int> max_folders = std::nullopt,
                                        std::optional<int> max_images_per_folder = 0);
    void rebuild_all_folders_feed(const QString& library_root, const QSet<QString>& noscan_norm,
                                  std::optional<int> max_folders = std::nullopt,
                                  std::optional<int> max_images_per_folder = 80);
    // Every image tile back to the placeholder; they load again at thumbnail
    // size, the ones in view first.
    void clear_thumbnail_cache();
    // What is on disk changed: the tiles of files that are gone leave, a
    // renamed file's tile takes its new name (its section stays).
    void forget_paths(const QStringList& gone);
    void rename_path(const QString& from, const QString& to);

    // Forgets the thumbnails not yet started (a closing window).
    void drop_pending_thumbnails();
    // Thumbnails not yet started, and all those asked for that have not
    // reported yet (started or not).
    int pending_thumbnail_count() const;
    int running_thumbnail_count() const;
    int loaded_thumbnail_count() const { return static_cast<int>(_loaded.size()); }
    // Image tiles that intersect the viewport, and how many of them have
    // reported (a thumbnail, or a failure that keeps the placeholder).
    struct ViewCount {
        int tiles = 0;
        int reported = 0;
    };
    ViewCount tiles_in_view() const;

    ImageFeedSignals* const signals;
    // The shared thumbnail pool (thumbs::pool()).
    jobs::Pool* const threadpool;
    int thumb_size = 160;
    QScrollArea* scroll = nullptr;
    QWidget* feed_widget = nullptr;
    QVBoxLayout* feed_layout = nullptr;
    ElidedLabel* lbl_status = nullptr;
    FeedSectionMap sections;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _on_section_selected(FolderSectionWidget* sec);
    void _on_thumb_done(const QString& path, const QIcon& icon);
    void _on_tile_clicked(const QString& clicked_path, const QStringList& media_paths);
    // Reloads one tile (at thumbnail size, upright), e.g. after a rotation:
    // decoded on the pool ahead of the waiting thumbnails; a file that can no
    // longer be read leaves the tile as it was.
    void _refresh_thumbnail_for_path(const QString& path) override;
    // Thumbnail queue. Recomputes which tiles are near the viewport: queues
    // their jobs nearest first and lets far-off thumbnails go.
    void _update_visible();
    PlaceholderFn _make_placeholder;
    // The query remembers the section it found the selection in.
    mutable FolderSectionWidget* _active_section = nullptr;
    bool _busy = false;

    // Running: asked of the queue (waiting or decoding).
    enum class TileState : unsigned char { Idle, Running, Loaded, Failed };
    struct Tile {
        int span = 0;  // index into _spans
        int row = 0;   // row in its section's strip
        QString path;
        TileState state = TileState::Idle;
    };
    struct Span {
        FolderSectionWidget* section = nullptr;
        int first = 0;  // its image tiles are _tiles[first, end)
        int end = 0;
    };

    void _add_status_and_stretch();
    // Feed order of the library's folders with media, each with its media
    // paths (at most `limit`); stops early when `cancel` is set. Media files
    // the walk cannot open by name go to `left_out`. Any thread.
    using FolderList = std::vector<std::pair<QString, QStringList>>;
    static FolderList _collect_folders(const QString& root, const QSet<QString>& noscan_norm,
                                       std::optional<int> max_folders, int limit, const std::atomic<bool>* cancel,
                                       QStringList& left_out);
    // Status line and placeholder for `count` sections about to be added.
    void _begin_sections(std::size_t count);
    // One section, added below the others.
    FolderSectionWidget* _add_section(const QString& folder, const QStringList& media);
    void _end_sections();
    // Adds sections from `next` on until a slice of time is used, then yields.
    void _stage_sections(std::shared_ptr<const FolderList> folders, std::size_t next,
                         jobs::Generation::Token generation);
    void _end_async_rebuild();
    void _schedule_visible_update();
    // Tiles whose thumbnails wait unstarted go back to Idle.
    void _take_back_waiting();
    void _mark_landed(const QString& path, bool ok);
    // Top and bottom of a tile in feed_widget coordinates.
    std::pair<int, int> _tile_extent(const Tile& tile) const;
    // Builds the sections that reach into [lo, hi) (feed_widget coordinates).
    void _build_sections_near(int lo, int hi);
    // Calls `fn(tile index, top, bottom)` for the tiles of the sections that
    // reach into [lo, hi).
    void _for_tiles_near(int lo, int hi, const std::function<void(int, int, int)>& fn) const;

    QPixmap _placeholder_pm;
    QIcon _placeholder_icon;
    // Taken from the first section built: how tall the deferred ones are.
    std::optional<FolderSectionWidget::Metrics> _section_metrics;
    std::vector<Tile> _tiles;
    std::vector<Span> _spans;
    QHash<QString, int> _tile_index;
    imagemgr::TileThumbnails* _thumbs = nullptr;
    QSet<int> _loaded;
    bool _visible_update_queued = false;
    // The async rebuild's walk: one worker; each rebuild counts up and sets
    // the flag of the one before, so a late walk or slice lands nowhere.
    jobs::Pool _walk_pool{QStringLiteral("feed walk"), 1};
    jobs::Generation _rebuild_generation;
    std::shared_ptr<std::atomic<bool>> _walk_cancel;
};
