#pragma once
// Stand-in for the search results page until its own module lands: a header
// line above one row per result (its path text under Qt::UserRole). It keeps
// the page's outer contract: signals, `list`, set_results, select_path and
// the selection query; it offers no selection commands.
#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;

class SearchResultsPanel : public QWidget {
    Q_OBJECT
public:
    explicit SearchResultsPanel(QWidget* parent = nullptr);

    void set_results(const QStringList& paths, const QString& query = {}, const QString& scope_label = {});
    void select_path(const QString& path_str);
    Q_INVOKABLE QStringList get_selected_image_paths() const;

    QStringList paths;
    QLabel* lbl_header = nullptr;
    QListWidget* list = nullptr;

Q_SIGNALS:
    void open_viewer(const QString& path, const QStringList& paths, int index);
    void open_in_explorer(const QString& folder);
    void open_folder_in_manager(const QString& folder);
    void show_properties(const QString& path);
    void copy_path(const QString& path);
};
