#pragma once
// The image manager's top-level window: library bar, folder tree, content
// stack (feed, folder view, search results) behind a welcome page, and the
// photo viewer. The window builds the pages and the command groups (file,
// batch, edit, selection, No-Scan and help commands, each owning its state)
// and wires them: the menu bar binds to the groups' members, the tile menus
// reach it through TileCommands, and the groups reach it through
// CommandHost. The window keeps its names for the commands as plain
// forwards. Interface thread only.
#include "app/ui/elided_label.h"
#include "app/imagemgr/commands/actions/batch_commands.h"
#include "app/imagemgr/commands/actions/command_host.h"
#include "app/imagemgr/commands/actions/edit_commands.h"
#include "app/imagemgr/commands/actions/file_commands.h"
#include "app/imagemgr/commands/actions/noscan_commands.h"
#include "app/imagemgr/commands/actions/selection_commands.h"
#include "app/imagemgr/help/help_commands.h"
#include "app/imagemgr/commands/menus.h"
#include "app/imagemgr/library_routing.h"
#include "app/imagemgr/library/state.h"
#include "app/imagemgr/library/tile_commands.h"

#include <QMainWindow>
#include <QPixmap>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolBar;
class FolderViewPanel;
class ImageManagerMenus;
class LeftTreePanel;
class PhotoViewer;
class RightStackPanel;
class SearchController;

class ImageManagerWindow : public QMainWindow,
                           public imagemgr::TileCommands,
                           public imagemgr::actions::CommandHost {
    Q_OBJECT
public:
    explicit ImageManagerWindow(QWidget* parent = nullptr);
    ~ImageManagerWindow() override;

    // The starting size for a screen's available area.
    static QSize initial_size(const QRect& available);
    // The folder names the seeding marks as No-Scan (lower case).
    static const QStringList& INTERNAL_ORIGINALS();

    // Library root and No-Scan.
    Q_INVOKABLE void pick_library_root();
    Q_INVOKABLE void refresh_all_staged_only();
    Q_INVOKABLE void refresh_left_tree_only() override;
    Q_INVOKABLE void stage_feed_rebuild() override;
    Q_INVOKABLE void on_noscan_changed(const QStringList& noscan_list) override;
    Q_INVOKABLE void reset_noscan() override;

    // Routing.
    Q_INVOKABLE void show_feed() override;
    Q_INVOKABLE void open_folder_in_ui(const QString& folder_path) override;
    Q_INVOKABLE void open_viewer(const QString& clicked_path, const QStringList& all_paths, int index) override;
    Q_INVOKABLE void action_view_library();
    Q_INVOKABLE void action_start_slideshow();

    // Search.
    Q_INVOKABLE void open_folder_from_search(const QString& folder_path);

    // Explorer and closing.
    Q_INVOKABLE void open_folder_in_explorer(const QString& folder_path);
    Q_INVOKABLE void action_open_in_explorer() override;
    Q_INVOKABLE void open_path_in_explorer(const QString& path);

    // Sort, menu state and selection.
    Q_INVOKABLE void action_sort_by_name();
    Q_INVOKABLE void action_sort_by_date_modified();
    Q_INVOKABLE void action_sort_by_file_size();
    Q_INVOKABLE void action_sort_ascending();
    Q_INVOKABLE void action_sort_descending();
    Q_INVOKABLE QStringList get_selected_image_paths() override;
    Q_INVOKABLE void action_select_all();
    Q_INVOKABLE void action_deselect_all();
    Q_INVOKABLE void action_invert_selection();
    Q_INVOKABLE void action_rename_selected() override;

    // Refresh, cache, slider, closing, main-window link.
    Q_INVOKABLE void refresh_current_folder_view() override;
    Q_INVOKABLE void action_clear_thumbnail_cache();
    Q_INVOKABLE void on_thumb_size_changed(int val);
    Q_INVOKABLE void close_image_manager();
    Q_INVOKABLE void set_morel_main_window(QWidget* main_window);
    Q_INVOKABLE void go_morel_main();

    // The window's names for the command groups' commands (window_commands.cpp).
    Q_INVOKABLE void action_edit_selected();
    Q_INVOKABLE void action_resize_selected() override;
    Q_INVOKABLE void action_compress_selected() override;
    Q_INVOKABLE void action_resize_compress_selected() override;
    Q_INVOKABLE void action_convert_selected() override;
    Q_INVOKABLE void action_batch_rename();
    // Throws what the rename dialog throws (action_batch_rename reports it).
    Q_INVOKABLE void open_advanced_rename();
    Q_INVOKABLE void action_select_none();
    Q_INVOKABLE void action_deselect();
    Q_INVOKABLE void action_invert();
    Q_INVOKABLE void action_delete_selected() override;
    void rotate_path_via_viewer(const QString& path, image_io::Turn turn) override;
    Q_INVOKABLE void action_cut_selected();
    Q_INVOKABLE void action_copy_selected();
    Q_INVOKABLE void action_paste();
    Q_INVOKABLE void action_cut();
    Q_INVOKABLE void action_copy();
    Q_INVOKABLE void action_paste_selected();
    Q_INVOKABLE void action_move_to_folder() override;
    Q_INVOKABLE void action_copy_to_folder() override;
    Q_INVOKABLE void action_add_folder_to_library();
    Q_INVOKABLE void action_remove_folder_from_library();
    Q_INVOKABLE void action_manage_library_folders();
    Q_INVOKABLE void action_rescan_selected_folder();

    // What the command groups ask of the window.
    QWidget* command_window() override { return this; }
    imagemgr::actions::CommandHooks& hooks() override { return command_hooks; }
    imagemgr::SelectablePage* shown_page_selection() override;
    imagemgr::ThumbnailReload* thumbnail_reload() override;
    FolderViewPanel* folder_view() override;
    PhotoViewer* photo_viewer() override { return viewer; }
    bool viewer_page_shown() const override;
    bool folder_page_shown() const override;
    void show_viewer_page() override;
    std::optional<QString> open_folder() const override { return current_folder; }
    void set_open_folder(const QString& folder) override { current_folder = folder; }
    void reroot_folder_tree() override;
    QString library_root() const override { return state.library_root; }
    const QSet<QString>& noscan_folders() const override { return noscan; }

    // What the routing commands set: the search to return to, the sort.
    const imagemgr::LibraryRouting& routing() const { return _routing; }
    // The toolbar (hidden while the viewer is in front).
    const QToolBar* main_toolbar() const { return _main_toolbar; }
    // True while the welcome page stands where the library page goes.
    bool welcome_shown() const;
    // "library" or "folder": where the search bar searches.
    QString search_scope() const { return _search_scope; }
    // The search bar's typing pause before it searches.
    const QTimer* search_timer() const { return _search_timer; }

    imagemgr::actions::CommandHooks command_hooks;
    // The command groups, each owning its state and reaching the window
    // through CommandHost only.
    imagemgr::actions::FileCommands file_commands{*this};
    imagemgr::actions::BatchCommands batch_commands{*this};
    imagemgr::actions::EditCommands edit_commands{*this};
    imagemgr::actions::SelectionCommands selection_commands{*this};
    imagemgr::actions::NoScanCommands noscan_commands{*this};

    std::unique_ptr<ImageManagerMenus> menus;
    imagemgr::ImageManagerState state;
    QSet<QString> noscan;
    QSet<QString> noscan_norm;
    std::optional<QString> current_folder;
    std::unique_ptr<SearchController> search_ctl;
    QComboBox* cmb_search_scope = nullptr;
    QLineEdit* txt_search = nullptr;
    QPushButton* btn_search = nullptr;
    QPushButton* btn_search_clear = nullptr;
    QLabel* lbl_root = nullptr;
    QLineEdit* txt_root = nullptr;
    QCheckBox* chk_include_subfolders = nullptr;
    QSlider* sld_thumb = nullptr;
    ElidedLabel* lbl_status = nullptr;
    LeftTreePanel* left_panel = nullptr;
    RightStackPanel* right_panel = nullptr;
    PhotoViewer* viewer = nullptr;
    QStackedWidget* stack = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // What the command groups ask of the window; they reach it through
    // CommandHost.
    Q_INVOKABLE void _reveal_path_in_folder_view(const QString& target_path) override;
    Q_INVOKABLE void _on_viewer_back_requested() override;
    std::optional<QString> _get_target_folder_for_folder_actions() override;
    Q_INVOKABLE void _update_selection_menus() override;
    Q_INVOKABLE void _set_status_text(const QString& text) override;
    // A command removed or renamed files: the feed's tiles, the search rows
    // and the remembered search follow at once.
    void _paths_changed(const QStringList& removed,
                        const QList<std::pair<QString, QString>>& renamed = {}) override;

    void _save_state();
    void _set_noscan(const QSet<QString>& paths);

    // Library root, No-Scan, routing and the welcome page.
    static bool _is_morel_internal_folder(const QString& path);
    Q_INVOKABLE void _seed_default_noscan_once();
    Q_INVOKABLE void _show_library();
    Q_INVOKABLE void _on_stack_changed(int index);
    Q_INVOKABLE void _dismiss_welcome();
    QWidget* _build_welcome_widget();
    // Unused retrying form: compares absolute, normalised paths and asks again
    // every 100 ms while tries are left.
    Q_INVOKABLE void _reveal_path_in_folder_view_retry(const QString& path, int tries = 10);
    bool _reveal_path_in_folder_view_norm(const QString& norm_path);
    Q_INVOKABLE void _back_to_search_or_default();

    // Search bar.
    Q_INVOKABLE void _on_search_scope_changed();
    Q_INVOKABLE void _on_search_text_changed(const QString& text);
    Q_INVOKABLE void _run_search_now();
    std::optional<QString> _resolve_search_folder();
    Q_INVOKABLE void _modal_select_folder_first();
    Q_INVOKABLE void _on_search_clear_clicked();
    Q_INVOKABLE void _clear_search_return_state();

    // Sort and menu state.
    Q_INVOKABLE void _apply_folder_sort_if_open();
    Q_INVOKABLE void _update_view_menus();
    Q_INVOKABLE void _update_folders_menu();
    QObject* _find_selection_view() const;

    // Help: the Help menu reaches these commands directly.
    FeatureReferenceWindow* _feature_ref_win() const { return _help ? _help->feature_reference_window() : nullptr; }
    std::optional<QString> _pick_destination_folder(const QString& title);
    std::pair<QString, bool> _ask_overwrite(const QString& target, const QString& op_word);
    // The menu bar's entries, bound to the command groups' members.
    MenuHandlers _menu_handlers();

    HelpCommands* _help = nullptr;
    QToolBar* _main_toolbar = nullptr;
    imagemgr::LibraryRouting _routing;
    QString _search_scope = QStringLiteral("library");
    int _search_min_chars = 3;
    int _search_debounce_ms = 250;
    QTimer* _search_timer = nullptr;
    QWidget* _welcome_widget = nullptr;
    // The library page (0) or the welcome page (1) beside the folder tree.
    QStackedWidget* _right_stack = nullptr;
    int _library_index = 0;
    int _viewer_index = 1;
    QWidget* _morel_main_window = nullptr;
};

namespace imagemgr {
namespace detail {
// The placeholder tile: #f2f2f2 with a #c8c8c8 frame and both diagonals.
QPixmap make_placeholder(int size = 160);
}  // namespace detail

// The internal backup folders under `root` (the root itself when it is one),
// in platform form, walking top-down in listing order without following
// symbolic links and without entering them; unreadable folders are skipped.
QStringList find_internal_originals(const QString& root);

// Runs the image manager window on the running application (or a new one);
// the process entry uses its own start-up instead.
void main();
}  // namespace imagemgr
