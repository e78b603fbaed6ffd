#pragma once
// Stand-in for the search results page until its own module lands: one row
// per matching file (its path under Qt::UserRole) below a header line.
#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;

class SearchResultsPanel : public QWidget {
    Q_OBJECT
public:
    explicit SearchResultsPanel(QWidget* parent = nullptr);

    void set_results(const QStringList& paths, const QString& query, const QString& scope_label);
    QStringList get_selected_image_paths() const;
    void select_path(const QString& path_str);

    QLabel* lbl_header = nullptr;
    QListWidget* list = nullptr;

Q_SIGNALS:
    void open_folder_in_manager(const QString& folder);
    void open_in_explorer(const QString& folder);
    void open_viewer(const QString& path, const QStringList& paths, int index);
    void selectionChanged();
};
