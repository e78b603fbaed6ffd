#pragma once
// The window's commands that change files one at a time: delete, rename,
// rotate on disk, cut/copy/paste on the group's own clipboard, and move or
// copy to a picked folder with the overwrite question. The questions come
// first, on the interface thread; then the files are copied (or moved across
// volumes) as one group commit on the batch worker, under one "N of M files
// done" progress with Cancel; what the command tells of the run follows on
// the interface thread once it has ended. Each command runs under the
// command guard.
#include "app/core/jobs.h"
#include "app/imagemgr/commands/clipboard.h"
#include "app/platform/error.h"
#include "app/platform/file_moves.h"
#include "image/turn.h"

#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <vector>
#include <optional>
#include <utility>

namespace imagemgr::actions {

class CommandHost;

class FileCommands {
public:
    explicit FileCommands(CommandHost& host);
    ~FileCommands();

    void delete_selected();
    void rename_selected();
    // Turns the file on disk (turn_file) on a worker, one turn at a time in
    // the order asked; then its thumbnail is refreshed and a viewer showing
    // it without unsaved edits shows the turned file. A failure is shown in
    // a box titled "Rotate".
    void rotate_path_via_viewer(const QString& path, image_io::Turn turn);
    void cut();
    void copy();
    void paste();
    void move_to_folder();
    void copy_to_folder();

    // Starts at the open folder (else the home folder); none when cancelled.
    std::optional<QString> pick_destination_folder(const QString& title);
    // ("overwrite" | "skip" | "cancel", the "Apply to all conflicts" tick)
    std::pair<QString, bool> ask_overwrite(const QString& target, const QString& op_word);

    // Cut and Copy record here ("cut" or "copy" and the paths); Paste reads it.
    ImageClipboard clipboard;

private:
    void _delete_selected();
    void _rename_selected();
    void _rotate(const QString& path, image_io::Turn turn);
    void _turned(const QString& path, const platform::Status& result);
    void _record(const QString& mode);
    void _paste();
    void _move_or_copy(bool moving);
    // What the run of a paste, a move or a copy did: told to the user.
    void _pasted(const std::vector<platform::FileTransfer>& items, const std::vector<qsizetype>& failure_slot, bool cut,
                 const QString& dest, int done, QList<std::pair<QString, QString>> failed,
                 const std::vector<platform::TransferOutcome>& outcomes, const std::optional<QString>& failure);
    void _moved_or_copied(const std::vector<platform::FileTransfer>& items, const std::vector<qsizetype>& failure_slot,
                          bool moving, const QString& dest, int done, QList<std::pair<QString, QString>> failed,
                          const std::vector<platform::TransferOutcome>& outcomes, const std::optional<QString>& failure);

    CommandHost& _host;
    // One thread: turns of one file asked in a row each see the one before.
    jobs::Pool _turns{QStringLiteral("file turns"), 1};
};

// "Source\n  reason" lines joined by "\n".
QString failure_details(const QList<std::pair<QString, QString>>& failed);

}  // namespace imagemgr::actions
