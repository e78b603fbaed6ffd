// The window's wiring of its command groups: the menu bar's table, bound to
// the groups' members, and the window's own names for those commands (the
// tile menus, scripts and tests call them), each a plain forward.
#include "app/imagemgr/library/left_tree_panel.h"
#include "app/imagemgr/library/right_stack_panel.h"
#include "app/imagemgr/window.h"

#include <QStackedWidget>

// True when the outer stack has the viewer page in front, whatever the viewer has loaded. It
// answers false until both widgets exist, so it can be asked while the window is still being
// built.
bool ImageManagerWindow::viewer_page_shown() const {
    return viewer && stack && stack->currentIndex() == _viewer_index;
}

// The panel is handed out as one of its base classes. A null right_panel converts to a null base
// pointer, so a command group gets null until the panel is built. The viewer is not considered
// here: with the viewer in front this still returns the library panel, whereas
// get_selected_image_paths() switches to the viewer's image.
imagemgr::SelectablePage* ImageManagerWindow::shown_page_selection() { return right_panel; }
// The same panel object as shown_page_selection(), seen through another base class. The panel
// stays with the window, and the caller only borrows it.
imagemgr::ThumbnailReload* ImageManagerWindow::thumbnail_reload() { return right_panel; }
FolderViewPanel* ImageManagerWindow::folder_view() { return right_panel ? right_panel->folder_view : nullptr; }

// Looks at the panel's own inner stack, not at the window's outer one. The two are independent: a
// folder page stays current while the viewer covers it, so this can be true together with
// viewer_page_shown().
bool ImageManagerWindow::folder_page_shown() const {
    return right_panel && right_panel->stack && right_panel->stack->currentIndex() == RightStackPanel::VIEW_FOLDER;
}

// Only switches the page. Unlike open_viewer() it loads no images, checks no path and leaves the
// search return state alone, so the viewer must already hold what is to be shown.
void ImageManagerWindow::show_viewer_page() {
    if (stack) stack->setCurrentIndex(_viewer_index);
}

// Takes the root from the state at the moment of the call, so a new root has to be stored there
// first. The feed is not staged again here; refresh_left_tree_only() does both.
void ImageManagerWindow::reroot_folder_tree() {
    if (left_panel) left_panel->set_root(state.library_root);
}

// The menu bar does not pass through most of these forwards: _menu_handlers() binds its entries
// straight to the groups. Behaviour added to a forward would therefore run for the tile menus and
// other callers but not for the menu, so it belongs in the group.
void ImageManagerWindow::action_edit_selected() { edit_commands.edit_selected(); }
void ImageManagerWindow::action_resize_selected() { batch_commands.resize_selected(); }
void ImageManagerWindow::action_compress_selected() { batch_commands.compress_selected(); }
void ImageManagerWindow::action_resize_compress_selected() { batch_commands.resize_compress_selected(); }
void ImageManagerWindow::action_convert_selected() { batch_commands.convert_selected(); }
void ImageManagerWindow::action_batch_rename() { edit_commands.batch_rename(); }
void ImageManagerWindow::open_advanced_rename() { edit_commands.open_advanced_rename(); }

void ImageManagerWindow::action_delete_selected() { file_commands.delete_selected(); }
void ImageManagerWindow::action_rename_selected() { file_commands.rename_selected(); }
void ImageManagerWindow::rotate_path_via_viewer(const QString& path, image_io::Turn turn) {
    file_commands.rotate_path_via_viewer(path, turn);
}
// The long and the short names are aliases: action_cut_selected() and action_cut() both call cut()
// on the same FileCommands object, and copy and paste are paired the same way. A cut made through
// one name can thus be followed by a paste through the other.
void ImageManagerWindow::action_cut_selected() { file_commands.cut(); }
void ImageManagerWindow::action_copy_selected() { file_commands.copy(); }
void ImageManagerWindow::action_paste() { file_commands.paste(); }
void ImageManagerWindow::action_cut() { file_commands.cut(); }
void ImageManagerWindow::action_copy() { file_commands.copy(); }
void ImageManagerWindow::action_paste_selected() { file_commands.paste(); }
void ImageManagerWindow::action_move_to_folder() { file_commands.move_to_folder(); }
void ImageManagerWindow::action_copy_to_folder() { file_commands.copy_to_folder(); }
std::optional<QString> ImageManagerWindow::_pick_destination_folder(const QString& title) {
    return file_commands.pick_destination_folder(title);
}
std::pair<QString, bool> ImageManagerWindow::_ask_overwrite(const QString& target, const QString& op_word) {
    return file_commands.ask_overwrite(target, op_word);
}

void ImageManagerWindow::action_add_folder_to_library() { noscan_commands.add_folder_to_library(); }
void ImageManagerWindow::action_remove_folder_from_library() { noscan_commands.remove_folder_from_library(); }
void ImageManagerWindow::action_manage_library_folders() { noscan_commands.manage_library_folders(); }
void ImageManagerWindow::action_rescan_selected_folder() { noscan_commands.rescan_selected_folder(); }

void ImageManagerWindow::action_select_all() { selection_commands.select_all(); }
void ImageManagerWindow::action_deselect_all() { selection_commands.deselect_all(); }
void ImageManagerWindow::action_invert_selection() { selection_commands.invert_selection(); }
// Further names for the selection commands: select none, deselect and deselect all share one
// operation, and both invert names share another.
void ImageManagerWindow::action_select_none() { selection_commands.deselect_all(); }
void ImageManagerWindow::action_deselect() { selection_commands.deselect_all(); }
void ImageManagerWindow::action_invert() { selection_commands.invert_selection(); }
// The group gets the menus as a borrowed pointer on each call, while the unique_ptr keeps
// ownership. Reading it at call time means the handler can be bound before the menus exist; until
// then the group is passed null.
void ImageManagerWindow::_update_selection_menus() { selection_commands.update_menus(menus.get()); }

// Builds the table the menu bar is made from. The lambda copies the object pointer and the member
// pointer, so a handler keeps calling the object known at this moment, and a pointer replaced
// later would not be noticed. The handlers own nothing and must not outlive the window.
MenuHandlers ImageManagerWindow::_menu_handlers() {
    using W = ImageManagerWindow;
    // Each entry calls a member of the object that owns the command.
    auto bind = [](auto* object, auto member) { return [object, member] { (object->*member)(); }; };
    using imagemgr::actions::BatchCommands;
    using imagemgr::actions::EditCommands;
    using imagemgr::actions::FileCommands;
    using imagemgr::actions::NoScanCommands;
    using imagemgr::actions::SelectionCommands;
    // The groups are plain members of the window, so these addresses stay valid for as long as the
    // window lives.
    FileCommands* files = &file_commands;
    BatchCommands* batch = &batch_commands;
    NoScanCommands* noscan_cmds = &noscan_commands;
    SelectionCommands* selection = &selection_commands;
    MenuHandlers m;
    m.close_image_manager = bind(this, &W::close_image_manager);
    // Open Folder has no operation yet: its entry shows the "Coming Soon" box.
    m.add_folder_to_library = bind(noscan_cmds, &NoScanCommands::add_folder_to_library);
    m.remove_folder_from_library = bind(noscan_cmds, &NoScanCommands::remove_folder_from_library);
    m.edit_selected = bind(&edit_commands, &EditCommands::edit_selected);
    // A click on this entry runs batch->resize_selected() directly, without
    // action_resize_selected() in between.
    m.resize_selected = bind(batch, &BatchCommands::resize_selected);
    m.compress_selected = bind(batch, &BatchCommands::compress_selected);
    m.resize_compress_selected = bind(batch, &BatchCommands::resize_compress_selected);
    m.convert_selected = bind(batch, &BatchCommands::convert_selected);
    m.cut = bind(files, &FileCommands::cut);
    m.copy = bind(files, &FileCommands::copy);
    m.paste = bind(files, &FileCommands::paste);
    m.delete_selected = bind(files, &FileCommands::delete_selected);
    m.rename_selected = bind(files, &FileCommands::rename_selected);
    m.move_to_folder = bind(files, &FileCommands::move_to_folder);
    m.copy_to_folder = bind(files, &FileCommands::copy_to_folder);
    m.select_all = bind(selection, &SelectionCommands::select_all);
    m.deselect_all = bind(selection, &SelectionCommands::deselect_all);
    m.invert_selection = bind(selection, &SelectionCommands::invert_selection);
    // Bound to the window although the work is the group's: update_menus() needs the menus as an
    // argument, and bind makes calls without arguments. The window's method supplies it.
    m.update_selection_menus = bind(this, &W::_update_selection_menus);
    m.update_view_menus = bind(this, &W::_update_view_menus);
    m.update_folders_menu = bind(this, &W::_update_folders_menu);
    // The view and sort entries stay with the window because they change its own pages, its
    // routing state and the folder view's order.
    m.view_library = bind(this, &W::action_view_library);
    m.start_slideshow = bind(this, &W::action_start_slideshow);
    m.sort_by_name = bind(this, &W::action_sort_by_name);
    m.sort_by_date_modified = bind(this, &W::action_sort_by_date_modified);
    m.sort_by_file_size = bind(this, &W::action_sort_by_file_size);
    m.sort_ascending = bind(this, &W::action_sort_ascending);
    m.sort_descending = bind(this, &W::action_sort_descending);
    m.manage_library_folders = bind(noscan_cmds, &NoScanCommands::manage_library_folders);
    m.rescan_selected_folder = bind(noscan_cmds, &NoScanCommands::rescan_selected_folder);
    m.clear_thumbnail_cache = bind(this, &W::action_clear_thumbnail_cache);
    // _help is copied into these handlers now, so it has to be set before this method runs.
    // Handlers made while it is null would keep the null pointer even after the help commands are
    // created.
    m.help_overview = bind(_help, &HelpCommands::action_help_overview);
    m.help_view_edit = bind(_help, &HelpCommands::action_help_view_edit);
    m.help_feature_reference = bind(_help, &HelpCommands::action_help_feature_reference);
    m.help_report_problem = bind(_help, &HelpCommands::action_help_report_problem);
    m.help_check_updates = bind(_help, &HelpCommands::action_help_check_updates);
    m.help_open_logs_folder = bind(_help, &HelpCommands::action_help_open_logs_folder);
    return m;
}
