#pragma once
// The library's folder commands: take a folder off the No-Scan list or put
// it on, manage or reset the whole list, and rescan one folder. Folders are
// held with "/" and compared by the platform's path identity.
#include <QSet>
#include <QString>
#include <QStringList>

namespace imagemgr::actions {

class CommandHost;

// Each command runs under the command guard.
class NoScanCommands {
public:
    explicit NoScanCommands(CommandHost& host) : _host(host) {}

    void add_folder_to_library();
    void remove_folder_from_library();
    void manage_library_folders();
    void rescan_selected_folder();

private:
    void _add();
    void _remove();
    void _manage();
    void _rescan();

    CommandHost& _host;
};

// The stored form of a folder: cleaned, "/" separators, no trailing one.
QString noscan_string(const QString& folder);
// The entry of `noscan` naming `folder`, or an empty text.
QString noscan_entry_for(const QSet<QString>& noscan, const QString& folder);
// The members sorted by code unit.
QStringList sorted_noscan(const QSet<QString>& noscan);

}  // namespace imagemgr::actions
