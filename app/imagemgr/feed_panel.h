#pragma once
// Stand-in for the all-folders feed until its own module lands. It keeps the
// feed's outer contract (signals, busy flag, scan reports, selection commands
// by name) and shows one status line: the scan only checks the library root
// and lists no sections yet. Interface thread only.
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

class ImageFeedSignals : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void open_in_ui(const QString& folder);
    void open_in_explorer(const QString& folder);
    void open_viewer(const QString& path, const QStringList& paths, int index);
    // True when a scan starts, false when it ends (also after a failure).
    void scan_state(bool busy);
    void selectionChanged();
};

class ImageFeedPanel : public QWidget {
    Q_OBJECT
public:
    using PlaceholderFn = std::function<QPixmap(int)>;
    explicit ImageFeedPanel(PlaceholderFn make_placeholder_fn, QWidget* parent = nullptr);

    bool is_busy() const { return _busy; }
    // Empties the feed and leaves a blank status line.
    void clear();
    void set_thumb_size(int px) { thumb_size = px; }
    void clear_thumbnail_cache() {}
    // Records the request; the stand-in has no tiles to repaint.
    void _refresh_thumbnail_for_path(const QString& path) { refreshed << path; }
    Q_INVOKABLE QStringList get_selected_image_paths() const { return {}; }
    Q_INVOKABLE void select_all() {}
    Q_INVOKABLE void clear_selection() {}
    Q_INVOKABLE void invert_selection() {}
    // Runs the scan on the calling thread between scan_state(true) and
    // scan_state(false); a failure still reports the end, then propagates.
    void rebuild_all_folders_feed_async(const QString& library_root, const QSet<QString>& noscan_norm,
                                        std::optional<int> max_folders, int max_images_per_folder);

    ImageFeedSignals* const signals;
    PlaceholderFn _make_placeholder;
    int thumb_size = 160;
    QLabel* lbl_status = nullptr;
    QStringList refreshed;

private:
    QVBoxLayout* _layout = nullptr;
    bool _busy = false;
};
