/*
 * Builds the window's menu bar and keeps its entries enabled or grayed to suit the selection, the
 * folder on show and viewer mode. build() makes the entries through _add(), which ties each to a
 * window method by name and files it in `actions` under a key. The setters reach most entries
 * through those keys, so the lists below must spell them as build() does. Entering viewer mode
 * saves the states it overrides and leaving it puts them back; the sort and folder setters do
 * nothing in between.
 */
#include "app/imagemgr/menus.h"

#include "app/platform/ui_seam.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// Grayed in viewer mode together with kSelectionEdit. The two lists must share no key:
// set_viewer_mode() would visit it twice and save the already grayed state over the real one.
const QStringList kLibraryOnly{"file_open_folder",  "file_add_library",        "file_remove_library",
                               "view_library",      "view_sort_by_menu",       "view_sort_order_menu",
                               "sort_by_name",      "sort_by_modified",        "sort_by_size",
                               "sort_order_asc",    "sort_order_desc",         "folders_exclude_from_scan",
                               "folders_scan_this_folder", "folders_manage_noscan", "folders_rescan_selected",
                               "tools_clear_cache"};
// A key for which build() makes no entry, such as "edit_cut", is passed over by the lookups.
const QStringList kSelectionEdit{"edit_open_editor", "edit_cut",        "edit_copy",
                                 "edit_paste",       "edit_move",       "edit_copy_to_folder",
                                 "edit_select_all",  "edit_deselect_all", "edit_invert_selection"};
// Holds the two submenus' own entries as well as the choices inside them, so the submenus gray as
// a whole.
const QStringList kSort{"view_sort_by_menu", "view_sort_order_menu", "sort_by_name",   "sort_by_modified",
                        "sort_by_size",      "sort_order_asc",       "sort_order_desc"};
const QStringList kFolderTarget{"folders_exclude_from_scan", "folders_scan_this_folder", "folders_rescan_selected"};

}  // namespace

ImageManagerMenus::ImageManagerMenus(QMainWindow* w) : window(w) {}

// `operation` is the bare name of a window method without arguments; `text` also serves as the
// label in the fallback box.
QAction* ImageManagerMenus::_add(QMenu* menu, const QString& key, const QString& text, const char* operation,
                                 const QString& shortcut) {
    QAction* action = menu->addAction(text);
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    actions.insert(key, action);
    const QByteArray name(operation);
    // The lookup needs the full signature, so "action_select_all" is sought as
    // "action_select_all()". Only methods known to Qt's meta-object system (slots, signals,
    // invokables) are found. The answer is fixed here, so build() must run once the window's own
    // class is constructed: during a base constructor metaObject() knows only the base.
    const bool present =
        window->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(name + "()")) >= 0;
    QMainWindow* w = window;
    // With the window as context the connection ends when the window does, so `w` is not used
    // after that. `name` is captured as a QByteArray that owns its bytes.
    QObject::connect(action, &QAction::triggered, window, [w, name, present, text] {
        if (present)
            QMetaObject::invokeMethod(w, name.constData(), Qt::DirectConnection);
        else
            platform::ui().information(w, QStringLiteral("Coming Soon"),
                                       text + QStringLiteral(" is not available yet."));
    });
    return action;
}

// Meant to run once: a second call would add the six menus again and put the new entries under the
// old keys.
void ImageManagerMenus::build() {
    QMenuBar* bar = window->menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    _add(file, "file_open_folder", QStringLiteral("Open Folder…"), "action_open_folder");
    file->addSeparator();
    _add(file, "file_close", QStringLiteral("Close Image Manager"), "close_image_manager");

    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    // aboutToShow comes before the menu is drawn, and on the interface thread the call runs at
    // once, so the window can set the states the user is about to see.
    QObject::connect(edit, &QMenu::aboutToShow, window,
                     [w = window] { QMetaObject::invokeMethod(w, "_update_selection_menus"); });
    // The entries that need a selection are also gathered in selection_actions, which
    // set_has_selection() walks; the Select All group below works without one and stays out.
    selection_actions << _add(edit, "edit_open_editor", QStringLiteral("Open in Viewer"), "action_edit_selected");
    selection_actions << _add(edit, "edit_rename", QStringLiteral("Rename Selected…"), "action_rename_selected",
                              QStringLiteral("F2"));
    selection_actions << _add(edit, "edit_delete", QStringLiteral("Delete…"), "action_delete_selected");
    edit->addSeparator();
    _add(edit, "edit_select_all", QStringLiteral("Select All"), "action_select_all", QStringLiteral("Ctrl+A"));
    _add(edit, "edit_deselect_all", QStringLiteral("Deselect All"), "action_deselect_all");
    _add(edit, "edit_invert_selection", QStringLiteral("Invert Selection"), "action_invert_selection");

    QMenu* view = bar->addMenu(QStringLiteral("View"));
    QObject::connect(view, &QMenu::aboutToShow, window,
                     [w = window] { QMetaObject::invokeMethod(w, "_update_view_menus"); });
    _add(view, "view_library", QStringLiteral("Library View"), "action_view_library");
    _add(view, "view_slideshow", QStringLiteral("Start Slideshow"), "action_start_slideshow", QStringLiteral("F5"));
    view->addSeparator();
    QMenu* sort_by = view->addMenu(QStringLiteral("Sort By"));
    // A submenu is grayed through its menuAction(), so that is what goes under the key.
    actions.insert("view_sort_by_menu", sort_by->menuAction());
    // An action group is exclusive by default: checking one sort key unchecks the one before.
    auto* by_group = new QActionGroup(sort_by);
    for (auto [key, text, op] : {std::tuple{"sort_by_name", "Name", "action_sort_by_name"},
                                 std::tuple{"sort_by_modified", "Date Modified", "action_sort_by_date_modified"},
                                 std::tuple{"sort_by_size", "File Size", "action_sort_by_file_size"}}) {
        QAction* a = _add(sort_by, key, QString::fromUtf8(text), op);
        a->setCheckable(true);
        by_group->addAction(a);
    }
    // setChecked() does not emit triggered, so marking the default starts no sort while the bar is
    // being built.
    actions["sort_by_name"]->setChecked(true);
    QMenu* sort_order = view->addMenu(QStringLiteral("Sort Order"));
    actions.insert("view_sort_order_menu", sort_order->menuAction());
    auto* order_group = new QActionGroup(sort_order);
    for (auto [key, text, op] : {std::tuple{"sort_order_asc", "Ascending", "action_sort_ascending"},
                                 std::tuple{"sort_order_desc", "Descending", "action_sort_descending"}}) {
        QAction* a = _add(sort_order, key, QString::fromUtf8(text), op);
        a->setCheckable(true);
        order_group->addAction(a);
    }
    actions["sort_order_asc"]->setChecked(true);

    QMenu* folders = bar->addMenu(QStringLiteral("Folders"));
    QObject::connect(folders, &QMenu::aboutToShow, window,
                     [w = window] { QMetaObject::invokeMethod(w, "_update_folders_menu"); });
    _add(folders, "folders_exclude_from_scan", QStringLiteral("Exclude From Scan (No-Scan)"),
         "action_remove_folder_from_library");
    _add(folders, "folders_scan_this_folder", QStringLiteral("Scan This Folder (Remove No-Scan)"),
         "action_add_folder_to_library");
    _add(folders, "folders_manage_noscan", QStringLiteral("Manage No-Scan Folders…"), "action_manage_library_folders");
    _add(folders, "folders_rescan_selected", QStringLiteral("Rescan Selected Folder"),
         "action_rescan_selected_folder");

    QMenu* tools = bar->addMenu(QStringLiteral("Tools"));
    _add(tools, "tools_clear_cache", QStringLiteral("Clear Thumbnail Cache"), "action_clear_thumbnail_cache");

    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    _add(help, "help_overview", QStringLiteral("Overview"), "action_help_overview");
    _add(help, "help_view_edit", QStringLiteral("View & Edit"), "action_help_view_edit");

    // Comes last, since the entries must exist by now. They stay grayed until the window reports a
    // selection or a folder through the setters.
    for (QAction* a : selection_actions) a->setEnabled(false);
    _set_enabled(kSort, false);
    _set_enabled(kFolderTarget, false);
}

// value() gives null for an unknown key without inserting it, as operator[] would.
void ImageManagerMenus::_set_enabled(const QStringList& keys, bool enabled) {
    for (const QString& key : keys)
        if (QAction* a = actions.value(key)) a->setEnabled(enabled);
}

// Expects one call per change of mode: a second `true` in a row would save the grayed states as
// the ones to restore. For example, with "sort_by_name" enabled on entry, true is saved, the entry
// is grayed, and leaving enables it again.
void ImageManagerMenus::set_viewer_mode(bool active) {
    _viewer_mode = active;
    if (active) {
        _saved.clear();
        for (const QString& key : kLibraryOnly + kSelectionEdit)
            if (QAction* a = actions.value(key)) {
                // The state must be read before the next line overwrites it.
                _saved.insert(key, a->isEnabled());
                a->setEnabled(false);
            }
    } else {
        for (auto it = _saved.cbegin(); it != _saved.cend(); ++it)
            if (QAction* a = actions.value(it.key())) a->setEnabled(it.value());
        _saved.clear();
    }
}

// A call during viewer mode is dropped, not remembered: leaving restores the state from entry, so
// a change made meanwhile has to be reported again afterwards.
void ImageManagerMenus::set_folder_sort_enabled(bool enabled) {
    if (!_viewer_mode) _set_enabled(kSort, enabled);
}

void ImageManagerMenus::set_folder_target_enabled(bool enabled) {
    if (!_viewer_mode) _set_enabled(kFolderTarget, enabled);
}

void ImageManagerMenus::set_has_selection(bool has) {
    for (QAction* a : selection_actions) a->setEnabled(has);
}
