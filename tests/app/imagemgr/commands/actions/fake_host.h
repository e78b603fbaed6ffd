#pragma once
// The window as the command groups see it, for their tests: a selection, a
// status line, the page shown, a viewer and a folder view when a test gives
// them, and counts and records of what the commands asked the window for.
// Interface thread only; the viewer and the folder view, when given, are
// children of `window`.
#include "app/imagemgr/commands/actions/command_host.h"

#include <QList>
#include <QMainWindow>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace test_host {

namespace actions = imagemgr::actions;

class FakeHost : public actions::CommandHost {
public:
    QMainWindow window;
    actions::CommandHooks command_hooks;
    PhotoViewer* viewer = nullptr;
    FolderViewPanel* panel = nullptr;
    QStringList selection;
    QStringList statuses;  // every text put on the status line, in order
    bool viewer_shown = false;
    bool folder_page = true;
    std::optional<QString> folder;
    QString root;
    int folder_refreshes = 0, feed_rebuilds = 0, reroots = 0, tree_refreshes = 0, menu_updates = 0;
    QSet<QString> noscan;
    // What the commands said they removed, renamed and asked to be revealed.
    QStringList removed;
    QList<std::pair<QString, QString>> renamed;
    QStringList revealed;
    // Each No-Scan list handed to the window, and the resets asked for.
    QList<QStringList> noscan_changes;
    int noscan_resets = 0;

    QString status() const { return statuses.isEmpty() ? QString() : statuses.last(); }

    QWidget* command_window() override { return &window; }
    actions::CommandHooks& hooks() override { return command_hooks; }
    imagemgr::SelectablePage* shown_page_selection() override { return nullptr; }
    imagemgr::ThumbnailReload* thumbnail_reload() override { return nullptr; }
    FolderViewPanel* folder_view() override { return panel; }
    PhotoViewer* photo_viewer() override { return viewer; }
    bool viewer_page_shown() const override { return viewer_shown; }
    bool folder_page_shown() const override { return folder_page; }
    void show_viewer_page() override { viewer_shown = true; }
    void _on_viewer_back_requested() override { viewer_shown = false; }
    QStringList get_selected_image_paths() override { return selection; }
    void _set_status_text(const QString& text) override { statuses << text; }
    void _update_selection_menus() override { ++menu_updates; }
    std::optional<QString> open_folder() const override { return folder; }
    void set_open_folder(const QString& f) override { folder = f; }
    void open_folder_in_ui(const QString& f) override { folder = f; }
    void refresh_current_folder_view() override {
        ++folder_refreshes;
        statuses << QStringLiteral("Listing…");  // as a folder listing may say
    }
    void show_feed() override { folder_page = false; }
    void stage_feed_rebuild() override { ++feed_rebuilds; }
    void refresh_left_tree_only() override { ++tree_refreshes; }
    void reroot_folder_tree() override { ++reroots; }
    QString library_root() const override { return root; }
    void _paths_changed(const QStringList& gone, const QList<std::pair<QString, QString>>& moved) override {
        removed << gone;
        renamed << moved;
    }
    void _reveal_path_in_folder_view(const QString& target) override { revealed << target; }
    std::optional<QString> _get_target_folder_for_folder_actions() override { return folder; }
    const QSet<QString>& noscan_folders() const override { return noscan; }
    void on_noscan_changed(const QStringList& noscan_list) override {
        noscan_changes << noscan_list;
        noscan = QSet<QString>(noscan_list.begin(), noscan_list.end());
    }
    void reset_noscan() override {
        ++noscan_resets;
        noscan.clear();
    }
};

}  // namespace test_host
