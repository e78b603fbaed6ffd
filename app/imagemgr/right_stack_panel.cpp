/*
 * Puts three pages into one stacked widget and connects them with the window: requests choose a
 * page and pass their arguments down, and the pages' signals are emitted again as the panel's own.
 * A feed scan takes two steps, since the arguments are first staged in pending_rebuild and the
 * load click later runs the scan with them. Selection queries go to the page that is current, and
 * selectionChanged tells listeners to ask again. The last search is kept with its results, so it
 * can be shown again without searching.
 */
#include "app/imagemgr/right_stack_panel.h"

#include "app/imagemgr/feed_panel.h"
#include "app/imagemgr/folder_view_panel.h"
#include "app/imagemgr/search/search_results_panel.h"

#include <QStackedWidget>
#include <QVBoxLayout>

RightStackPanel::RightStackPanel(PlaceholderFn make_placeholder_fn, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack = new QStackedWidget(this);
    layout->addWidget(stack);
    feed = new ImageFeedPanel(make_placeholder_fn, this);
    folder_view = new FolderViewPanel(make_placeholder_fn, this);
    search_results = new SearchResultsPanel(this);
    // The order of these three calls gives the pages their indexes: the feed gets 0 (VIEW_FEED)
    // and the folder view 1 (VIEW_FOLDER). The search results come last and are reached by
    // pointer, so they need no constant.
    stack->addWidget(feed);
    stack->addWidget(folder_view);
    stack->addWidget(search_results);
    feed->set_wait_text(QStringLiteral("Click “Load Folders” to open a feed of all folders with images."));

    connect(folder_view->signals, &FolderViewSignals::back_to_feed, this, &RightStackPanel::folder_back_requested);
    connect(folder_view->signals, &FolderViewSignals::open_in_explorer, this, &RightStackPanel::open_in_explorer);
    // The folder view sends its path list as a QVariant, so it has to be unpacked into the
    // QStringList that the panel's own signal carries.
    connect(folder_view->signals, &FolderViewSignals::open_viewer, this,
            [this](const QString& p, const QVariant& paths, int i) { Q_EMIT open_viewer(p, paths.toStringList(), i); });
    connect(folder_view->signals, &FolderViewSignals::selectionChanged, this, &RightStackPanel::selectionChanged);
    connect(feed->signals, &FeedSignals::open_in_explorer, this, &RightStackPanel::open_in_explorer);
    connect(feed->signals, &FeedSignals::open_viewer, this, &RightStackPanel::open_viewer);
    connect(search_results, &SearchResultsPanel::open_in_explorer, this, &RightStackPanel::open_in_explorer);
    connect(search_results, &SearchResultsPanel::open_viewer, this, &RightStackPanel::open_viewer);
    connect(search_results, &SearchResultsPanel::open_folder_in_manager, this,
            &RightStackPanel::open_folder_from_search);
    connect(search_results, &SearchResultsPanel::selectionChanged, this, &RightStackPanel::selectionChanged);
}

// Both thumbnail pages get the size, including the one that is hidden, so a later page switch does
// not bring back tiles of the old size.
void RightStackPanel::set_thumb_size(int px) {
    thumb_size = px;
    feed->set_thumb_size(px);
    folder_view->set_thumb_size(px);
    Q_EMIT selectionChanged();
}

void RightStackPanel::show_feed() {
    stack->setCurrentIndex(VIEW_FEED);
    Q_EMIT selectionChanged();
}

void RightStackPanel::open_folder_in_ui(const QString& folder_path) {
    // While the feed is busy the request is dropped whole: the page stays, the folder is not
    // opened and no signal goes out.
    if (feed->is_busy()) return;
    stack->setCurrentIndex(VIEW_FOLDER);
    folder_view->open_folder(folder_path);
    Q_EMIT selectionChanged();
}

void RightStackPanel::stage_feed_rebuild(const QString& library_root, const QSet<QString>& noscan_norm,
                                         std::optional<int> max_folders, int max_images_per_folder) {
    // Nothing is scanned here. A later call replaces the staged arguments, so the next load click
    // uses the newest settings only.
    pending_rebuild = PendingRebuild{library_root, noscan_norm, max_folders, max_images_per_folder};
    feed->set_wait_text(feed_scanned ? QStringLiteral("Settings changed. Click “Load Folders” to refresh the feed.")
                                     : QStringLiteral("Click “Load Folders” to open a feed of all folders with images."));
}

void RightStackPanel::_on_load_clicked() {
    if (feed->is_busy()) return;
    // Empty until stage_feed_rebuild has run once. The staged arguments stay after a scan, so
    // another click scans again with the same ones.
    if (!pending_rebuild) {
        feed->set_wait_text(QStringLiteral("Please pick a Library Root first."));
        return;
    }
    stack->setCurrentIndex(VIEW_FEED);
    feed->set_wait_text(QStringLiteral("Starting scan…"));
    feed->rebuild(pending_rebuild->library_root, pending_rebuild->noscan_norm, pending_rebuild->max_folders,
                  pending_rebuild->max_images_per_folder);
    // From now on stage_feed_rebuild words its hint as a refresh instead of a first load.
    feed_scanned = true;
    Q_EMIT feed_loaded();
    Q_EMIT selectionChanged();
}

void RightStackPanel::_refresh_thumbnail_for_path(const QString& path) {
    // A failed refresh of one thumbnail ends here and does not reach the caller.
    try {
        folder_view->_refresh_thumbnail_for_path(path);
    } catch (...) {
    }
}

// The current page is found by comparing pointers; a stack with no matching page gives an empty
// list.
QStringList RightStackPanel::get_selected_image_paths() const {
    QWidget* page = stack->currentWidget();
    if (page == folder_view) return folder_view->get_selected_image_paths();
    if (page == feed) return feed->get_selected_image_paths();
    if (page == search_results) return search_results->get_selected_image_paths();
    return {};
}

void RightStackPanel::select_all() {
    // The selection commands act on the folder view only. On another page nothing is selected, but
    // selectionChanged is still emitted.
    if (stack->currentWidget() == folder_view) folder_view->select_all();
    Q_EMIT selectionChanged();
}

void RightStackPanel::clear_selection() {
    if (stack->currentWidget() == folder_view) folder_view->clear_selection();
    Q_EMIT selectionChanged();
}

void RightStackPanel::invert_selection() {
    if (stack->currentWidget() == folder_view) folder_view->invert_selection();
    Q_EMIT selectionChanged();
}

void RightStackPanel::show_search_results(const QStringList& paths, const QString& query,
                                          const QString& scope_label) {
    // Stored before the page is filled, so restore_last_search can repeat exactly this call.
    _last_search = LastSearch{paths, query, scope_label};
    search_results->set_results(paths, query, scope_label);
    stack->setCurrentWidget(search_results);
}

void RightStackPanel::restore_last_search(const std::optional<QString>& select_path) {
    if (!_last_search) return;
    // A copy, because show_search_results assigns _last_search while it still reads its reference
    // arguments; references into the old value would point at the object being replaced.
    const LastSearch last = *_last_search;
    show_search_results(last.paths, last.query, last.scope_label);
    // Selecting has to follow the refill, since set_results clears the rows and the selection with
    // them.
    if (select_path && !select_path->isEmpty()) search_results->select_path(*select_path);
}
