#pragma once
// The right-side content stack: the feed (page VIEW_FEED), the folder view
// (VIEW_FOLDER) and the search results. It relays its pages' signals and
// forwards the window's requests to the page they concern. The feed and the
// search results are stand-ins until their own modules land.
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;
class FolderViewPanel;
class ImageFeedPanel;
class SearchResultsPanel;

class RightStackPanel : public QWidget {
    Q_OBJECT
public:
    using PlaceholderFn = std::function<QPixmap(int)>;
    static constexpr int VIEW_FEED = 0;
    static constexpr int VIEW_FOLDER = 1;

    explicit RightStackPanel(PlaceholderFn make_placeholder_fn, QWidget* parent = nullptr);

    void set_thumb_size(int px);
    void show_feed();
    void open_folder_in_ui(const QString& folder_path);
    void stage_feed_rebuild(const QString& library_root, const QSet<QString>& noscan_norm,
                            std::optional<int> max_folders, int max_images_per_folder);
    void _on_load_clicked();
    void _refresh_thumbnail_for_path(const QString& path);
    QStringList get_selected_image_paths() const;
    void select_all();
    void clear_selection();
    void invert_selection();
    void show_search_results(const QStringList& paths, const QString& query = {}, const QString& scope_label = {});
    void restore_last_search(const std::optional<QString>& select_path = std::nullopt);

    QStackedWidget* stack = nullptr;
    ImageFeedPanel* feed = nullptr;
    FolderViewPanel* folder_view = nullptr;
    SearchResultsPanel* search_results = nullptr;
    int thumb_size = 160;

    // The staged arguments of the next feed scan.
    struct PendingRebuild {
        QString library_root;
        QSet<QString> noscan_norm;
        std::optional<int> max_folders;
        int max_images_per_folder = 80;
    };
    std::optional<PendingRebuild> pending_rebuild;
    bool feed_scanned = false;

Q_SIGNALS:
    void open_in_explorer(const QString& folder);
    void open_viewer(const QString& path, const QStringList& paths, int index);
    void open_folder_from_search(const QString& folder);
    void folder_back_requested();
    void selectionChanged();
    void feed_loaded();

private:
    struct LastSearch {
        QStringList paths;
        QString query;
        QString scope_label;
    };
    std::optional<LastSearch> _last_search;
};
