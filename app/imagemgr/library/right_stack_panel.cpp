/*
 * Builds the three pages and the button bar, relays page signals and decides which page shows. A
 * feed scan takes two steps: stage_feed_rebuild stores the arguments, and _on_load_clicked later
 * runs them, while _on_scan_state keeps the buttons and the label in line with the feed's reports.
 * Closing the feed, opening a folder and loading are refused while the feed is busy. Selection
 * calls find their target by casting the current page, so a new page takes part by implementing
 * the interface, with no change here.
 */
#include "app/imagemgr/library/right_stack_panel.h"

#include "app/imagemgr/library/feed_panel.h"
#include "app/imagemgr/library/folder_view_panel.h"
#include "app/imagemgr/library/search/search_results_panel.h"
#include "app/platform/exception_text.h"
#include "app/ui/ui_main_helpers/tooltips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMetaMethod>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <exception>

RightStackPanel::RightStackPanel(PlaceholderFn make_placeholder_fn, QWidget* parent) : QWidget(parent) {
    thumb_size = 160;
    _loaded_once = false;
    stack = new QStackedWidget;
    feed = new ImageFeedPanel(make_placeholder_fn, this);
    folder_view = new FolderViewPanel(make_placeholder_fn, this);

    // Handled here by switching to the folder page, unlike the other page signals, which are
    // passed on as the panel's own.
    connect(feed->signals, &ImageFeedSignals::open_in_ui, this, &RightStackPanel::open_folder_in_ui);
    connect(feed->signals, &ImageFeedSignals::open_in_explorer, this, &RightStackPanel::open_in_explorer);
    connect(feed->signals, &ImageFeedSignals::scan_state, this, &RightStackPanel::_on_scan_state);
    connect(feed->signals, &ImageFeedSignals::open_viewer, this, &RightStackPanel::open_viewer);
    connect(feed->signals, &ImageFeedSignals::selectionChanged, this, &RightStackPanel::selectionChanged);

    connect(folder_view->signals, &FolderViewSignals::back_to_feed, this, &RightStackPanel::folder_back_requested);
    connect(folder_view->signals, &FolderViewSignals::open_in_explorer, this, &RightStackPanel::open_in_explorer);
    connect(folder_view->signals, &FolderViewSignals::open_viewer, this, &RightStackPanel::open_viewer);
    connect(folder_view->signals, &FolderViewSignals::selectionChanged, this, &RightStackPanel::selectionChanged);

    // The order of these two calls sets the page numbers: the feed has to land on VIEW_FEED (0)
    // and the folder view on VIEW_FOLDER (1).
    stack->addWidget(feed);
    stack->addWidget(folder_view);
    stack->setCurrentIndex(VIEW_FEED);

    btn_load = new QPushButton(QStringLiteral("Load Folders"));
    btn_load->setFixedWidth(120);
    connect(btn_load, &QPushButton::clicked, this, &RightStackPanel::_on_load_clicked);
    btn_load->setToolTip(tooltips::TOOLTIPS.at(u"im_load_folders_btn"));
    btn_close_feed = new QPushButton(QStringLiteral("Close Feed"));
    btn_close_feed->setFixedWidth(110);
    connect(btn_close_feed, &QPushButton::clicked, this, &RightStackPanel::close_feed);
    btn_close_feed->setToolTip(tooltips::TOOLTIPS.at(u"im_close_feed"));
    lbl_wait = new QLabel(QStringLiteral("Click “Load Folders” to scan and show folders with images."));
    lbl_wait->setStyleSheet(QStringLiteral("color:#666;"));

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(10);
    bar->addWidget(btn_load, 0);
    bar->addWidget(btn_close_feed, 0);
    bar->addWidget(lbl_wait, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    outer->addLayout(bar);
    outer->addWidget(stack, 1);

    _pending_rebuild_args.reset();
    _wire_selection_signals();

    search_results = new SearchResultsPanel(this);
    stack->addWidget(search_results);
    // Read back from the stack, so it stays right if another page is added earlier; with two pages
    // before it the value is 2.
    _search_index = stack->indexOf(search_results);
    connect(search_results, &SearchResultsPanel::open_viewer, this, &RightStackPanel::open_viewer);
    connect(search_results, &SearchResultsPanel::open_in_explorer, this, &RightStackPanel::open_in_explorer);
    connect(search_results, &SearchResultsPanel::open_folder_in_manager, this,
            &RightStackPanel::open_folder_from_search);
    _last_search.reset();
    connect(search_results->list, &QListWidget::itemSelectionChanged, this, &RightStackPanel::selectionChanged);
}

// Search ---------------------------------------------------------------------

void RightStackPanel::show_search_results(const QStringList& paths, const QString& query, const QString& scope_label) {
    // Remembered before the page is touched, whatever happens next.
    _last_search = LastSearch{paths, query, scope_label};
    search_results->set_results(paths, query, scope_label);
    stack->setCurrentIndex(_search_index);
}

void RightStackPanel::restore_last_search(const std::optional<QString>& select_path) {
    if (!_last_search) return;
    // A copy, because show_search_results takes references and assigns _last_search itself;
    // passing the members directly would hand it references into the very object it overwrites.
    const LastSearch last = *_last_search;
    show_search_results(last.paths, last.query, last.scope_label);
    if (select_path && !select_path->isEmpty()) search_results->select_path(*select_path);
}

// Selection -------------------------------------------------------------------

QStringList RightStackPanel::get_selected_image_paths() const {
    // A cross-cast from QWidget to the interface: it yields null for a page that does not
    // implement it, and also when the stack has no current page, and both give an empty list.
    const auto* page = dynamic_cast<const imagemgr::SelectionSource*>(stack->currentWidget());
    return page ? page->get_selected_image_paths() : QStringList();
}

// The member pointer names a virtual method of the interface, so the call lands in the page's own
// override. The signal follows each command that ran, even one that left the selection as it was.
void RightStackPanel::_run_page_command(void (imagemgr::SelectablePage::*command)()) {
    auto* page = dynamic_cast<imagemgr::SelectablePage*>(stack->currentWidget());
    if (!page) return;
    (page->*command)();
    Q_EMIT selectionChanged();
}

void RightStackPanel::select_all() { _run_page_command(&imagemgr::SelectablePage::select_all); }
void RightStackPanel::clear_selection() { _run_page_command(&imagemgr::SelectablePage::clear_selection); }
void RightStackPanel::invert_selection() { _run_page_command(&imagemgr::SelectablePage::invert_selection); }

// isVisible() is false when another page is on top and also when the window is hidden, so the
// folder view is asked in both cases. It is asked too when the feed's reload throws, since only a
// successful call returns early.
void RightStackPanel::_refresh_thumbnail_for_path(const QString& path) {
    // Both reloads hand the file to the thumbnail pool; a failure to ask is
    // logged, never the window's.
    if (feed->isVisible()) {
        try {
            static_cast<imagemgr::ThumbnailReload*>(feed)->_refresh_thumbnail_for_path(path);
            return;
        } catch (const std::exception&) {
            platform::log_caught(QStringLiteral("[image manager] refreshing a feed thumbnail failed"));
        }
    }
    try {
        static_cast<imagemgr::ThumbnailReload*>(folder_view)->_refresh_thumbnail_for_path(path);
    } catch (const std::exception&) {
        platform::log_caught(QStringLiteral("[image manager] refreshing a folder view thumbnail failed"));
    }
}

bool RightStackPanel::try_wire(QObject* obj) {
    if (!obj) return false;
    // Looked up once and shared by later calls. The panel's signal takes no arguments, so a signal
    // with any argument list can be connected to it.
    static const QMetaMethod target = QMetaMethod::fromSignal(&RightStackPanel::selectionChanged);
    const QMetaObject* mo = obj->metaObject();
    // Names form the outer loop so that their order decides, not the order of declaration: an
    // object with both currentChanged and selection_changed gets selection_changed wired. The
    // inner loop covers inherited methods as well, and a failed connect moves on to the next
    // candidate.
    for (const char* name : {"selectionChanged", "selection_changed", "selectedChanged", "currentChanged"}) {
        for (int i = 0; i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() != QMetaMethod::Signal || m.name() != name) continue;
            if (connect(obj, m, this, target)) return true;
        }
    }
    return false;
}

void RightStackPanel::_wire_selection_signals() {
    // The pages' selection signals once more: listeners of the panel hear
    // each change inside the feed or the folder view twice.
    connect(feed->signals, &ImageFeedSignals::selectionChanged, this, &RightStackPanel::selectionChanged);
    connect(folder_view->signals, &FolderViewSignals::selectionChanged, this, &RightStackPanel::selectionChanged);
}

// Pages and the feed scan -----------------------------------------------------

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

void RightStackPanel::close_feed() {
    if (feed->is_busy()) return;
    // The staged arguments are left alone, so Load Folders can run the same scan again after a
    // close.
    feed->clear();
    _loaded_once = false;
    show_feed();
    // Comes after show_feed, whose selectionChanged listeners therefore still see the earlier
    // text; the second signal below reaches them with this one in place.
    lbl_wait->setText(QStringLiteral("Feed closed. Click “Load Folders” to scan and show folders with images."));
    Q_EMIT selectionChanged();
}

void RightStackPanel::open_folder_in_ui(const QString& folder_path) {
    if (feed->is_busy()) return;
    stack->setCurrentIndex(VIEW_FOLDER);
    folder_view->open_folder(folder_path);
    Q_EMIT selectionChanged();
}

void RightStackPanel::_on_scan_state(bool busy) {
    btn_load->setEnabled(!busy);
    btn_close_feed->setEnabled(!busy);
    if (busy) {
        lbl_wait->setText(QStringLiteral("Please wait… scanning (UI will stay responsive)."));
    } else {
        // The signal says only busy or not, so any report of not busy counts as loaded. From then
        // until the next close, stage_feed_rebuild words its hint as a refresh.
        _loaded_once = true;
        lbl_wait->setText(QStringLiteral("Loaded. Select a folder on the left to open it."));
    }
}

void RightStackPanel::stage_feed_rebuild(const QString& library_root, const QSet<QString>& noscan_norm,
                                         std::optional<int> max_folders, int max_images_per_folder) {
    // Only stored, replacing whatever was staged before; nothing is scanned until _on_load_clicked
    // runs.
    _pending_rebuild_args = PendingRebuild{library_root, noscan_norm, max_folders, max_images_per_folder};
    lbl_wait->setText(_loaded_once
                          ? QStringLiteral("Settings changed. Click “Load Folders” to refresh the feed.")
                          : QStringLiteral("Click “Load Folders” to open a feed of all folders with images."));
}

void RightStackPanel::_on_load_clicked() {
    if (feed->is_busy()) return;
    if (!_pending_rebuild_args) {
        lbl_wait->setText(QStringLiteral("Please pick a Library Root first."));
        return;
    }
    // A copy, so that a slot staging new settings during the calls below cannot change the
    // arguments in use. The staged set itself is not reset, and a second click scans with it
    // again.
    const PendingRebuild args = *_pending_rebuild_args;
    show_feed();
    // Set before the scan is started, because _on_scan_state writes the same label; the other way
    // round this text could cover a later state.
    lbl_wait->setText(QStringLiteral("Starting scan…"));
    feed->rebuild_all_folders_feed_async(args.library_root, args.noscan_norm, args.max_folders,
                                         args.max_images_per_folder);
    Q_EMIT feed_loaded();
    Q_EMIT selectionChanged();
}

void RightStackPanel::follow_paths_in_last_search(const QStringList& removed,
                                                  const QList<std::pair<QString, QString>>& renamed) {
    if (!_last_search) return;
    QStringList& paths = _last_search->paths;
    // Removals go first: with b removed and a renamed to b, the old b leaves and a then becomes b,
    // whereas the reverse order would drop the renamed file too. Renames apply in list order, so a
    // to b followed by b to c turns a into c. Only the remembered list changes here; the results
    // page is not refilled.
    for (const QString& gone : removed) paths.removeAll(gone);
    for (const auto& [from, to] : renamed)
        for (QString& p : paths)
            if (p == from) p = to;
}
