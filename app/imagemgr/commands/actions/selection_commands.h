#pragma once
// Select All, Deselect All and Invert Selection on the page the content
// stack shows, and the selection state that the Edit menu follows.
#include <functional>

class ImageManagerMenus;

namespace imagemgr::actions {

class CommandHost;

class SelectionCommands {
public:
    explicit SelectionCommands(CommandHost& host) : _host(host) {}

    void select_all();
    void deselect_all();
    void invert_selection();
    // Enables the Edit menu's selection entries when anything is selected.
    void update_menus(ImageManagerMenus* menus);

private:
    CommandHost& _host;
};

// Tells `menus` whether `query` reports anything; a throwing query counts as
// nothing selected, and nothing here ever throws.
void update_selection_menus(ImageManagerMenus* menus, const std::function<bool()>& query);

}  // namespace imagemgr::actions
