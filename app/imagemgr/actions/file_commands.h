#pragma once
// The window's commands that change files one at a time: delete, rename,
// rotate on disk, cut/copy/paste on the window's own clipboard, and move or
// copy to a picked folder with the overwrite question. The questions come
// first, on the interface thread; then the files are copied (or moved across
// volumes) as one group commit on the batch worker, under one "N of M files
// done" progress with Cancel, while the command waits.
#include <QString>

#include <optional>
#include <utility>

class ImageManagerWindow;

namespace imagemgr::actions {

void delete_selected(ImageManagerWindow& w);
void rename_selected(ImageManagerWindow& w);
void rotate_path_via_viewer(ImageManagerWindow& w, const QString& path, const QString& direction);

void cut_selected(ImageManagerWindow& w);
void copy_selected(ImageManagerWindow& w);
void paste(ImageManagerWindow& w);

void move_to_folder(ImageManagerWindow& w);
void copy_to_folder(ImageManagerWindow& w);
std::optional<QString> pick_destination_folder(ImageManagerWindow& w, const QString& title);
// ("overwrite" | "skip" | "cancel", the "Apply to all conflicts" tick)
std::pair<QString, bool> ask_overwrite(ImageManagerWindow& w, const QString& target, const QString& op_word);

// "Source\n  reason" lines joined by "\n".
QString failure_details(const QList<std::pair<QString, QString>>& failed);

}  // namespace imagemgr::actions
