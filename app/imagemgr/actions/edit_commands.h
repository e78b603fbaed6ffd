#pragma once
// Edit Selected (the viewer opened on the first selected image with the
// images of its folder), the Batch Rename box and the advanced rename opener,
// and the selection state that the Edit menu follows.
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class ImageManagerMenus;
class ImageManagerWindow;

namespace imagemgr::actions {

void edit_selected(ImageManagerWindow& w);
void batch_rename(ImageManagerWindow& w);
// Throws what building or running the rename dialog throws.
void open_advanced_rename(ImageManagerWindow& w);

// The viewer's list for `image`: the images of its folder with one of the
// nine extensions, sorted by lower-case name (stable), and the image's
// index. An image missing from the listing (another extension, another
// spelling of its path, an unlistable folder) is put in at its sorted place.
std::pair<QStringList, int> folder_list_for(const QString& image);

// Tells `menus` whether `query` reports anything; a throwing query counts as
// nothing selected, and nothing here ever throws.
void update_selection_menus(ImageManagerMenus* menus, const std::function<bool()>& query);

}  // namespace imagemgr::actions
