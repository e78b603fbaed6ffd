#pragma once
// The right side of the image manager window: a Load Folders / Close Feed bar
// above a stack of three pages, the all-folders feed (VIEW_FEED), the folder
// view (VIEW_FOLDER) and the search results (`_search_index`). Page signals are
// re-emitted as the panel's own (signal to signal, arguments untouched), so
// the window connects to this one object. Selection commands and the
// selection query reach the showing page through its typed interface
// (imagemgr::SelectablePage, or imagemgr::SelectionSource for a page that
// only reports its selection); a page without it has no selection. The
// panel offers the same interface over the page it shows.
// Interface thread only.
#include "app/imagemgr/library/selection_page.h"
#include "app/imagemgr/library/thumbnail_reload.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QStackedWidget;
class FolderViewPanel;
class ImageFeedPanel;
class SearchResultsPanel;

namespace imagemgr {
// The feed's staged scan, run when the window asks (its Library View, a
// tree refresh) as the panel's Load Folders button runs it.
class FeedLoad {
public:
    virtual ~FeedLoad() = default;
    virtual void _on_load_clicked() = 0;
};
}  // namespace imagemgr

class RightStackPanel : public QWidget,
                        public imagemgr::ThumbnailReload,
                        public imagemgr::FeedLoad,
                        public imagemgr::SelectablePage {
    Q_OBJECT
public:
    using PlaceholderFn = std::function<QPixmap(int)>;
    static constexpr int VIEW_FEED = 0;
    static constexpr int VIEW_FOLDER = 1;

    // `make_placeholder_fn` goes to the feed and folder pages only.
    explicit RightStackPanel(PlaceholderFn make_placeholder_fn, QWidget* parent = nullptr);

    // Search page: remembers the search, then fills and shows the page.
    void show_search_results(const QStringList& paths, const QString& query = {}, const QString& scope_label = {});
    // Shows the remembered search again (none: no-op), selecting `select_path`.
    void restore_last_search(const std::optional<QString>& select_path = std::nullopt);

    // The showing page's selection; empty when the page has none.
    QStringList get_selected_image_paths() const override;
    // Each runs on the showing page when it offers the commands, then emits
    // selectionChanged; on any other page nothing happens.
    void select_all() override;
    void clear_selection() override;
    void invert_selection() override;
    // Connects the first of selectionChanged, selection_changed,
    // selectedChanged, currentChanged that `obj` has as a signal to the
    // panel's selectionChanged; true when one was connected. For an object
    // whose type the caller does not know.
    bool try_wire(QObject* obj);

    void set_thumb_size(int px);
    void show_feed();
    // Ignored while the feed scans.
    void close_feed();
    void open_folder_in_ui(const QString& folder_path);
    void stage_feed_rebuild(const QString& library_root, const QSet<QString>& noscan_norm,
                            std::optional<int> max_folders = std::nullopt, int max_images_per_folder = 80);

    struct PendingRebuild {
        QString library_root;
        QSet<QString> noscan_norm;
        std::optional<int> max_folders;
        int max_images_per_folder = 80;
    };
    struct LastSearch {
        QStringList paths;
        QString query;
        QString scope_label;
    };

    int thumb_size = 160;
    QStackedWidget* stack = nullptr;
    ImageFeedPanel* feed = nullptr;
    FolderViewPanel* folder_view = nullptr;
    QPushButton* btn_load = nullptr;
    QPushButton* btn_close_feed = nullptr;
    QLabel* lbl_wait = nullptr;
    SearchResultsPanel* search_results = nullptr;

    // The scan Load Folders runs (none until one is staged), whether a feed
    // was loaded since the last close, and the search to return to.
    const std::optional<PendingRebuild>& pending_rebuild_args() const { return _pending_rebuild_args; }
    bool loaded_once() const { return _loaded_once; }
    const std::optional<LastSearch>& last_search() const { return _last_search; }
    // Files a command removed or renamed leave (or follow) the remembered search.
    void follow_paths_in_last_search(const QStringList& removed, const QList<std::pair<QString, QString>>& renamed);

Q_SIGNALS:
    void open_in_explorer(const QString& folder);
    void open_viewer(const QString& path, const QStringList& paths, int index);
    void open_folder_from_search(const QString& folder);
    void folder_back_requested();
    void feed_loaded();
    void selectionChanged();

private:
    // The feed's tile when the feed is visible, else the folder view's.
    void _refresh_thumbnail_for_path(const QString& path) override;
    void _wire_selection_signals();
    void _on_scan_state(bool busy);
    // Runs the staged scan (on this thread), then emits feed_loaded.
    void _on_load_clicked() override;
    bool _loaded_once = false;
    std::optional<PendingRebuild> _pending_rebuild_args;
    int _search_index = 2;
    std::optional<LastSearch> _last_search;

    // Runs `command` on the current page when it offers the selection
    // commands; emits selectionChanged when it ran.
    void _run_page_command(void (imagemgr::SelectablePage::*command)());
};
