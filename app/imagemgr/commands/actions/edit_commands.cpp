/*
 * Opens the viewer on a selected image together with its folder's images, and leads the user
 * through a box into the rename dialog. Both commands enter through run_guarded and do their work
 * in the private methods, which reach the window through the CommandHost. The list and index that
 * the viewer needs come from folder_list_for, which reads the folder afresh at each call.
 */
#include "app/imagemgr/library/command_guard.h"
#include "app/imagemgr/commands/actions/command_host.h"
#include "app/imagemgr/commands/actions/edit_commands.h"

#include "app/ui/dialog_bulk_rename.h"
#include "app/imagemgr/commands/actions/viewer_access.h"
#include "app/platform/file_names.h"
#include "app/platform/path_identity.h"
#include "app/ui/ui_seam.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace imagemgr::actions {

namespace {

const QStringList kEditExtensions{".jpg", ".jpeg", ".png", ".webp", ".bmp", ".tif", ".tiff", ".gif", ".heic"};

// Lower-casing makes "B.jpg" sort between "a.jpg" and "c.jpg". The listing and the later insertion
// both use this key, as the binary search needs the order the sort made.
QString sort_key(const QString& path) { return QFileInfo(path).fileName().toLower(); }

}  // namespace

std::pair<QStringList, int> folder_list_for(const QString& image) {
    QStringList list;
    const QDir dir = QFileInfo(image).dir();
    if (dir.exists()) {
        for (const QFileInfo& info :
             dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted)) {
            if (kEditExtensions.contains(platform::file_suffix_lower(info.fileName())))
                list << dir.filePath(info.fileName());
        }
        std::stable_sort(list.begin(), list.end(),
                         [](const QString& a, const QString& b) { return sort_key(a) < sort_key(b); });
    }
    // same_path decides here, not string equality, so a differently spelled path can still find
    // its entry instead of being listed twice.
    for (int i = 0; i < list.size(); ++i)
        if (platform::same_path(list[i], image)) return {list, i};
    // Not listed: in at its sorted place, after names that sort equal.
    const QString key = sort_key(image);
    // With a.jpg and c.jpg listed, b.svg gets index 1 and the list becomes a.jpg, b.svg, c.jpg. An
    // empty list gives index 0.
    const auto at = std::upper_bound(list.begin(), list.end(), key,
                                     [](const QString& k, const QString& p) { return k < sort_key(p); });
    const int index = int(at - list.begin());
    list.insert(index, image);
    return {list, index};
}

void EditCommands::edit_selected() {
    run_guarded(_host.command_window(), QStringLiteral("Edit Selected"), [this] { _edit_selected(); });
}

void EditCommands::batch_rename() {
    run_guarded(_host.command_window(), QStringLiteral("Batch Rename"), [this] { _batch_rename(); });
}

void EditCommands::_edit_selected() {
    CommandHost& w = _host;
    const QStringList selection = w.get_selected_image_paths();
    if (selection.isEmpty()) {
        w._set_status_text(QStringLiteral("No image selected to edit."));
        return;
    }
    const QString image = selection.first();
    w._set_status_text(QStringLiteral("Editing: ") + QFileInfo(image).fileName());
    const auto [list, index] = folder_list_for(image);
    // Without a viewer the list is dropped, but the page switch and the menu update still follow.
    if (PhotoViewer* viewer = w.photo_viewer()) viewer_open_images(*viewer, list, index);
    w.show_viewer_page();
    w._update_selection_menus();
}

void EditCommands::_batch_rename() {
    CommandHost& w = _host;
    ui_seam::CustomBox box;
    box.title = QStringLiteral("Batch Rename");
    box.text = QStringLiteral(
        "Batch Rename opens the Advanced Rename tool.\n\nUse it to rename images by sequence, prefix/suffix, or "
        "other rules.\n\nWhen you close the renamer, you will return to Image Manager.");
    box.buttons = {{QStringLiteral("Open Renamer"), QMessageBox::AcceptRole},
                   {QStringLiteral("Cancel"), QMessageBox::RejectRole}};
    // The answer is an index into box.buttons, so 0 is Open Renamer; reordering the buttons would
    // change what this test accepts.
    if (ui_seam::ui().custom_box(w.command_window(), box).button != 0) return;
    try {
        open_advanced_rename();
    } catch (const std::exception& e) {
        ui_seam::ui().warning(w.command_window(), QStringLiteral("Renamer Not Available"),
                               QStringLiteral("Could not open the Advanced Rename tool.\n\n") +
                                   QString::fromLocal8Bit(e.what()));
        return;
    }
    // Reached once the dialog has closed, whatever its result code. A failed tree refresh is
    // logged here, so it isn't reported as a failed rename.
    try {
        w.refresh_left_tree_only();
    } catch (const std::exception&) {
        log_handled_error(QStringLiteral("Refreshing the folder tree"));
    }
}

void EditCommands::open_advanced_rename() {
    AdvancedRenameDialog dialog(_host.command_window(), _host.library_root());
    _host.hooks().exec_dialog(dialog);
}

}  // namespace imagemgr::actions
