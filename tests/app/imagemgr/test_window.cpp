/*
 * Drives a real ImageManagerWindow over temporary folders and checks what its panels, menus,
 * status line and saved state show afterwards. A test usually saves a state file first, builds the
 * window, which reads it, and then runs the event loop once, because the startup work is deferred
 * to it. Dialogs and calls to the desktop go to a recording seam: answers are queued on it before
 * the action that asks, and the calls it recorded are checked after. The seam and the state file
 * are shared by all tests, so init() clears both. Work that ends later, such as scans, thumbnails
 * and copies, is waited for with the QTRY macros.
 */
#include "app/imagemgr/library/feed_panel.h"
#include "app/imagemgr/library/folder_section.h"
#include "app/imagemgr/library/folder_view_panel.h"
#include "app/imagemgr/library/search/controller.h"
#include "app/imagemgr/library/left_tree_panel.h"
#include "app/imagemgr/commands/menus.h"
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/imagemgr/library/right_stack_panel.h"
#include "app/imagemgr/library/search/search_results_panel.h"
#include "app/imagemgr/window.h"
#include "app/ui/ui_seam.h"
#include "fixtures.h"
#include "support/test_env.h"
#include "support/seam_calls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

#include <fstream>

namespace {

// What the command groups reach the window through.
imagemgr::actions::CommandHost& as_host(ImageManagerWindow& w) { return w; }

// Has to name the same file that ImageManagerState::save() writes, since the tests delete it, read
// its bytes and put a folder in its place. The environment is read on each call.
QString state_file() { return qEnvironmentVariable("XDG_STATE_HOME") + "/morelimagetool/image_manager_state.json"; }

// Call this before building the window: the root and the noscan list are picked up at
// construction, and a later save would not reach a window already open.
void write_state(const QString& root, const QStringList& noscan = {}) {
    imagemgr::ImageManagerState{root, noscan}.save();
}

// A failing QVERIFY returns from this helper alone; the test is marked as failed but its body runs
// on.
void mkdirs(const QString& root, const QStringList& rels) {
    for (const QString& r : rels) QVERIFY(QDir(root).mkpath(r));
}

}  // namespace

class TestImageManagerWindow : public QObject {
    Q_OBJECT
    ui_seam::RecordingUiSeam _seam;
    // Keeps the recording seam installed for the whole run. Declared after _seam, so it is
    // destroyed first and never outlives the seam it points to.
    std::unique_ptr<ui_seam::ScopedUiSeam> _scoped;
    QTemporaryDir _lib;

private Q_SLOTS:
    void initTestCase() { _scoped = std::make_unique<ui_seam::ScopedUiSeam>(&_seam); }
    void init() {
        // Drops the recorded calls and the queued answers of the test before; a leftover Yes could
        // otherwise confirm a later test's dialog.
        _seam.reset();
        QFile::remove(state_file());
    }

    // The rows fit a margin of 100 pixels capped at 1200 x 800: 1920 - 100 is over the cap and
    // gives 1200, 1280 - 100 gives 1180, and 728 - 100 gives 628.
    void size_rule_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920x1040") << QRect(0, 0, 1920, 1040) << QSize(1200, 800);
        QTest::newRow("1280x900") << QRect(0, 0, 1280, 900) << QSize(1180, 800);
        QTest::newRow("1024x728") << QRect(0, 0, 1024, 728) << QSize(924, 628);
    }
    void size_rule() {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QCOMPARE(ImageManagerWindow::initial_size(available), size);
    }

    void placeholder_pixels_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("default") << 160;
        QTest::newRow("90") << 90;
    }
    void placeholder_pixels() {
        QFETCH(int, size);
        // The 160 row calls without an argument, so it checks the default size as well as the
        // drawing.
        const QImage img = (size == 160 ? imagemgr::detail::make_placeholder()
                                        : imagemgr::detail::make_placeholder(size)).toImage();
        QCOMPARE(img.size(), QSize(size, size));
        const QColor line(200, 200, 200), fill(242, 242, 242);
        const int last = size - 1;
        // These points lie on the one-pixel border, corners included, and on the two diagonals.
        // For 160, last is 159: (20, 20) is on the falling diagonal, and (139, 20) on the rising
        // one, as 139 + 20 = 159.
        for (const QPoint p : {QPoint(0, 5), QPoint(last, 7), QPoint(9, 0), QPoint(11, last), QPoint(0, 0),
                               QPoint(last, last), QPoint(last, 0), QPoint(0, last), QPoint(size / 2, size / 2),
                               QPoint(20, 20), QPoint(last - 20, 20)})
            QCOMPARE(img.pixelColor(p), line);
        // Points just inside the border and away from both diagonals. They show that the border is
        // one pixel thick and that the lines do not spread into the fill.
        for (const QPoint p : {QPoint(1, 5), QPoint(size / 2, 10), QPoint(10, size / 2), QPoint(last - 1, size / 3)})
            QCOMPARE(img.pixelColor(p), fill);
    }

    // Splits the startup in two. Everything up to processEvents() is what the constructor alone
    // leaves: widgets filled from the saved state, but no tree root, no seeding and no staged
    // scan. The deferred part then runs in the event loop and sets those three.
    void construction_state_and_startup_order() {
        write_state(_lib.path());
        ImageManagerWindow w;
        // Before the event loop runs: nothing wired has been called.
        QCOMPARE(w.cmb_search_scope->currentText(), QString("Entire Library"));
        QCOMPARE(w.search_scope(), QString("library"));
        QCOMPARE(w.sld_thumb->value(), 160);
        QCOMPARE(w.right_panel->thumb_size, 160);
        QCOMPARE(w.right_panel->folder_view->list->iconSize(), QSize(160, 160));
        // Page 0 of the window's stack holds the library panels, not the viewer, so the toolbar
        // shows and the menus are in their library mode.
        QCOMPARE(w.stack->currentIndex(), 0);
        QVERIFY(!w.main_toolbar()->isHidden());
        QVERIFY(!w.menus->viewer_mode());
        QVERIFY(w.welcome_shown());
        QCOMPARE(w.lbl_status->text(), QString("Tip: Click “Load Folders” (right side) when you’re ready."));
        QVERIFY(w.chk_include_subfolders->isChecked() && !w.chk_include_subfolders->isEnabled());
        QCOMPARE(w.txt_root->text(), _lib.path());
        QVERIFY(QFileInfo::exists(state_file()));
        QVERIFY(!w.left_panel->root_path);
        QVERIFY(!w.state.defaults_seeded);
        QVERIFY(!w.right_panel->pending_rebuild_args());
        QCoreApplication::processEvents();
        QVERIFY(w.state.defaults_seeded);  // seeding first
        QCOMPARE(w.left_panel->root_path.value_or(QString()), _lib.path());
        // The scan is staged, not started: its arguments wait until the user loads the folders,
        // which is why the welcome page is still up afterwards.
        QVERIFY(w.right_panel->pending_rebuild_args());
        QCOMPARE(w.right_panel->pending_rebuild_args()->max_images_per_folder, 80);
        QCOMPARE(w.lbl_status->text(), QString("Folders Feed. Click “Load Folders” to scan when ready."));
        QVERIFY(w.welcome_shown());
        QVERIFY(!w.menus->actions["sort_by_name"]->isEnabled());
        QCOMPARE(_seam.count("message"), 0);
    }

    // Covers the search for backup folders and then the merge of its result into the saved noscan
    // list. The names match in any letter case and with or without the leading dot, while
    // .morel_orig_compress is a different name and stays out.
    void seeding_finds_internal_folders() {
        QTemporaryDir lib;
        // Shop holds a backup folder with another one two levels inside it. The inner one is
        // missing from the expected list, because the search does not go down into a folder it has
        // already found.
        mkdirs(lib.path(), {"Shop/.morel_originals/deeper/morel_originals", "Shop/Item 7/MOREL_ORIGINALS", "A/B/C",
                            "A/.Morel_Originals", "Other/.morel_orig_compress"});
        QTemporaryDir outside;
        mkdirs(outside.path(), {"x/.morel_originals"});
        // The link leads to a folder that does hold .morel_originals. Its absence from the result
        // shows that links are not followed out of the library.
        QVERIFY(QFile::link(outside.path() + "/x", lib.path() + "/linked"));
        QStringList found = imagemgr::find_internal_originals(lib.path());
        // The order of the search is not part of what is checked, so the list is sorted before the
        // comparison.
        found.sort();
        QCOMPARE(found, QStringList({lib.path() + "/A/.Morel_Originals", lib.path() + "/Shop/.morel_originals",
                                     lib.path() + "/Shop/Item 7/MOREL_ORIGINALS"}));
        // When the root itself is a backup folder, it is the whole answer, and the matching folder
        // below it is not listed.
        QTemporaryDir other;
        mkdirs(other.path(), {".morel_originals/sub/morel_originals"});
        QCOMPARE(imagemgr::find_internal_originals(other.path() + "/.morel_originals"),
                 QStringList{other.path() + "/.morel_originals"});

        write_state(lib.path(), {"/keep/me"});
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        // Seeding adds to the user's own entries and keeps them: /keep/me stays although it lies
        // outside the library. The merged list is sorted, in memory and in the file alike.
        QStringList expected = found + QStringList{"/keep/me"};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(w.state.noscan_paths, expected);
        QCOMPARE(imagemgr::ImageManagerState::load().noscan_paths, expected);
        // noscan_norm holds the paths after _norm_path, so a lookup has to normalise its path the
        // same way, while noscan and the tree's copy hold them as written.
        QVERIFY(w.noscan_norm.contains(imagemgr::_norm_path(lib.path() + "/Shop/.morel_originals")));
        QCOMPARE(w.left_panel->noscan, w.noscan);
    }

    // The warning waits for the event loop, so the constructor itself never opens a dialog. After
    // it, the default root replaces the missing one in the state, the text field and the saved
    // file.
    void missing_root_warns_then_takes_default() {
        write_state(_lib.path() + "/gone");
        ImageManagerWindow w;
        QCOMPARE(_seam.count("message"), 0);
        QCoreApplication::processEvents();
        QCOMPARE(_seam.count("message"), 1);
        QCOMPARE(SEAM_LAST(_seam, "message").args.value(0), QString("Missing Folder"));
        QCOMPARE(SEAM_LAST(_seam, "message").args.value(1), "Library root not found:\n" + _lib.path() + "/gone");
        QCOMPARE(w.state.library_root, imagemgr::_default_library_root());
        QCOMPARE(w.txt_root->text(), imagemgr::_default_library_root());
        QCOMPARE(imagemgr::ImageManagerState::load().library_root, imagemgr::_default_library_root());
        QVERIFY(!w.state.defaults_seeded);  // the seeding found no root and did nothing
        // Refresh Folders with a missing root: nothing, no message.
        w.state.library_root = _lib.path() + "/gone";
        w.refresh_left_tree_only();
        QCOMPARE(_seam.count("message"), 1);
    }

    // The noscan list lives in several places: the state and its file, the set w.noscan, its
    // normalised twin, the tree panel and the staged scan. A change or a reset has to reach them
    // all, or a folder would be skipped in one view and scanned in another.
    void noscan_change_and_reset_keep_everything_in_step() {
        write_state(_lib.path());
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        w.on_noscan_changed({"/b/x", "/B/x", "/a", "/b/x"});
        // Duplicates go, but /b/x and /B/x stay apart, since letter case counts. The order is by
        // code unit, so capital B (66) comes before a (97), which comes before b (98).
        const QStringList sorted{"/B/x", "/a", "/b/x"};
        QCOMPARE(w.state.noscan_paths, sorted);
        QCOMPARE(imagemgr::ImageManagerState::load().noscan_paths, sorted);
        QCOMPARE(w.noscan, QSet<QString>({"/b/x", "/B/x", "/a"}));
        QCOMPARE(w.left_panel->noscan, w.noscan);
        QCOMPARE(w.right_panel->pending_rebuild_args()->noscan_norm, w.noscan_norm);
        // The staged scan must be emptied as well; with its old list, the next load would still
        // skip the folders that were just released.
        w.reset_noscan();
        QVERIFY(w.noscan.isEmpty() && w.noscan_norm.isEmpty() && w.state.noscan_paths.isEmpty());
        QVERIFY(imagemgr::ImageManagerState::load().noscan_paths.isEmpty());
        QVERIFY(w.left_panel->noscan.isEmpty());
        QVERIFY(w.right_panel->pending_rebuild_args()->noscan_norm.isEmpty());
    }

    void pick_root_cancel_and_choose() {
        write_state(_lib.path(), {"/outside"});
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        // The raw bytes are compared after the cancel, so even a rewrite with other formatting or
        // order would be noticed.
        const QByteArray before = testenv::read_file(state_file());
        // No path is queued on the seam, so the folder chooser answers as if the user had
        // cancelled it.
        w.pick_library_root();  // cancelled
        QCOMPARE(w.state.library_root, _lib.path());
        QCOMPARE(testenv::read_file(state_file()), before);
        QTemporaryDir other;
        // The double slash and the trailing one are cleaned away, but .. is kept and not resolved:
        // other//sub/../ becomes other/sub/.. and not other. The folder sub is made on the next
        // line so that the path exists when it is picked.
        _seam.paths << other.path() + "//sub/../";
        QDir(other.path()).mkdir("sub");
        w.pick_library_root();
        QCOMPARE(w.state.library_root, other.path() + "/sub/..");
        QCOMPARE(w.txt_root->text(), w.state.library_root);
        // The noscan entries survive a change of root, even though /outside is in neither library.
        QCOMPARE(w.state.noscan_paths, QStringList{"/outside"});
    }

    // A state file that cannot be written (here a folder stands in its place,
    // as a full disk would refuse it) is a handled error: one line naming the
    // file and the cause, no stack, and the window keeps the choice.
    void a_state_file_that_cannot_be_written_is_one_line() {
        write_state(_lib.path(), {});
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        QVERIFY(QFile::remove(state_file()));
        // Creating a child makes a non-empty folder at the state file's own path, so the save of
        // the new root fails with the system's "Is a directory" text that is looked for below.
        QVERIFY(QDir().mkpath(state_file() + "/in_the_way"));
        // init() removes the state file with QFile::remove, which does not delete a folder, so the
        // obstacle has to go here. The guard also runs when a failed check returns early.
        const auto cleanup = qScopeGuard([] { QDir(state_file()).removeRecursively(); });
        QTemporaryDir other;
        _seam.paths << other.path();
        // Capturing starts right before the action and is read right after it, so output from
        // building the window does not count towards the single line.
        testenv::StderrCapture err;
        w.pick_library_root();
        const QString text = err.text();
        QCOMPARE(w.state.library_root, other.path());
        const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(state_file()) && lines.first().contains("Is a directory"), qPrintable(text));
        QVERIFY2(!text.contains("Stack"), qPrintable(text));
    }

    // Outside text never widens the window: a folder path of 300+ characters
    // (a 200-character folder name inside another) in the folder view, the
    // status line and the viewer leaves the width as it was.
    void long_folder_names_keep_the_window_width() {
        QTemporaryDir lib;
        // 120 + 1 + 200 + 7 = 328 characters even before the library path. Each single name stays
        // below the usual limit of 255 bytes, so the folder can really be created.
        const QString folder = lib.filePath(QString(120, 'p') + "/" + QString(200, 'n') + " folder");
        QVERIFY(QDir().mkpath(folder));
        const QString image = folder + "/" + QString(150, 'i') + ".png";
        QVERIFY(imgfix::write_split(image, 8, 8));
        QVERIFY(folder.size() > 300);
        write_state(lib.path());
        ImageManagerWindow w;
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        const int width = w.width();
        // Handling a layout request can post another one to a parent widget, so a few rounds are
        // run before the width is read. A single pass could miss a window that is still about to
        // grow.
        auto settle = [&] {
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
        };
        w.open_folder_in_ui(folder);
        settle();
        QCOMPARE(w.width(), width);
        // The width alone is not enough: a larger minimum hint would widen the window at a later
        // layout, so the hint must stay within it too.
        QVERIFY(w.minimumSizeHint().width() <= width);
        QCOMPARE(w.lbl_status->text(), "Open (UI): " + folder);
        QCOMPARE(w.lbl_status->toolTip(), "Open (UI): " + folder);
        // text() and the tooltip give the whole message, while shown_text() gives what is painted.
        // The ellipsis (U+2026) proves that the label was shortened to fit.
        QVERIFY(w.lbl_status->shown_text().contains(QChar(0x2026)));
        QCOMPARE(w.right_panel->folder_view->lbl_path->toolTip(), folder);
        as_host(w)._set_status_text("Compress complete. OK: 1 | Output: " + folder + "/compressed");
        settle();
        QCOMPARE(w.width(), width);
        w.open_viewer(image, {image}, 0);
        settle();
        QCOMPARE(w.width(), width);
        QVERIFY(w.minimumSizeHint().width() <= width);
    }

    // After a delete or a rename the feed's tiles and the search rows show
    // what is on disk; a stale row opens nothing and says so; the backup
    // folders never show as library folders.
    void pages_follow_what_is_on_disk() {
        QTemporaryDir lib;
        mkdirs(lib.path(), {"one/.morel_originals", "two"});
        // The picture in the backup folder carries a word found in no other name, so any search
        // hit for xyzzy could come from that folder alone.
        for (const char* n : {"one/a.png", "one/b.png", "two/c.png", "one/.morel_originals/xyzzy.png"})
            QVERIFY(imgfix::write_split(lib.filePath(n), 8, 8));
        write_state(lib.path());
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        w.action_view_library();
        QCoreApplication::processEvents();
        ImageFeedPanel* feed = w.right_panel->feed;
        // The scan runs on after the action returns. Both conditions are needed, as an idle feed
        // with no sections is also how it looks before the scan begins.
        QTRY_VERIFY(!feed->is_busy() && !feed->sections.isEmpty());
        QCOMPARE(feed->sections.keys(), (QStringList{lib.filePath("one"), lib.filePath("two")}));
        // The folder one does have .morel_originals below it, yet the tree must not offer to
        // expand it, because backup folders do not count as subfolders.
        QVERIFY(!left_tree::detail::has_subdirs(lib.filePath("one")));
        w.search_ctl->ensure_index_library(lib.path(), {});
        QCOMPARE(w.search_ctl->search("xyzzy"), QStringList());

        // Delete in the feed: the tile goes at once.
        FolderSectionWidget* one = feed->sections.value(lib.filePath("one"));
        one->list->item(0)->setSelected(true);
        // The confirmation takes its answer from this queue, so Yes has to be there before the
        // delete is called.
        _seam.buttons << QMessageBox::Yes;
        w.action_delete_selected();
        QVERIFY(!QFileInfo::exists(lib.filePath("one/a.png")));
        QCOMPARE(one->shown_paths(), QStringList{lib.filePath("one/b.png")});

        // Rename in the search results: the row and the feed's tile follow.
        w.right_panel->show_search_results({lib.filePath("one/b.png"), lib.filePath("two/c.png")}, "png", "test");
        SearchResultsPanel* results = w.right_panel->search_results;
        results->list->item(0)->setSelected(true);
        _seam.texts << "renamed.png";
        w.action_rename_selected();
        const QString renamed = lib.filePath("one/renamed.png");
        QVERIFY(QFileInfo::exists(renamed));
        QCOMPARE(results->paths(), (QStringList{renamed, lib.filePath("two/c.png")}));
        // The fallback is the new path, so an empty selection after the rename is accepted too; a
        // selection that still names the old path fails.
        QCOMPARE(results->get_selected_image_paths().value(0, renamed), renamed);
        QCOMPARE(one->shown_paths(), QStringList{renamed});
        // The remembered search is updated along with the visible rows. Otherwise going back to
        // the results would list the old name again.
        QCOMPARE(w.right_panel->last_search()->paths, (QStringList{renamed, lib.filePath("two/c.png")}));

        // A row whose file went away meanwhile: no viewer, a message, no row.
        w.right_panel->restore_last_search();
        // Deleted straight from disk, so the window is not told and the row stays stale until it
        // is used.
        QVERIFY(QFile::remove(lib.filePath("two/c.png")));
        _seam.reset();
        // The result rows are widgets set on the list's items, and the Open Viewer button belongs
        // to the row widget, not to the item. Item 1 is the row of two/c.png.
        auto* row = qobject_cast<imagemgr::search::detail::ResultRow*>(results->list->itemWidget(results->list->item(1)));
        QVERIFY(row);
        row->btn_open_viewer->click();
        QVERIFY(!w.viewer_page_shown());
        QCOMPARE(_seam.last("message")->args.value(0), QString("Open Viewer"));
        QVERIFY(_seam.last("message")->args.value(1).startsWith(lib.filePath("two/c.png")));
        QCOMPARE(results->paths(), QStringList{renamed});
    }

    // Moves out of the feed take the tiles with them, as a delete does, and
    // the status line says what was moved where; a copy leaves the tiles.
    void moves_and_pastes_follow_in_the_feed_data() {
        // The status column holds the fixed start of the report; the target folder, which differs
        // on each run, is added when it is compared.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<QString>("status");
        QTest::newRow("move to folder") << "move" << true << "Moved: 1 | Issues: 0 | Into: ";
        QTest::newRow("copy to folder") << "copy" << false << "Copied: 1 | Issues: 0 | Into: ";
        QTest::newRow("cut and paste") << "cut" << true << "Paste (moved): 1 | Failed: 0 | Into: ";
        QTest::newRow("copy and paste") << "paste" << false << "Paste (copied): 1 | Failed: 0 | Into: ";
    }
    void moves_and_pastes_follow_in_the_feed() {
        QFETCH(QString, how);
        QFETCH(bool, gone);
        QFETCH(QString, status);
        QTemporaryDir lib;
        QTemporaryDir elsewhere;
        mkdirs(lib.path(), {"one"});
        for (const char* n : {"one/a.png", "one/b.png"}) QVERIFY(imgfix::write_split(lib.filePath(n), 8, 8));
        write_state(lib.path());
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        w.action_view_library();
        QCoreApplication::processEvents();
        ImageFeedPanel* feed = w.right_panel->feed;
        QTRY_VERIFY(!feed->is_busy() && !feed->sections.isEmpty());
        FolderSectionWidget* one = feed->sections.value(lib.filePath("one"));
        one->list->item(0)->setSelected(true);
        _seam.reset();
        // One queued path serves all four rows: no folder is open in the window, so the paste
        // takes its target from the seam just as the two folder commands do.
        _seam.paths << elsewhere.path();
        if (how == "move") {
            // The move is given a Yes to go with its target folder, while the copy gets by with
            // the folder alone.
            _seam.buttons << QMessageBox::Yes;
            w.action_move_to_folder();
        } else if (how == "copy") {
            w.action_copy_to_folder();
        } else {
            // Cut and copy differ in what the paste does later: after a cut the source file and
            // its tile must be gone, after a copy both stay.
            how == "cut" ? w.action_cut() : w.action_copy();
            w.action_paste();
        }
        // Copies run on the batch worker: the command's report lands once they have ended.
        QTRY_COMPARE(w.lbl_status->text(), status + elsewhere.path());
        QCOMPARE(QFileInfo::exists(elsewhere.filePath("a.png")), true);
        QCOMPARE(QFileInfo::exists(lib.filePath("one/a.png")), !gone);
        // The tiles are compared as a full list, so a copy that dropped or doubled a tile fails as
        // well as a move that left one behind.
        const QStringList left = gone ? QStringList{lib.filePath("one/b.png")}
                                      : QStringList{lib.filePath("one/a.png"), lib.filePath("one/b.png")};
        QCOMPARE(one->shown_paths(), left);
    }

    // A link among the files that leads nowhere (to itself, or to nothing)
    // is still there: the viewer opens on it and names the cause, where a
    // file gone from disk is said to be gone.
    void broken_links_open_the_viewer_with_their_cause_data() {
        QTest::addColumn<bool>("loop");
        QTest::newRow("looping link") << true;
        QTest::newRow("dangling link") << false;
    }
    void broken_links_open_the_viewer_with_their_cause() {
        QFETCH(bool, loop);
        QTemporaryDir lib;
        const QString link = lib.filePath("broken.jpg");
        // For the loop the link's target is its own path, and following it fails with the system's
        // too-many-links error. The other link names a file that is never made. An existence test
        // that follows links says no to both.
        QVERIFY(QFile::link(loop ? link : lib.filePath("nowhere.jpg"), link));
        write_state(lib.path());
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        _seam.reset();
        w.open_viewer(link, {link}, 0);
        QCOMPARE(_seam.count("message"), 0);
        QVERIFY(w.viewer_page_shown());
        // The viewer gives the path with the system's own wording of the error, which tells the
        // two kinds of broken link apart.
        QCOMPARE(w.viewer->unreadable_reason(),
                 link + (loop ? ": Too many levels of symbolic links" : ": No such file or directory"));
        // Here there is no entry on disk at all, not even a link, so the window reports it in a
        // message.
        w.open_viewer(lib.filePath("gone.jpg"), {lib.filePath("gone.jpg")}, 0);
        QCOMPARE(_seam.last("message")->args.value(1), lib.filePath("gone.jpg") + "\n\nIt no longer exists.");
    }

    // Walks one window through welcome page, folder, feed, viewer and back. The steps build on
    // each other: the welcome page that the folder dismisses must still be gone when the feed is
    // shown, and Back must find the folder from the image, as the feed had cleared current_folder.
    void routing_welcome_viewer_and_reveals() {
        QTemporaryDir lib;
        mkdirs(lib.path(), {"one", "two"});
        for (const char* n : {"one/a.png", "one/b.png"}) imgfix::write_split(lib.filePath(n), 8, 8);
        write_state(lib.path());
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        // Asking for the feed before anything was loaded leaves the welcome page up; compare the
        // same call after a folder has been opened.
        w.show_feed();
        QVERIFY(w.welcome_shown());
        // A folder from the tree dismisses the welcome page for good.
        w.open_folder_in_ui(lib.filePath("one"));
        QVERIFY(!w.welcome_shown());
        QCOMPARE(w.current_folder.value_or(QString()), lib.filePath("one"));
        QCOMPARE(w.lbl_status->text(), "Open (UI): " + lib.filePath("one"));
        QVERIFY(w.menus->actions["sort_by_name"]->isEnabled());
        w.show_feed();
        QVERIFY(!w.welcome_shown());
        QVERIFY(!w.current_folder);
        QCOMPARE(w.right_panel->stack->currentIndex(), int(RightStackPanel::VIEW_FEED));
        // The viewer hides the toolbar and puts the menus in viewer mode.
        const QStringList images{lib.filePath("one/a.png"), lib.filePath("one/b.png")};
        w.open_viewer(images[1], images, 1);
        QVERIFY(w.viewer_page_shown());
        QVERIFY(w.main_toolbar()->isHidden());
        QVERIFY(w.menus->viewer_mode());
        QVERIFY(!w.menus->actions["view_library"]->isEnabled());
        // While the viewer is up, the selection is the image it shows, so commands act on that one
        // and not on tiles hidden behind it.
        QCOMPARE(w.get_selected_image_paths(), QStringList{images[1]});
        // Back: the folder of the image, its tile revealed by the deferred calls.
        as_host(w)._on_viewer_back_requested();
        QVERIFY(!w.viewer_page_shown());
        QVERIFY(!w.main_toolbar()->isHidden());
        QVERIFY(!w.menus->viewer_mode());
        QCOMPARE(w.current_folder.value_or(QString()), lib.filePath("one"));
        QListWidget* list = w.right_panel->folder_view->list;
        // The page has changed but the tile is not revealed yet; that step is queued, so it is
        // seen after the event loop has run.
        QVERIFY(!list->currentItem());
        QCoreApplication::processEvents();
        QVERIFY(list->currentItem());
        QCOMPARE(list->currentItem()->data(Qt::UserRole).toString(), images[1]);
        // The first reveal is wiped so that the second, timed one has to set the current tile
        // again. The wait of 80 ms leaves some slack over its 50 ms.
        list->clearSelection();
        list->setCurrentItem(nullptr);
        QTest::qWait(80);  // the 50 ms reveal runs too
        QCOMPARE(list->currentItem()->data(Qt::UserRole).toString(), images[1]);
        // Reveal compares exact text only.
        list->setCurrentItem(nullptr);
        // one//b.png is the same file to the system but a different text from the tile's path, so
        // no tile becomes current.
        as_host(w)._reveal_path_in_folder_view(lib.filePath("one//b.png"));
        QVERIFY(!list->currentItem());
    }

    // The viewer moving to another image brings the Edit menu along.
    void edit_menu_follows_each_shown_picture() {
        QTemporaryDir lib;
        mkdirs(lib.path(), {"one"});
        for (const char* n : {"one/a.png", "one/b.png"}) imgfix::write_split(lib.filePath(n), 8, 8);
        write_state(lib.path());
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        const QStringList images{lib.filePath("one/a.png"), lib.filePath("one/b.png")};
        w.open_viewer(images[0], images, 0);
        QAction* del = w.menus->selection_actions.value("edit_delete");
        QVERIFY(del);
        // The first picture must have arrived in the viewer, and its menu update must be done,
        // before the flag is changed below; a late update would switch the entry on by itself.
        QTRY_VERIFY(w.viewer->session_path() == images[0]);
        QCoreApplication::processEvents();
        // Forces the menu out of step on purpose. If the entry were still enabled, the test could
        // not tell an update from no update.
        w.menus->set_has_selection(false);
        w.viewer->open_images(images, 1);  // as its Next button does
        QVERIFY(!del->isEnabled());         // after the show, not inside it
        QTRY_VERIFY(del->isEnabled());
    }

    // Opening a folder selects it in the tree, and the tree's own selection signal opens the
    // folder again from inside the first call. The count of selectionChanged makes this nesting
    // visible, so a change in how the two are wired shows up here.
    void tree_reentry_lists_the_folder_twice() {
        QTemporaryDir lib;
        mkdirs(lib.path(), {"one", "two"});
        write_state(lib.path());
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        // The folders hold no media: Hide Empty would leave them out.
        w.left_panel->btn_unhide_empty->click();
        QTreeWidget* tree = w.left_panel->tree;
        QTreeWidgetItem* one = nullptr;
        QTreeWidgetItem* two = nullptr;
        // Items are found by the path in their user role, since the text shown in the tree need
        // not be the path.
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toString() == lib.filePath("one")) one = *it;
            if ((*it)->data(0, Qt::UserRole).toString() == lib.filePath("two")) two = *it;
        }
        QVERIFY(one && two);
        tree->setCurrentItem(two);  // the tree's own selection opens the folder
        QCOMPARE(w.current_folder.value_or(QString()), lib.filePath("two"));
        // The spy is created after the first selection, so opening the folder two is not counted.
        QSignalSpy listed(w.right_panel, &RightStackPanel::selectionChanged);
        w.open_folder_in_ui(lib.filePath("one"));
        QCOMPARE(listed.count(), 2);  // once here, once nested through the tree
        QCOMPARE(tree->currentItem(), one);
        QCOMPARE(w.current_folder.value_or(QString()), lib.filePath("one"));
        listed.clear();
        w.open_folder_in_ui(lib.filePath("one"));  // already current: no re-entry
        QCOMPARE(listed.count(), 1);
    }

    // Starting is a toggle with a delay. With nothing selected it only reports; with a selection
    // it opens the viewer at once and the slideshow begins later, from the event loop; called
    // again while running, it stops.
    void slideshow_starts_after_the_viewer_opened() {
        QTemporaryDir lib;
        for (const char* n : {"a.png", "b.png", "c.png"}) imgfix::write_split(lib.filePath(n), 8, 8);
        write_state(lib.path());
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        w.action_start_slideshow();
        QCOMPARE(w.lbl_status->text(), QString("Select at least one image to start slideshow."));
        w.open_folder_in_ui(lib.path());
        // Two of the three files are selected, so a size of 2 in the viewer shows that the
        // slideshow takes the selection and not the whole folder.
        w.right_panel->folder_view->list->item(1)->setSelected(true);
        w.right_panel->folder_view->list->item(2)->setSelected(true);
        w.action_start_slideshow();
        QVERIFY(w.viewer_page_shown());
        QCOMPARE(w.viewer->paths().size(), 2);
        QVERIFY(!w.viewer->slideshow_active());
        QTRY_VERIFY(w.viewer->slideshow_active());
        w.action_start_slideshow();
        QVERIFY(!w.viewer->slideshow_active());
    }

    // The results header names the images the index left out for their
    // names, in both scopes, as the feed's status does.
    void search_names_undecodable_images() {
        QTemporaryDir lib;
        testenv::write_file(lib.filePath("abcd one.jpg"), "x");
        // The name holds the lone byte E9, which is not valid UTF-8. A QString cannot carry it, so
        // the file is created through a byte path and not with the usual helper.
        std::ofstream((QFile::encodeName(lib.path()) + "/abcd\xE9.jpg").toStdString()) << "x";
        write_state(lib.path());
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        // The doubled backslash makes the expected header show the bad byte as the four characters
        // \xe9. The literal goes through fromUtf8 because of its dash.
        const QString note = QString::fromUtf8(" indexed) — Not shown (name not valid UTF-8): abcd\\xe9.jpg");
        // Both files are in the folder, but the count is 1 in either scope: the undecodable one is
        // named in the note and left out of the index.
        for (const QString scope : {"Entire Library (1", "This Folder (1"}) {
            // Index 0 is the folder scope and 1 the whole library. The folder scope has nothing to
            // search until a folder is open, hence the extra step on the next line.
            w.cmb_search_scope->setCurrentIndex(scope.startsWith("This") ? 0 : 1);
            if (scope.startsWith("This")) w.open_folder_in_ui(lib.path());
            w.txt_search->setText("abcd");
            w.btn_search->click();
            QCOMPARE(w.right_panel->search_results->list->count(), 1);
            const QString header = w.right_panel->search_results->lbl->text();
            QVERIFY2(header.endsWith("Scope: " + scope + note), qPrintable(header));
        }
        QCOMPARE(_seam.count("message"), 0);
    }

    // Typing arms a 250 ms timer once the text has three characters, and each further change
    // starts it over. The search itself runs when the timer fires or at once from the button,
    // which has the same lower limit of three.
    void search_debounce() {
        QTemporaryDir lib;
        for (const char* n : {"abcd one.jpg", "abc.jpg", "zzz.jpg"}) testenv::write_file(lib.filePath(n), "x");
        write_state(lib.path());
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        QSignalSpy fired(w.search_timer(), &QTimer::timeout);
        w.txt_search->setText("ab");
        QVERIFY(!w.search_timer()->isActive());
        w.txt_search->setText("abc");
        QVERIFY(w.search_timer()->isActive());
        QCOMPARE(w.search_timer()->interval(), 250);
        w.txt_search->setText("abcd");
        QVERIFY(fired.wait(2000));
        // Two texts armed the timer, abc and then abcd, yet it fires once, so the search for the
        // shorter text never ran on its own.
        QCOMPARE(fired.count(), 1);
        QCOMPARE(w.right_panel->stack->currentWidget(), w.right_panel->search_results);
        // Of the three files, abcd one.jpg alone contains abcd; abc.jpg would have matched the
        // earlier text as well.
        QCOMPARE(w.right_panel->search_results->list->count(), 1);
        QVERIFY(w.right_panel->search_results->lbl->text().contains("Entire Library (3 indexed)"));
        // Found before the feed was loaded: the results are not left behind the welcome page.
        QVERIFY(!w.welcome_shown());
        // Shortening below three characters cancels a pending search.
        w.txt_search->setText("zzz");
        QVERIFY(w.search_timer()->isActive());
        // The length is taken without the outer spaces: four characters are typed, but zz counts
        // as two, so the pending search is dropped.
        w.txt_search->setText(" zz ");
        QVERIFY(!w.search_timer()->isActive());
        // The scope change runs nothing; Enter with fewer than three does nothing.
        w.cmb_search_scope->setCurrentIndex(0);
        QCOMPARE(w.search_scope(), QString("folder"));
        // The text is still two characters long, so the button does nothing, although the folder
        // scope has no folder either. The message about that comes once the text is long enough.
        w.btn_search->click();
        QCOMPARE(_seam.count("message"), 0);
        w.txt_search->setText("zzz");
        w.btn_search->click();  // no folder open, nothing selected
        QCOMPARE(SEAM_LAST(_seam, "message").args.value(0), QString("Select a Folder"));
        // The feed empties the box and the pending search with it; never loaded, it is the welcome page.
        w.show_feed();
        QVERIFY(!w.search_timer()->isActive());
        QVERIFY(w.welcome_shown());
    }

    // Each row leaves the results in another way and says whether Back should lead to them. A
    // result opened in the viewer is remembered with its path, so its row is selected again; a
    // folder opened from a result is remembered without one.
    void return_to_search_data() {
        QTest::addColumn<QString>("path");  // how the search results were left
        QTest::addColumn<bool>("to_results");
        QTest::addColumn<bool>("row_selected");
        QTest::newRow("viewer from a result") << "viewer" << true << true;
        QTest::newRow("folder from a result, then Back") << "folder" << true << false;
        QTest::newRow("folder from a result, viewer, Back") << "folder+viewer" << true << false;
        QTest::newRow("tree folder clears the return") << "tree" << false << false;
        QTest::newRow("clear button") << "clear" << false << false;
    }
    void return_to_search() {
        QFETCH(QString, path);
        QFETCH(bool, to_results);
        QFETCH(bool, row_selected);
        QTemporaryDir lib;
        // The contents are PNG although the names end in .jpg, so the files hold real pictures
        // under the names the search expects.
        for (const char* n : {"cat one.jpg", "cat two.jpg"}) imgfix::write_split(lib.filePath(n), 8, 8, Qt::red, Qt::blue, "PNG");
        write_state(lib.path());
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        w.txt_search->setText("cat");
        w.btn_search->click();
        auto* results = w.right_panel->search_results;
        QCOMPARE(results->list->count(), 2);
        // The second row is used because the first could be current by default, and a restored
        // selection could then not be told from no restoring at all.
        const QString second = results->list->item(1)->data(Qt::UserRole).toString();
        if (path == "viewer") {
            w.open_viewer(second, {second}, 0);
            QVERIFY(w.routing().returns_to_search());
            QCOMPARE(w.routing().return_path().value_or(QString()), second);
            // Cleared so that a selected row at the end must come from the way back, not from what
            // was left in the list.
            results->list->clearSelection();
            as_host(w)._on_viewer_back_requested();
        } else if (path.startsWith("folder")) {
            w.open_folder_from_search(lib.path());
            QCOMPARE(w.lbl_status->text(), "Open (Search): " + lib.path());
            QVERIFY(w.routing().returns_to_search());
            QVERIFY(!w.routing().return_path());
            if (path == "folder+viewer") {
                // A double click on the tile is how the viewer is reached from the folder page.
                // The return to the search has to survive this extra step.
                Q_EMIT w.right_panel->folder_view->list->itemDoubleClicked(w.right_panel->folder_view->list->item(0));
                QVERIFY(w.viewer_page_shown());
                as_host(w)._on_viewer_back_requested();
            } else {
                w.right_panel->folder_view->btn_back->click();
            }
        } else if (path == "tree") {
            // Opening a folder from the tree starts a new path, so the later Back must not jump to
            // results the user has already left.
            w.open_folder_in_ui(lib.path());
            QVERIFY(!w.routing().returns_to_search() && !w.routing().return_path());
            w.right_panel->folder_view->btn_back->click();
        } else {
            w.btn_search_clear->click();
            QCOMPARE(w.lbl_status->text(), QString("Search cleared."));
            QVERIFY(w.txt_search->text().isEmpty());
            QVERIFY(!w.routing().returns_to_search());
        }
        QVERIFY(!w.viewer_page_shown());
        QCOMPARE(w.right_panel->stack->currentWidget() == results, to_results);
        // Checked as one value: the row is both current and selected, or the row of the table
        // expects that not to hold. Being current alone is not enough.
        if (to_results) QCOMPARE(results->list->currentRow() == 1 && results->list->item(1)->isSelected(), row_selected);
    }

    // The order of choice: exactly one selected image is revealed; otherwise a folder selected in
    // the tree is opened, then the current folder, and with none of these the user is asked.
    void explorer_exactly_one_rule_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("tree");   // "" or a folder selected in the tree
        QTest::addColumn<QString>("expect"); // "reveal", "open:tree", "open:current", "ask"
        QTest::newRow("one image") << 1 << "" << "reveal";
        QTest::newRow("two with tree folder") << 2 << "sub" << "open:tree";
        QTest::newRow("two, folder open") << 2 << "" << "open:current";
        QTest::newRow("none, nothing open: chooser") << 0 << "" << "ask";
    }
    void explorer_exactly_one_rule() {
        QFETCH(int, selected);
        QFETCH(QString, tree);
        QFETCH(QString, expect);
        QTemporaryDir lib;
        mkdirs(lib.path(), {"sub"});
        for (const char* n : {"a.png", "b.png"}) imgfix::write_split(lib.filePath(n), 8, 8);
        write_state(lib.path());
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        // Called on the panel and not on the window, so the tiles are listed while the window's
        // current_folder stays unset; the row that needs it sets it by hand.
        if (expect != "ask") w.right_panel->open_folder_in_ui(lib.path());
        if (expect == "open:current") w.current_folder = lib.path();
        for (int i = 0; i < selected; ++i) w.right_panel->folder_view->list->item(i)->setSelected(true);
        if (!tree.isEmpty()) {
            // The folder holds no media: Hide Empty would leave it out.
            w.left_panel->btn_unhide_empty->click();
            QTreeWidget* t = w.left_panel->tree;
            for (QTreeWidgetItemIterator it(t); *it; ++it)
                if ((*it)->data(0, Qt::UserRole).toString() == lib.filePath(tree)) {
                    // Without the blocker the tree would open the folder on selection, which would
                    // list its contents and lose the two selected tiles this row depends on.
                    const QSignalBlocker block(t);
                    t->setCurrentItem(*it);
                }
        }
        _seam.reset();
        w.action_open_in_explorer();
        if (expect == "reveal") {
            QCOMPARE(_seam.count("reveal_in_file_manager"), 1);
            QCOMPARE(SEAM_LAST(_seam, "reveal_in_file_manager").args.value(0), lib.filePath("a.png"));
            QCOMPARE(_seam.count("open_url"), 0);
        } else if (expect == "ask") {
            // No path is queued, so the chooser counts as cancelled, and nothing may be opened
            // after it.
            QCOMPARE(_seam.count("existing_directory"), 1);
            QCOMPARE(SEAM_LAST(_seam, "existing_directory").args.value(0), QString("Choose Folder"));
            QCOMPARE(_seam.count("open_url"), 0);
        } else {
            QCOMPARE(_seam.count("reveal_in_file_manager"), 0);
            QCOMPARE(_seam.count("open_url"), 1);
            const QString folder = expect == "open:tree" ? lib.filePath(tree) : lib.path();
            // The seam recorded the URL as text. Going through QUrl undoes any escaping, so the
            // comparison is between plain paths.
            QCOMPARE(QUrl(SEAM_LAST(_seam, "open_url").args.value(0)).toLocalFile(), folder);
        }
    }

    // Closing a window only hides it here, since it lives on the stack, so the same one can be
    // shown and closed again for each answer.
    void close_asks_first_and_no_keeps_window() {
        write_state(_lib.path());
        ImageManagerWindow w;
        w.show();
        QCoreApplication::processEvents();
        QVERIFY(w.close());  // no unsaved edits: closes without asking
        QCOMPARE(_seam.count("message"), 0);
        w.show();
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        w.viewer->edit_session.load_from_pil(img, _lib.path() + "/x.png");
        // Loading a picture alone is no edit; the flip makes the session unsaved, which is what
        // brings up the question.
        w.viewer->edit_session.apply_flip_h();
        _seam.buttons << QMessageBox::No;
        QVERIFY(!w.close());
        QCOMPARE(SEAM_LAST(_seam, "message").args.value(0), QString("Unsaved Edits"));
        QVERIFY(w.isVisible());
        _seam.buttons << QMessageBox::Yes;
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
    }

    void close_drops_queued_thumbnails() {
        QTemporaryDir lib;
        // 200 files keep the queue well filled, so thumbnails are still pending when it is read
        // right after the folder is opened.
        for (int i = 0; i < 200; ++i) testenv::write_file(lib.filePath(QString("f%1.jpg").arg(i)), "x");
        write_state(lib.path());
        ImageManagerWindow w;
        w.show();
        QCoreApplication::processEvents();
        w.open_folder_in_ui(lib.path());
        QVERIFY(w.right_panel->folder_view->pending_thumbnail_count() > 0);
        // Closing has to empty the queue itself; no events are run between this and the next check
        // that could drain it.
        QVERIFY(w.close());
        QCOMPARE(w.right_panel->folder_view->pending_thumbnail_count(), 0);
    }

    // Clear Thumbnail Cache reloads the folder view only while it is the page
    // shown; behind the feed it is listed anew before it shows again.
    void clear_thumbnail_cache_reloads_the_folder_view_on_show() {
        QTemporaryDir lib;
        for (int i = 0; i < 3; ++i) imgfix::write_split(lib.filePath(QString("f%1.png").arg(i)), 40, 30);
        write_state(lib.path());
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        FolderViewPanel* fv = w.right_panel->folder_view;
        w.open_folder_in_ui(lib.path());
        // Running jobs count too. Clearing while one was still at work would make the exact count
        // of 3 below depend on timing.
        QTRY_COMPARE(fv->pending_thumbnail_count() + fv->running_thumbnail_count(), 0);
        w.action_clear_thumbnail_cache();
        // All three are queued again at once because the folder view is the page shown.
        QCOMPARE(fv->pending_thumbnail_count(), 3);
        QTRY_COMPARE(fv->thumb_cache().size(), 3);
        QCOMPARE(w.lbl_status->text(), QString("Thumbnail cache cleared."));
        w.show_feed();
        w.action_clear_thumbnail_cache();
        // With the feed in front, nothing is queued and the cache stays empty; the reload is left
        // for when the folder view shows again.
        QCOMPARE(fv->pending_thumbnail_count(), 0);
        QVERIFY(fv->thumb_cache().isEmpty());
    }

    // With no current folder, a refresh looks at the selected image and adopts its folder. The
    // viewer's image counts as selected, so the hidden folder view is filled while the viewer
    // stays in front.
    void refresh_infers_folder_from_selection() {
        QTemporaryDir lib;
        mkdirs(lib.path(), {"one"});
        imgfix::write_split(lib.filePath("one/a.png"), 8, 8);
        write_state(lib.path());
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        w.refresh_current_folder_view();  // nothing current, nothing selected
        QVERIFY(!w.current_folder);
        // The viewer shows an image: its folder is adopted, the page stays.
        w.open_viewer(lib.filePath("one/a.png"), {lib.filePath("one/a.png")}, 0);
        w.refresh_current_folder_view();
        QCOMPARE(w.current_folder.value_or(QString()), lib.filePath("one"));
        QVERIFY(w.viewer_page_shown());
        QCOMPARE(w.right_panel->folder_view->current_folder.value_or(QString()), lib.filePath("one"));
    }

    void sort_commands_reach_the_folder_view() {
        QTemporaryDir lib;
        for (const char* n : {"a.jpg", "b.jpg"}) testenv::write_file(lib.filePath(n), "x");
        write_state(lib.path());
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        // Descending is not the order a fresh view would show, so b.jpg in first place proves that
        // the stored choice was used.
        w.action_sort_descending();  // no folder yet: stored for the next one
        w.open_folder_in_ui(lib.path());
        QCOMPARE(w.right_panel->folder_view->list->item(0)->text(), QString("b.jpg"));
        w.show_feed();
        w.action_sort_ascending();  // reloads the hidden folder
        QCOMPARE(w.right_panel->folder_view->list->item(0)->text(), QString("a.jpg"));
        // Opening the View menu brings its entries up to date.
        QMenu* view_menu = nullptr;
        for (QAction* a : w.menuBar()->actions())
            if (a->menu() && a->text() == "View") view_menu = a->menu();
        QVERIFY(view_menu);
        // Sets the sort entries to a wrong state while the feed is up. The signal that the menu is
        // about to open must correct it, since sorting does not apply to the feed.
        w.menus->set_folder_sort_enabled(true);
        Q_EMIT view_menu->aboutToShow();
        QVERIFY(!w.menus->actions["sort_by_size"]->isEnabled());
    }

    void thumb_slider_resizes_and_stages() {
        write_state(_lib.path());
        ImageManagerWindow w;
        QCoreApplication::processEvents();
        // Another scan staged: the slider's stages the library's again.
        w.right_panel->stage_feed_rebuild(QStringLiteral("/not/the/library"), {});
        w.sld_thumb->setValue(200);
        // For an icon size of 200 the grid cell is 200 + 40 = 240 wide and 200 + 70 = 270 high;
        // the extra height leaves room for the name.
        QCOMPARE(w.right_panel->folder_view->list->gridSize(), QSize(240, 270));
        QVERIFY(w.right_panel->pending_rebuild_args());
        // The staged scan now names the library's own root, so the foreign one staged above was
        // replaced and not merely given a new thumbnail size.
        QCOMPARE(w.right_panel->pending_rebuild_args()->library_root, w.state.library_root);
    }
};

MOREL_TEST_MAIN(TestImageManagerWindow)
#include "test_window.moc"
