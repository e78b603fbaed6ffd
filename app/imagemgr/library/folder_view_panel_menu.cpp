// The tile menu, opening tiles, the Explorer button and the selection commands.
#include "app/imagemgr/library/folder_view_panel.h"
#include "app/ui/ui_fx.h"

#include "app/imagemgr/library/desktop_texts.h"
#include "app/imagemgr/library/os_open.h"
#include "app/imagemgr/library/tile_commands.h"
#include "app/ui/ui_seam.h"

#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QUrl>

using imagemgr::TileCommands;

// Several menu entries share this function by passing the address of a TileCommands member. The
// command takes no arguments, so the path of the clicked tile does not travel with it.
void FolderViewPanel::_call_window_action(void (TileCommands::*command)()) {
    imagemgr::run_tile_command(this, "folder view menu", command);
}

// Hands over the path together with the image list and its position in that list. When no
// TileCommands is found for this panel, the file goes to open_default and the list is not used.
void FolderViewPanel::_emit_open_viewer_for_path(const QString& path) {
    TileCommands* commands = imagemgr::tile_commands_of(this, "folder view");
    if (!commands) {
        imagemgr::open_default(path);
        return;
    }
    QStringList images = _image_items;
    // With no image list the path stands in as a list of one, so the index worked out below has an
    // entry to point at.
    if (images.isEmpty()) images = {path};
    // indexOf gives -1 for a path that is not in the list, and max lifts that to 0, so the index
    // stays within the list. The third of five images gives 2.
    const int index = std::max<qsizetype>(0, images.indexOf(path));
    commands->open_viewer(path, images, index);
}

// Returns null for a tile without a path. The entries capture the path and row by value and not
// the item pointer, so they do not depend on the item still existing when one is chosen.
QMenu* FolderViewPanel::_build_context_menu(QListWidgetItem* item) {
    const QString path = folder_view::detail::get_item_path(item);
    if (path.isEmpty()) return nullptr;
    const bool window_explorer = dynamic_cast<TileCommands*>(window()) != nullptr;

    auto* menu = new QMenu(this);
    // The menu is the context object of each connection, so the connections end when the menu is
    // destroyed.
    auto add = [menu](const QString& text, auto&& fn) {
        QObject::connect(ui_fx::add_menu_entry(menu, text), &QAction::triggered, menu, fn);
    };
    const int row = list->row(item);

    add(QStringLiteral("Open"), [path] { imagemgr::open_default(path); });
    add(QStringLiteral("Open With…"), [path] { imagemgr::open_with_dialog(path); });
    add(QStringLiteral("Open in Viewer (View & Edit)"), [this, path] { _emit_open_viewer_for_path(path); });
    menu->addSeparator();
    add(QStringLiteral("Rotate Right"), [this, path] { _rotate_via_viewer(path, image_io::Turn::Right); });
    add(QStringLiteral("Rotate Left"), [this, path] { _rotate_via_viewer(path, image_io::Turn::Left); });
    menu->addSeparator();
    add(QStringLiteral("Rename…"), [this, row] { start_rename_item(row); });
    add(QStringLiteral("Move to Folder…"), [this] { _call_window_action(&TileCommands::action_move_to_folder); });
    add(QStringLiteral("Copy to Folder…"), [this] { _call_window_action(&TileCommands::action_copy_to_folder); });
    menu->addSeparator();
    add(QStringLiteral("Resize…"), [this] { _call_window_action(&TileCommands::action_resize_selected); });
    add(QStringLiteral("Compress…"), [this] { _call_window_action(&TileCommands::action_compress_selected); });
    add(QStringLiteral("Resize & Compress…"), [this] { _call_window_action(&TileCommands::action_resize_compress_selected); });
    add(QStringLiteral("Convert Format…"), [this] { _call_window_action(&TileCommands::action_convert_selected); });
    menu->addSeparator();
    // The window's own command is used when the window is a TileCommands. Otherwise the file's
    // folder is opened directly: /p/a.jpg gives /p.
    if (window_explorer)
        add(imagemgr::show_in_file_manager_text(), [this] { _call_window_action(&TileCommands::action_open_in_explorer); });
    else
        add(imagemgr::show_in_file_manager_text(),
            [path] { imagemgr::show_in_file_manager(QFileInfo(path).path()); });
    add(QStringLiteral("Properties"), [path] { imagemgr::open_properties(path); });
    menu->addSeparator();
    add(QStringLiteral("Delete…"), [this] { _call_window_action(&TileCommands::action_delete_selected); });
    return menu;
}

void FolderViewPanel::_on_list_context_menu(const QPoint& pos) {
    QListWidgetItem* item = list->itemAt(pos);
    if (!item) return;
    // The clicked tile becomes current before the menu is built, because the window commands in
    // the menu receive no path.
    ui_fx::make_menu_tile_current(list, item);
    // itemAt works in viewport coordinates, so the position is mapped from the viewport and not
    // from the list with its frame.
    ui_fx::run_context_menu(_build_context_menu(item), list->viewport()->mapToGlobal(pos));
}

void FolderViewPanel::_rotate_via_viewer(const QString& path, image_io::Turn turn) {
    // The window's file command turns the file on disk and refreshes its tile
    // (through the content stack) once it is written.
    if (imagemgr::TileCommands* commands = imagemgr::tile_commands_of(this, "folder view menu"))
        commands->rotate_path_via_viewer(path, turn);
}

void FolderViewPanel::_emit_explorer() {
    // current_folder is optional and is tested before it is read; without a folder no signal is
    // sent.
    if (current_folder) Q_EMIT signals->open_in_explorer(*current_folder);
}

QStringList FolderViewPanel::get_selected_image_paths() const {
    QStringList out;
    for (const QListWidgetItem* item : list->selectedItems()) {
        const QString path = item->data(Qt::UserRole).toString();
        // A selection can also hold tiles of other kinds, such as videos, which are left out here.
        // The result can therefore be shorter than the selection, or empty.
        if (path.isEmpty() || folder_view::tile_kind(item) != QLatin1String("image")) continue;
        out.append(path);
    }
    return out;
}

void FolderViewPanel::_on_item_double_clicked(QListWidgetItem* item) {
    if (!item) return;
    const QString path = item->data(Qt::UserRole).toString();
    if (path.isEmpty()) return;
    // Videos are opened by URL outside the viewer; a tile of another kind goes to the viewer path,
    // provided it has a path.
    if (folder_view::tile_kind(item) == QLatin1String("video")) {
        ui_seam::ui().open_url(QUrl::fromLocalFile(path));
        return;
    }
    _emit_open_viewer_for_path(path);
}

// Adds the image tiles to the selection and leaves other tiles as they are, so a video that was
// already selected stays selected.
void FolderViewPanel::select_all() {
    {
        // Without the block the list would signal for one row after another. The inner scope ends
        // the block before the single selectionChanged below.
        const QSignalBlocker block(list);
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem* item = list->item(row);
            if (folder_view::tile_kind(item) == QLatin1String("image")) item->setSelected(true);
        }
    }
    Q_EMIT signals->selectionChanged();
}

void FolderViewPanel::invert_selection() {
    {
        const QSignalBlocker block(list);
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem* item = list->item(row);
            // Only image tiles flip: with images 1 and 2 of four selected, 3 and 4 are selected
            // afterwards. Other tiles keep their state.
            if (folder_view::tile_kind(item) == QLatin1String("image")) item->setSelected(!item->isSelected());
        }
    }
    Q_EMIT signals->selectionChanged();
}

void FolderViewPanel::clear_selection() {
    list->clearSelection();
    Q_EMIT signals->selectionChanged();
}
