#pragma once
// The search results page of the image manager's content stack: a bold
// header with the number of hits, the query and the scope, and one row per
// hit (file name, full path, Open Folder / Open in Explorer / Open Viewer).
// The panel only emits signals: it opens nothing and changes no file. Row
// thumbnails come from the panels' shared thumbnail pool (TileThumbnails):
// nothing is decoded on the interface thread.
#include "app/imagemgr/library/selection_page.h"
#include "app/ui/elided_label.h"

#include <QLabel>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <optional>

class QIcon;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;

namespace jobs {
class Pool;
}
namespace imagemgr {
class TileThumbnails;
}

namespace imagemgr::search::detail {

// One hit: a thumbnail box, then the name, the path and three buttons. The
// row keeps no path; the panel fills it and connects its buttons.
class ResultRow : public QWidget {
    Q_OBJECT
public:
    explicit ResultRow(QWidget* parent = nullptr);

    void set_data(const QString& file_name, const QString& full_path);
    void set_thumbnail(const std::optional<QPixmap>& pm);
    void set_thumb_enabled(bool enabled);

    QLabel* thumb = nullptr;
    // Plain, not selectable: a press on them selects the row.
    ElidedLabel* lbl_name = nullptr;
    ElidedLabel* lbl_path = nullptr;
    QPushButton* btn_open_folder = nullptr;
    QPushButton* btn_open_in_explorer = nullptr;
    QPushButton* btn_open_viewer = nullptr;
};

}  // namespace imagemgr::search::detail

class SearchResultsPanel : public QWidget, public imagemgr::SelectionSource {
    Q_OBJECT
public:
    explicit SearchResultsPanel(QWidget* parent = nullptr);

    void set_results(const QStringList& paths, const QString& query = {}, const QString& scope_label = {});
    void set_header(const QString& text);
    void select_path(const QString& path_str);
    Q_INVOKABLE QStringList get_selected_image_paths() const override;

    // What is on disk changed: the rows of files that are gone leave, a
    // renamed file's row shows and opens its new path.
    void forget_paths(const QStringList& gone);
    void rename_path(const QString& from, const QString& to);

    ElidedLabel* lbl = nullptr;
    QListWidget* list = nullptr;
    // The pool the row thumbnails are decoded on (thumbs::pool()).
    jobs::Pool* const threadpool;
    // The paths of the rows, in row order.
    const QStringList& paths() const { return _paths; }

Q_SIGNALS:
    void open_viewer(const QString& path, const QStringList& all_paths, int index);
    void open_in_explorer(const QString& folder);
    void open_folder_in_manager(const QString& folder);
    void show_properties(const QString& path);
    void copy_path(const QString& path);
    // The list's selection changed (relayed for the content stack).
    void selectionChanged();

private:
    // Row thumbnails have no switch in the program; the test turns them on.
    friend class TestSearchResultsPanel;

    void _emit_open(const QString& path_str);
    void _open_double_clicked(QListWidgetItem* item);
    void _context_menu(const QPoint& pos);
    // The menu for a right-click at `pos` (list viewport coordinates), after
    // making the row there current; none on empty space or a row without a path.
    QMenu* _build_context_menu(const QPoint& pos);
    // A decoded thumbnail put on the row `row_hint` asked for, or, when that
    // row no longer shows `path`, on every row of `path` that shows one.
    void _thumb_landed(const QString& path, const QIcon& icon, int row_hint);
    QStringList _paths;
    imagemgr::TileThumbnails* _thumbs = nullptr;
    // Thumbnails in the rows: off, and nothing in the program turns it on.
    bool _show_thumbs = false;
    int _thumb_size = 40;

    // The row widget of `item` for `path_str`, its buttons connected; its
    // thumbnail box shown when `thumbs`, holding `pixmap` when given.
    void _set_row(QListWidgetItem* item, const QString& path_str, bool thumbs, const QPixmap& pixmap = {});
};
