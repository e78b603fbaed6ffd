#include "app/imagemgr/commands/actions/selection_commands.h"

#include "app/imagemgr/library/command_guard.h"
#include "app/imagemgr/commands/actions/command_host.h"
#include "app/imagemgr/commands/menus.h"
#include "app/imagemgr/library/selection_page.h"

namespace imagemgr::actions {

void SelectionCommands::select_all() {
    if (imagemgr::SelectablePage* page = _host.shown_page_selection()) page->select_all();
}

void SelectionCommands::deselect_all() {
    if (imagemgr::SelectablePage* page = _host.shown_page_selection()) page->clear_selection();
}

void SelectionCommands::invert_selection() {
    if (imagemgr::SelectablePage* page = _host.shown_page_selection()) page->invert_selection();
}

void SelectionCommands::update_menus(ImageManagerMenus* menus) {
    update_selection_menus(menus, [this] { return !_host.get_selected_image_paths().isEmpty(); });
}

void update_selection_menus(ImageManagerMenus* menus, const std::function<bool()>& query) {
    bool has_selection = false;
    // `query` is the caller's: whatever it throws only means "no selection".
    try {
        has_selection = query();
    } catch (...) {
        log_handled_error(QStringLiteral("Asking for the selection"));
        has_selection = false;
    }
    if (!menus) return;
    menus->set_has_selection(has_selection);
}

}  // namespace imagemgr::actions
