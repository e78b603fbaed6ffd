// Page routing, reveal, search bar, Explorer, closing, sort and selection of
// the image manager window.
#include "app/imagemgr/library/feed_panel.h"
#include "app/imagemgr/library/feed_walk.h"
#include "app/imagemgr/library/folder_view_panel.h"
#include "app/imagemgr/library/left_tree_panel.h"
#include "app/imagemgr/library/command_guard.h"
#include "app/imagemgr/commands/menus.h"
#include "app/imagemgr/library/os_open.h"
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/imagemgr/library/right_stack_panel.h"
#include "app/imagemgr/library/search/controller.h"
#include "app/imagemgr/library/search/search_results_panel.h"
#include "app/imagemgr/window.h"
#include "app/platform/file_kind.h"
#include "app/ui/ui_seam.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QThreadPool>
#include <QToolBar>
#include <QUrl>

#include <exception>

// ---- routing -------------------------------------------------------------------

void ImageManagerWindow::show_feed() {
    // Going to the feed gives up the way back to a search, so Back in the viewer then leads to the
    // library.
    _clear_search_return_state();
    // With no open folder, a folder search falls back to the selected image's folder, and
    // _update_view_menus() turns folder sorting off.
    current_folder.reset();
    right_panel->show_feed();
    if (menus) menus->set_folder_sort_enabled(false);
    if (txt_search) txt_search->setText(QString());
    lbl_status->setText(QStringLiteral("Folders Feed. Click “Load Folders” to scan when ready."));
    // Page 0 is the library and page 1 the welcome page, which keeps coming back until
    // _dismiss_welcome() has recorded the feed as loaded.
    _right_stack->setCurrentIndex(_routing.feed_loaded() ? 0 : 1);
    _update_selection_menus();
}

// Opens a folder as a fresh start, dropping any search to return to; open_folder_from_search() is
// the variant that keeps it. The outer stack is not touched, so a caller coming from the viewer
// must bring the library page forward first, as _show_library() does.
void ImageManagerWindow::open_folder_in_ui(const QString& folder_path) {
    _clear_search_return_state();
    current_folder = folder_path;
    right_panel->open_folder_in_ui(folder_path);
    if (menus) menus->set_folder_sort_enabled(true);
    left_panel->select_path_if_loaded(folder_path);
    lbl_status->setText(QStringLiteral("Open (UI): ") + folder_path);
    // This also marks the feed as loaded, so a later show_feed() goes to the library page instead
    // of the welcome page.
    _dismiss_welcome();
    _update_selection_menus();
}

void ImageManagerWindow::open_viewer(const QString& clicked_path, const QStringList& all_paths, int index) {
    // A stale tile or row opens nothing: it says so and leaves the page. A
    // link that leads nowhere is still there: the viewer names its cause.
    if (!platform::exists_or_link(clicked_path)) {
        ui_seam::ui().warning(this, QStringLiteral("Open Viewer"),
                               clicked_path + QStringLiteral("\n\nIt no longer exists."));
        // Takes the stale path out of the feed, the search rows and the remembered search, so that
        // it is not offered again.
        _paths_changed({clicked_path});
        return;
    }
    // Only an image opened from the results page records a return to the search, along with its
    // path. From other pages the existing state is kept: after open_folder_from_search(), an image
    // opened in that folder still goes back to the search.
    if (right_panel && right_panel->stack->currentWidget() == right_panel->search_results) {
        _routing.return_to_search(clicked_path);
    }
    // The images are loaded before the page is switched, so the viewer does not come forward with
    // its previous picture. The index counts within all_paths.
    viewer->open_images(all_paths, index);
    stack->setCurrentIndex(_viewer_index);
    _update_selection_menus();
}

// Leaves the viewer for the folder of the image it was showing, which need not be the folder that
// was open before. Without an image only the page changes.
void ImageManagerWindow::_show_library() {
    QString current;
    if (viewer) current = viewer->get_current_path();
    stack->setCurrentIndex(_library_index);
    if (!current.isEmpty()) {
        open_folder_in_ui(QFileInfo(current).path());
        // The reveal waits for the event loop, so that the folder view can handle its own pending
        // work first. The second attempt, 50 ms later, catches a tile that was not there yet; if
        // it is still missing, nothing happens. Both copy the path, since the viewer may have
        // moved on by then.
        QTimer::singleShot(0, this, [this, current] { _reveal_path_in_folder_view(current); });
        QTimer::singleShot(50, this, [this, current] { _reveal_path_in_folder_view(current); });
    }
    _update_selection_menus();
}

// Expects an index of the outer stack. The toolbar and the menus change together, so the library's
// controls are not shown over the viewer.
void ImageManagerWindow::_on_stack_changed(int index) {
    const bool viewer_in_front = index == _viewer_index;
    if (_main_toolbar) _main_toolbar->setVisible(!viewer_in_front);
    if (menus) menus->set_viewer_mode(viewer_in_front);
}

void ImageManagerWindow::action_view_library() {
    try {
        // Comes before the load because it picks the welcome page while the feed has not been
        // loaded. That page is dismissed last, so if staging or loading throws, it stays in place.
        show_feed();
        stage_feed_rebuild();
        if (right_panel) static_cast<imagemgr::FeedLoad*>(right_panel)->_on_load_clicked();
        _dismiss_welcome();
    } catch (const std::exception&) {
        imagemgr::log_handled_error(QStringLiteral("Library View"));
    }
}

bool ImageManagerWindow::welcome_shown() const { return _right_stack && _right_stack->currentIndex() == 1; }

// The flag and the page belong together: switching the page alone would let the next show_feed()
// bring the welcome page back.
void ImageManagerWindow::_dismiss_welcome() {
    _routing.set_feed_loaded(true);
    _right_stack->setCurrentIndex(0);
}

void ImageManagerWindow::action_start_slideshow() {
    if (!viewer) return;
    // With the viewer in front the command is a toggle for the slideshow there. From the library
    // it opens the selection and starts playing.
    if (stack->currentIndex() == _viewer_index) {
        static_cast<SlideshowControl*>(viewer)->_slideshow_toggle();
        return;
    }
    const QStringList selected = get_selected_image_paths();
    if (selected.isEmpty()) {
        _set_status_text(QStringLiteral("Select at least one image to start slideshow."));
        return;
    }
    open_viewer(selected.first(), selected, 0);
    // Playing starts 200 ms after the viewer is asked to open. The viewer is the timer's context
    // object, so the call is dropped if it is destroyed in the meantime.
    QTimer::singleShot(200, viewer, [v = viewer] { v->slideshow_play(); });
}

namespace {

// Makes the first tile whose path passes `matches` the current one and scrolls
// it into view; false when none does.
template <typename Match>
bool reveal_first(RightStackPanel* right_panel, Match matches) {
    if (!right_panel || !right_panel->folder_view) return false;
    FolderViewPanel* fv = right_panel->folder_view;
    QListWidget* list = fv->list;
    // Rows are tried from the top and the search stops at the first match, so if a path were
    // listed twice, the upper tile would win.
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        if (matches(folder_view::detail::get_item_path(item))) {
            list->setCurrentItem(item);
            list->scrollToItem(item);
            list->viewport()->update();
            return true;
        }
    }
    return false;
}

}  // namespace

void ImageManagerWindow::_reveal_path_in_folder_view(const QString& target_path) {
    // Exact text: the folder view writes its tile paths the way the callers do.
    reveal_first(right_panel, [&](const QString& p) { return p == target_path; });
}

// Finds a tile even when its path is spelled differently from the caller's. Only the tile's side
// is normalised here, so norm_path must have been through _norm_path() already.
bool ImageManagerWindow::_reveal_path_in_folder_view_norm(const QString& norm_path) {
    return reveal_first(right_panel, [&](const QString& p) { return imagemgr::_norm_path(p) == norm_path; });
}

void ImageManagerWindow::_reveal_path_in_folder_view_retry(const QString& path, int tries) {
    if (path.isEmpty()) return;
    // The look comes before the count is tested, so even tries = 1 looks once. With the default of
    // 10 there are up to ten looks and nine waits of 100 ms, about 900 ms in all.
    if (_reveal_path_in_folder_view_norm(imagemgr::_norm_path(path)) || tries <= 1) return;
    QTimer::singleShot(100, this, [this, path, tries] { _reveal_path_in_folder_view_retry(path, tries - 1); });
}

// ---- search ----------------------------------------------------------------------

void ImageManagerWindow::_on_search_scope_changed() {
    // An entry without data counts as the folder scope.
    const QString data = cmb_search_scope->currentData().toString();
    _search_scope = data.isEmpty() ? QStringLiteral("folder") : data;
}

void ImageManagerWindow::_on_search_text_changed(const QString& text) {
    const QString q = text.trimmed();
    // The countdown is stopped before the length test, so that shortening the text also cancels a
    // waiting search. With a minimum of 3, typing "cat" starts the timer, and deleting back to
    // "ca" stops it and starts no other.
    if (_search_timer && _search_timer->isActive()) _search_timer->stop();
    if (q.size() < _search_min_chars) return;
    // Each change that is long enough begins a new full pause, so a search runs once the typing
    // rests for 250 ms.
    if (_search_timer) _search_timer->start(_search_debounce_ms);
}

void ImageManagerWindow::_run_search_now() {
    // Reads the box again instead of taking the text that started the timer, so the length has to
    // be tested here too.
    const QString q = txt_search->text().trimmed();
    if (q.isEmpty() || q.size() < _search_min_chars) return;
    QString scope = cmb_search_scope->currentData().toString();
    if (scope.isEmpty()) scope = _search_scope;
    _search_scope = scope.isEmpty() ? QStringLiteral("folder") : scope;
    try {
        QStringList results;
        QString scope_label;
        // Only this exact value selects the library; any other scope is searched as a folder.
        if (scope == QLatin1String("library")) {
            if (!QFileInfo::exists(state.library_root)) {
                // Choosing a root runs show_feed(), which empties the search box. The search can
                // still go on because q was copied beforehand. If the dialog is cancelled, the
                // root is still missing and the search ends without a message.
                pick_library_root();
                if (!QFileInfo::exists(state.library_root)) return;
            }
            search_ctl->set_scope(QStringLiteral("library"));
            const SearchDatasetInfo info = search_ctl->ensure_index_library(state.library_root, noscan_norm);
            results = search_ctl->search(q, 500);
            // The count is the size of the indexed set, not the number of hits.
            scope_label = QStringLiteral("Entire Library (") + QString::number(info.count) +
                          QStringLiteral(" indexed)") + feed_walk::left_out_note(info.left_out);
        } else {
            const auto folder = _resolve_search_folder();
            // Covers both having no folder to search and a folder that has been removed since it
            // was opened.
            if (!folder || !QFileInfo::exists(*folder)) {
                _modal_select_folder_first();
                return;
            }
            search_ctl->set_scope(QStringLiteral("folder"));
            const SearchDatasetInfo info = search_ctl->ensure_index_folder(*folder);
            results = search_ctl->search(q, 500);
            scope_label = QStringLiteral("This Folder (") + QString::number(info.count) +
                          QStringLiteral(" indexed)") + feed_walk::left_out_note(info.left_out);
        }
        if (right_panel) right_panel->show_search_results(results, q, scope_label);
        // Results are shown even before the feed was ever loaded; the feed
        // keeps its welcome page until then.
        _right_stack->setCurrentIndex(0);
    } catch (const std::exception& e) {
        // An error while indexing or searching arrives before any results are shown, so the page
        // in front stays and only the status line changes.
        _set_status_text(QStringLiteral("Search error: ") + QString::fromUtf8(e.what()));
    }
}

std::optional<QString> ImageManagerWindow::_resolve_search_folder() {
    if (current_folder && !current_folder->isEmpty()) return *current_folder;
    const QStringList selected = get_selected_image_paths();
    if (!selected.isEmpty()) return QFileInfo(selected.first()).path();
    return std::nullopt;
}

void ImageManagerWindow::_modal_select_folder_first() {
    ui_seam::ui().information(this, QStringLiteral("Select a Folder"),
                               QStringLiteral("Select a folder first, then click Search (or press Enter)."));
}

void ImageManagerWindow::_on_search_clear_clicked() {
    // Stopped first, so that a search still waiting cannot bring results back after the clearing.
    if (_search_timer) _search_timer->stop();
    txt_search->setText(QString());
    _clear_search_return_state();
    show_feed();
    // Has to follow show_feed(), which writes its own status text.
    _set_status_text(QStringLiteral("Search cleared."));
}

void ImageManagerWindow::_clear_search_return_state() {
    _routing.clear_return();
}

void ImageManagerWindow::open_folder_from_search(const QString& folder_path) {
    // Keeps the search as the place to go back to, without a path to mark, because a folder was
    // opened and not an image.
    _routing.return_to_search();
    current_folder = folder_path;
    // Brings the library page forward in case the viewer is in front.
    stack->setCurrentIndex(_library_index);
    right_panel->open_folder_in_ui(folder_path);
    lbl_status->setText(QStringLiteral("Open (Search): ") + folder_path);
    _update_selection_menus();
}

void ImageManagerWindow::_back_to_search_or_default() {
    if (_routing.returns_to_search() && right_panel) {
        right_panel->restore_last_search();
        _update_selection_menus();
        return;
    }
    if (right_panel) right_panel->show_feed();
    _update_selection_menus();
}

void ImageManagerWindow::_on_viewer_back_requested() {
    if (_routing.returns_to_search() && right_panel) {
        // The results are restored, with the path recorded by open_viewer(), before the library
        // page comes forward, so the page that was there earlier does not flash up.
        right_panel->restore_last_search(_routing.return_path());
        stack->setCurrentIndex(_library_index);
        return;
    }
    _show_library();
}

// ---- Explorer and closing -----------------------------------------------------------

void ImageManagerWindow::open_folder_in_explorer(const QString& folder_path) {
    imagemgr::show_in_file_manager(folder_path);
}

void ImageManagerWindow::action_open_in_explorer() {
    const QStringList paths = get_selected_image_paths();
    // One selected image is shown itself. With none or several there is no single file to point
    // at, so the target folder is opened instead.
    if (paths.size() == 1) {
        open_path_in_explorer(paths.first());
        return;
    }
    const auto folder = _get_target_folder_for_folder_actions();
    if (!folder || folder->isEmpty()) return;
    open_folder_in_explorer(*folder);
}

void ImageManagerWindow::open_path_in_explorer(const QString& path) {
    // A file is shown selected in the file manager; a folder is opened there.
    imagemgr::show_in_file_manager(path);
}

// Tries the folder selected in the tree, then the open folder, and finally asks the user. As it
// can open a dialog, it should be called for a command, not to update a menu;
// _update_folders_menu() asks the tree directly for that reason.
std::optional<QString> ImageManagerWindow::_get_target_folder_for_folder_actions() {
    if (left_panel)
        if (const auto selected = left_panel->get_selected_folder_path()) return selected;
    if (current_folder && !current_folder->isEmpty()) return current_folder;
    const QString chosen = ui_seam::ui().existing_directory(this, QStringLiteral("Choose Folder"), state.library_root);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

void ImageManagerWindow::closeEvent(QCloseEvent* event) {
    if (right_panel && right_panel->folder_view) {
        FolderViewPanel* fv = right_panel->folder_view;
        // The jobs the folder view still holds back, then those the pool queued.
        fv->drop_pending_thumbnails();
        // The feed's held jobs are dropped before the pool is cleared; otherwise they could still
        // be queued behind the clearing.
        if (right_panel->feed) right_panel->feed->drop_pending_thumbnails();
        fv->threadpool->clear();
        // Clearing the pool removes jobs that have not started, while running ones must finish by
        // themselves. The wait ends after 2000 ms at the latest, so a slow file delays closing
        // without blocking it for good.
        fv->threadpool->threads()->waitForDone(2000);
    }
    // Edits exist only in the viewer's session until they are saved, so closing asks first, with
    // No as the default button.
    if (viewer && viewer->edit_session.dirty()) {
        const auto answer = ui_seam::ui().question(
            this, QStringLiteral("Unsaved Edits"), QStringLiteral("You have unsaved edits in the viewer. Close anyway?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            // Refusing the event keeps the window open. The return skips the lines below, so a
            // running slideshow, a waiting search and batches carry on.
            event->ignore();
            return;
        }
    }
    if (viewer) viewer->slideshow_pause();
    if (_search_timer && _search_timer->isActive()) _search_timer->stop();
    // A batch still running starts no further file; those in flight finish.
    imagemgr::actions::cancel_batches_of(this);
    event->accept();
}

// ---- sort, menu state, selection -------------------------------------------------------

void ImageManagerWindow::action_sort_by_name() {
    // Changes the key and keeps the direction. The choice is stored in the routing even without a
    // folder view, so it is there for the next time the sort is applied.
    _routing.set_sort_by(QStringLiteral("name"));
    _apply_folder_sort_if_open();
}
void ImageManagerWindow::action_sort_by_date_modified() {
    _routing.set_sort_by(QStringLiteral("modified"));
    _apply_folder_sort_if_open();
}
void ImageManagerWindow::action_sort_by_file_size() {
    _routing.set_sort_by(QStringLiteral("size"));
    _apply_folder_sort_if_open();
}
void ImageManagerWindow::action_sort_ascending() {
    // Changes the direction and keeps the key: after sorting by size, this gives the smallest
    // files first.
    _routing.set_sort_order(QStringLiteral("asc"));
    _apply_folder_sort_if_open();
}
void ImageManagerWindow::action_sort_descending() {
    _routing.set_sort_order(QStringLiteral("desc"));
    _apply_folder_sort_if_open();
}

// Passes key and direction together, as each sort command changes just one of them. The test is
// for the folder view's existence, so the sort also reaches it while another page is in front.
void ImageManagerWindow::_apply_folder_sort_if_open() {
    if (!right_panel || !right_panel->folder_view) return;
    try {
        right_panel->folder_view->set_sort(_routing.sort_by(), _routing.sort_order());
    } catch (const std::exception&) {
        imagemgr::log_handled_error(QStringLiteral("Sorting the folder view"));
    }
}

void ImageManagerWindow::_update_view_menus() {
    if (!menus) return;
    menus->set_folder_sort_enabled(current_folder && !current_folder->isEmpty());
}

void ImageManagerWindow::_update_folders_menu() {
    // Asks only the tree, so an open folder that is not selected there does not enable the folder
    // entries.
    const bool enabled = left_panel && left_panel->get_selected_folder_path().has_value();
    if (menus) menus->set_folder_target_enabled(enabled);
}

// Gives commands the images they act on. With the viewer in front that is the one picture shown,
// or nothing, even if tiles are still selected in the library behind it.
QStringList ImageManagerWindow::get_selected_image_paths() {
    if (stack && stack->currentIndex() == _viewer_index) {
        if (!viewer) return {};
        const QString current = viewer->get_current_path();
        if (current.isEmpty()) return {};
        return {current};
    }
    if (!right_panel) return {};
    return right_panel->get_selected_image_paths();
}

// Takes the first view that exists, in a fixed order, and not the one in front: the folder view,
// then the viewer, then some item view among the window's children. The result is null when there
// is none.
QObject* ImageManagerWindow::_find_selection_view() const {
    if (right_panel && right_panel->folder_view) return right_panel->folder_view;
    if (viewer) return viewer;
    return findChild<QAbstractItemView*>();
}

