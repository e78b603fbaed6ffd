#pragma once
// Stand-in for the image manager's menu bar until its own module lands: the
// items the window's navigation uses, each connected by name to a window
// operation ("Coming Soon" through the desktop seam when the window lacks
// it), the viewer mode and the enable states the window asks for.
#include <QHash>
#include <QList>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;

class ImageManagerMenus {
public:
    explicit ImageManagerMenus(QMainWindow* window);

    void build();
    void set_viewer_mode(bool active);
    void set_folder_sort_enabled(bool enabled);
    void set_folder_target_enabled(bool enabled);
    void set_has_selection(bool has);
    bool viewer_mode() const { return _viewer_mode; }

    QMainWindow* const window;
    QHash<QString, QAction*> actions;
    QList<QAction*> selection_actions;

private:
    QAction* _add(QMenu* menu, const QString& key, const QString& text, const char* operation,
                  const QString& shortcut = {});
    void _set_enabled(const QStringList& keys, bool enabled);

    bool _viewer_mode = false;
    QHash<QString, bool> _saved;
};
