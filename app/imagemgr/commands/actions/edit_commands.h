#pragma once
// Edit Selected (the viewer opened on the first selected image with the
// images of its folder), the Batch Rename box and the advanced rename opener.
#include <QString>
#include <QStringList>

#include <utility>

namespace imagemgr::actions {

class CommandHost;

class EditCommands {
public:
    explicit EditCommands(CommandHost& host) : _host(host) {}

    // Under the command guard.
    void edit_selected();
    void batch_rename();
    // Throws what building or running the rename dialog throws.
    void open_advanced_rename();

private:
    void _edit_selected();
    void _batch_rename();

    CommandHost& _host;
};

// The viewer's list for `image`: the images of its folder with one of the
// nine extensions, sorted by lower-case name (stable), and the image's
// index. An image missing from the listing (another extension, another
// spelling of its path, an unlistable folder) is put in at its sorted place.
std::pair<QStringList, int> folder_list_for(const QString& image);

}  // namespace imagemgr::actions
