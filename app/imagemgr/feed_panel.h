#pragma once
// Stand-in for the all-folders feed until its own module lands: it records the
// arguments of a rebuild and shows a wait line; it lists no folders yet.
#include <QLabel>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class FeedSignals : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void open_in_explorer(const QString& folder);
    void open_viewer(const QString& path, const QStringList& paths, int index);
};

class ImageFeedPanel : public QWidget {
    Q_OBJECT
public:
    using PlaceholderFn = std::function<QPixmap(int)>;
    explicit ImageFeedPanel(PlaceholderFn make_placeholder_fn, QWidget* parent = nullptr);

    QStringList get_selected_image_paths() const { return {}; }
    void clear_thumbnail_cache() {}
    void set_thumb_size(int px) { thumb_size = px; }
    bool is_busy() const { return false; }
    // Scans nothing yet; remembers what it was asked to show.
    void rebuild(const QString& library_root, const QSet<QString>& noscan_norm, std::optional<int> max_folders,
                 int max_images_per_folder);
    void set_wait_text(const QString& text) { lbl_wait->setText(text); }

    FeedSignals* const signals;
    PlaceholderFn _make_placeholder;
    int thumb_size = 160;
    int rebuild_count = 0;
    QLabel* lbl_wait = nullptr;
};
