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

void ImageManagerWindow::action_help_overview() { _help->action_help_overview(); }
void ImageManagerWindow::action_help_view_edit() { _help->action_help_view_edit(); }
void ImageManagerWindow::action_help_feature_reference() { _help->action_help_feature_reference(); }
void ImageManagerWindow::action_help_report_problem() { _help->action_help_report_problem(); }
void ImageManagerWindow::action_help_check_updates() { _help->action_help_check_updates(); }
void ImageManagerWindow::action_help_open_logs_folder() { _help->action_help_open_logs_folder(); }
void ImageManagerWindow::action_help_quickstart() { _help->action_help_quickstart(); }
void ImageManagerWindow::action_help_shortcuts() { _help->action_help_shortcuts(); }
void ImageManagerWindow::action_help_user_manual() { _help->action_help_user_manual(); }
void ImageManagerWindow::action_help_troubleshoot() { _help->action_help_troubleshoot(); }
void ImageManagerWindow::action_help_about() { _help->action_help_about(); }
void ImageManagerWindow::action_help_batch_resize() { _help->action_help_batch_resize(); }

MenuHandlers ImageManagerWindow::_menu_handlers() {
    using W = ImageManagerWindow;
    const std::pair<const char*, void (W::*)()> table[] = {
        {"close_image_manager", &W::close_image_manager},
        {"action_add_folder_to_library", &W::action_add_folder_to_library},
        {"action_remove_folder_from_library", &W::action_remove_folder_from_library},
        {"action_cut", &W::action_cut},
        {"action_copy", &W::action_copy},
        {"action_paste", &W::action_paste},
        {"action_delete_selected", &W::action_delete_selected},
        {"action_move_to_folder", &W::action_move_to_folder},
        {"action_copy_to_folder", &W::action_copy_to_folder},
        {"action_manage_library_folders", &W::action_manage_library_folders},
        {"action_rescan_selected_folder", &W::action_rescan_selected_folder},
        {"action_edit_selected", &W::action_edit_selected},
        {"action_resize_selected", &W::action_resize_selected},
        {"action_compress_selected", &W::action_compress_selected},
        {"action_resize_compress_selected", &W::action_resize_compress_selected},
        {"action_convert_selected", &W::action_convert_selected},
        {"action_rename_selected", &W::action_rename_selected},
        {"action_select_all", &W::action_select_all},
        {"action_deselect_all", &W::action_deselect_all},
        {"action_invert_selection", &W::action_invert_selection},
        {"_update_selection_menus", &W::_update_selection_menus},
        {"_update_view_menus", &W::_update_view_menus},
        {"_update_folders_menu", &W::_update_folders_menu},
        {"action_view_library", &W::action_view_library},
        {"action_start_slideshow", &W::action_start_slideshow},
        {"action_sort_by_name", &W::action_sort_by_name},
        {"action_sort_by_date_modified", &W::action_sort_by_date_modified},
        {"action_sort_by_file_size", &W::action_sort_by_file_size},
        {"action_sort_ascending", &W::action_sort_ascending},
        {"action_sort_descending", &W::action_sort_descending},
        {"action_clear_thumbnail_cache", &W::action_clear_thumbnail_cache},
        {"action_help_overview", &W::action_help_overview},
        {"action_help_view_edit", &W::action_help_view_edit},
        {"action_help_feature_reference", &W::action_help_feature_reference},
        {"action_help_report_problem", &W::action_help_report_problem},
        {"action_help_check_updates", &W::action_help_check_updates},
        {"action_help_open_logs_folder", &W::action_help_open_logs_folder},
    };
    MenuHandlers handlers;
    for (const auto& [name, member] : table)
        handlers.insert(QString::fromUtf8(name), [this, member] { (this->*member)(); });
    return handlers;
}
