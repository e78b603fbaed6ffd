// The window's names for the command groups' commands and what only the
// window itself shows of them: its status line, its close, its viewer page
// and menus, and the page it tells the commands is shown.
#include "app/imagemgr/commands/actions/background_batch.h"
#include "app/imagemgr/commands/actions/noscan_commands.h"
#include "app/imagemgr/commands/menus.h"
#include "app/imagemgr/library/folder_view_panel.h"
#include "app/imagemgr/library/left_tree_panel.h"
#include "app/imagemgr/library/right_stack_panel.h"
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/imagemgr/window.h"
#include "app/ui/ui_seam.h"
#include "fixtures.h"
#include "support/seam_calls.h"
#include "support/test_env.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <thread>

using imagemgr::actions::BatchJob;
using imagemgr::actions::BatchLanding;
namespace ops = imagemgr::ops;

namespace {

// OK on whichever option dialog the command opens.
int accept_dialog(QDialog& d) {
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    return d.result();
}

void write_image(const QString& path) { QVERIFY(imgfix::write_split(path, 40, 30)); }

}  // namespace

class TestWindowCommands : public QObject {
    Q_OBJECT
    ui_seam::RecordingUiSeam _seam;
    std::unique_ptr<ui_seam::ScopedUiSeam> _scoped;
    std::unique_ptr<QTemporaryDir> _lib;
    std::unique_ptr<ImageManagerWindow> _w;
    int _dialogs = 0;
    int _jobs = 0;

    QString lib(const QString& rel = {}) { return rel.isEmpty() ? _lib->path() : _lib->filePath(rel); }

    // The window on the folder view of `folder`, with the first `n` tiles selected.
    ImageManagerWindow& window_on(const QString& folder, int n) {
        _w = std::make_unique<ImageManagerWindow>();
        QCoreApplication::processEvents();
        _w->open_folder_in_ui(folder);
        for (int i = 0; i < n; ++i) _w->right_panel->folder_view->list->item(i)->setSelected(true);
        _w->command_hooks.exec_dialog = [this](QDialog& d) {
            ++_dialogs;
            return accept_dialog(d);
        };
        _w->command_hooks.run_batch = [](QWidget*, const QString&, const BatchJob& job) {
            job(ops::BatchControl{})();
        };
        return *_w;
    }

    // The window on `folder` (none: the feed), tiles named in `selected`
    // selected, every batch run at once and counted.
    ImageManagerWindow& window_selecting(const QString& folder, const QStringList& selected = {}) {
        _w = std::make_unique<ImageManagerWindow>();
        QCoreApplication::processEvents();
        _w->command_hooks.run_batch = [this](QWidget*, const QString&, const BatchJob& job) {
            ++_jobs;
            job(ops::BatchControl{})();
        };
        if (!folder.isEmpty()) {
            _w->open_folder_in_ui(folder);
            QListWidget* list = _w->right_panel->folder_view->list;
            for (int i = 0; i < list->count(); ++i)
                if (selected.contains(QFileInfo(list->item(i)->data(Qt::UserRole).toString()).fileName()))
                    list->item(i)->setSelected(true);
        }
        _seam.reset();
        return *_w;
    }

    // The file commands' folders: src with a.jpg, b.jpg and c.jpg, and an empty dst.
    void src_and_dst() {
        QVERIFY(QDir().mkpath(lib("src")));
        for (const char* n : {"src/a.jpg", "src/b.jpg", "src/c.jpg"}) write_image(lib(n));
        QVERIFY(QDir().mkpath(lib("dst")));
    }

private Q_SLOTS:
    void initTestCase() { _scoped = std::make_unique<ui_seam::ScopedUiSeam>(&_seam); }

    void init() {
        _seam.reset();
        _dialogs = 0;
        _jobs = 0;
        _lib = std::make_unique<QTemporaryDir>();
        imagemgr::ImageManagerState{_lib->path(), {}}.save();
    }

    void cleanup() { _w.reset(); }

    // The window's names (the menus and the tile menus call them) reach the
    // command groups.
    void no_selection_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::newRow("resize") << "action_resize_selected" << "No images selected to resize.";
        QTest::newRow("compress") << "action_compress_selected" << "No images selected to compress.";
        QTest::newRow("resize_compress") << "action_resize_compress_selected" << "No images selected.";
        QTest::newRow("convert") << "action_convert_selected" << "No images selected to convert.";
        QTest::newRow("edit") << "action_edit_selected" << "No image selected to edit.";
    }

    void no_selection() {
        QFETCH(QString, command);
        QFETCH(QString, text);
        write_image(lib("a.jpg"));
        ImageManagerWindow& w = window_on(lib(), 0);
        QVERIFY(QMetaObject::invokeMethod(&w, command.toUtf8().constData()));
        QCOMPARE(w.lbl_status->text(), text);
        QCOMPARE(_dialogs, 0);
    }

    // At 1366 x 768 the status line is narrower than a convert's report: the
    // counts stay readable, the error and the output folder give way, and the
    // whole report is the tooltip.
    void counts_stay_readable_on_a_narrow_status_line() {
        const QString name = QString(80, 'n') + ".jpg";
        for (const QString& n : {"a" + name, "b" + name}) testenv::write_file(lib(n), "not an image");
        ImageManagerWindow& w = window_on(lib(), 2);
        w.resize(1366, 768);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.action_convert_selected();
        QCoreApplication::processEvents();
        const QString text = w.lbl_status->text();
        const QString shown = w.lbl_status->shown_text();
        QVERIFY2(shown != text && shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY2(shown.startsWith("Convert to WebP complete. OK: 0 | Failed: 2 | "), qPrintable(shown));
        QCOMPARE(w.lbl_status->toolTip(), text);
    }

    void closing_the_window_cancels_and_waits() {
        ImageManagerWindow& w = window_on(lib(), 0);
        w.show();
        std::atomic<bool> saw_cancel{false};
        std::atomic<bool> finished{false};
        QTimer::singleShot(0, &w, [&w] { w.close(); });
        imagemgr::actions::run_batch_in_background(&w, "Working", [&](const ops::BatchControl& c) -> BatchLanding {
            // Bounded, so that a close that forgets the batch fails instead of hanging.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!c.cancelled() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
            saw_cancel = c.cancelled();
            finished = true;
            return {};
        });
        // The close waits for the batch: once the window is shut, the work has ended.
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(saw_cancel);
        QVERIFY(finished);
        QVERIFY(!w.isVisible());
    }

    void edit_selected_opens_the_viewer() {
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) write_image(lib(n));
        ImageManagerWindow& w = window_on(lib(), 0);
        w.right_panel->folder_view->list->item(2)->setSelected(true);
        w.right_panel->folder_view->list->item(1)->setSelected(true);
        w.action_edit_selected();
        QVERIFY(w.viewer_page_shown());
        QCOMPARE(w.viewer->paths(), (QStringList{lib("a.jpg"), lib("b.jpg"), lib("c.jpg")}));
        const int shown = w.viewer->current_index();
        QCOMPARE(w.lbl_status->text(), "Editing: " + QFileInfo(w.viewer->paths()[shown]).fileName());
        QVERIFY(w.menus->viewer_mode());
        QVERIFY(w.menus->selection_actions["edit_resize"]->isEnabled());
    }

    // The commands refresh the page the user is on: the window says whether
    // that is the folder view.
    void the_window_tells_whether_the_folder_page_is_shown() {
        write_image(lib("a.jpg"));
        ImageManagerWindow& w = window_on(lib(), 0);
        auto& host = static_cast<imagemgr::actions::CommandHost&>(w);
        QVERIFY(host.folder_page_shown());
        w.show_feed();
        QVERIFY(!host.folder_page_shown());
        w.open_folder_in_ui(lib());
        QVERIFY(host.folder_page_shown());
        QCOMPARE(host.folder_view(), w.right_panel->folder_view);
    }
    void selection_commands_and_aliases_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("selected");
        QTest::newRow("select all") << "action_select_all" << 3;
        QTest::newRow("deselect all") << "action_deselect_all" << 0;
        QTest::newRow("select none") << "action_select_none" << 0;
        QTest::newRow("deselect") << "action_deselect" << 0;
        QTest::newRow("invert") << "action_invert_selection" << 2;
        QTest::newRow("invert alias") << "action_invert" << 2;
    }

    void selection_commands_and_aliases() {
        QFETCH(QString, command);
        QFETCH(int, selected);
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) write_image(lib(n));
        ImageManagerWindow& w = window_on(lib(), 1);
        QVERIFY(QMetaObject::invokeMethod(&w, command.toUtf8().constData()));
        QCOMPARE(w.get_selected_image_paths().size(), selected);
        QCOMPARE(w.menus->selection_actions["edit_copy"]->isEnabled(), selected > 0);
    }

    // ---- what the file and No-Scan commands leave in the window ----
    // The menu bar's entries, the tile the folder view reveals after a
    // rename, the folder tree the folder commands read and the state file the
    // No-Scan list is kept in are the window's; the file commands themselves
    // are checked over a fake host beside them.

    // ---- the menu bar reaches each command ----

    void menu_entries_reach_their_commands_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("seen");
        // What each entry leaves behind, with a.jpg selected in the folder
        // view, every dialog and box cancelled (a new sort lists the folder
        // again, without a selection).
        QTest::newRow("edit") << "edit_open_editor" << "sel:1|viewer";
        QTest::newRow("resize") << "edit_resize" << "dialog:ResizeDialog|sel:1";
        QTest::newRow("compress") << "edit_compress" << "dialog:CompressDialog|sel:1";
        QTest::newRow("resize compress") << "edit_resize_compress" << "dialog:ResizeCompressDialog|sel:1";
        QTest::newRow("convert") << "edit_convert" << "dialog:ConvertDialog|sel:1";
        QTest::newRow("cut") << "edit_cut" << "clip:cut|sel:1";
        QTest::newRow("copy") << "edit_copy" << "clip:copy|sel:1";
        QTest::newRow("paste") << "edit_paste" << "message:Paste|sel:1";
        QTest::newRow("delete") << "edit_delete" << "message:Delete Files|sel:1";
        QTest::newRow("rename") << "edit_rename" << "sel:1|rename";
        QTest::newRow("move") << "edit_move" << "existing_directory:Move to folder|sel:1";
        QTest::newRow("copy to") << "edit_copy_to_folder" << "existing_directory:Copy to folder|sel:1";
        QTest::newRow("select all") << "edit_select_all" << "sel:3";
        QTest::newRow("deselect") << "edit_deselect_all" << "sel:0";
        QTest::newRow("invert") << "edit_invert_selection" << "sel:2";
        QTest::newRow("exclude") << "folders_exclude_from_scan" << "sel:0|noscan:1";
        QTest::newRow("manage") << "folders_manage_noscan" << "message:Manage Library Folders|sel:1";
        QTest::newRow("by date") << "sort_by_modified" << "sel:0|sort:modified asc";
        QTest::newRow("by size") << "sort_by_size" << "sel:0|sort:size asc";
        QTest::newRow("descending") << "sort_order_desc" << "sel:0|sort:name desc";
    }

    void menu_entries_reach_their_commands() {
        src_and_dst();
        QFETCH(QString, key);
        QFETCH(QString, seen);
        ImageManagerWindow& w = window_selecting(lib("src"), {"a.jpg"});
        QStringList dialogs;
        w.command_hooks.exec_dialog = [&](QDialog& d) {
            dialogs << QString::fromLatin1(d.metaObject()->className());
            return int(QDialog::Rejected);
        };
        QAction* action = w.menus->selection_actions.value(key, w.menus->actions.value(key));
        QVERIFY(action);
        action->setEnabled(true);
        action->trigger();
        QStringList got;
        for (const QString& d : dialogs) got << "dialog:" + d;
        for (const auto& call : _seam.calls) got << call.kind + ":" + call.args.value(0);
        if (const auto mode = w.file_commands.clipboard.mode()) got << "clip:" + *mode;
        got << "sel:" + QString::number(w.get_selected_image_paths().size());
        if (w.viewer_page_shown()) got << "viewer";
        if (w.right_panel->folder_view->rename_session_active()) got << "rename";
        if (!w.noscan.isEmpty()) got << "noscan:" + QString::number(w.noscan.size());
        if (w.routing().sort_by() != "name" || w.routing().sort_order() != "asc")
            got << "sort:" + w.routing().sort_by() + " " + w.routing().sort_order();
        QCOMPARE(got.join('|'), seen);
    }

    void rename_in_the_viewer_and_reveal() {
        src_and_dst();
        const QStringList all{lib("src/a.jpg"), lib("src/b.jpg")};
        ImageManagerWindow& w = window_selecting({});
        w.open_viewer(all[0], all, 0);
        _seam.texts << "z.png";
        w.action_rename_selected();
        QCOMPARE(testenv::entry_names(lib("src")), (QStringList{"b.jpg", "c.jpg", "z.png"}));
        QCOMPARE(w.viewer->paths(), (QStringList{lib("src/z.png"), lib("src/b.jpg")}));
        QCOMPARE(w.viewer->edit_session.path(), lib("src/z.png"));
        QCOMPARE(w.current_folder.value_or(QString()), lib("src"));
        QCoreApplication::processEvents();  // the 0 ms reveal
        QListWidget* list = w.right_panel->folder_view->list;
        QVERIFY(list->currentItem());
        QCOMPARE(list->currentItem()->data(Qt::UserRole).toString(), lib("src/z.png"));
    }

    // ---- folders and No-Scan ----

    void folder_resolution_order() {
        src_and_dst();
        QDir().mkpath(lib("tree"));
        write_image(lib("tree/t.jpg"));  // the tree shows folders with media only
        ImageManagerWindow& w = window_selecting(lib("src"));
        // The open folder, when the tree has none.
        QCOMPARE(static_cast<imagemgr::actions::CommandHost&>(w)._get_target_folder_for_folder_actions().value_or(QString()), lib("src"));
        // The tree's folder wins.
        w.left_panel->set_root(lib());
        QTreeWidget* tree = w.left_panel->tree;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) (*it)->setExpanded(true);
        QCoreApplication::processEvents();
        {
            const QSignalBlocker block(tree);
            w.left_panel->select_path_if_loaded(lib("tree"));
        }
        QCOMPARE(static_cast<imagemgr::actions::CommandHost&>(w)._get_target_folder_for_folder_actions().value_or(QString()), lib("tree"));
        // Neither: the picker in the library root.
        tree->setCurrentItem(nullptr);
        w.show_feed();
        _seam.reset();
        QVERIFY(!static_cast<imagemgr::actions::CommandHost&>(w)._get_target_folder_for_folder_actions());
        QCOMPARE(SEAM_LAST(_seam, "existing_directory").args, (QStringList{"Choose Folder", lib()}));
    }

    void noscan_commands_and_state_file() {
        src_and_dst();
        ImageManagerWindow& w = window_selecting(lib("src"));
        w.action_remove_folder_from_library();  // the open folder joins the list, the feed shows
        QCOMPARE(imagemgr::ImageManagerState::load().noscan_paths, QStringList{lib("src")});
        QVERIFY(!w.current_folder);
        w.current_folder = lib("src/");  // another spelling of the same folder
        w.action_add_folder_to_library();
        QCOMPARE(imagemgr::ImageManagerState::load().noscan_paths, QStringList{});
        // Manage: empty list, one chosen, then the reset.
        w.action_manage_library_folders();
        QCOMPARE(SEAM_LAST(_seam, "message").args,
                 (QStringList{"Manage Library Folders", "No folders are currently marked No-Scan."}));
        w.on_noscan_changed({lib("dst"), lib("src")});
        _seam.texts << lib("dst");
        w.action_manage_library_folders();
        QCOMPARE(SEAM_LAST(_seam, "get_item").args, (QStringList{"Manage Library Folders",
                                                            "Choose a No-Scan folder to re-add to the library:",
                                                            "(Reset all No-Scan)", lib("dst"), lib("src")}));
        QCOMPARE(imagemgr::ImageManagerState::load().noscan_paths, QStringList{lib("src")});
        _seam.texts << "(Reset all No-Scan)";
        w.action_manage_library_folders();
        QCOMPARE(imagemgr::ImageManagerState::load().noscan_paths, QStringList{});
        // Rescan opens a No-Scan folder all the same.
        w.on_noscan_changed({lib("dst")});
        w.left_panel->tree->setCurrentItem(nullptr);
        w.current_folder = lib("dst");
        w.action_rescan_selected_folder();
        QCOMPARE(w.current_folder.value_or(QString()), lib("dst"));
        QCOMPARE(imagemgr::ImageManagerState::load().noscan_paths, QStringList{lib("dst")});
    }
};

MOREL_TEST_MAIN(TestWindowCommands)
#include "test_window_commands.moc"
