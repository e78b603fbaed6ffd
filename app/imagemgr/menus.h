#pragma once
// The image manager's menu bar: six menus built from one table, each entry
// bound once, at build time, to the window's operation of its handler name
// (or to a fallback when the window offers none), and the four operations
// through which the window keeps the entries' enabled states in step.
// Interface thread only.
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;

// Handler name -> the window's operation. The window fills it before build.
using MenuHandlers = QHash<QString, std::function<void()>>;

class ImageManagerMenus {
public:
    explicit ImageManagerMenus(QMainWindow* window, MenuHandlers handlers = {});

    // Builds the whole bar on the window's menu bar, then disables the
    // selection, sort and folder-target entries. Throws std::logic_error when
    // the table lacks "_update_selection_menus".
    void build();

    void set_has_selection(bool has_selection);
    void set_folder_sort_enabled(bool enabled);
    void set_folder_target_enabled(bool enabled);
    void set_viewer_mode(bool active);
    bool viewer_mode() const { return _viewer_mode_active; }

    QAction* _add_action(QMenu* menu, const QString& text, const std::function<void()>& handler);
    QAction* _add_checkable_action(QMenu* menu, const QString& text, const std::function<void()>& handler,
                                   bool checked = false);
    QAction* _add_selection_action(QMenu* menu, const QString& text, const std::function<void()>& handler,
                                   const QString& key, const QString& shortcut = {});

    // The nine Edit entries viewer mode grays, and the sixteen library-only keys.
    static const QStringList& viewer_gray_edit();
    static const QStringList& library_only_keys();

    QMainWindow* const window;
    QHash<QString, QAction*> actions;
    QHash<QString, QAction*> selection_actions;
    QActionGroup* _sort_by_group = nullptr;
    QActionGroup* _sort_order_group = nullptr;
    // Keys in the order they were recorded on entering viewer mode.
    QMap<QString, bool> _pre_viewer_states;

private:
    // The window's operation of `name`, else `fallback` (chosen once, now).
    std::function<void()> _bind(const QString& name, const std::function<void()>& fallback) const;
    // The window's operation, else the "Coming Soon" box for `label`.
    std::function<void()> _bind_or_todo(const QString& name, const QString& label) const;

    MenuHandlers _handlers;
    bool _viewer_mode_active = false;
};

// A callable that shows the "Coming Soon" box for `name` each time.
std::function<void()> _todo(const QString& name);
// The "Coming Soon" text for a fallback label.
QString coming_soon_text(const QString& name);
// Opens the product web site's page at `path` ("/support") when its address is http(s).
void open_product_page(const QString& path);
