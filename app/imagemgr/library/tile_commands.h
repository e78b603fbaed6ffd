#pragma once
// What the tile menus of the folder view and of a feed section ask of the
// image manager window they sit in. The window implements it; a panel finds
// it on its top-level window by type, so renaming an operation breaks the
// build instead of leaving a dead menu entry. Interface thread only.
#include "image/turn.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace imagemgr {

class TileCommands {
public:
    virtual ~TileCommands() = default;

    virtual void open_viewer(const QString& clicked_path, const QStringList& all_paths, int index) = 0;
    // A tile's Rotate Right or Left: the file at `path` turned on disk.
    virtual void rotate_path_via_viewer(const QString& path, image_io::Turn turn) = 0;
    virtual void action_rename_selected() = 0;
    virtual void action_move_to_folder() = 0;
    virtual void action_copy_to_folder() = 0;
    virtual void action_resize_selected() = 0;
    virtual void action_compress_selected() = 0;
    virtual void action_resize_compress_selected() = 0;
    virtual void action_convert_selected() = 0;
    virtual void action_open_in_explorer() = 0;
    virtual void action_delete_selected() = 0;
};

// The commands of the top-level window that holds `widget`; null, with a
// line on standard error naming `asked_by`, when that window offers none.
TileCommands* tile_commands_of(const QWidget* widget, const char* asked_by);

// Runs `command` on the commands of the window that holds `widget`, when it
// has them. An error that escapes is logged under `asked_by` and dropped:
// the next menu works as before.
void run_tile_command(const QWidget* widget, const char* asked_by, void (TileCommands::*command)());

}  // namespace imagemgr
