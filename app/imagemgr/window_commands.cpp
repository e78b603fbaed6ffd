// The window's menu commands: each forwards to its handler in actions/ under
// the one guard, and the table the menu bar binds its entries from.
#include "app/imagemgr/actions/batch_commands.h"
#include "app/imagemgr/actions/command_guard.h"
#include "app/imagemgr/actions/edit_commands.h"
#include "app/imagemgr/actions/file_commands.h"
#include "app/imagemgr/actions/noscan_commands.h"
#include "app/imagemgr/window.h"

using imagemgr::actions::run_guarded;

void ImageManagerWindow::action_edit_selected() {
    run_guarded(this, QStringLiteral("Edit Selected"), [this] { imagemgr::actions::edit_selected(*this); });
}
void ImageManagerWindow::action_resize_selected() {
    run_guarded(this, QStringLiteral("Resize Selected"), [this] { imagemgr::actions::resize_selected(*this); });
}
void ImageManagerWindow::action_compress_selected() {
    run_guarded(this, QStringLiteral("Compress Images"), [this] { imagemgr::actions::compress_selected(*this); });
}
void ImageManagerWindow::action_resize_compress_selected() {
    run_guarded(this, QStringLiteral("Resize & Compress"),
                [this] { imagemgr::actions::resize_compress_selected(*this); });
}
void ImageManagerWindow::action_convert_selected() {
    run_guarded(this, QStringLiteral("Convert Format"), [this] { imagemgr::actions::convert_selected(*this); });
}
void ImageManagerWindow::action_batch_rename() {
    run_guarded(this, QStringLiteral("Batch Rename"), [this] { imagemgr::actions::batch_rename(*this); });
}
void ImageManagerWindow::open_advanced_rename() { imagemgr::actions::open_advanced_rename(*this); }

void ImageManagerWindow::action_delete_selected() {
    run_guarded(this, QStringLiteral("Delete Selected"), [this] { imagemgr::actions::delete_selected(*this); });
}
void ImageManagerWindow::rotate_path_via_viewer(const QString& path, const QString& direction) {
    run_guarded(this, QStringLiteral("Rotate"),
                [&] { imagemgr::actions::rotate_path_via_viewer(*this, path, direction); });
}
void ImageManagerWindow::action_cut_selected() {
    run_guarded(this, QStringLiteral("Cut"), [this] { imagemgr::actions::cut_selected(*this); });
}
void ImageManagerWindow::action_copy_selected() {
    run_guarded(this, QStringLiteral("Copy"), [this] { imagemgr::actions::copy_selected(*this); });
}
void ImageManagerWindow::action_paste() {
    run_guarded(this, QStringLiteral("Paste"), [this] { imagemgr::actions::paste(*this); });
}
void ImageManagerWindow::action_cut() { action_cut_selected(); }
void ImageManagerWindow::action_copy() { action_copy_selected(); }
void ImageManagerWindow::action_paste_selected() { action_paste(); }
void ImageManagerWindow::action_move_to_folder() {
    run_guarded(this, QStringLiteral("Move to Folder"), [this] { imagemgr::actions::move_to_folder(*this); });
}
void ImageManagerWindow::action_copy_to_folder() {
    run_guarded(this, QStringLiteral("Copy to Folder"), [this] { imagemgr::actions::copy_to_folder(*this); });
}
std::optional<QString> ImageManagerWindow::_pick_destination_folder(const QString& title) {
    return imagemgr::actions::pick_destination_folder(*this, title);
}
std::pair<QString, bool> ImageManagerWindow::_ask_overwrite(const QString& target, const QString& op_word) {
    return imagemgr::actions::ask_overwrite(*this, target, op_word);
}
void ImageManagerWindow::action_add_folder_to_library() {
    run_guarded(this, QStringLiteral("Add Folder to Library"),
                [this] { imagemgr::actions::add_folder_to_library(*this); });
}
void ImageManagerWindow::action_remove_folder_from_library() {
    run_guarded(this, QStringLiteral("Remove Folder from Library"),
                [this] { imagemgr::actions::remove_folder_from_library(*this); });
}
void ImageManagerWindow::action_manage_library_folders() {
    run_guarded(this, QStringLiteral("Manage No-Scan Folders"),
                [this] { imagemgr::actions::manage_library_folders(*this); });
}
void ImageManagerWindow::action_rescan_selected_folder() {
    run_guarded(this, QStringLiteral("Rescan Selected Folder"),
                [this] { imagemgr::actions::rescan_selected_folder(*this); });
}

void ImageManagerWindow::action_select_none() { action_deselect_all(); }
void ImageManagerWindow::action_deselect() { action_deselect_all(); }
void ImageManagerWindow::action_invert() { action_invert_selection(); }

MenuHandlers ImageManagerWindow::_menu_handlers() {
    using W = ImageManagerWindow;
    auto own = [this](void (W::*member)()) { return [this, member] { (this->*member)(); }; };
    auto help = [h = _help](void (HelpCommands::*member)()) { return [h, member] { (h->*member)(); }; };
    MenuHandlers m;
    m.close_image_manager = own(&W::close_image_manager);
    // Open Folder has no operation yet: its entry shows the "Coming Soon" box.
    m.add_folder_to_library = own(&W::action_add_folder_to_library);
    m.remove_folder_from_library = own(&W::action_remove_folder_from_library);
    m.edit_selected = own(&W::action_edit_selected);
    m.resize_selected = own(&W::action_resize_selected);
    m.compress_selected = own(&W::action_compress_selected);
    m.resize_compress_selected = own(&W::action_resize_compress_selected);
    m.convert_selected = own(&W::action_convert_selected);
    m.cut = own(&W::action_cut);
    m.copy = own(&W::action_copy);
    m.paste = own(&W::action_paste);
    m.delete_selected = own(&W::action_delete_selected);
    m.rename_selected = own(&W::action_rename_selected);
    m.move_to_folder = own(&W::action_move_to_folder);
    m.copy_to_folder = own(&W::action_copy_to_folder);
    m.select_all = own(&W::action_select_all);
    m.deselect_all = own(&W::action_deselect_all);
    m.invert_selection = own(&W::action_invert_selection);
    m.update_selection_menus = own(&W::_update_selection_menus);
    m.update_view_menus = own(&W::_update_view_menus);
    m.update_folders_menu = own(&W::_update_folders_menu);
    m.view_library = own(&W::action_view_library);
    m.start_slideshow = own(&W::action_start_slideshow);
    m.sort_by_name = own(&W::action_sort_by_name);
    m.sort_by_date_modified = own(&W::action_sort_by_date_modified);
    m.sort_by_file_size = own(&W::action_sort_by_file_size);
    m.sort_ascending = own(&W::action_sort_ascending);
    m.sort_descending = own(&W::action_sort_descending);
    m.manage_library_folders = own(&W::action_manage_library_folders);
    m.rescan_selected_folder = own(&W::action_rescan_selected_folder);
    m.clear_thumbnail_cache = own(&W::action_clear_thumbnail_cache);
    m.help_overview = help(&HelpCommands::action_help_overview);
    m.help_view_edit = help(&HelpCommands::action_help_view_edit);
    m.help_feature_reference = help(&HelpCommands::action_help_feature_reference);
    m.help_report_problem = help(&HelpCommands::action_help_report_problem);
    m.help_check_updates = help(&HelpCommands::action_help_check_updates);
    m.help_open_logs_folder = help(&HelpCommands::action_help_open_logs_folder);
    return m;
}
