/*
 * Marks folders as No-Scan or takes the mark away, and rescans a chosen folder. Each edit is made
 * on a copy of w.noscan and handed over as a whole sorted list to on_noscan_changed; only the full
 * reset goes another way, through reset_noscan. Folder commands do nothing when the window gives
 * no target folder.
 */
#include "app/imagemgr/actions/command_guard.h"
#include "app/imagemgr/actions/noscan_commands.h"

#include "app/imagemgr/window.h"
#include "app/platform/path_identity.h"
#include "app/ui/ui_seam.h"

#include <QDir>

#include <algorithm>

namespace imagemgr::actions {

// Works on the text alone and resolves no links: /pics/a/../b/ becomes /pics/b.
QString noscan_string(const QString& folder) { return QDir::cleanPath(QDir::fromNativeSeparators(folder)); }

// Returns the entry as the set spells it, because removal from a QSet needs the exact string. An
// empty result means no match.
QString noscan_entry_for(const QSet<QString>& noscan, const QString& folder) {
    for (const QString& entry : noscan)
        if (platform::same_path(entry, folder)) return entry;
    return {};
}

// A QSet has no dependable order; sorting gives equal sets equal lists.
QStringList sorted_noscan(const QSet<QString>& noscan) {
    QStringList list(noscan.begin(), noscan.end());
    std::sort(list.begin(), list.end());
    return list;
}

void add_folder_to_library(ImageManagerWindow& w) {
    const auto folder = w._get_target_folder_for_folder_actions();
    if (!folder) return;
    const QString entry = noscan_entry_for(w.noscan, noscan_string(*folder));
    if (entry.isEmpty()) return;
    QSet<QString> rest = w.noscan;
    rest.remove(entry);
    w.on_noscan_changed(sorted_noscan(rest));
}

void remove_folder_from_library(ImageManagerWindow& w) {
    const auto folder = w._get_target_folder_for_folder_actions();
    if (!folder) return;
    const QString text = noscan_string(*folder);
    if (noscan_entry_for(w.noscan, text).isEmpty()) {
        QSet<QString> more = w.noscan;
        more.insert(text);
        w.on_noscan_changed(sorted_noscan(more));
    }
    // Runs even if the folder was marked before. Only this very folder's page is left for the
    // feed; an open subfolder stays.
    try {
        if (w.current_folder && !w.current_folder->isEmpty() && platform::same_path(*w.current_folder, text))
            w.show_feed();
    } catch (...) {
        log_handled_error(QStringLiteral("Showing the feed"));
    }
}

void manage_library_folders(ImageManagerWindow& w) {
    const QStringList folders = sorted_noscan(w.noscan);
    const QString title = QStringLiteral("Manage Library Folders");
    if (folders.isEmpty()) {
        platform::ui().information(&w, title, QStringLiteral("No folders are currently marked No-Scan."));
        return;
    }
    const QString reset = QStringLiteral("(Reset all No-Scan)");
    bool ok = false;
    const QString choice =
        platform::ui().get_item(&w, title, QStringLiteral("Choose a No-Scan folder to re-add to the library:"),
                                QStringList{reset} + folders, 0, false, &ok);
    if (!ok || choice.isEmpty()) return;
    if (choice == reset) {
        w.reset_noscan();
        return;
    }
    // The choice came from the set word for word, so a plain lookup will do. An entry gone since
    // the dialog opened changes nothing.
    if (!w.noscan.contains(choice)) return;
    QSet<QString> rest = w.noscan;
    rest.remove(choice);
    w.on_noscan_changed(sorted_noscan(rest));
}

void rescan_selected_folder(ImageManagerWindow& w) {
    const auto folder = w._get_target_folder_for_folder_actions();
    if (!folder) return;
    // The refresh takes no folder, so the target must be opened first.
    w.open_folder_in_ui(*folder);
    w.refresh_current_folder_view();
}

}  // namespace imagemgr::actions
