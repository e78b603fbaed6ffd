/*
 * Builds and runs one folder's section of the feed, either at once or from stored paths that
 * build() later turns into widgets. Until then `list` is null, and that pointer alone decides
 * which of two branches a method takes: the `_pending` vector or the strip's items. Both states
 * compute their height through _strip_height, so the feed does not shift when a section is built.
 * After building, `_items_by_path` leads from a path to its tile, and thumbnails, renames and
 * removals go through it. Reloaded icons arrive later by signal and are matched to a tile by path.
 */
#include "app/imagemgr/library/folder_section.h"
#include "app/ui/ui_fx.h"

#include "app/imagemgr/library/constants.h"
#include "app/imagemgr/library/desktop_texts.h"
#include "app/imagemgr/library/os_open.h"
#include "app/imagemgr/library/thumb_worker.h"
#include "app/imagemgr/library/tile_commands.h"
#include "app/imagemgr/library/tile_delegate.h"
#include "app/imagemgr/library/tile_thumbnails.h"
#include "app/ui/elided_label.h"
#include "app/ui/styles/file_styles.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPolygon>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace folder_section {

// The image test comes first, so a name that both tests accept counts as an image. The three words
// are stored on the tiles and compared with KIND_IMAGE and KIND_VIDEO below; change them together.
QString _kind_for_path(const QString& p) {
    if (imagemgr::is_image_file(p)) return QStringLiteral("image");
    if (imagemgr::is_video_file(p)) return QStringLiteral("video");
    return QStringLiteral("other");
}

}  // namespace folder_section

namespace {

// The strip's layout: tile spacing and the grid cell around the icon, and
// the gap between the header and the strip.
constexpr int kStripSpacing = 8;
// With these extras a thumbnail size of 160 gives a grid cell of 190 by 215.
constexpr int kGridExtraW = 30;
constexpr int kGridExtraH = 55;
// Used as the layout's spacing and also added by hand in the deferred height and in tile_extent.
// All three have to agree, or a section changes height when it is built.
constexpr int kHeaderGap = 6;

// These must spell the kinds exactly as _kind_for_path returns them, since tiles are told apart by
// comparing the text.
const QString KIND_IMAGE = QStringLiteral("image");
const QString KIND_VIDEO = QStringLiteral("video");

// Reads what _add_tile stored, not the path, so the answer stays the same after a rename.
QString kind_of(const QListWidgetItem* item) { return item->data(Qt::UserRole + 1).toString(); }

// Without a slash lastIndexOf gives -1, so mid(0) returns the whole text; a path ending in a slash
// gives an empty name.
QString file_name_of(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// The path with "/" separators, "." components and doubled separators gone.
QString shown_path(const QString& path) { return QFileInfo(path).filePath(); }

// Makes a header button whose look depends on the `morel_role` property, which style sheet rules
// can select on.
QPushButton* header_button(const QString& text, int width, const char* role, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // At least `width`, and never narrower than its caption.
    b->setMinimumWidth(width);
    // Fixed keeps the button at its size hint, raised to the minimum width, so the titles beside
    // it take the spare room.
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setProperty("morel_role", QString::fromLatin1(role));
    b->setStyleSheet(QStringLiteral("padding: 4px 20px;"));
    // Qt does not re-evaluate property selectors when a property changes; taking the style off and
    // putting it on again makes the role count.
    b->style()->unpolish(b);
    b->style()->polish(b);
    return b;
}

}  // namespace

// Built from the start: the widgets exist at once and the strip is empty until
// add_placeholder_item is called.
FolderSectionWidget::FolderSectionWidget(const QString& folder_path, int px, QWidget* parent)
    : QWidget(parent), folder(folder_path), thumb_size(px) {
    _make_widgets();
}

// Creates no child widgets, only the list of paths and a fixed height. That height is worked out
// again whenever the width changes, because the column count depends on it.
FolderSectionWidget::FolderSectionWidget(const QString& folder_path, const QStringList& media, int px,
                                         const QPixmap& placeholder_pm, const Metrics& metrics, QWidget* parent)
    : QWidget(parent), folder(folder_path), thumb_size(px), _pending_placeholder(placeholder_pm), _metrics(metrics) {
    _pending.reserve(static_cast<size_t>(media.size()));
    for (const QString& path : media) _pending.push_back({path, false});
    _update_deferred_height();
}

// Shared by the constructor of a built section and by build(). It has to run just once per
// section, since it installs the layout and makes the connections.
void FolderSectionWidget::_make_widgets() {
    const QString name = QFileInfo(folder).fileName();
    lbl_title = new ElidedLabel(QString(), this);
    // A folder such as "/" has no last component, so its whole path serves as the title.
    lbl_title->setText(name.isEmpty() ? folder : name);
    lbl_title->setStyleSheet(QStringLiteral("font-weight:700; font-size:14px;"));

    lbl_path = new ElidedLabel(folder, this);
    lbl_path->setStyleSheet(QStringLiteral("color:#777; font-size:12px;"));
    lbl_path->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lbl_path->setMinimumHeight(14);

    lbl_count = new QLabel(this);
    lbl_count->setTextFormat(Qt::PlainText);
    lbl_count->setStyleSheet(QStringLiteral("color:#666;"));
    // A count set while the section was deferred was kept as text and appears here.
    lbl_count->setText(_count_text);

    btn_open = header_button(QStringLiteral("Open"), 80, "info", this);
    btn_explorer = header_button(imagemgr::file_manager_name(), 90, "secondary", this);
    connect(btn_open, &QPushButton::clicked, this, &FolderSectionWidget::open_clicked);
    connect(btn_explorer, &QPushButton::clicked, this, &FolderSectionWidget::explorer_clicked);

    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    titles->addWidget(lbl_title, 0);
    titles->addWidget(lbl_path, 0);
    titles->addWidget(lbl_count, 0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addLayout(titles, 1);
    header->addSpacing(12);
    header->addWidget(btn_open, 0);
    header->addWidget(btn_explorer, 0);

    // From this assignment on is_built() is true, so resize and size changes take the built
    // branch.
    list = new QListWidget(this);
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setSpacing(kStripSpacing);
    list->setUniformItemSizes(true);
    list->setWordWrap(false);
    list->setTextElideMode(Qt::ElideRight);
    // The strip is made tall enough for all its rows, so scrolling is left to the feed around it.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setItemDelegate(new imagemgr::TileDelegate(list));

    // Needs `list` to exist; sets icon size, grid and a first height, for zero tiles at this
    // point.
    _apply_thumb_size();

    // A section built while shown gets its children shown a turn later; they
    // keep their room meanwhile, so it is measured and laid out at once.
    for (QWidget* w : std::initializer_list<QWidget*>{lbl_title, lbl_path, lbl_count, btn_open, btn_explorer, list}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kHeaderGap);
    layout->addLayout(header);
    layout->addWidget(list);

    connect(list, &QListWidget::itemDoubleClicked, this, &FolderSectionWidget::_on_item_activated);
    connect(list, &QListWidget::itemSelectionChanged, this, &FolderSectionWidget::selectionChanged);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QListWidget::customContextMenuRequested, this, &FolderSectionWidget::_on_list_context_menu);

    setStyleSheet(file_styles::TOOLS_PANEL_STYLES);
    // The strip's own viewport can change width after the section's resize
    // (a section shown late gets its children's resizes afterwards).
    list->viewport()->installEventFilter(this);
}

// Turns the stored paths into widgets and tiles. Row numbers carry over, because forgotten tiles
// are created too and then hidden.
void FolderSectionWidget::build() {
    if (is_built()) return;
    // Read before any widget is made, as the new strip's viewport does not have its final width
    // yet.
    const int w = width();
    // Lifts the fixed height of the deferred state. Left in place, it would hold the section at
    // that height when the strip later grows or shrinks.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    _make_widgets();
    const QIcon placeholder_icon(_pending_placeholder);
    // Keeps the strip's own signals from reaching listeners while the tiles are being added.
    const QSignalBlocker block(list);
    for (const PendingTile& t : _pending) {
        _add_tile(t.path, file_name_of(t.path), placeholder_icon, _pending_placeholder);
        // Taking the path out of the index makes a forgotten tile unreachable, just as forget_item
        // does in a built section. It happens right after the add, so a later tile with the same
        // path still gets its own entry.
        if (t.hidden) _items_by_path.take(t.path)->setHidden(true);
    }
    _pending.clear();
    _pending_placeholder = QPixmap();
    // The width the section was laid out at: the strip's own viewport is
    // sized only once the new widgets are shown.
    list->setFixedHeight(_strip_height(list->count(), std::max(1, w - 2 * list->frameWidth())));
    // Header and strip placed now, in the room the deferred section had;
    // they show at the next turn of the event loop.
    layout()->activate();
}

// Gives a deferred section the measurements of a built one; a section that is itself deferred
// hands back those it was given.
FolderSectionWidget::Metrics FolderSectionWidget::metrics() const {
    if (!is_built()) return _metrics;
    // Fonts from the style sheet take effect on polishing, and the header's size hint depends on
    // them.
    ensurePolished();
    Metrics m;
    // Item 0 is the header, because _make_widgets adds it to the layout before the strip.
    m.header_h = layout()->itemAt(0)->sizeHint().height();
    m.frame = list->frameWidth();
    return m;
}

// A built section stores the values but keeps its height, which then comes from its real widgets.
void FolderSectionWidget::set_metrics(const Metrics& m) {
    _metrics = m;
    if (!is_built()) _update_deferred_height();
}

// Forgotten tiles count too, since they keep their rows. With a header of 60, a frame of 1, a
// width of 802 and ten tiles of size 160, the viewport is 800 wide, the strip 673 high and the
// section 60 + 6 + 673 = 739.
void FolderSectionWidget::_update_deferred_height() {
    const int strip = _strip_height(static_cast<int>(_pending.size()), std::max(1, width() - 2 * _metrics.frame));
    setFixedHeight(_metrics.header_h + kHeaderGap + strip);
}

// Asks the strip for the real position when it is visible and has a valid rectangle for the tile;
// otherwise computes the position from the grid, so it also answers before anything is shown.
std::pair<int, int> FolderSectionWidget::tile_extent(int row) const {
    if (is_built()) {
        // Where the strip put the tile (it lays out on demand); the strip
        // never scrolls, so its viewport coordinates are its content's.
        const QRect r = list->visualItemRect(list->item(row));
        if (r.isValid() && list->isVisible()) {
            const int top = list->y() + list->viewport()->y() + r.top();
            return {top, top + r.height()};
        }
    }
    // Not laid out yet: the tile's grid cell, as the strip will place it
    // (rows one cell apart, as many columns as the strip's width takes).
    const int grid_w = thumb_size + kGridExtraW;
    const int grid_h = thumb_size + kGridExtraH;
    const int frame = is_built() ? list->frameWidth() : _metrics.frame;
    // The strip has a fixed height and is last in a layout without margins, so its top is the
    // section's height less its own. A deferred section adds up the header and the gap instead.
    const int strip_top = is_built() ? height() - list->maximumHeight() : _metrics.header_h + kHeaderGap;
    const int viewport_w = std::max(1, width() - 2 * frame);
    const int cols = std::max(1, (viewport_w + kStripSpacing) / (grid_w + kStripSpacing));
    // Integer division gives the grid row. With a header of 60, a frame of 1 and four columns at
    // size 160, tile 5 is in grid row 1: top 66 + 1 + 215 = 282, bottom 497.
    const int top = strip_top + frame + (row / cols) * grid_h;
    return {top, top + grid_h};
}

// Only a new width matters, as it can change the column count. Height changes are the result of
// _update_list_height itself. The event is passed on, so the viewport still handles it.
bool FolderSectionWidget::eventFilter(QObject* watched, QEvent* event) {
    if (list && watched == list->viewport() && event->type() == QEvent::Resize) {
        const auto* e = static_cast<QResizeEvent*>(event);
        if (e->size().width() != e->oldSize().width()) _update_list_height();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- size and count ---------------------------------------------------------

void FolderSectionWidget::set_thumb_size(int px) {
    thumb_size = px;
    // The video icon is shared and made from a placeholder pixmap; dropping it lets the next video
    // tile make one from the placeholder it is given.
    _video_icon_cache.reset();
    if (is_built())
        _apply_thumb_size();
    else
        _update_deferred_height();
}

void FolderSectionWidget::_apply_thumb_size() {
    const int px = thumb_size;
    list->setIconSize(QSize(px, px));
    list->setGridSize(QSize(px + kGridExtraW, px + kGridExtraH));
    _update_list_height();
}

// Pure arithmetic on `thumb_size`, usable without a strip. At size 160, ten tiles in a viewport of
// 800 give four columns and three rows: 3 * 215 + 2 * 8 + 12 = 673.
int FolderSectionWidget::_strip_height(int count, int viewport_w) const {
    // An empty strip is still one pixel high, not zero.
    if (count <= 0) return 1;
    const int tile_w = std::max(1, thumb_size + kGridExtraW);
    const int tile_h = std::max(1, thumb_size + kGridExtraH);
    // n tiles have n - 1 gaps between them, so adding one spacing to the width allows dividing by
    // tile plus spacing: 808 / 198 gives 4. A viewport narrower than one tile still counts as one
    // column.
    const int cols = std::max(1, (std::max(1, viewport_w) + kStripSpacing) / (tile_w + kStripSpacing));
    // Rounds up, so a partly filled last row gets its full height: (10 + 3) / 4 = 3.
    const int rows = (count + cols - 1) / cols;
    return rows * tile_h + std::max(0, rows - 1) * kStripSpacing + 12;
}

// Counts hidden tiles as well, so forgetting a tile does not change the strip's height.
void FolderSectionWidget::_update_list_height() {
    if (!list || !list->model()) return;
    list->setFixedHeight(_strip_height(list->count(), list->viewport()->width()));
}

// A deferred section reacts to width alone, because _update_deferred_height sets the height and so
// causes a further resize event.
void FolderSectionWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (is_built())
        _update_list_height();
    else if (event->size().width() != event->oldSize().width())
        _update_deferred_height();
}

// The text is kept as well as shown, since a deferred section has no label yet and _make_widgets
// reads it later.
void FolderSectionWidget::set_count(int count) {
    _count_text = QString::number(count) + QStringLiteral(" item(s)");
    if (lbl_count) lbl_count->setText(_count_text);
}

// 12 and 3 give "12 image(s) • 3 video(s)"; with no videos the second part is left off.
void FolderSectionWidget::set_count(int images, int videos) {
    QString text = QString::number(images) + QStringLiteral(" image(s)");
    if (videos != 0) text += QStringLiteral(" • ") + QString::number(videos) + QStringLiteral(" video(s)");
    _count_text = text;
    if (lbl_count) lbl_count->setText(_count_text);
}

// Includes forgotten tiles, so this is the number of rows and can exceed the size of
// shown_paths().
int FolderSectionWidget::tile_count() const {
    return is_built() ? list->count() : static_cast<int>(_pending.size());
}

// ---- tiles and icons --------------------------------------------------------

void FolderSectionWidget::add_placeholder_item(const QString& path, const QString& name,
                                               const QPixmap& placeholder_pm) {
    if (!is_built()) {
        // Only the path is kept here. When built, the tile takes its label from the path and its
        // icon from the section's stored placeholder, not from the arguments of this call.
        _pending.push_back({path, false});
        _update_deferred_height();
        return;
    }
    _add_tile(path, name, QIcon(placeholder_pm), placeholder_pm);
    _update_list_height();
}

// Creates the item with its path and kind, the two roles the other methods rely on, and enters it
// in the index. For a video `name` is not used: the label is the play mark and the file name from
// the path.
void FolderSectionWidget::_add_tile(const QString& path, const QString& name, const QIcon& placeholder_icon,
                                    const QPixmap& placeholder_pm) {
    const QString kind = folder_section::_kind_for_path(path);
    QString text;
    QString tip = shown_path(path);
    QIcon icon;
    if (kind == KIND_VIDEO) {
        text = QStringLiteral("▶ ") + file_name_of(path);
        icon = _video_icon(placeholder_pm);
        tip += QStringLiteral("\n\n") + imagemgr::video_feed_hint();
    } else {
        text = name;
        icon = placeholder_icon;
    }
    auto* item = new QListWidgetItem(text);
    item->setToolTip(tip);
    item->setData(Qt::UserRole, path);
    item->setData(Qt::UserRole + 1, kind);
    item->setIcon(icon);
    list->addItem(item);
    // A path added twice keeps both tiles, but the index then leads to the later one.
    _items_by_path.insert(path, item);
}

QStringList FolderSectionWidget::_visible_pending() const {
    QStringList out;
    for (const PendingTile& t : _pending)
        if (!t.hidden) out.append(t.path);
    return out;
}

// Hides the tile instead of removing it, so row numbers held elsewhere stay valid. A second call
// for the same tile finds nothing and returns false.
bool FolderSectionWidget::forget_item(const QString& path) {
    if (!is_built()) {
        const auto it = std::find_if(_pending.begin(), _pending.end(),
                                     [&path](const PendingTile& t) { return !t.hidden && t.path == path; });
        if (it == _pending.end()) return false;
        it->hidden = true;
        // The count line becomes the plain "N item(s)" form, whichever form it had before.
        set_count(static_cast<int>(_visible_pending().size()));
        return true;
    }
    QListWidgetItem* item = _items_by_path.take(path);
    if (!item) return false;
    if (_thumbs) _thumbs->forget(path);
    // Has to be read before the next line clears it.
    const bool was_selected = item->isSelected();
    item->setSelected(false);
    item->setHidden(true);
    set_count(static_cast<int>(shown_paths().size()));
    // Clearing the selection already sent this signal through the strip, but before the tile was
    // hidden and the count rewritten; this one follows the finished change.
    if (was_selected) Q_EMIT selectionChanged();
    return true;
}

// The tile keeps its row, its icon and, once built, its stored kind. Label, tooltip, path role and
// index entry all move to the new name together, as later lookups need them to agree.
bool FolderSectionWidget::rename_item(const QString& from, const QString& to) {
    if (!is_built()) {
        const auto it = std::find_if(_pending.begin(), _pending.end(),
                                     [&from](const PendingTile& t) { return !t.hidden && t.path == from; });
        if (it == _pending.end()) return false;
        it->path = to;
        return true;
    }
    QListWidgetItem* item = _items_by_path.take(from);
    if (!item) return false;
    if (_thumbs) _thumbs->rename(from, to);
    const bool video = kind_of(item) == KIND_VIDEO;
    item->setText(video ? QStringLiteral("▶ ") + file_name_of(to) : file_name_of(to));
    // Rebuilt from the path alone, so a failure cause shown for an image goes away with the
    // rename.
    item->setToolTip(shown_path(to) + (video ? QStringLiteral("\n\n") + imagemgr::video_feed_hint() : QString()));
    item->setData(Qt::UserRole, to);
    _items_by_path.insert(to, item);
    return true;
}

// Covers videos and other files too, unlike selected_paths(), and reads the items themselves, so
// two tiles with the same path are both listed.
QStringList FolderSectionWidget::shown_paths() const {
    if (!is_built()) return _visible_pending();
    QStringList out;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        if (!item->isHidden()) out.append(item->data(Qt::UserRole).toString());
    }
    return out;
}

void FolderSectionWidget::set_item_icon(const QString& path, const QPixmap& pixmap) {
    set_item_icon(path, QIcon(pixmap));
}

void FolderSectionWidget::set_item_icon(const QString& path, const QIcon& icon) {
    // A deferred section's tiles get their placeholder when built.
    QListWidgetItem* item = _items_by_path.value(path, nullptr);
    // Results can land after a tile was forgotten or renamed, so a path missing from the index is
    // simply ignored. Videos keep their shared icon.
    if (!item || kind_of(item) != KIND_IMAGE) return;
    item->setIcon(icon);
}

void FolderSectionWidget::set_item_failure(const QString& path, const QString& cause) {
    QListWidgetItem* item = _items_by_path.value(path, nullptr);
    if (!item || kind_of(item) != KIND_IMAGE) return;
    // Written anew from the path each time, so repeated failures do not pile up in the tooltip.
    item->setToolTip(cause.isEmpty() ? shown_path(path) : shown_path(path) + QStringLiteral("\n\n") + cause);
}

// The first placeholder passed in decides the icon for later video tiles, until set_thumb_size
// drops it.
QIcon FolderSectionWidget::_video_icon(const QPixmap& placeholder_pm) {
    if (!_video_icon_cache) _video_icon_cache = thumbs::video_icon(placeholder_pm);
    return *_video_icon_cache;
}

imagemgr::TileThumbnails* FolderSectionWidget::_tile_thumbnails() {
    if (!_thumbs) {
        // A child of the section, so it is destroyed with it.
        _thumbs = new imagemgr::TileThumbnails(this);
        connect(_thumbs, &imagemgr::TileThumbnails::landed, this,
                [this](const QString& path, const QIcon& icon, int, const QString&, bool reloaded) {
                    // A file that cannot be read gets an empty icon.
                    if (reloaded) set_item_icon(path, icon);
                });
    }
    return _thumbs;
}

// Does not create the thumbnail object just to report that it holds nothing.
int FolderSectionWidget::cached_icon_count() const { return _thumbs ? static_cast<int>(_thumbs->cache().size()) : 0; }

QIcon FolderSectionWidget::_icon_for_path(const QString& path) {
    imagemgr::TileThumbnails* thumbs = _tile_thumbnails();
    if (const std::optional<QIcon> icon = thumbs->cached(path)) return *icon;
    QListWidgetItem* item = _items_by_path.value(path, nullptr);
    // The decode runs on and its result comes back through `landed`. A path without a tile is
    // requested with row -1.
    thumbs->reload(path, thumb_size, item && list ? list->row(item) : -1);
    return item ? item->icon() : QIcon();
}

void FolderSectionWidget::clear_thumbnail_cache() {
    if (_thumbs) _thumbs->clear_cache();
    if (!is_built()) return;
    // The tiles _items_by_path reaches, in the order they were added; each
    // keeps its icon until its new one lands.
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        const QString path = item->data(Qt::UserRole).toString();
        // Results are matched by path, so a tile the index does not lead to could not receive its
        // icon. This skips forgotten tiles and the earlier of two with the same path.
        if (kind_of(item) != KIND_IMAGE || _items_by_path.value(path, nullptr) != item) continue;
        item->setIcon(_icon_for_path(path));
    }
}

// Works straight on the items, so hidden image tiles are reset as well. Video and other tiles keep
// their icons.
void FolderSectionWidget::reset_image_icons(const QIcon& icon) {
    if (_thumbs) {
        _thumbs->reset();
        _thumbs->clear_cache();
    }
    if (!is_built()) return;
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        if (kind_of(item) == KIND_IMAGE) item->setIcon(icon);
    }
}

void FolderSectionWidget::_on_item_activated(QListWidgetItem* item) {
    if (!item) return;
    const QString path = item->data(Qt::UserRole).toString();
    // Double-clicking a video does nothing here; images and other files are reported to the feed.
    if (path.isEmpty() || kind_of(item) == KIND_VIDEO) return;
    Q_EMIT item_clicked(path);
}

// ---- selection --------------------------------------------------------------

void FolderSectionWidget::select_all() {
    // Selection lives in the strip's items, so a deferred section has to be built first.
    build();
    {
        // Silences the signal for each tile, so listeners get one selectionChanged for the whole
        // pass, sent by the section after the loop.
        const QSignalBlocker block(list);
        const int n = list->count();
        for (int row = 0; row < n; ++row) {
            QListWidgetItem* item = list->item(row);
            if (item && !item->isHidden() && kind_of(item) == KIND_IMAGE) item->setSelected(true);
        }
    }
    Q_EMIT selectionChanged();
}

// Flips the visible image tiles only. A selected video stays selected, but selected_paths() leaves
// it out.
void FolderSectionWidget::invert_selection() {
    build();
    {
        const QSignalBlocker block(list);
        const int n = list->count();
        for (int row = 0; row < n; ++row) {
            QListWidgetItem* item = list->item(row);
            if (item && !item->isHidden() && kind_of(item) == KIND_IMAGE) item->setSelected(!item->isSelected());
        }
    }
    Q_EMIT selectionChanged();
}

// No signal is sent by hand: the strip reports the change itself, and a deferred section has no
// selection to clear.
void FolderSectionWidget::clear_selection() {
    if (list) list->clearSelection();
}

QStringList FolderSectionWidget::selected_paths() const {
    if (!is_built()) return {};  // nothing can be selected before the tiles exist
    QStringList out;
    // The order is that of the strip's selection, which need not be the order of the tiles.
    for (const QListWidgetItem* item : list->selectedItems()) {
        const QString path = item->data(Qt::UserRole).toString();
        if (!path.isEmpty() && !item->isHidden() && kind_of(item) == KIND_IMAGE) out.append(path);
    }
    return out;
}

// ---- tile menu --------------------------------------------------------------

QMenu* FolderSectionWidget::_build_context_menu(QListWidgetItem* item) {
    // Copied out of the item, because the entries below run later and hold the path by value.
    const QString path = item ? item->data(Qt::UserRole).toString() : QString();
    if (path.isEmpty()) return nullptr;
    const QString kind = kind_of(item);
    using imagemgr::TileCommands;
    // Decides below whether the file manager entry goes through the window or opens the folder
    // directly.
    const bool window_explorer = dynamic_cast<TileCommands*>(window()) != nullptr;

    auto* menu = new QMenu(this);
    auto add = [menu](const QString& text, auto&& fn) {
        // With the menu as context object the connection ends when the menu is deleted.
        QObject::connect(ui_fx::add_menu_entry(menu, text), &QAction::triggered, menu, fn);
    };
    // Wraps a window command that takes no path; the window is looked up when the entry is chosen,
    // not while the menu is built.
    auto window_action = [this](void (TileCommands::*command)()) {
        return [this, command] { imagemgr::run_tile_command(this, "feed menu", command); };
    };
    auto rotate = [this, path](image_io::Turn turn) {
        return [this, path, turn] {
            // Looked up at the time of the click; without a window that offers these commands,
            // rotating does nothing.
            TileCommands* commands = imagemgr::tile_commands_of(this, "feed menu");
            if (commands) commands->rotate_path_via_viewer(path, turn);
        };
    };

    add(QStringLiteral("Open"), [path] { imagemgr::open_default(path); });
    add(QStringLiteral("Open With…"), [path] { imagemgr::open_with_dialog(path); });
    add(QStringLiteral("Open in Viewer (View & Edit)"), [this, path] { Q_EMIT item_clicked(path); });
    menu->addSeparator();
    if (kind == KIND_IMAGE) {
        add(QStringLiteral("Rotate Right"), rotate(image_io::Turn::Right));
        add(QStringLiteral("Rotate Left"), rotate(image_io::Turn::Left));
        menu->addSeparator();
    }
    add(QStringLiteral("Rename…"), window_action(&TileCommands::action_rename_selected));
    add(QStringLiteral("Move to Folder…"), window_action(&TileCommands::action_move_to_folder));
    add(QStringLiteral("Copy to Folder…"), window_action(&TileCommands::action_copy_to_folder));
    menu->addSeparator();
    if (window_explorer)
        add(imagemgr::show_in_file_manager_text(), window_action(&TileCommands::action_open_in_explorer));
    else
        add(imagemgr::show_in_file_manager_text(),
            [path] { imagemgr::show_in_file_manager(QFileInfo(path).path()); });
    add(QStringLiteral("Properties"), [path] { imagemgr::open_properties(path); });
    menu->addSeparator();
    add(QStringLiteral("Delete…"), window_action(&TileCommands::action_delete_selected));
    return menu;
}

// A click between tiles or past the last one opens no menu.
void FolderSectionWidget::_on_list_context_menu(const QPoint& pos) {
    QListWidgetItem* item = list->itemAt(pos);
    if (!item) return;
    // Comes before the menu opens, because entries such as Rename and Delete pass no path to the
    // window.
    ui_fx::make_menu_tile_current(list, item);
    // The position is relative to the strip's viewport, so that widget has to map it to the
    // screen.
    ui_fx::run_context_menu(_build_context_menu(item), list->viewport()->mapToGlobal(pos));
}
