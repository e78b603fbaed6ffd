#include "app/imagemgr/library/folder_view_panel.h"

#include "app/imagemgr/library/command_guard.h"
#include "app/imagemgr/library/constants.h"
#include "app/imagemgr/library/desktop_texts.h"
#include "app/imagemgr/library/thumb_worker.h"
#include "app/platform/dir_kinds.h"
#include "app/platform/file_names.h"
#include "app/ui/elided_label.h"
#include "app/ui/ui_main_helpers/tooltips.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>
#include <exception>

namespace folder_view {

QString kind(const QString& path) {
    if (imagemgr::is_image_file(path)) return QStringLiteral("image");
    if (imagemgr::is_video_file(path)) return QStringLiteral("video");
    return QStringLiteral("other");
}

// A tile without a stored kind, such as the "Folder not found" row, comes out as "image", so a
// caller that must leave such rows out has to read the role itself, as clear_thumbnail_cache does.
QString tile_kind(const QListWidgetItem* item) {
    const QString k = item ? item->data(Qt::UserRole + 1).toString() : QString();
    return k.isEmpty() ? QStringLiteral("image") : k;
}

}  // namespace folder_view

FolderViewPanel::FolderViewPanel(PlaceholderFn make_placeholder_fn, QWidget* parent)
    : QWidget(parent),
      signals(new FolderViewSignals),
      threadpool(&thumbs::pool()),
      _make_placeholder(std::move(make_placeholder_fn)) {
    signals->setParent(this);
    _thumbs = new imagemgr::TileThumbnails(this, threadpool);
    connect(_thumbs, &imagemgr::TileThumbnails::landed, this,
            [this](const QString& p, const QIcon& icon, int, const QString& error, bool reloaded) {
                // Reloads go to one handler for success and failure alike, while first-time
                // results are split by whether the error text is empty.
                if (reloaded)
                    _on_reloaded(p, icon, error);
                else if (error.isEmpty())
                    _on_thumb_done(p, icon);
                else
                    _on_thumb_fail(p, error);
                Q_EMIT thumbnail_reported(p, error.isEmpty());
            });

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    btn_back = new QPushButton(QStringLiteral("← Back"), this);
    btn_back->setToolTip(tooltips::TOOLTIPS.at(u"im_folder_back"));
    connect(btn_back, &QPushButton::clicked, signals, &FolderViewSignals::back_to_feed);
    lbl_title = new ElidedLabel(QString(), this);
    lbl_title->setStyleSheet(QStringLiteral("font-weight:700; font-size:14px;"));
    btn_explorer = new QPushButton(imagemgr::file_manager_name(), this);
    btn_explorer->setToolTip(tooltips::TOOLTIPS.at(u"im_folder_explorer"));
    // At least the old 90 px, and never narrower than its caption.
    btn_explorer->setMinimumWidth(90);
    btn_explorer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(btn_explorer, &QPushButton::clicked, this, &FolderViewPanel::_emit_explorer);
    header->addWidget(btn_back, 0);
    header->addSpacing(10);
    header->addWidget(lbl_title, 1);
    header->addWidget(btn_explorer, 0);

    lbl_path = new ElidedLabel(QString(), this);
    lbl_path->setStyleSheet(QStringLiteral("color:#666; font-size:12px;"));

    lbl_unlisted = new QLabel(this);
    // File names are shown as they are: with automatic format detection, a name containing
    // something like <b> could be rendered as markup.
    lbl_unlisted->setTextFormat(Qt::PlainText);
    lbl_unlisted->setStyleSheet(QStringLiteral("color:#b71c1c; font-size:12px;"));
    lbl_unlisted->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbl_unlisted->setWordWrap(true);
    lbl_unlisted->hide();

    list = new QListWidget(this);
    list->setViewMode(QListView::IconMode);
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setWrapping(true);
    list->setSpacing(10);
    list->setUniformItemSizes(true);
    list->setWordWrap(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Without this policy the list does not emit customContextMenuRequested, and the tile menu
    // would not open.
    list->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(list, &QListWidget::customContextMenuRequested, this, &FolderViewPanel::_on_list_context_menu);
    connect(list, &QListWidget::itemDoubleClicked, this, &FolderViewPanel::_on_item_double_clicked);
    connect(list, &QListWidget::itemSelectionChanged, signals, &FolderViewSignals::selectionChanged);
    // Scrolling changes which tiles are nearest the viewport: their jobs go first.
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // One wheel or drag movement can change the value many times; the flag folds all changes
        // of one event loop turn into a single reordering. It is cleared before the reordering
        // runs, so a later scroll can queue the next one.
        if (_reorder_queued) return;
        _reorder_queued = true;
        QTimer::singleShot(0, this, [this] {
            _reorder_queued = false;
            _order_pending_by_viewport();
        });
    });

    // Needs the list to exist already, as it sets the icon and grid sizes on it.
    _apply_thumb_size();

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(10, 10, 10, 10);
    page->setSpacing(6);
    page->addLayout(header);
    page->addWidget(lbl_path, 0);
    page->addWidget(lbl_unlisted, 0);
    page->addWidget(list, 1);

    _setup_inline_rename();
}

FolderViewPanel::~FolderViewPanel() = default;

QStringList FolderViewPanel::_list_media_files(const QString& folder, QStringList* unlisted) const {
    struct Entry {
        QString path;
        QString name_key;
        qint64 modified = 0;
        qint64 size = 0;
    };
    if (!QFileInfo(folder).isDir()) return {};
    // One read of the folder, the kinds from the listing itself: a stat only
    // for links, and for the date and size sorts. (A folder of 20,000 files
    // took 60 to 90 ms through QFileInfo, all of it on the interface thread.)
    std::vector<platform::KindEntry> listed;
    if (!platform::list_entry_kinds(folder, listed)) return {};
    enum class Key { Name, Modified, Size };
    // Any sort key other than "modified" or "size" falls back to the name, which needs no stat per
    // file.
    const Key key = _sort_by == QLatin1String("modified") ? Key::Modified
                    : _sort_by == QLatin1String("size")   ? Key::Size
                                                          : Key::Name;
    const QSet<QString>& media = imagemgr::MEDIA_EXTS();
    std::vector<Entry> entries;
    entries.reserve(listed.size());
    // A folder that already ends in a slash gets no second one: "/" gives "/a.png", not "//a.png".
    // The paths serve as keys of the item map, so their text has to stay consistent.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (platform::KindEntry& e : listed) {
        // The kind is checked as well as the suffix, so a subfolder named "trip.png" gets no tile.
        if (e.kind != platform::EntryKind::File || !media.contains(platform::file_suffix_lower(e.name))) continue;
        // No path made from such a name opens the file: it is named instead.
        if (!e.decodable) {
            if (unlisted) unlisted->append(e.name);
            continue;
        }
        // The lower-cased name is computed once per file here, not in every comparison; it makes
        // "B.png" sort between "a.png" and "c.png".
        Entry entry{prefix + e.name, e.name.toLower()};
        if (key != Key::Name) {
            const QFileInfo info(entry.path);
            if (key == Key::Modified) {
                const QDateTime t = info.lastModified();
                // A file without a valid modification time counts as 0 and so sorts along with the
                // oldest ones.
                entry.modified = t.isValid() ? t.toMSecsSinceEpoch() : 0;
            } else {
                entry.size = info.size();
            }
        }
        entries.push_back(std::move(entry));
    }
    if (unlisted) unlisted->sort();

    const bool desc = _sort_order == QLatin1String("desc");
    auto less = [key](const Entry& a, const Entry& b) {
        switch (key) {
            case Key::Modified: return a.modified < b.modified;
            case Key::Size: return a.size < b.size;
            case Key::Name: break;
        }
        return a.name_key < b.name_key;
    };
    // Stable both ways: ties keep the enumeration order also when descending.
    if (desc)
        std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return less(b, a); });
    else
        std::stable_sort(entries.begin(), entries.end(), less);

    QStringList paths;
    paths.reserve(static_cast<qsizetype>(entries.size()));
    for (Entry& e : entries) paths.append(std::move(e.path));
    return paths;
}

void FolderViewPanel::open_folder(const QString& folder, int max_items) {
    current_folder = folder;
    const QString name = QFileInfo(folder).fileName();
    // fileName() is empty for "/" and for a path with a trailing slash; the title then shows the
    // whole path.
    lbl_title->setText(name.isEmpty() ? folder : name);
    lbl_path->setText(folder);
    lbl_path->setToolTip(folder);

    list->clear();
    _held.clear();
    // Counted up here as well as below, so that a start still queued for the previous listing is
    // stale even when this call returns early for a missing folder.
    ++_open_generation;
    lbl_unlisted->clear();
    lbl_unlisted->hide();
    _items.clear();
    _image_items.clear();
    // The map holds bare pointers to tiles that list->clear() has deleted. Emptying it makes late
    // results find no tile instead of a dangling one.
    _item_map.clear();
    // The old listing's thumbnails not yet started are of no use any more.
    _thumbs->reset();

    if (!QFileInfo::exists(folder)) {
        // This row carries neither a path nor a kind and is not entered in the item map.
        list->addItem(new QListWidgetItem(QStringLiteral("Folder not found")));
        return;
    }

    QStringList unlisted;
    QStringList paths = _list_media_files(folder, &unlisted);
    lbl_unlisted->setText(unlisted.isEmpty() ? QString()
                                             : QStringLiteral("Not shown (name not valid UTF-8): ") +
                                                   unlisted.join(QStringLiteral(", ")));
    lbl_unlisted->setVisible(!unlisted.isEmpty());

    // The cut comes after sorting, so the limit keeps the first files of the chosen order: with
    // "modified" descending and 7000 files, a limit of 5000 keeps the newest 5000.
    if (max_items > 0 && paths.size() > max_items) paths.resize(max_items);
    _items = paths;
    for (const QString& p : paths)
        if (imagemgr::is_image_file(p)) _image_items.append(p);

    const QIcon placeholder(_make_placeholder(thumb_size));
    const QIcon video = _video_icon();
    list->setUpdatesEnabled(false);
    std::vector<ThumbQueue::Request> requests;
    int row = 0;
    for (const QString& p : paths) {
        const QString k = folder_view::kind(p);
        const QString file_name = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
        auto* item = new QListWidgetItem;
        if (k == QLatin1String("video")) {
            item->setText(QStringLiteral("▶ ") + file_name);
            item->setToolTip(p + QStringLiteral("\n\n") + imagemgr::video_open_hint());
            item->setIcon(video);
        } else {
            item->setText(file_name);
            item->setToolTip(p);
            item->setIcon(placeholder);
            // The row travels along as the request's tag, by which _nearest_first finds the tile.
            // Videos take up a row but make no request, so tags can have gaps.
            requests.push_back({p, thumb_size, row});
        }
        item->setData(Qt::UserRole, p);
        item->setData(Qt::UserRole + 1, k);
        _item_map.insert(p, item);
        list->addItem(item);
        ++row;
    }
    list->setUpdatesEnabled(true);
    // The jobs start at the next turn of the event loop: the new listing is
    // laid out and painted before the decoders take every core, and by then
    // the tiles' places are known for the nearest-first order.
    _held = std::move(requests);
    const int generation = ++_open_generation;
    QTimer::singleShot(0, this, [this, generation] {
        // If two folders are opened within one turn, both timers fire, but the first holds an
        // older number and returns, leaving the held requests to the second. They are also empty
        // when a reload or drop_pending_thumbnails got there first.
        if (generation != _open_generation || _held.empty()) return;
        // The exchange empties _held, which tells _order_pending_by_viewport that the jobs have
        // been handed over and keeps pending_thumbnail_count from counting them twice.
        _thumbs->set_waiting(_nearest_first(std::exchange(_held, {})));
    });
}

void FolderViewPanel::set_sort(const QString& sort_by, const QString& sort_order) {
    _sort_by = sort_by;
    _sort_order = sort_order;
    // Listing anew would delete the tile being renamed. The new order is stored all the same and
    // applies to the next listing.
    if (_rename_session_active) return;
    if (current_folder) {
        try {
            open_folder(*current_folder);
        } catch (const std::exception&) {
            imagemgr::log_handled_error(QStringLiteral("Sorting the folder view"));
        }
    }
}

QString folder_view::detail::get_item_path(const QListWidgetItem* item) {
    if (!item) return {};
    const QVariant data = item->data(Qt::UserRole);
    if (data.typeId() == QMetaType::QString && !data.toString().isEmpty()) return data.toString();
    const QString tip = item->toolTip();
    // Tooltips set by this panel put the path on the first line and a hint or failure cause after
    // a blank line, so only the first line is taken.
    if (!tip.isEmpty() && (tip.contains(QLatin1Char(':')) || tip.startsWith(QLatin1String("\\\\"))))
        return tip.section(QLatin1Char('\n'), 0, 0).trimmed();
    const QString text = item->text();
    if (!text.isEmpty()) return text.trimmed();
    return {};
}

// ---- thumbnail jobs --------------------------------------------------------

void FolderViewPanel::drop_pending_thumbnails() {
    _held.clear();
    _thumbs->reset();
}

// Held requests have not reached _thumbs yet, so they are added to its own count.
int FolderViewPanel::pending_thumbnail_count() const { return _thumbs->outstanding() + static_cast<int>(_held.size()); }

int FolderViewPanel::running_thumbnail_count() const { return _thumbs->decoding(); }

void FolderViewPanel::_order_pending_by_viewport() {
    if (!_held.empty()) return;  // ordered when they start
    std::vector<ThumbQueue::Request> waiting = _thumbs->take_waiting();
    if (!waiting.empty()) _thumbs->set_waiting(_nearest_first(std::move(waiting)));
}

std::vector<ThumbQueue::Request> FolderViewPanel::_nearest_first(std::vector<ThumbQueue::Request> waiting) const {
    if (waiting.size() < 2) return waiting;
    const QRect view = list->viewport()->rect();
    // Vertical distance in pixels, in viewport coordinates; 0 for a tile at least partly in view.
    // With a view from 0 to 599, a tile whose top is at 700 is 101 away and one whose bottom is at
    // -50 is 50 away, so the upper one goes first. A request whose tag matches no row goes last.
    auto distance = [&](const ThumbQueue::Request& p) -> qint64 {
        const QListWidgetItem* item = list->item(p.tag);
        if (!item) return std::numeric_limits<qint64>::max();
        const QRect r = list->visualItemRect(item);
        if (r.intersects(view)) return 0;
        return r.bottom() < view.top() ? qint64(view.top()) - r.bottom() : qint64(r.top()) - view.bottom();
    };
    std::vector<std::pair<qint64, ThumbQueue::Request>> keyed;
    keyed.reserve(waiting.size());
    // Measuring and moving in one call is fine: std::move is only a cast, and the request is moved
    // from inside emplace_back, after distance() has returned.
    for (ThumbQueue::Request& p : waiting) keyed.emplace_back(distance(p), std::move(p));
    // Stable, so the tiles in view, all at distance 0, keep the order they came in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    waiting.clear();
    for (auto& k : keyed) waiting.push_back(std::move(k.second));
    return waiting;
}

void FolderViewPanel::_on_thumb_done(const QString& path, const QIcon& icon) {
    QListWidgetItem* item = _item_map.value(path, nullptr);
    if (!item) return;
    item->setIcon(icon);
    // Resets the tooltip to the bare path, which removes any failure cause added earlier.
    item->setToolTip(path);
}

void FolderViewPanel::_on_thumb_fail(const QString& path, const QString& error) {
    QListWidgetItem* item = _item_map.value(path, nullptr);
    if (!item) return;
    item->setToolTip(path + QStringLiteral("\n\n") + thumbs::failure_cause(path, error));
}

// ---- icons and tile size ---------------------------------------------------

QIcon FolderViewPanel::_video_icon() {
    // Built on first use and shared by all video tiles; set_thumb_size drops it because it is
    // drawn for one size.
    if (!_video_icon_cache) _video_icon_cache = thumbs::video_icon(_make_placeholder(thumb_size));
    return *_video_icon_cache;
}

QIcon FolderViewPanel::_icon_for_path(const QString& path) {
    if (const std::optional<QIcon> icon = _thumbs->cached(path)) return *icon;
    QListWidgetItem* item = _item_map.value(path, nullptr);
    // A path without a tile is decoded too, with -1 in place of a row.
    _thumbs->reload(path, thumb_size, item ? list->row(item) : -1);
    return item ? item->icon() : QIcon();
}

void FolderViewPanel::_set_tile_icons(const QStringList& paths) {
    // On the thumbnail pool: Qt's own image work on the interface thread
    // uses Qt's pool, so decodes that took every thread of that pool held
    // the window until the last of them was done.
    _held.clear();
    std::vector<ThumbQueue::Request> requests;
    requests.reserve(static_cast<size_t>(paths.size()));
    for (const QString& p : paths) {
        QListWidgetItem* item = _item_map.value(p, nullptr);
        if (!item) continue;
        requests.push_back({p, thumb_size, list->row(item)});
    }
    _thumbs->reload_all(_nearest_first(std::move(requests)));
}

void FolderViewPanel::_on_reloaded(const QString& path, const QIcon& icon, const QString& error) {
    QListWidgetItem* item = _item_map.value(path, nullptr);
    if (!item) return;
    item->setIcon(icon);
    // An empty icon means the decode failed; the tooltip then names the cause, otherwise it goes
    // back to the path alone.
    item->setToolTip(icon.isNull() ? path + QStringLiteral("\n\n") + thumbs::failure_cause(path, error) : path);
}

void FolderViewPanel::forget_thumbnail_cache() { _thumbs->clear_cache(); }

void FolderViewPanel::clear_thumbnail_cache() {
    QStringList paths;
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        const QString path = folder_view::detail::get_item_path(item);
        // Compares the stored kind directly, not through tile_kind, so the "Folder not found" row
        // is skipped along with videos.
        if (path.isEmpty() || item->data(Qt::UserRole + 1).toString() != QLatin1String("image")) continue;
        paths.append(path);
    }
    _set_tile_icons(paths);
}

void FolderViewPanel::_refresh_thumbnail_for_path(const QString& path) {
    // Must come first: _icon_for_path returns a cached icon at once, and the changed file would
    // not be decoded again. After it, the tile keeps its present icon until the reload lands in
    // _on_reloaded.
    _thumbs->forget(path);
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        if (folder_view::detail::get_item_path(item) == path) {
            item->setIcon(_icon_for_path(path));
            break;
        }
    }
    list->viewport()->update();
}

void FolderViewPanel::set_thumb_size(int px) {
    // Set before _apply_thumb_size, which reads it. Tiles already listed keep their icons; the new
    // size reaches requests made from now on.
    thumb_size = px;
    _apply_thumb_size();
    _video_icon_cache.reset();
}

void FolderViewPanel::_apply_thumb_size() {
    list->setIconSize(QSize(thumb_size, thumb_size));
    // The extra room leaves space around the icon and for the file name: a size of 160 gives cells
    // of 200 by 230.
    list->setGridSize(QSize(thumb_size + 40, thumb_size + 70));
}
