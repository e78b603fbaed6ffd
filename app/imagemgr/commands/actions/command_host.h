#pragma once
// What the command groups (file, batch, edit, selection and No-Scan
// commands) may ask of the image manager window. The window implements it
// and hands itself to each group it creates; a test can hand a fake. Every
// operation keeps the window's name for it. Interface thread only.
#include "app/imagemgr/commands/actions/command_hooks.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class FolderViewPanel;
class PhotoViewer;
class QWidget;

namespace imagemgr {
class SelectablePage;
class ThumbnailReload;
}  // namespace imagemgr

namespace imagemgr::actions {

class CommandHost {
public:
    virtual ~CommandHost() = default;

    // The window: the parent of every box, dialog and batch of the commands.
    virtual QWidget* command_window() = 0;
    // How option dialogs and batches run (tests answer and run them inline).
    virtual CommandHooks& hooks() = 0;

    // The pages and what the content stack offers over them; null before
    // they are built. The selection commands run on the page the stack
    // shows; a tile's icon is remade on the feed or the folder view.
    virtual imagemgr::SelectablePage* shown_page_selection() = 0;
    virtual imagemgr::ThumbnailReload* thumbnail_reload() = 0;
    virtual FolderViewPanel* folder_view() = 0;
    virtual PhotoViewer* photo_viewer() = 0;
    // The viewer covers the library.
    virtual bool viewer_page_shown() const = 0;
    // The content stack shows the folder view (the viewer may cover it); a
    // command refreshes the page the user is on.
    virtual bool folder_page_shown() const = 0;
    virtual void show_viewer_page() = 0;
    virtual void _on_viewer_back_requested() = 0;

    // Selection and status line.
    virtual QStringList get_selected_image_paths() = 0;
    virtual void _set_status_text(const QString& text) = 0;
    virtual void _update_selection_menus() = 0;

    // The folder open in the folder view (none on the feed) and the views.
    virtual std::optional<QString> open_folder() const = 0;
    virtual void set_open_folder(const QString& folder) = 0;
    virtual void open_folder_in_ui(const QString& folder_path) = 0;
    virtual void refresh_current_folder_view() = 0;
    virtual void show_feed() = 0;
    virtual void stage_feed_rebuild() = 0;
    virtual void refresh_left_tree_only() = 0;
    // The folder tree starts again at the library root.
    virtual void reroot_folder_tree() = 0;
    virtual QString library_root() const = 0;
    // A command removed or renamed files.
    virtual void _paths_changed(const QStringList& removed,
                                const QList<std::pair<QString, QString>>& renamed = {}) = 0;
    virtual void _reveal_path_in_folder_view(const QString& target_path) = 0;

    // No-Scan.
    virtual std::optional<QString> _get_target_folder_for_folder_actions() = 0;
    virtual const QSet<QString>& noscan_folders() const = 0;
    virtual void on_noscan_changed(const QStringList& noscan_list) = 0;
    virtual void reset_noscan() = 0;
};

}  // namespace imagemgr::actions
