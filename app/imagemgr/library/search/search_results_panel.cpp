/*
 * Shows search hits as rows with name, path, buttons and, for the first rows, a thumbnail, and
 * turns clicks into signals for the owner to act on. set_results builds the rows and then hands
 * the thumbnail requests to the helper; finished pictures come back through _thumb_landed, which
 * finds the row by its position or else by its path. The path stored in each list item identifies
 * the row, and _paths holds the same hits for the viewer, so changes have to reach both.
 * forget_paths and rename_path do this without a new search, and a rename rebuilds the row widget.
 */
#include "app/imagemgr/library/search/search_results_panel.h"
#include "app/ui/ui_fx.h"

#include "app/imagemgr/library/desktop_texts.h"
#include "app/imagemgr/library/thumb_worker.h"
#include "app/imagemgr/library/tile_thumbnails.h"
#include "app/ui/ui_main_helpers/tooltips.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>


using tooltips::TOOLTIPS;

namespace {

// The full path is kept on the item itself, because row numbers shift when forget_paths removes
// rows.
constexpr int kPathRole = Qt::UserRole;
// Rows 0 to 79 get a thumbnail and later ones only text and buttons, which bounds the decoding
// work for a large result.
constexpr int kThumbRows = 80;

// The rows' looks live in the list's one style sheet: a sheet on each of
// hundreds of row widgets would be parsed once per widget.
const char* const kListStyle =
    "QListWidget { border: 1px solid #d9d9d9; border-radius: 10px; background: #ffffff; }"
    "QListWidget::item { border-bottom: 1px solid #eeeeee; }"
    "QListWidget::item:selected { background: #e9f2ff; }"
    "QLabel#search_row_thumb { background: #f3f3f3; border: 1px solid #d9d9d9; border-radius: 6px; }"
    "QLabel#search_row_path { color: #666; }";

// The folder that holds a hit: its path text without the last component.
QString parent_folder(const QString& path) {
    // Works on the text alone: "/a/b.jpg" gives "/a", "b.jpg" gives "." and "/b.jpg" gives "/",
    // where cutting at 0 would leave an empty string.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QStringLiteral(".");
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}

QString file_name(const QString& path) {
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and returns the whole text.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString item_path(const QListWidgetItem* item) {
    // A null item gives an empty path, so callers can pass the result of item(i) unchecked, even
    // for a row past the end.
    return item ? item->data(kPathRole).toString() : QString();
}

// The picture a tile icon was made from, as the queue decoded it (device
// pixels, tagged with the screens' pixel ratio); null for an empty icon.
QPixmap icon_pixmap(const QIcon& icon) {
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty()) return {};
    // Asking at ratio 1.0 keeps the icon from choosing pixels for the screen by itself; the real
    // ratio is set on the result afterwards.
    QPixmap pm = icon.pixmap(sizes.first(), 1.0);
    pm.setDevicePixelRatio(thumbs::device_pixel_ratio());
    return pm;
}

}  // namespace

namespace imagemgr::search::detail {

ResultRow::ResultRow(QWidget* parent) : QWidget(parent) {
    thumb = new QLabel(this);
    thumb->setObjectName(QStringLiteral("search_row_thumb"));
    thumb->setFixedSize(40, 40);
    // The label fits whatever pixmap it is given to its fixed box, so set_thumbnail does not have
    // to resize anything.
    thumb->setScaledContents(true);

    lbl_name = new ElidedLabel(QString(), this);
    QFont bold = lbl_name->font();
    bold.setBold(true);
    lbl_name->setFont(bold);

    lbl_path = new ElidedLabel(QString(), this);
    lbl_path->setObjectName(QStringLiteral("search_row_path"));

    auto make_button = [this](const QString& caption, const char16_t* key) {
        auto* b = new QPushButton(caption, this);
        b->setFixedHeight(22);
        b->setToolTip(TOOLTIPS.at(QStringView(key)));
        return b;
    };
    btn_open_folder = make_button(QStringLiteral("Open Folder"), u"im_search_open_folder");
    btn_open_in_explorer = make_button(imagemgr::open_in_file_manager_text(), u"im_search_open_explorer");
    btn_open_viewer = make_button(QStringLiteral("Open Viewer"), u"im_search_open_viewer");

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 6, 10, 6);
    row->setSpacing(10);
    auto* text_col = new QVBoxLayout;
    text_col->setContentsMargins(0, 0, 0, 0);
    text_col->setSpacing(2);
    auto* btn_row = new QHBoxLayout;
    btn_row->setContentsMargins(0, 2, 0, 0);
    btn_row->setSpacing(6);
    btn_row->addWidget(btn_open_folder);
    btn_row->addWidget(btn_open_in_explorer);
    btn_row->addWidget(btn_open_viewer);
    btn_row->addStretch(0);
    text_col->addWidget(lbl_name);
    text_col->addWidget(lbl_path);
    text_col->addLayout(btn_row);
    row->addWidget(thumb);
    row->addLayout(text_col, 1);

    // The height comes from the list item's size hint; only the width follows the list.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ResultRow::set_data(const QString& name, const QString& full_path) {
    lbl_name->setText(QStringLiteral("File: ") + name);
    lbl_path->setText(QStringLiteral("Path: ") + full_path);
}

// No value and a null pixmap are treated alike, and both leave the box empty.
void ResultRow::set_thumbnail(const std::optional<QPixmap>& pm) {
    if (!pm || pm->isNull())
        thumb->clear();
    else
        thumb->setPixmap(*pm);
}

// Besides the layout, this sets the flag that rename_path and _thumb_landed read through
// thumb->isHidden(). They do not ask isVisible(), which would also be false for an enabled
// thumbnail while the list or the window is hidden.
void ResultRow::set_thumb_enabled(bool enabled) {
    thumb->setVisible(enabled);
    if (enabled) {
        thumb->setFixedSize(40, 40);
    } else {
        thumb->setFixedSize(0, 0);
        thumb->clear();
    }
}

}  // namespace imagemgr::search::detail

using imagemgr::search::detail::ResultRow;

// The pool is the one thumbs::pool() hands out; the panel keeps a pointer to it and passes it on
// to the thumbnail helper, which is a child of the panel.
SearchResultsPanel::SearchResultsPanel(QWidget* parent) : QWidget(parent), threadpool(&thumbs::pool()) {
    _thumbs = new imagemgr::TileThumbnails(this, threadpool);
    connect(_thumbs, &imagemgr::TileThumbnails::landed, this,
            [this](const QString& path, const QIcon& icon, int row) { _thumb_landed(path, icon, row); });

    lbl = new ElidedLabel(QStringLiteral("Search results"), this);
    lbl->setStyleSheet(QStringLiteral("font-weight:600;"));
    // The count, the query and the scope come first; a long note after them
    // is what gives way.
    lbl->set_elide_mode(Qt::ElideRight);

    list = new QListWidget(this);
    list->setUniformItemSizes(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without this policy the list would not emit customContextMenuRequested.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setStyleSheet(QString::fromUtf8(kListStyle));
    connect(list, &QListWidget::itemDoubleClicked, this, &SearchResultsPanel::_open_double_clicked);
    connect(list, &QListWidget::customContextMenuRequested, this, &SearchResultsPanel::_context_menu);
    connect(list, &QListWidget::itemSelectionChanged, this, &SearchResultsPanel::selectionChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(lbl);
    layout->addWidget(list, 1);
}

void SearchResultsPanel::set_header(const QString& text) {
    lbl->setText(text);
}

// Replaces the whole content. Row i is built from _paths[i], and i also travels with the thumbnail
// request as the hint by which _thumb_landed looks for the row first.
void SearchResultsPanel::set_results(const QStringList& paths, const QString& query, const QString& scope_label) {
    _paths = paths;
    _thumbs->reset();
    std::vector<imagemgr::TileThumbnails::Request> requests;
    // Filling a hidden list spares a layout pass per added row.
    const bool was_hidden = list->isHidden();
    list->hide();
    list->clear();
    list->setSpacing(10);
    for (qsizetype i = 0; i < _paths.size(); ++i) {
        const QString path_str = _paths[i];
        auto* item = new QListWidgetItem;
        // The list does not measure row widgets, so the height is fixed here and has to suit the
        // ResultRow layout. Its margins (12), gaps (4) and button line (24) take 40 of the 78
        // pixels, which leaves at most 38 for the two text lines.
        item->setSizeHint(QSize(0, 78));
        // The item must be in the list before _set_row, as setItemWidget works only for an item
        // the list already holds. The list owns the item from here on.
        list->addItem(item);
        const bool thumbs = _show_thumbs && i < kThumbRows;
        _set_row(item, path_str, thumbs);
        // Twice the box, so that the shorter side of a usual photo still
        // covers it.
        if (thumbs) requests.push_back({path_str, 2 * _thumb_size, static_cast<int>(i)});
    }
    // A list that was already hidden before the call stays hidden.
    if (!was_hidden) list->show();
    // Handed over only now that all rows exist, so a finished picture finds its row.
    _thumbs->set_waiting(std::move(requests));

    QString header = QStringLiteral("Results: ") + QString::number(_paths.size());
    if (!query.isEmpty()) header += QStringLiteral("   |   Query: \"") + query + QLatin1Char('"');
    if (!scope_label.isEmpty()) header += QStringLiteral("   |   Scope: ") + scope_label;
    set_header(header);
}

void SearchResultsPanel::_set_row(QListWidgetItem* item, const QString& path_str, bool thumbs,
                                  const QPixmap& pixmap) {
    item->setData(kPathRole, path_str);
    // A fresh widget is built even for a rename: the button handlers below capture the path by
    // value, so relabelling an old row would leave its buttons sending the old path.
    auto* row = new ResultRow(list->viewport());
    row->set_thumb_enabled(thumbs);
    row->set_data(file_name(path_str), path_str);
    connect(row->btn_open_folder, &QPushButton::clicked, this,
            [this, path_str] { Q_EMIT open_folder_in_manager(parent_folder(path_str)); });
    connect(row->btn_open_in_explorer, &QPushButton::clicked, this,
            [this, path_str] { Q_EMIT open_in_explorer(parent_folder(path_str)); });
    connect(row->btn_open_viewer, &QPushButton::clicked, this, [this, path_str] { _emit_open(path_str); });
    if (thumbs && !pixmap.isNull()) row->set_thumbnail(pixmap);
    list->setItemWidget(item, row);  // replaces (and deletes) a previous row widget
}

// Removes every row of each given path; paths that are not among the results are skipped without a
// walk through the list. Requests still under way may then carry outdated row numbers, which
// _thumb_landed allows for.
void SearchResultsPanel::forget_paths(const QStringList& gone) {
    for (const QString& path : gone) {
        if (!_paths.removeAll(path)) continue;
        // Runs backwards because taking a row moves the later ones up. takeItem hands the item to
        // the caller, so it is deleted here.
        for (int i = list->count() - 1; i >= 0; --i)
            if (item_path(list->item(i)) == path) delete list->takeItem(i);
    }
}

void SearchResultsPanel::rename_path(const QString& from, const QString& to) {
    const qsizetype at = _paths.indexOf(from);
    if (at < 0) return;
    _paths[at] = to;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (item_path(item) != from) continue;
        // The old row is read before _set_row, which replaces it; the pointer must not be used
        // after that call.
        const auto* old_row = qobject_cast<ResultRow*>(list->itemWidget(item));
        const bool thumbs = old_row && !old_row->thumb->isHidden();
        // The same picture under its new name: its thumbnail moves with it,
        // or, when it has not landed yet, is asked for under the new name.
        const QPixmap pixmap = thumbs ? old_row->thumb->pixmap() : QPixmap();
        _set_row(item, to, thumbs, pixmap);
        // A picture still on its way under the old name will match no row when it lands, hence the
        // new request.
        if (thumbs && pixmap.isNull()) _thumbs->reload(to, 2 * _thumb_size, i);
    }
}

// Sends the whole result list along with the position of this path in it. A path that has left the
// results meanwhile, for instance while its menu was open, is sent with position 0.
void SearchResultsPanel::_emit_open(const QString& path_str) {
    const qsizetype index = _paths.indexOf(path_str);
    Q_EMIT open_viewer(path_str, _paths, index < 0 ? 0 : static_cast<int>(index));
}

void SearchResultsPanel::_open_double_clicked(QListWidgetItem* item) {
    const QString path = item_path(item);
    if (!path.isEmpty()) _emit_open(path);
}

// Selects and centres the first row with this path; when there is none, the selection stays as it
// was.
void SearchResultsPanel::select_path(const QString& path_str) {
    if (path_str.isEmpty()) return;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const QString path = item_path(item);
        if (path.isEmpty() || path != path_str) continue;
        list->setCurrentItem(item);
        item->setSelected(true);
        list->scrollToItem(item, QAbstractItemView::PositionAtCenter);
        return;
    }
}

QStringList SearchResultsPanel::get_selected_image_paths() const {
    QStringList out;
    // selectedItems promises no particular order, so the paths need not come in row order.
    for (const QListWidgetItem* item : list->selectedItems()) {
        const QString path = item_path(item);
        if (!path.isEmpty()) out.append(path);
    }
    return out;
}

// Gives null where no row lies under the position. The entries act on the one row that was
// clicked, not on the rest of a multiple selection, and hold its path by value, so they do not
// depend on the item staying alive.
QMenu* SearchResultsPanel::_build_context_menu(const QPoint& pos) {
    QListWidgetItem* item = list->itemAt(pos);
    if (!item) return nullptr;
    list->setCurrentItem(item);
    const QString path = item_path(item);
    if (path.isEmpty()) return nullptr;
    auto* menu = new QMenu(this);
    // The menu deletes itself once closed; otherwise each right click would leave one behind as a
    // child of the panel.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [this, menu](const char* text, auto&& fn) {
        connect(ui_fx::add_menu_entry(menu, QString::fromUtf8(text)), &QAction::triggered, this, fn);
    };
    add("Open Viewer", [this, path] { _emit_open(path); });
    // Emits the same signal as the row's file manager button, not the one of its "Open Folder"
    // button.
    add("Open Containing Folder", [this, path] { Q_EMIT open_in_explorer(parent_folder(path)); });
    add("Copy Path", [this, path] { Q_EMIT copy_path(path); });
    add("Properties", [this, path] { Q_EMIT show_properties(path); });
    return menu;
}

void SearchResultsPanel::_context_menu(const QPoint& pos) {
    // The position is in viewport coordinates, which itemAt expects as well, so it has to be
    // mapped from the viewport and not from the list.
    ui_fx::run_context_menu(_build_context_menu(pos), list->viewport()->mapToGlobal(pos));
}

void SearchResultsPanel::_thumb_landed(const QString& path, const QIcon& icon, int row_hint) {
    // A reload enters the helper's cache; the rows keep their own pixmaps.
    _thumbs->forget(path);
    const QPixmap decoded = icon_pixmap(icon);
    // An icon without a picture leaves the row's box as it is.
    if (decoded.isNull()) return;
    // Scaled once for all rows that show the path. The shorter side ends at _thumb_size: if that
    // is 40, a picture of 80 by 53 becomes 60 by 40.
    const QPixmap pm =
        decoded.scaled(_thumb_size, _thumb_size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // Returns whether row i holds the path, even when its thumbnail is switched off and nothing is
    // drawn, so that the search below stops at a correct hint.
    const auto put = [&](int i) {
        QListWidgetItem* item = list->item(i);
        if (item_path(item) != path) return false;
        auto* row = qobject_cast<ResultRow*>(list->itemWidget(item));
        if (row && !row->thumb->isHidden()) row->set_thumbnail(pm);
        return true;
    };
    // The row it was asked for, unless rows have left since.
    if (put(row_hint)) return;
    // If row 2 was removed after a request for row 5, the hint now meets another path or the end
    // of the list, and this walk finds the image in row 4. A path that is gone altogether matches
    // nothing and its picture is dropped.
    for (int i = 0; i < list->count(); ++i) put(i);
}
