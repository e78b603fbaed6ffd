#pragma once
// Stand-in for the library folder tree until its own module lands: the root
// folder with its sub-folders (filled when expanded, no symbolic links), the
// No-Scan marks in the labels, and the signals the window listens to.
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

class LeftTreePanel : public QWidget {
    Q_OBJECT
public:
    explicit LeftTreePanel(QWidget* parent = nullptr);

    void set_noscan_paths(const QSet<QString>& paths);
    void apply_noscan_visuals();
    void set_root(const QString& root);
    void rebuild_tree();
    void select_path_if_loaded(const QString& folder);
    std::optional<QString> get_selected_folder_path() const;

    QTreeWidget* tree = nullptr;
    std::optional<QString> root;
    QSet<QString> noscan;
    QSet<QString> noscan_norm;

Q_SIGNALS:
    void open_in_ui(const QString& folder);
    void open_in_explorer(const QString& folder);
    void request_back_to_feed();
    void noscan_changed(const QStringList& noscan_list);

private:
    QTreeWidgetItem* _make_item(const QString& path, const QString& label);
    void _fill_children(QTreeWidgetItem* item);
    void _label(QTreeWidgetItem* item);
};
