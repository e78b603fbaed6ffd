#pragma once
// The image manager's menu bar: six menus built from one table, each entry
// bound once, at build time, to the operation the window put in its field of
// MenuHandlers (a member of the command group that owns it, or a fallback
// when the window leaves the field empty), and
// the four operations through which the window keeps the entries' enabled
// states in step. Interface thread only.
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;

// The window's operations behind the bar, one field per entry or hook; the
// window fills them before build. An empty field gets the entry's fallback.
struct MenuHandlers {
    using Fn = std::function<void()>;
    Fn close_image_manager;
    Fn open_folder;
    Fn add_folder_to_library;
    Fn remove_folder_from_library;
    Fn edit_selected;
    Fn resize_selected;
    Fn compress_selected;
    Fn resize_compress_selected;
    Fn convert_selected;
    Fn cut;
    Fn copy;
    Fn paste;
    Fn delete_selected;
    Fn rename_selected;
    Fn move_to_folder;
    Fn copy_to_folder;
    Fn select_all;
    Fn deselect_all;
    Fn invert_selection;
    Fn update_selection_menus;
    Fn update_view_menus;
    Fn update_folders_menu;
    Fn view_library;
    Fn start_slideshow;
    Fn sort_by_name;
    Fn sort_by_date_modified;
    Fn sort_by_file_size;
    Fn sort_ascending;
    Fn sort_descending;
    Fn manage_library_folders;
    Fn rescan_selected_folder;
    Fn clear_thumbnail_cache;
    Fn help_overview;
    Fn help_view_edit;
    Fn help_feature_reference;
    Fn help_report_problem;
    Fn help_check_updates;
    Fn help_open_logs_folder;
};

class ImageManagerMenus {
public:
    explicit ImageManagerMenus(QMainWindow* window, MenuHandlers handlers = {});

    // Builds the whole bar on the window's menu bar, then disables the
    // selection, sort and folder-target entries. Throws std::logic_error when
    // the window leaves `update_selection_menus` empty.
    void build();

    void set_has_selection(bool has_selection);
    void set_folder_sort_enabled(bool enabled);
    void set_folder_target_enabled(bool enabled);
    void set_viewer_mode(bool active);
    bool viewer_mode() const { return _viewer_mode_active; }

    // The nine Edit entries viewer mode grays, and the sixteen library-only keys.
    static const QStringList& viewer_gray_edit();
    static const QStringList& library_only_keys();

    QMainWindow* const window;
    QHash<QString, QAction*> actions;
    QHash<QString, QAction*> selection_actions;

private:
    QAction* _add_action(QMenu* menu, const QString& text, const std::function<void()>& handler);
    QAction* _add_checkable_action(QMenu* menu, const QString& text, const std::function<void()>& handler,
                                   bool checked = false);
    QAction* _add_selection_action(QMenu* menu, const QString& text, const std::function<void()>& handler,
                                   const QString& key, const QString& shortcut = {});

    QActionGroup* _sort_by_group = nullptr;
    QActionGroup* _sort_order_group = nullptr;
    // Keys in the order they were recorded on entering viewer mode.
    QMap<QString, bool> _pre_viewer_states;

    using Handler = MenuHandlers::Fn MenuHandlers::*;
    // The window's operation in `field`, else `fallback` (chosen once, now).
    std::function<void()> _bind(Handler field, const std::function<void()>& fallback) const;
    // The window's operation, else the "Coming Soon" box for `label`.
    std::function<void()> _bind_or_todo(Handler field, const QString& label) const;

    MenuHandlers _handlers;
    bool _viewer_mode_active = false;
};

// A callable that shows the "Coming Soon" box for `name` each time.
std::function<void()> _todo(const QString& name);
// The "Coming Soon" text for a fallback label.
QString coming_soon_text(const QString& name);
// Opens the product web site's page at `path` ("/support") when its address is http(s).
void open_product_page(const QString& path);
