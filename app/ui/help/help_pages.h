#pragma once
// The launcher's help pages, one provider per topic key, each in its own
// source file named by the key. A provider builds the whole HTML text afresh
// on every call from fixed text (the index also from the version settings);
// none holds state or fails.
#include <QString>

namespace help {

QString get_help_index_text();

QString get_getting_started_text();
QString get_advanced_tools_text();
QString get_advanced_rename_text();
QString get_dir_printer_text();

QString get_morel_outline_text();
QString get_about_morel_text();
QString get_about_history_organizer_text();
QString get_about_history_manager_text();
QString get_about_history_drawing_text();

QString get_image_manager_text();
QString get_image_manager_view_edit_text();
QString get_image_manager_menu_text();

QString get_projects_explained_text();
QString get_lot_renamer_text();
QString get_visual_editor_text();
QString get_shortcut_keys_text();
QString get_troubleshoot_text();

// The bodies of the two image manager pages between the index back links.
// The launcher's form (`launcher` true) ends with its parent link; the image
// manager's own help shows them without back or parent links and with the
// differences of that help.
QString image_manager_content(bool launcher);
QString image_manager_view_edit_content(bool launcher);

// The names the background pages give the earlier programs they describe.
extern const char* const HISTORY_ORGANIZER_NAME;
extern const char* const HISTORY_MANAGER_NAME;
extern const char* const HISTORY_DRAWING_NAME;

}  // namespace help
