/*
 * Shows a library's media as one scrolling column of folder sections and loads thumbnails only
 * around the viewport. A rebuild collects and sorts the folders, on a worker or in the call
 * itself, then adds one section per folder with its image tiles in flat lists. Scrolling and
 * layout changes queue _update_visible(), which builds nearby sections, drops distant thumbnails
 * and asks for missing ones, nearest first. Results come back by path and set the tile's state.
 * Tiles, spans and indexes refer to each other by position and must be cleared together.
 */
#include "app/imagemgr/library/feed_panel.h"

#include "app/imagemgr/library/constants.h"
#include "app/imagemgr/library/feed_walk.h"
#include "app/imagemgr/library/folder_section.h"
#include "app/imagemgr/library/thumb_worker.h"
#include "app/imagemgr/library/tile_thumbnails.h"
#include "app/platform/file_kind.h"
#include "app/ui/elided_label.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>

namespace feed_panel {

bool _is_media_name(const QString& name) { return imagemgr::is_media_file(name); }
bool _is_image_path(const QString& path) { return imagemgr::is_image_file(path); }
bool _is_video_path(const QString& path) { return imagemgr::is_video_file(path); }

// Gives the key under which a tile's section is stored, so it must match the folder text of the
// walk. "/a/b.jpg" gives "/a", "/b.jpg" gives "/" and a bare "b.jpg" gives ".".
QString parent_folder(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QStringLiteral(".");
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}

}  // namespace feed_panel

// ---- section map ------------------------------------------------------------

FolderSectionWidget* FeedSectionMap::find(const QString& key) const {
    // Looks a section up without building it, unlike value() and first(). Code that handles
    // thumbnails uses this one, so that a late result does not build a section far from view.
    const auto it = _index.constFind(key);
    return it == _index.constEnd() ? nullptr : _entries.at(*it).second;
}

FolderSectionWidget* FeedSectionMap::value(const QString& key) const {
    FolderSectionWidget* section = find(key);
    if (section) section->build();
    return section;
}

FolderSectionWidget* FeedSectionMap::first() const {
    if (_entries.isEmpty()) return nullptr;
    FolderSectionWidget* section = _entries.first().second;
    section->build();
    return section;
}

void FeedSectionMap::insert(const QString& key, FolderSectionWidget* section) {
    const auto it = _index.constFind(key);
    if (it != _index.constEnd()) {
        // A known key keeps its place in the feed order and only gets the new widget. The old
        // widget is not deleted here.
        _entries[*it].second = section;
        return;
    }
    // The index holds positions in _entries, so entries may be appended but not removed one by one
    // or reordered without renewing it.
    _index.insert(key, _entries.size());
    _entries.append({key, section});
}

void FeedSectionMap::clear() {
    _entries.clear();
    _index.clear();
}

QStringList FeedSectionMap::keys() const {
    QStringList out;
    for (const Entry& e : _entries) out.append(e.first);
    return out;
}

bool FeedSectionMap::contains_section(const FolderSectionWidget* section) const {
    return std::any_of(_entries.begin(), _entries.end(), [section](const Entry& e) { return e.second == section; });
}

namespace {

// Feed order of folder entries: the relative path, lower-cased.
struct FolderEntry {
    QString folder;
    QStringList media;
    // Left empty while walking; _collect_folders() fills it in just before sorting.
    QString key;
};

// Stands for "no limit", so that the loops can compare against a plain number.
constexpr int NO_CAP = 1000000000;

}  // namespace

// ---- shell ------------------------------------------------------------------

ImageFeedPanel::ImageFeedPanel(PlaceholderFn make_placeholder_fn, QWidget* parent)
    : QWidget(parent),
      signals(new ImageFeedSignals),
      threadpool(&thumbs::pool()),
      _make_placeholder(std::move(make_placeholder_fn)) {
    signals->setParent(this);
    _thumbs = new imagemgr::TileThumbnails(this, threadpool);
    // Results are matched by path: a late one lands only on a tile of the same
    // path on the current page.
    connect(_thumbs, &imagemgr::TileThumbnails::landed, this,
            [this](const QString& p, const QIcon& icon, int, const QString& error, bool reloaded) {
                // May be null when the page was rebuilt while the job ran; the result then changes
                // no tile of a section.
                FolderSectionWidget* sec = sections.find(feed_panel::parent_folder(p));
                if (error.isEmpty()) {
                    _on_thumb_done(p, icon);
                    if (sec) _mark_landed(p, true);
                    if (reloaded && sec && sec->is_built()) sec->list->viewport()->update();
                } else if (!reloaded) {
                    // The tile keeps its placeholder and says why.
                    if (sec && sec->is_built()) sec->set_item_failure(p, thumbs::failure_cause(p, error));
                    // Marked as failed so that scrolling does not ask for the same unreadable file
                    // again and again. Only Idle tiles are requested.
                    _mark_landed(p, false);
                }
                // A file that cannot be read again keeps the tile as it was.
            });
    thumb_size = 160;
    scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    feed_widget = new QWidget;
    feed_layout = new QVBoxLayout(feed_widget);
    feed_layout->setContentsMargins(10, 10, 10, 10);
    feed_layout->setSpacing(16);
    scroll->setWidget(feed_widget);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    _add_status_and_stretch();

    // Scrolling, resizing and sections settling change which tiles are near.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &ImageFeedPanel::_schedule_visible_update);
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ImageFeedPanel::_schedule_visible_update);
    scroll->viewport()->installEventFilter(this);
}

ImageFeedPanel::~ImageFeedPanel() {
    // A walk still running ends at its next folder; the pool waits for it.
    if (_walk_cancel) _walk_cancel->store(true);
}

// The stretch must stay the last item: _add_section() inserts just above it. clear() removes the
// label too, so this runs again there, and a status text has to be set after clear(), not before.
void ImageFeedPanel::_add_status_and_stretch() {
    lbl_status = new ElidedLabel;
    lbl_status->setStyleSheet(QStringLiteral("color:#666;"));
    feed_layout->addWidget(lbl_status);
    feed_layout->addStretch(1);
}

// Tile states stay as they are, so this asks for no thumbnails itself. Requests made later carry
// the new size.
void ImageFeedPanel::set_thumb_size(int px) {
    thumb_size = px;
    for (const auto& [key, section] : sections) section->set_thumb_size(px);
}

void ImageFeedPanel::clear() {
    while (QLayoutItem* item = feed_layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->setParent(nullptr);
            // Deleted later, not at once, because a rebuild may be started from a signal of one of
            // these sections.
            w->deleteLater();
        }
        delete item;
    }
    // The map holds plain pointers to the widgets just given up for deletion, as do the active
    // section and the spans. All of them must be emptied before control returns to the event loop.
    sections.clear();
    _active_section = nullptr;
    // The page's tiles go with it; jobs already on the pool report to nobody.
    _tiles.clear();
    _spans.clear();
    _tile_index.clear();
    _thumbs->reset();
    _loaded.clear();
    _add_status_and_stretch();
}

// ---- selection --------------------------------------------------------------

QStringList ImageFeedPanel::get_selected_image_paths() const {
    // Returns the selection of a single section, never a mix of several. The active section is
    // asked first; if it has nothing selected, the first section in feed order that has a
    // selection becomes the active one.
    auto ask = [](FolderSectionWidget* sec) { return sec->selected_paths(); };
    if (_active_section) {
        const QStringList paths = ask(_active_section);
        if (!paths.isEmpty()) return paths;
    }
    for (const auto& [key, section] : sections) {
        const QStringList paths = ask(section);
        if (!paths.isEmpty()) {
            _active_section = section;
            return paths;
        }
    }
    return {};
}

// Works on one section, not on the whole feed. Without an active section it takes the first, and
// first() also builds it, so that there is a list to select in.
void ImageFeedPanel::select_all() {
    if (!_active_section) {
        if (sections.isEmpty()) return;
        _active_section = sections.first();
    }
    _active_section->select_all();
    Q_EMIT signals->selectionChanged();
}

void ImageFeedPanel::clear_selection() {
    if (!_active_section) return;
    _active_section->clear_selection();
    Q_EMIT signals->selectionChanged();
}

void ImageFeedPanel::invert_selection() {
    if (!_active_section) return;
    _active_section->invert_selection();
    Q_EMIT signals->selectionChanged();
}

void ImageFeedPanel::_on_section_selected(FolderSectionWidget* sec) {
    _active_section = sec;
    Q_EMIT signals->selectionChanged();
}

// ---- rebuild ----------------------------------------------------------------

void ImageFeedPanel::rebuild_all_folders_feed_async(const QString& library_root, const QSet<QString>& noscan_norm,
                                                    std::optional<int> max_folders,
                                                    std::optional<int> max_images_per_folder) {
    _rebuild_generation.advance();
    // Taken after the advance, so it belongs to this rebuild. Anything still under way for an
    // earlier one holds an older token and is dropped.
    const jobs::Generation::Token generation = _rebuild_generation.token();
    if (_walk_cancel) _walk_cancel->store(true);
    // A new flag, not the old one reset: the earlier walk shares the old flag and must keep seeing
    // it as true.
    _walk_cancel = std::make_shared<std::atomic<bool>>(false);
    _busy = true;
    // A rebuild that overtakes another sends true a second time, while the overtaken one sends no
    // false. Listeners should take the value as a state and not count the signals.
    Q_EMIT signals->scan_state(true);
    clear();
    if (!QFileInfo::exists(library_root)) {
        lbl_status->setText(QStringLiteral("Library root not found: ") + library_root);
        _end_async_rebuild();
        return;
    }
    lbl_status->setText(QStringLiteral("Scanning folders for media…"));
    const QString root = QDir::cleanPath(QFileInfo(library_root).absoluteFilePath());
    // A missing, zero or negative number means no limit on the media of a folder.
    const int limit = max_images_per_folder && *max_images_per_folder > 0 ? *max_images_per_folder : NO_CAP;
    struct Walked {
        std::shared_ptr<const FolderList> folders;
        QString note;
    };
    jobs::run(
        _walk_pool, this, _rebuild_generation,
        [root, noscan_norm, max_folders, limit, cancel = _walk_cancel](const jobs::Control&) {
            // The worker uses captured copies and touches no widget. The folder list is shared and
            // constant, so the later slices can pass it on without copying it.
            QStringList left_out;
            auto folders = std::make_shared<const FolderList>(
                _collect_folders(root, noscan_norm, max_folders, limit, cancel.get(), left_out));
            return Walked{std::move(folders), feed_walk::left_out_note(left_out)};
        },
        [this, generation](const Walked& walked) {
            const auto& [folders, note] = walked;
            if (folders->empty()) {
                lbl_status->setText(QStringLiteral("No folders with images/videos found (or all excluded by No-Scan).") +
                                    note);
                _end_async_rebuild();
                return;
            }
            // Writes the status text anew, so the note about folders left out is added after it.
            _begin_sections(folders->size());
            lbl_status->setText(lbl_status->text() + note);
            _stage_sections(folders, 0, generation);
        });
}

void ImageFeedPanel::_stage_sections(std::shared_ptr<const FolderList> folders, std::size_t next,
                                     jobs::Generation::Token generation) {
    // A newer rebuild has cleared the page, so this chain stops without adding sections. It also
    // leaves the busy state alone, because the newer rebuild ends that itself.
    if (!_rebuild_generation.current(generation)) return;
    // Enough sections per turn to keep up, few enough that a frame can be
    // painted between turns.
    constexpr qint64 kSliceMs = 40;
    QElapsedTimer slice;
    slice.start();
    // The first slice ends once the sections reach a screen below the
    // viewport: the turn that follows builds them and asks for their
    // thumbnails while the rest are added.
    const bool first = next == 0;
    // The bottom of the viewport plus one more screen. With the bar at 0 and a viewport 800 high
    // this is 1600; sections of 400 reach 10 + 4 * 416 = 1674 after the fourth, and the first
    // slice ends there.
    const int near_end = scroll->verticalScrollBar()->value() + 2 * std::max(1, scroll->viewport()->height());
    int reach = feed_layout->contentsMargins().top();
    while (next < folders->size()) {
        const auto& [folder, media] = (*folders)[next++];
        FolderSectionWidget* sec = _add_section(folder, media);
        reach += sec->height() + feed_layout->spacing();
        // Tested after a section was added, so each turn moves on by at least one, even if that
        // one alone takes longer than the slice.
        if (slice.elapsed() >= kSliceMs || (first && reach > near_end)) break;
    }
    if (next < folders->size()) {
        // A timer of zero lets waiting events run first. Tied to the panel, it does not fire once
        // the panel is gone, and the captured pointer keeps the list alive until the next turn.
        QTimer::singleShot(0, this, [this, folders, next, generation] { _stage_sections(folders, next, generation); });
        return;
    }
    _end_sections();
    _end_async_rebuild();
}

void ImageFeedPanel::_end_async_rebuild() {
    _busy = false;
    Q_EMIT signals->scan_state(false);
}

namespace {

// The media paths among `names` of `folder`, in order, at most `limit`. Only
// regular files: a tile never opens a FIFO or a device.
QStringList media_of(const QString& folder, const QStringList& names, int limit) {
    QStringList media;
    for (const QString& name : names) {
        // The name is tested first, so the file system is asked only about files with a media
        // suffix.
        if (!feed_panel::_is_media_name(name)) continue;
        const QString path = feed_walk::join(folder, name);
        if (!platform::is_regular_file(path)) continue;
        media.append(path);
        if (media.size() >= limit) break;
    }
    return media;
}

}  // namespace

// Finds the folders with media below `root` and returns them in feed order. An unset or zero
// `max_folders` takes the uncapped way. With a cap, the folders kept are the first ones the walk
// meets, and only those are sorted. When cancelled it returns what it has so far, which the caller
// must not show.
ImageFeedPanel::FolderList ImageFeedPanel::_collect_folders(const QString& root, const QSet<QString>& noscan_norm,
                                                            std::optional<int> max_folders, int limit,
                                                            const std::atomic<bool>* cancel,
                                                            QStringList& left_out) {
    std::vector<FolderEntry> entries;
    if (max_folders && *max_folders != 0) {
        // The walk ends at the folder that makes the count: each folder's
        // files are checked as it is reached.
        left_out = feed_walk::walk(root, noscan_norm, [&](const QString& folder, const QStringList& names) {
            if (cancel && cancel->load()) return false;
            QStringList media = media_of(folder, names, limit);
            if (!media.isEmpty()) entries.push_back({folder, std::move(media), {}});
            // False ends the walk. With a cap of 3 it goes on at two entries and stops at the
            // third; folders without media do not count.
            return static_cast<qsizetype>(entries.size()) < *max_folders;
        });
    } else {
        // The listings first, then the files checked (one stat each) over the
        // pool, which is idle while a feed is being made.
        std::vector<std::pair<QString, QStringList>> listed;
        left_out = feed_walk::walk(root, noscan_norm, [&](const QString& folder, const QStringList& names) {
            if (cancel && cancel->load()) return false;
            listed.emplace_back(folder, names);
            return true;
        });
        // Sized before the parallel part, so each job writes to its own slot and needs no lock.
        // The slots also keep the order of the walk, whichever job ends first.
        std::vector<QStringList> media(listed.size());
        std::vector<int> index(listed.size());
        std::iota(index.begin(), index.end(), 0);
        // Waits until all files are checked, so the captured references stay valid. A cancelled
        // job leaves its slot empty.
        QtConcurrent::blockingMap(index, [&](int i) {
            if (cancel && cancel->load()) return;
            const auto& [folder, names] = listed[static_cast<size_t>(i)];
            media[static_cast<size_t>(i)] = media_of(folder, names, limit);
        });
        for (size_t i = 0; i < listed.size(); ++i)
            if (!media[i].isEmpty()) entries.push_back({std::move(listed[i].first), std::move(media[i]), {}});
    }

    // Skips the root and the slash after it, unless the root already ends in one. For "/pics", 6
    // characters go, so "/pics/Summer/A" sorts as "summer/a"; the root itself gets ".".
    const qsizetype skip = root.endsWith(QLatin1Char('/')) ? root.size() : root.size() + 1;
    for (FolderEntry& e : entries) e.key = (e.folder == root ? QStringLiteral(".") : e.folder.mid(skip)).toLower();
    // Folders that differ only in case have equal keys; the stable sort leaves them in the order
    // of the walk.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FolderEntry& a, const FolderEntry& b) { return a.key < b.key; });
    FolderList out;
    out.reserve(entries.size());
    for (FolderEntry& e : entries) out.emplace_back(std::move(e.folder), std::move(e.media));
    return out;
}

// Does the whole rebuild in this call and returns with all sections added, so the window does not
// react meanwhile. It sends no scan_state, and its walk has no cancel flag.
void ImageFeedPanel::rebuild_all_folders_feed(const QString& library_root, const QSet<QString>& noscan_norm,
                                              std::optional<int> max_folders,
                                              std::optional<int> max_images_per_folder) {
    clear();
    if (!QFileInfo::exists(library_root)) {
        lbl_status->setText(QStringLiteral("Library root not found: ") + library_root);
        return;
    }
    lbl_status->setText(QStringLiteral("Scanning folders for media…"));

    // One text form for keys and tile paths: clean, absolute, "/".
    const QString root = QDir::cleanPath(QFileInfo(library_root).absoluteFilePath());
    const int limit = max_images_per_folder && *max_images_per_folder > 0 ? *max_images_per_folder : NO_CAP;
    QStringList left_out;
    const FolderList folders = _collect_folders(root, noscan_norm, max_folders, limit, nullptr, left_out);
    const QString note = feed_walk::left_out_note(left_out);
    if (folders.empty()) {
        lbl_status->setText(QStringLiteral("No folders with images/videos found (or all excluded by No-Scan).") + note);
        return;
    }
    _begin_sections(folders.size());
    lbl_status->setText(lbl_status->text() + note);
    for (const auto& [folder, media] : folders) _add_section(folder, media);
    _end_sections();
}

// Must run before the first _add_section(), which hands the placeholder picture to each section.
// The picture is made for the current thumbnail size.
void ImageFeedPanel::_begin_sections(std::size_t count) {
    lbl_status->setText(QStringLiteral("Folders with media: ") + QString::number(count));
    _placeholder_pm = _make_placeholder(thumb_size);
    _placeholder_icon = QIcon(_placeholder_pm);
}

// Adds one folder to the end of the column and records its image tiles. The section may stay
// unbuilt, with its height estimated from the first section's metrics, until it comes near the
// viewport.
FolderSectionWidget* ImageFeedPanel::_add_section(const QString& folder, const QStringList& media) {
    const QString folder_str = folder;
    auto* sec = new FolderSectionWidget(folder, media, thumb_size, _placeholder_pm,
                                        _section_metrics.value_or(FolderSectionWidget::Metrics{}));
    // The width the column gives it, so its height is right before the
    // column is laid out.
    const QMargins margins = feed_layout->contentsMargins();
    sec->resize(std::max(1, feed_widget->width() - margins.left() - margins.right()), sec->height());
    sec->set_metrics(_section_metrics.value_or(FolderSectionWidget::Metrics{}));
    sec->set_count(static_cast<int>(media.size()));
    connect(sec, &FolderSectionWidget::open_clicked, signals, [this, folder_str] { Q_EMIT signals->open_in_ui(folder_str); });
    connect(sec, &FolderSectionWidget::explorer_clicked, signals,
            [this, folder_str] { Q_EMIT signals->open_in_explorer(folder_str); });
    // The section is asked for its paths at the time of the click, so files renamed or removed
    // since the rebuild are taken into account.
    connect(sec, &FolderSectionWidget::item_clicked, this,
            [this, sec](const QString& path) { _on_tile_clicked(path, sec->shown_paths()); });
    connect(sec, &FolderSectionWidget::selectionChanged, this, [this, sec] { _on_section_selected(sec); });
    // Above the stretch that closes the column; shown now, not at the next
    // turn, so the layout places it at once.
    feed_layout->insertWidget(feed_layout->count() - 1, sec);
    if (feed_widget->isVisible()) sec->show();
    sections.insert(folder_str, sec);
    // The metrics survive clear(), so this happens for the first section the panel ever adds;
    // later rebuilds use the same values from the start.
    if (!_section_metrics) {
        // The first section is built at once: it is at the top, and its
        // header tells how tall the deferred ones are.
        sec->build();
        _section_metrics = sec->metrics();
    }

    const int span = static_cast<int>(_spans.size());
    // The end is not known yet and is set after the loop. The span then covers the tiles from
    // first up to, but not including, end.
    _spans.push_back({sec, static_cast<int>(_tiles.size()), 0});
    // Counts all media, videos too, because it is the place in the section's list. For a.jpg,
    // b.mp4 and c.jpg two tiles are made, with rows 0 and 2.
    int row = 0;
    for (const QString& path : media) {
        // One job per image tile; it is handed to the pool when the tile
        // comes near the viewport.
        if (feed_panel::_is_image_path(path)) {
            _tile_index.insert(path, static_cast<int>(_tiles.size()));
            _tiles.push_back({span, row, path, TileState::Idle});
        }
        ++row;
    }
    _spans.back().end = static_cast<int>(_tiles.size());
    _schedule_visible_update();
    return sec;
}

void ImageFeedPanel::_end_sections() {
    _schedule_visible_update();
    // The rebuild threw away the old sections and their selection, so listeners are told to ask
    // again.
    Q_EMIT signals->selectionChanged();
}

// ---- thumbnails -------------------------------------------------------------

void ImageFeedPanel::_on_thumb_done(const QString& path, const QIcon& icon) {
    FolderSectionWidget* sec = sections.find(feed_panel::parent_folder(path));
    if (!sec || !sec->is_built()) return;
    sec->set_item_icon(path, icon);
    // An empty text takes away the reason left by an earlier failure.
    sec->set_item_failure(path, QString());
}

// Opens the viewer on the images of the section; videos are left out and a click on one does
// nothing here. With a.jpg, b.mp4 and c.jpg shown, a click on c.jpg passes two images and index 1.
void ImageFeedPanel::_on_tile_clicked(const QString& clicked_path, const QStringList& media_paths) {
    if (!feed_panel::_is_image_path(clicked_path)) return;
    QStringList images;
    for (const QString& p : media_paths)
        if (feed_panel::_is_image_path(p)) images.append(p);
    if (images.isEmpty()) return;
    // indexOf() gives -1 if the clicked file is not in the list; the viewer then starts at the
    // first image.
    const int index = std::max<int>(0, static_cast<int>(images.indexOf(clicked_path)));
    Q_EMIT signals->open_viewer(clicked_path, images, index);
}

void ImageFeedPanel::clear_thumbnail_cache() {
    for (const auto& [key, section] : sections) section->reset_image_icons(_placeholder_icon);
    // Must come before the loop: it turns tiles that only wait back to Idle, so those still
    // Running afterwards have a job on the pool. They keep that state, or a second job would be
    // started for them.
    _take_back_waiting();
    for (Tile& t : _tiles)
        if (t.state != TileState::Running) t.state = TileState::Idle;
    // The icons were replaced by the placeholder above, so no tile holds a thumbnail to take back.
    _loaded.clear();
    _schedule_visible_update();
}

void ImageFeedPanel::_refresh_thumbnail_for_path(const QString& path) {
    FolderSectionWidget* sec = sections.find(feed_panel::parent_folder(path));
    // A section not built yet loads its tiles when it comes near.
    if (!sec || !sec->is_built() || !sec->item_for_path(path)) return;
    const auto it = _tile_index.constFind(path);
    // The tag -1 stands for a path without a tile of its own; _take_back_waiting() passes over
    // such tags. The tile's state is not changed here, so a loaded tile stays loaded while its
    // file is read again.
    _thumbs->reload(path, thumb_size, it == _tile_index.constEnd() ? -1 : *it);
}

void ImageFeedPanel::forget_paths(const QStringList& gone) {
    for (const QString& path : gone) {
        FolderSectionWidget* sec = sections.find(feed_panel::parent_folder(path));
        if (!sec || !sec->forget_item(path)) continue;
        // No job starts for it any more; one in flight reports to no tile.
        if (const auto it = _tile_index.constFind(path); it != _tile_index.constEnd()) {
            // The entry stays in _tiles, since removing it would shift the numbers kept in the
            // spans, in _tile_index and in _loaded. Being Failed, it is passed over when
            // _update_visible() looks for Idle tiles.
            _tiles[static_cast<size_t>(*it)].state = TileState::Failed;
            _loaded.remove(*it);
        }
    }
}

// Keeps the tile's place and state and changes its path. Results are matched to sections by parent
// folder, so `to` has to be in the same folder as `from`.
void ImageFeedPanel::rename_path(const QString& from, const QString& to) {
    FolderSectionWidget* sec = sections.find(feed_panel::parent_folder(from));
    if (!sec || !sec->rename_item(from, to)) return;
    if (const auto it = _tile_index.constFind(from); it != _tile_index.constEnd()) {
        // Copied first, because removing the key makes the iterator invalid.
        const int index = *it;
        _tile_index.remove(from);
        _tile_index.insert(to, index);
        _tiles[static_cast<size_t>(index)].path = to;
    }
}

// Records the outcome of a job. _loaded lists the tiles that hold a thumbnail, so that
// _update_visible() can take back distant ones without going through all tiles.
void ImageFeedPanel::_mark_landed(const QString& path, bool ok) {
    const auto it = _tile_index.constFind(path);
    if (it == _tile_index.constEnd()) return;
    Tile& t = _tiles[static_cast<size_t>(*it)];
    if (ok) {
        t.state = TileState::Loaded;
        _loaded.insert(*it);
    } else if (t.state != TileState::Loaded) {
        t.state = TileState::Failed;
    }
}

// The tiles become Idle again, not Failed, so the next visible update asks for those still near.
void ImageFeedPanel::drop_pending_thumbnails() { _take_back_waiting(); }

int ImageFeedPanel::pending_thumbnail_count() const { return _thumbs->waiting(); }

int ImageFeedPanel::running_thumbnail_count() const { return _thumbs->outstanding(); }

void ImageFeedPanel::_take_back_waiting() {
    for (const ThumbQueue::Request& r : _thumbs->take_waiting()) {
        if (r.tag < 0 || r.tag >= static_cast<int>(_tiles.size())) continue;
        Tile& t = _tiles[static_cast<size_t>(r.tag)];
        // The state is checked because a file may have been forgotten while its request waited.
        // Such a tile is Failed and must not become Idle again.
        if (t.state == TileState::Running && t.path == r.path) t.state = TileState::Idle;
    }
}

// Only watches the viewport and passes the event on. The show event matters because
// _update_visible() does nothing while the panel is hidden.
bool ImageFeedPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        _schedule_visible_update();
    return QWidget::eventFilter(watched, event);
}

// Joins many scroll and layout signals into one update at the next turn of the event loop. The
// flag is cleared at the start of that update, so changes made during it can queue another.
void ImageFeedPanel::_schedule_visible_update() {
    if (_visible_update_queued || _spans.empty()) return;
    _visible_update_queued = true;
    QTimer::singleShot(0, this, [this] { _update_visible(); });
}

// Gives the tile's top and bottom in the column's coordinates, the same ones the scroll bar's
// value uses. A tile at 40 to 200 in a section at 500 reaches from 540 to 700.
std::pair<int, int> ImageFeedPanel::_tile_extent(const Tile& tile) const {
    const FolderSectionWidget* sec = _spans[static_cast<size_t>(tile.span)].section;
    const auto [top, bottom] = sec->tile_extent(tile.row);
    return {sec->y() + top, sec->y() + bottom};
}

// Builds the sections that overlap the range from `lo` up to, but not including, `hi`. Stopping
// early relies on _spans being in layout order, which holds because sections are added at the end
// of the column.
void ImageFeedPanel::_build_sections_near(int lo, int hi) {
    for (const Span& span : _spans) {
        FolderSectionWidget* sec = span.section;
        const int sec_top = sec->y();
        if (sec_top >= hi) break;  // sections run top to bottom
        if (sec_top + sec->height() <= lo || sec->is_built()) continue;
        sec->build();
    }
}

// Calls `fn` with the tile's index, top and bottom for each image tile overlapping the range. A
// section is checked as a whole first, so the tiles of distant folders are not measured one by
// one.
void ImageFeedPanel::_for_tiles_near(int lo, int hi, const std::function<void(int, int, int)>& fn) const {
    for (const Span& span : _spans) {
        if (span.first == span.end) continue;
        const int sec_top = span.section->y();
        if (sec_top >= hi) break;  // sections run top to bottom
        if (sec_top + span.section->height() <= lo) continue;
        for (int i = span.first; i < span.end; ++i) {
            const auto [top, bottom] = _tile_extent(_tiles[static_cast<size_t>(i)]);
            if (bottom <= lo || top >= hi) continue;
            fn(i, top, bottom);
        }
    }
}

// Counts image tiles touching the viewport and how many have a result, good or bad. The two
// numbers are equal once nothing in view is still to come; videos are not counted.
ImageFeedPanel::ViewCount ImageFeedPanel::tiles_in_view() const {
    ViewCount out;
    const int top = scroll->verticalScrollBar()->value();
    const int bottom = top + scroll->viewport()->height();
    _for_tiles_near(top, bottom, [&](int i, int, int) {
        ++out.tiles;
        const TileState s = _tiles[static_cast<size_t>(i)].state;
        if (s == TileState::Loaded || s == TileState::Failed) ++out.reported;
    });
    return out;
}

// Brings sections and thumbnails in line with the scroll position. The order matters: positions
// first, then the nearby sections, then requests taken back, distant thumbnails dropped, and last
// the new list of requests.
void ImageFeedPanel::_update_visible() {
    _visible_update_queued = false;
    if (_spans.empty() || !isVisible()) return;
    // Sections just added get their places now, not at the next turn.
    feed_layout->activate();
    const int h = std::max(1, scroll->viewport()->height());
    const int top = scroll->verticalScrollBar()->value();
    const int bottom = top + h;
    // Done before thumbnails are asked for, as a result can be shown only in a section that is
    // built. The range is one screen more on each side, the same as for the requests below.
    _build_sections_near(top - h, bottom + h);
    if (_tiles.empty()) return;
    // What still waits is ordered again below, with the rest.
    _take_back_waiting();

    // Thumbnails more than two screens away go back to the shared placeholder.
    const int keep_lo = top - 2 * h;
    const int keep_hi = bottom + 2 * h;
    for (auto it = _loaded.begin(); it != _loaded.end();) {
        Tile& t = _tiles[static_cast<size_t>(*it)];
        const auto [t_top, t_bottom] = _tile_extent(t);
        if (t_bottom > keep_lo && t_top < keep_hi) {
            ++it;
            continue;
        }
        _spans[static_cast<size_t>(t.span)].section->set_item_icon(t.path, _placeholder_icon);
        // Idle, so the tile is asked for again when it comes back near.
        t.state = TileState::Idle;
        it = _loaded.erase(it);
    }

    // Jobs for the tiles in view, then those within a screen below and above,
    // nearest first; the rest wait until they come near.
    std::vector<std::pair<qint64, int>> near;
    _for_tiles_near(top - h, bottom + h, [&](int i, int t_top, int t_bottom) {
        if (_tiles[static_cast<size_t>(i)].state != TileState::Idle) return;
        qint64 distance = 0;
        // The added 1 keeps a tile that just touches the edge behind those in view, which have 0.
        // With the top at 1000, a tile ending at 1000 gets 1 and one ending at 900 gets 101.
        if (t_bottom <= top) distance = qint64(top - t_bottom) + 1;
        else if (t_top >= bottom) distance = qint64(t_top - bottom) + 1;
        near.emplace_back(distance, i);
    });
    // Tiles at the same distance, such as all those in view, stay in feed order.
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ThumbQueue::Request> requests;
    requests.reserve(near.size());
    for (const auto& [distance, i] : near) {
        Tile& t = _tiles[static_cast<size_t>(i)];
        t.state = TileState::Running;
        // The index goes along as the tag, by which _take_back_waiting() finds the tile again if
        // the request has not started by the next update.
        requests.push_back({t.path, thumb_size, i});
    }
    _thumbs->set_waiting(std::move(requests));
}
