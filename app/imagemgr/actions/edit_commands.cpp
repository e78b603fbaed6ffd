/*
 * Opens the viewer on a selected image, leads the user to the rename dialog and passes the
 * selection state to the menus. edit_selected has folder_list_for build the viewer's list with an
 * index that fits it, and hands both to the viewer before its page is brought up. batch_rename
 * asks first, goes through the window's own opener and refreshes the folder tree once that
 * returns. The viewer, the stack and the menus may each be null, and the steps that need them are
 * then skipped.
 */
#include "app/imagemgr/actions/command_guard.h"
#include "app/imagemgr/actions/edit_commands.h"

#include "app/ui/dialog_bulk_rename.h"
#include "app/imagemgr/actions/viewer_access.h"
#include "app/imagemgr/menus.h"
#include "app/imagemgr/window.h"
#include "app/platform/file_names.h"
#include "app/platform/path_identity.h"
#include "app/ui/ui_seam.h"

#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>

#include <algorithm>

namespace imagemgr::actions {

namespace {

// Matched as whole strings against what file_suffix_lower returns, so a new entry needs the
// leading dot and lower case like the others.
const QStringList kEditExtensions{".jpg", ".jpeg", ".png", ".webp", ".bmp", ".tif", ".tiff", ".gif", ".heic"};

QString sort_key(const QString& path) { return QFileInfo(path).fileName().toLower(); }

}  // namespace

std::pair<QStringList, int> folder_list_for(const QString& image) {
    QStringList list;
    try {
        const QDir dir = QFileInfo(image).dir();
        if (dir.exists()) {
            for (const QFileInfo& info :
                 dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted)) {
                if (kEditExtensions.contains(platform::file_suffix_lower(info.fileName())))
                    list << dir.filePath(info.fileName());
            }
            // The listing was asked for unsorted, so the order comes from here alone. The
            // insertion further down searches by the same key and relies on it.
            std::stable_sort(list.begin(), list.end(),
                             [](const QString& a, const QString& b) { return sort_key(a) < sort_key(b); });
        }
    } catch (...) {
        // A listing that broke off halfway is dropped whole, so the image then stands alone in the
        // list at index 0.
        list.clear();
    }
    for (int i = 0; i < list.size(); ++i)
        if (platform::same_path(list[i], image)) return {list, i};
    // Not listed: in at its sorted place, after names that sort equal.
    const QString key = sort_key(image);
    // With the keys a.jpg, b.jpg and d.jpg, an image c.xyz gets the position of d.jpg: index 2,
    // and d.jpg moves to 3.
    const auto at = std::upper_bound(list.begin(), list.end(), key,
                                     [](const QString& k, const QString& p) { return k < sort_key(p); });
    // Worked out before the insertion, which may move the list's storage and leave the iterator
    // dangling.
    const int index = int(at - list.begin());
    list.insert(index, image);
    return {list, index};
}

void edit_selected(ImageManagerWindow& w) {
    const QStringList selection = w.get_selected_image_paths();
    if (selection.isEmpty()) {
        w._set_status_text(QStringLiteral("No image selected to edit."));
        return;
    }
    const QString image = selection.first();
    w._set_status_text(QStringLiteral("Editing: ") + QFileInfo(image).fileName());
    const auto [list, index] = folder_list_for(image);
    if (w.viewer) viewer_open_images(*w.viewer, list, index);
    if (w.stack) w.stack->setCurrentIndex(w._viewer_index);
    w._update_selection_menus();
}

void batch_rename(ImageManagerWindow& w) {
    platform::CustomBox box;
    box.title = QStringLiteral("Batch Rename");
    box.text = QStringLiteral(
        "Batch Rename opens the Advanced Rename tool.\n\nUse it to rename images by sequence, prefix/suffix, or "
        "other rules.\n\nWhen you close the renamer, you will return to Image Manager.");
    box.buttons = {{QStringLiteral("Open Renamer"), QMessageBox::AcceptRole},
                   {QStringLiteral("Cancel"), QMessageBox::RejectRole}};
    // Button 0 is Open Renamer, by its place in the list above; every other result counts as a
    // cancel.
    if (platform::ui().custom_box(&w, box).button != 0) return;
    try {
        w.open_advanced_rename();
    } catch (const std::exception& e) {
        platform::ui().warning(&w, QStringLiteral("Renamer Not Available"),
                               QStringLiteral("Could not open the Advanced Rename tool.\n\n") +
                                   QString::fromLocal8Bit(e.what()));
        return;
    }
    // Caught apart from the opener: the dialog has already run, so a failed refresh is logged and
    // not reported as a missing renamer.
    try {
        w.refresh_left_tree_only();
    } catch (...) {
        log_handled_error(QStringLiteral("Refreshing the folder tree"));
    }
}

void open_advanced_rename(ImageManagerWindow& w) {
    QString job_root;
    try {
        // A library root that can't be read leaves the string empty, and the dialog still opens.
        job_root = w.state.library_root;
    } catch (...) {
        job_root.clear();
    }
    AdvancedRenameDialog dialog(&w, job_root);
    w.command_hooks.exec_dialog(dialog);
}

void update_selection_menus(ImageManagerMenus* menus, const std::function<bool()>& query) {
    bool has_selection = false;
    try {
        // Asked even when there are no menus. An empty query throws std::bad_function_call and so
        // also ends as no selection.
        has_selection = query();
    } catch (...) {
        log_handled_error(QStringLiteral("Asking for the selection"));
        has_selection = false;
    }
    if (!menus) return;
    try {
        menus->set_has_selection(has_selection);
    } catch (...) {
        log_handled_error(QStringLiteral("Updating the Edit menu"));
    }
}

}  // namespace imagemgr::actions
