#include "app/imagemgr/library/command_guard.h"
#include "app/imagemgr/commands/actions/noscan_commands.h"

#include "app/imagemgr/commands/actions/command_host.h"
#include "app/platform/path_identity.h"
#include "app/ui/ui_seam.h"

#include <QDir>

#include <algorithm>
#include <exception>

namespace imagemgr::actions {

QString noscan_string(const QString& folder) { return QDir::cleanPath(QDir::fromNativeSeparators(folder)); }

QString noscan_entry_for(const QSet<QString>& noscan, const QString& folder) {
    for (const QString& entry : noscan)
        if (platform::same_path(entry, folder)) return entry;
    return {};
}

QStringList sorted_noscan(const QSet<QString>& noscan) {
    QStringList list(noscan.begin(), noscan.end());
    std::sort(list.begin(), list.end());
    return list;
}

void NoScanCommands::add_folder_to_library() {
    run_guarded(_host.command_window(), QStringLiteral("Add Folder to Library"), [this] { _add(); });
}
void NoScanCommands::remove_folder_from_library() {
    run_guarded(_host.command_window(), QStringLiteral("Remove Folder from Library"), [this] { _remove(); });
}
void NoScanCommands::manage_library_folders() {
    run_guarded(_host.command_window(), QStringLiteral("Manage No-Scan Folders"), [this] { _manage(); });
}
void NoScanCommands::rescan_selected_folder() {
    run_guarded(_host.command_window(), QStringLiteral("Rescan Selected Folder"), [this] { _rescan(); });
}

void NoScanCommands::_add() {
    CommandHost& w = _host;
    const auto folder = w._get_target_folder_for_folder_actions();
    if (!folder) return;
    const QString entry = noscan_entry_for(w.noscan_folders(), noscan_string(*folder));
    if (entry.isEmpty()) return;
    QSet<QString> rest = w.noscan_folders();
    rest.remove(entry);
    w.on_noscan_changed(sorted_noscan(rest));
}

void NoScanCommands::_remove() {
    CommandHost& w = _host;
    const auto folder = w._get_target_folder_for_folder_actions();
    if (!folder) return;
    const QString text = noscan_string(*folder);
    if (noscan_entry_for(w.noscan_folders(), text).isEmpty()) {
        QSet<QString> more = w.noscan_folders();
        more.insert(text);
        w.on_noscan_changed(sorted_noscan(more));
    }
    try {
        const std::optional<QString> open = w.open_folder();
        if (open && !open->isEmpty() && platform::same_path(*open, text))
            w.show_feed();
    } catch (const std::exception&) {
        log_handled_error(QStringLiteral("Showing the feed"));
    }
}

void NoScanCommands::_manage() {
    CommandHost& w = _host;
    const QStringList folders = sorted_noscan(w.noscan_folders());
    const QString title = QStringLiteral("Manage Library Folders");
    if (folders.isEmpty()) {
        ui_seam::ui().information(w.command_window(), title, QStringLiteral("No folders are currently marked No-Scan."));
        return;
    }
    const QString reset = QStringLiteral("(Reset all No-Scan)");
    bool ok = false;
    const QString choice =
        ui_seam::ui().get_item(w.command_window(), title, QStringLiteral("Choose a No-Scan folder to re-add to the library:"),
                                QStringList{reset} + folders, 0, false, &ok);
    if (!ok || choice.isEmpty()) return;
    if (choice == reset) {
        w.reset_noscan();
        return;
    }
    if (!w.noscan_folders().contains(choice)) return;
    QSet<QString> rest = w.noscan_folders();
    rest.remove(choice);
    w.on_noscan_changed(sorted_noscan(rest));
}

void NoScanCommands::_rescan() {
    CommandHost& w = _host;
    const auto folder = w._get_target_folder_for_folder_actions();
    if (!folder) return;
    w.open_folder_in_ui(*folder);
    w.refresh_current_folder_view();
}

}  // namespace imagemgr::actions
