/*
 * Turns static tables of rows into menus and keeps track of the resulting actions by key. build()
 * walks the tables, and for each row _bind picks the window's operation or a fallback, which the
 * action then holds as its own copy. Edit entries go into `selection_actions`, other entries with
 * a key into `actions`; the enabling methods find their targets through these two maps, so build()
 * has to run before they have an effect. Viewer mode lies over the other states: entering it saves
 * and disables a set of entries, and leaving it puts the saved states back.
 */
#include "app/imagemgr/commands/menus.h"

#include "app/ui/ui_seam.h"
#include "app/core/version.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include <stdexcept>

namespace {

using Handler = MenuHandlers::Fn MenuHandlers::*;

// One row of a menu: a separator when `text` is empty.
struct Entry {
    // UTF-8, because of the "…" in many rows, so it is decoded with fromUtf8 wherever it is read.
    // A literal ampersand is written "&&", since Qt takes a single one as the mark of a mnemonic.
    const char* text;
    const char* key;   // empty: not stored
    // A pointer to member, so the tables can be static and know no window. It is null in separator
    // rows, and applying a null one to _handlers is undefined: a loop has to test `text` before it
    // binds.
    Handler handler;   // the window's operation
    // Read for the Edit rows only; add_plain and the sort submenus ignore it.
    const char* shortcut = "";
};

// Follows the close entry and its separator, which build() makes by hand because closing has a
// fallback of its own.
const Entry kFileTail[] = {
    {"Open Folder…", "file_open_folder", &MenuHandlers::open_folder},
    {"", "", nullptr},
    {"Add Folder to Library…", "file_add_library", &MenuHandlers::add_folder_to_library},
    {"Remove Folder from Library…", "file_remove_library", &MenuHandlers::remove_folder_from_library},
    {"", "", nullptr},
};

const Entry kEdit[] = {
    {"Edit Selected…", "edit_open_editor", &MenuHandlers::edit_selected, "Ctrl+E"},
    {"", "", nullptr},
    {"Resize Selected…", "edit_resize", &MenuHandlers::resize_selected, "Ctrl+R"},
    {"Compress Images…", "edit_compress", &MenuHandlers::compress_selected, "Ctrl+Shift+C"},
    {"Resize && Compress…", "edit_resize_compress", &MenuHandlers::resize_compress_selected, "Ctrl+Shift+R"},
    {"Convert Format…", "edit_convert", &MenuHandlers::convert_selected, "Ctrl+Shift+X"},
    {"", "", nullptr},
    {"Cut", "edit_cut", &MenuHandlers::cut, "Ctrl+X"},
    {"Copy", "edit_copy", &MenuHandlers::copy, "Ctrl+C"},
    {"Paste", "edit_paste", &MenuHandlers::paste, "Ctrl+V"},
    {"", "", nullptr},
    {"Delete Selected", "edit_delete", &MenuHandlers::delete_selected, "Del"},
    {"Rename Selected…", "edit_rename", &MenuHandlers::rename_selected, "F2"},
    {"", "", nullptr},
    {"Move to Folder…", "edit_move", &MenuHandlers::move_to_folder},
    {"Copy to Folder…", "edit_copy_to_folder", &MenuHandlers::copy_to_folder},
    {"", "", nullptr},
    {"Select All", "edit_select_all", &MenuHandlers::select_all, "Ctrl+A"},
    {"Deselect All", "edit_deselect_all", &MenuHandlers::deselect_all, "Ctrl+D"},
    {"Invert Selection", "edit_invert_selection", &MenuHandlers::invert_selection},
};

// The first row of this table and of the next starts out checked, so the order of the rows also
// sets the initial mark: Name, Ascending.
const Entry kSortBy[] = {
    {"Name", "sort_by_name", &MenuHandlers::sort_by_name},
    {"Date Modified", "sort_by_modified", &MenuHandlers::sort_by_date_modified},
    {"File Size", "sort_by_size", &MenuHandlers::sort_by_file_size},
};

const Entry kSortOrder[] = {
    {"Ascending", "sort_order_asc", &MenuHandlers::sort_ascending},
    {"Descending", "sort_order_desc", &MenuHandlers::sort_descending},
};

// The first two rows run the same operations as the File menu's remove and add entries, but under
// keys of their own, so they can be enabled separately.
const Entry kFolders[] = {
    {"Exclude From Scan (No-Scan)", "folders_exclude_from_scan", &MenuHandlers::remove_folder_from_library},
    {"Scan This Folder (Remove No-Scan)", "folders_scan_this_folder", &MenuHandlers::add_folder_to_library},
    {"Manage No-Scan Folders…", "folders_manage_noscan", &MenuHandlers::manage_library_folders},
    {"", "", nullptr},
    {"Rescan Selected Folder", "folders_rescan_selected", &MenuHandlers::rescan_selected_folder},
};

// Without keys these actions are not stored in `actions`, so no method that enables or disables
// entries reaches them.
const Entry kHelp[] = {
    {"Overview", "", &MenuHandlers::help_overview},
    {"Viewing and Editing", "", &MenuHandlers::help_view_edit},
    {"Feature Reference", "", &MenuHandlers::help_feature_reference},
    {"", "", nullptr},
    {"Report a Problem", "", &MenuHandlers::help_report_problem},
    {"Check for Updates", "", &MenuHandlers::help_check_updates},
    {"Open Logs Folder", "", &MenuHandlers::help_open_logs_folder},
};

// The two submenus' own actions and the rows inside them. The strings have to match the keys used
// in the tables and in build(): a key that is not found is skipped without a message.
const QStringList kSortKeys{"view_sort_by_menu", "view_sort_order_menu", "sort_by_name",   "sort_by_modified",
                            "sort_by_size",      "sort_order_asc",       "sort_order_desc"};
// "folders_manage_noscan" is left out, so outside viewer mode that entry stays enabled whatever
// folder is selected.
const QStringList kFolderTargetKeys{"folders_exclude_from_scan", "folders_scan_this_folder",
                                    "folders_rescan_selected"};

// "File / Open Folder" from the menu path and "Open Folder…".
QString label_for(const QString& path, const QString& text) {
    // "Edit" with "Resize && Compress…" becomes "Edit / Resize & Compress".
    QString t = text;
    t.replace(QStringLiteral("&&"), QStringLiteral("&"));  // "&&" shows one ampersand
    if (t.endsWith(QChar(0x2026))) t.chop(1);
    return path + QStringLiteral(" / ") + t;
}

}  // namespace

// Of the site's address only the host is shown, without scheme or path.
QString coming_soon_text(const QString& name) {
    const QString host = QUrl(QString::fromUtf8(version::WEBSITE_URL)).host();
    return QLatin1Char('\'') + name + QStringLiteral("' is not yet available in this version.\n\nCheck ") + host +
           QStringLiteral(" for updates.");
}

// The name is captured by value, because the callable runs long after the caller's string is gone.
std::function<void()> _todo(const QString& name) {
    return [name] { ui_seam::ui().information(nullptr, QStringLiteral("Coming Soon"), coming_soon_text(name)); };
}

void open_product_page(const QString& path) {
    // The path is appended as it stands, so it has to bring its own leading slash.
    const QUrl url(QString::fromUtf8(version::WEBSITE_URL) + path);
    if (ui_seam::is_web_url(url)) ui_seam::ui().open_url(url);
}

// These are keys of `selection_actions`. The list also tells set_viewer_mode which of the two maps
// a saved key belongs to, so a key listed here must not appear in library_only_keys() as well. The
// Edit entries it leaves out (resize, compress, both together, convert, delete and rename) keep
// following the selection in viewer mode.
const QStringList& ImageManagerMenus::viewer_gray_edit() {
    static const QStringList keys{"edit_open_editor", "edit_cut",        "edit_copy",
                                  "edit_paste",       "edit_move",       "edit_copy_to_folder",
                                  "edit_select_all",  "edit_deselect_all", "edit_invert_selection"};
    return keys;
}

// These are keys of `actions`. Of the keys build() stores there, "morel_close" and
// "view_slideshow" are the two left out, so closing and the slideshow stay available in viewer
// mode.
const QStringList& ImageManagerMenus::library_only_keys() {
    static const QStringList keys{"file_open_folder",          "file_add_library",         "file_remove_library",
                                  "view_library",              "view_sort_by_menu",        "view_sort_order_menu",
                                  "sort_by_name",              "sort_by_modified",         "sort_by_size",
                                  "sort_order_asc",            "sort_order_desc",          "folders_exclude_from_scan",
                                  "folders_scan_this_folder",  "folders_manage_noscan",    "folders_rescan_selected",
                                  "tools_clear_cache"};
    return keys;
}

// The handlers are taken over here and there is no way to set them later, so the window has to
// fill them before it constructs this object.
ImageManagerMenus::ImageManagerMenus(QMainWindow* w, MenuHandlers handlers)
    : window(w), _handlers(std::move(handlers)) {}

// Returns a copy, which the connected lambdas keep. None of them refers back to this object, so
// the menu entries do not depend on its lifetime.
std::function<void()> ImageManagerMenus::_bind(Handler field, const std::function<void()>& fallback) const {
    const auto& handler = _handlers.*field;
    return handler ? handler : fallback;
}

std::function<void()> ImageManagerMenus::_bind_or_todo(Handler field, const QString& label) const {
    return _bind(field, _todo(label));
}

QAction* ImageManagerMenus::_add_action(QMenu* menu, const QString& text, const std::function<void()>& handler) {
    // The window is the action's parent and also the context of the connection, so both end with
    // the window.
    auto* action = new QAction(text, window);
    // The flag `triggered` carries is not passed on.
    QObject::connect(action, &QAction::triggered, window, [handler] { handler(); });
    menu->addAction(action);
    return action;
}

QAction* ImageManagerMenus::_add_checkable_action(QMenu* menu, const QString& text,
                                                  const std::function<void()>& handler, bool checked) {
    auto* action = new QAction(text, window);
    action->setCheckable(true);
    action->setChecked(checked);
    // `triggered` is not emitted by setChecked, so code can move the check mark without running
    // the operation.
    QObject::connect(action, &QAction::triggered, window, [handler] { handler(); });
    menu->addAction(action);
    return action;
}

QAction* ImageManagerMenus::_add_selection_action(QMenu* menu, const QString& text,
                                                  const std::function<void()>& handler, const QString& key,
                                                  const QString& shortcut) {
    auto* action = new QAction(text, window);
    // Starts disabled until a selection is reported. A disabled action does not answer its
    // shortcut either, so Ctrl+C, for one, does nothing while "Copy" is gray.
    action->setEnabled(false);
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    QObject::connect(action, &QAction::triggered, window, [handler] { handler(); });
    menu->addAction(action);
    selection_actions.insert(key, action);
    return action;
}

// To be called once: a second call would append the same menus again, and the maps would then
// point to the newer actions only.
void ImageManagerMenus::build() {
    // Tested before the menu bar is touched, so a failed build leaves no half-made menus behind.
    const auto update_selection = _handlers.update_selection_menus;
    if (!update_selection)
        throw std::logic_error("the image manager window has no update_selection_menus");
    QMenuBar* bar = window->menuBar();

    auto add_plain = [this](QMenu* menu, const QString& path, const Entry& e) {
        const QString text = QString::fromUtf8(e.text);
        if (text.isEmpty()) {
            menu->addSeparator();
            return;
        }
        QAction* a = _add_action(menu, text, _bind_or_todo(e.handler, label_for(path, text)));
        if (*e.key) actions.insert(QString::fromUtf8(e.key), a);
    };

    // File
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    {
        // The lambda takes the window pointer itself rather than `this`, in line with the other
        // connections.
        QMainWindow* w = window;
        auto* close = new QAction(QStringLiteral("Close Image Manager"), window);
        const auto handler = _bind(&MenuHandlers::close_image_manager, [w] { w->close(); });
        QObject::connect(close, &QAction::triggered, window, [handler] { handler(); });
        file->addAction(close);
        actions.insert(QStringLiteral("morel_close"), close);
        file->addSeparator();
    }
    for (const Entry& e : kFileTail) add_plain(file, QStringLiteral("File"), e);

    // Edit
    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    // aboutToShow comes before the menu is drawn, so the entries are brought up to date with the
    // selection each time it opens.
    QObject::connect(edit, &QMenu::aboutToShow, window, [update_selection] { update_selection(); });
    for (const Entry& e : kEdit) {
        const QString text = QString::fromUtf8(e.text);
        if (text.isEmpty()) {
            edit->addSeparator();
            continue;
        }
        _add_selection_action(edit, text,
                              _bind_or_todo(e.handler, label_for(QStringLiteral("Edit"), text)),
                              QString::fromUtf8(e.key), QString::fromUtf8(e.shortcut));
    }

    // View
    QMenu* view = bar->addMenu(QStringLiteral("View"));
    {
        // A hook and not an entry, yet it has the same fallback: if the field is empty, opening
        // the menu shows the box for "View / Update". The Folders menu below works alike.
        const auto hook = _bind_or_todo(&MenuHandlers::update_view_menus, QStringLiteral("View / Update"));
        QObject::connect(view, &QMenu::aboutToShow, window, [hook] { hook(); });
    }
    add_plain(view, QStringLiteral("View"), {"Library View", "view_library", &MenuHandlers::view_library});
    view->addSeparator();
    add_plain(view, QStringLiteral("View"), {"Start Slideshow", "view_slideshow", &MenuHandlers::start_slideshow});
    // add_plain sets no shortcut, so the action is fetched again by the key it was just stored
    // under. The result is used without a null test, so the two strings have to stay equal.
    actions.value(QStringLiteral("view_slideshow"))->setShortcut(QKeySequence(QStringLiteral("F5")));
    view->addSeparator();
    // Makes one submenu of mutually exclusive entries and leaves its action group in the member
    // passed as `group`.
    auto add_group = [&](const QString& title, const char* menu_key, QActionGroup*& group, const auto& entries) {
        QMenu* sub = view->addMenu(title);
        // The submenu's own action is stored too, so that the row that opens it can be grayed
        // along with its entries.
        actions.insert(QString::fromUtf8(menu_key), sub->menuAction());
        group = new QActionGroup(window);
        group->setExclusive(true);
        QList<QAction*> made;
        bool first = true;
        for (const Entry& e : entries) {
            const QString text = QString::fromUtf8(e.text);
            // The label carries the whole path: the title "Sort By" and the text "Name" give "View
            // / Sort By / Name". Checking the first entry here runs no sort; it sets the mark
            // only.
            QAction* a = _add_checkable_action(
                sub, text,
                _bind_or_todo(e.handler, label_for(QStringLiteral("View / ") + title, text)), first);
            first = false;
            actions.insert(QString::fromUtf8(e.key), a);
            made << a;
        }
        for (QAction* a : made) group->addAction(a);
    };
    add_group(QStringLiteral("Sort By"), "view_sort_by_menu", _sort_by_group, kSortBy);
    add_group(QStringLiteral("Sort Order"), "view_sort_order_menu", _sort_order_group, kSortOrder);
    view->addSeparator();

    // Folders
    QMenu* folders = bar->addMenu(QStringLiteral("Folders"));
    {
        const auto hook = _bind_or_todo(&MenuHandlers::update_folders_menu, QStringLiteral("Folders / Update"));
        QObject::connect(folders, &QMenu::aboutToShow, window, [hook] { hook(); });
    }
    for (const Entry& e : kFolders) add_plain(folders, QStringLiteral("Folders"), e);

    // Tools
    QMenu* tools = bar->addMenu(QStringLiteral("Tools"));
    tools->addSeparator();
    add_plain(tools, QStringLiteral("Tools"), {"Clear Thumbnail Cache", "tools_clear_cache", &MenuHandlers::clear_thumbnail_cache});

    // Help: two entries fall back to the web site's pages.
    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    for (const Entry& e : kHelp) {
        const QString text = QString::fromUtf8(e.text);
        // The field, not the text, singles out the two entries with a web page, so their titles
        // can be reworded freely. Separator rows have to be caught first, as their field is null.
        const Handler field = e.handler;
        if (text.isEmpty()) {
            help->addSeparator();
        } else if (field == &MenuHandlers::help_report_problem) {
            _add_action(help, text, _bind(field, [] { open_product_page(QStringLiteral("/support")); }));
        } else if (field == &MenuHandlers::help_check_updates) {
            _add_action(help, text, _bind(field, [] { open_product_page(QStringLiteral("/download")); }));
        } else {
            _add_action(help, text, _bind_or_todo(field, label_for(QStringLiteral("Help"), text)));
        }
    }

    // Comes last because these calls look up actions that the code above has stored. From here on
    // the window reports what is selected and turns the entries on.
    set_has_selection(false);
    set_folder_sort_enabled(false);
    set_folder_target_enabled(false);
}

void ImageManagerMenus::set_has_selection(bool has_selection) {
    for (auto it = selection_actions.cbegin(); it != selection_actions.cend(); ++it) {
        // The entries viewer mode has grayed stay gray. On leaving they get their saved states
        // back, not the value passed here, so a selection that changed in the meantime has to be
        // reported again afterwards.
        if (_viewer_mode_active && viewer_gray_edit().contains(it.key())) continue;
        it.value()->setEnabled(has_selection);
    }
}

void ImageManagerMenus::set_folder_sort_enabled(bool enabled) {
    // A call during viewer mode is dropped, not remembered: leaving the mode restores the states
    // from before it. The same holds for the folder-target entries below.
    if (_viewer_mode_active) return;
    for (const QString& key : kSortKeys)
        if (QAction* a = actions.value(key)) a->setEnabled(enabled);
}

void ImageManagerMenus::set_folder_target_enabled(bool enabled) {
    if (_viewer_mode_active) return;
    for (const QString& key : kFolderTargetKeys)
        if (QAction* a = actions.value(key)) a->setEnabled(enabled);
}

// Entering saves the states of both key lists in one map and disables those entries; leaving
// writes the saved values back. An entry that was already gray before therefore stays gray
// afterwards.
void ImageManagerMenus::set_viewer_mode(bool active) {
    _viewer_mode_active = active;
    if (active) {
        _pre_viewer_states.clear();
        for (const QString& key : library_only_keys())
            if (QAction* a = actions.value(key)) _pre_viewer_states.insert(key, a->isEnabled());
        for (const QString& key : viewer_gray_edit())
            if (QAction* a = selection_actions.value(key)) {
                _pre_viewer_states.insert(key, a->isEnabled());
                a->setEnabled(false);
            }
        // The map now holds both lists, so the Edit keys, disabled above, are passed over. Library
        // entries are disabled only here, after the states of all of them have been recorded.
        for (auto it = _pre_viewer_states.cbegin(); it != _pre_viewer_states.cend(); ++it)
            if (!viewer_gray_edit().contains(it.key()))
                if (QAction* a = actions.value(it.key())) a->setEnabled(false);
        return;
    }
    // If the mode was not entered before, the map is empty and nothing changes.
    for (auto it = _pre_viewer_states.cbegin(); it != _pre_viewer_states.cend(); ++it) {
        QAction* a = viewer_gray_edit().contains(it.key()) ? selection_actions.value(it.key())
                                                            : actions.value(it.key());
        if (a) a->setEnabled(it.value());
    }
    // Emptied so that leaving a second time cannot bring back outdated states.
    _pre_viewer_states.clear();
}
