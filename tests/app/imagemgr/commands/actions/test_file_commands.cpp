/*
 * Drives the delete, rename, rotate, cut, copy, paste, move and No-Scan commands on real files in
 * a temporary folder and checks both the files left on disk and the exact dialogs shown. Before a
 * test, a library with three pictures in src and an empty dst is laid out; host_on then builds a
 * fake host with an open folder and a selection, and the file commands on top of it. Dialogs go to
 * a recording seam: a test queues the answers, calls a command, then reads back the recorded
 * calls. Batch work runs inline, so copies can be checked as soon as the command returns, while
 * rotations finish later and are waited for. Answers are queued after host_on, because it resets
 * the seam.
 */
#include "app/imagemgr/commands/actions/file_commands.h"
#include "app/imagemgr/commands/actions/noscan_commands.h"
#include "app/imagemgr/commands/actions/viewer_access.h"
#include "app/imagemgr/library/folder_view_panel.h"
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/ui/ui_seam.h"
#include "../../fixtures.h"
#include "fake_host.h"
#include "support/test_env.h"
#include "support/seam_calls.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTemporaryDir>

#include <vips/vips8>

using imagemgr::actions::BatchJob;
using test_host::FakeHost;
using vips::VImage;

namespace {

// The sides differ so that a quarter turn shows in the size: 40 x 30 becomes 30 x 40. The left
// part is red, which lets a test tell a left turn from a right one. A failed QVERIFY returns from
// this helper, not from its caller.
void write_image(const QString& path) { QVERIFY(imgfix::write_split(path, 40, 30)); }

// Passed as a function to the folder panel, which calls it with the side length it wants.
QPixmap placeholder(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::gray);
    return pixmap;
}

}  // namespace

// Answers wait in the seam by kind: buttons for questions, texts for names and list choices, paths
// for the folder picker, box_answers for the conflict box. With none queued, a question takes its
// default button and a prompt counts as cancelled; several tests rely on that.
class TestFileCommands : public QObject {
    Q_OBJECT
    ui_seam::RecordingUiSeam _seam;
    // Declared after _seam and so destroyed before it: the seam it installs stays alive for as
    // long as it is installed.
    std::unique_ptr<ui_seam::ScopedUiSeam> _scoped;
    // The order of these three matters at destruction, which runs backwards: the commands go
    // first, then the host they refer to, then the folder with the files.
    std::unique_ptr<QTemporaryDir> _lib;
    std::unique_ptr<FakeHost> _host;
    std::unique_ptr<imagemgr::actions::FileCommands> _files;
    // Batch runs started since init(). host_on does not zero it, so a count spans every host made
    // within one test.
    int _jobs = 0;

    // Absolute path of an entry below the temporary library, or the library itself without an
    // argument. The entry need not exist.
    QString lib(const QString& rel = {}) { return rel.isEmpty() ? _lib->path() : _lib->filePath(rel); }

    // The host on the folder view of `folder` (none: the feed), the files
    // named in `selected` selected.
    FakeHost& host_on(const QString& folder, const QStringList& selected = {}) {
        // The old commands hold on to the old host, so they must go before that host is replaced.
        _files.reset();
        _host = std::make_unique<FakeHost>();
        _host->root = lib();
        // With no folder given, the optional stays unset, which is how the feed differs from a
        // folder with an empty name.
        if (!folder.isEmpty()) _host->folder = folder;
        _host->folder_page = !folder.isEmpty();
        // Names are joined to the folder, so they make sense only when one is given; tests that
        // start on the feed set the selection themselves with full paths.
        for (const QString& name : selected) _host->selection << QDir(folder).filePath(name);
        // Stands in for the worker: the job takes a control and returns a callable, and both are
        // run here on the calling thread. The default control carries neither a cancel flag nor a
        // progress callback.
        _host->command_hooks.run_batch = [this](QWidget*, const QString&, const BatchJob& job) {
            ++_jobs;
            job(imagemgr::ops::BatchControl{})();
        };
        _files = std::make_unique<imagemgr::actions::FileCommands>(*_host);
        // Clears the recorded calls, so that counts and last() in the test speak of the command
        // under test alone.
        _seam.reset();
        return *_host;
    }

    // A viewer of the host, not opened on anything.
    PhotoViewer& viewer_of(FakeHost& h) {
        // The window is the Qt parent and deletes the viewer; the host's pointer does not have to.
        h.viewer = new PhotoViewer(&h.window);
        return *h.viewer;
    }

    // The viewer page on `all`, showing the one at `index`: the selection is the shown file.
    PhotoViewer& viewer_on(FakeHost& h, const QStringList& all, int index) {
        PhotoViewer& viewer = viewer_of(h);
        imagemgr::actions::viewer_open_images(viewer, all, index);
        h.viewer_shown = true;
        // On the viewer page the commands act on the shown file alone, however many paths the
        // viewer can page through.
        h.selection = {all[index]};
        return viewer;
    }

private Q_SLOTS:
    // Installed once for the whole class; the tests share one seam and separate themselves by
    // resetting it.
    void initTestCase() { _scoped = std::make_unique<ui_seam::ScopedUiSeam>(&_seam); }

    // Qt Test calls this before each test function and again for each data row, so a row that
    // deletes or moves files cannot affect the next.
    void init() {
        _jobs = 0;
        _lib = std::make_unique<QTemporaryDir>();
        for (const char* n : {"src/a.jpg", "src/b.jpg", "src/c.jpg"}) {
            // The folder must exist before the first picture is written; mkpath also succeeds when
            // it is already there, so repeating it in the loop does no harm.
            QDir().mkpath(lib("src"));
            write_image(lib(n));
        }
        QDir().mkpath(lib("dst"));
    }

    // Takes down the commands before the host they were built on. The library stays until the next
    // init() replaces it.
    void cleanup() {
        _files.reset();
        _host.reset();
    }

    // ---- delete ----

    void delete_question_and_default_no_data() {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << QStringList{"a.jpg"} << "Delete 1 selected file?\n\nThis cannot be undone.";
        QTest::newRow("two") << QStringList{"a.jpg", "b.jpg"} << "Delete 2 selected files?\n\nThis cannot be undone.";
    }

    // Pins the wording for one and for several files, and that the default answer leaves the
    // folder as it was.
    void delete_question_and_default_no() {
        QFETCH(QStringList, selected);
        QFETCH(QString, text);
        host_on(lib("src"), selected);
        _files->delete_selected();  // no answer queued: the default No
        const auto* q = _seam.last("message");
        QCOMPARE(q->args, (QStringList{"Delete Files", text}));
        QCOMPARE(q->default_button, QMessageBox::No);
        QCOMPARE(testenv::entry_names(lib("src")), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    }

    // Three selected files meet three outcomes: a.jpg is deleted, b.jpg fails as a directory,
    // c.jpg is already gone. The counts therefore add up to 2, not 3.
    void delete_keeps_a_folder_and_warns() {
        host_on(lib("src"), {"a.jpg", "b.jpg", "c.jpg"});
        QFile::remove(lib("src/b.jpg"));
        QVERIFY(QDir().mkdir(lib("src/b.jpg")));  // a folder where the file was
        QFile::remove(lib("src/c.jpg"));          // gone meanwhile: neither counted nor listed
        // Queued for the question; the warning that follows finds no answer waiting and takes its
        // default.
        _seam.buttons << QMessageBox::Yes;
        _files->delete_selected();
        QVERIFY(QFileInfo(lib("src/b.jpg")).isDir());
        QVERIFY(!QFileInfo::exists(lib("src/a.jpg")));
        const auto* warn = _seam.last("message");
        QCOMPARE(warn->args[0], QString("Some files could not be deleted"));
        QCOMPARE(warn->args[1], "Deleted: 1\nFailed: 1\n\nDetails:\n" + lib("src/b.jpg") +
                                    "\n  IsADirectory(21, 'Is a directory')");
    }

    // Where the viewer lands after a deletion out of three. Deleting index 1 leaves two paths and
    // the next picture slides into index 1; deleting index 2 has no next one, so the index drops
    // to 1. A failed deletion keeps all three and the index.
    void delete_on_the_viewer_page_data() {
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("blocked");  // the shown file cannot be removed
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::newRow("middle") << 1 << false << 2 << 1;
        QTest::newRow("last") << 2 << false << 2 << 1;
        QTest::newRow("undeletable stays") << 1 << true << 3 << 1;
    }

    void delete_on_the_viewer_page() {
        QFETCH(int, shown);
        QFETCH(bool, blocked);
        QFETCH(int, count);
        QFETCH(int, index);
        const QStringList all{lib("src/a.jpg"), lib("src/b.jpg"), lib("src/c.jpg")};
        FakeHost& h = host_on({});
        PhotoViewer& viewer = viewer_on(h, all, shown);
        // Swapped for a folder only once the viewer is on it, so that the deletion itself is what
        // fails.
        if (blocked) {
            QFile::remove(all[shown]);
            QVERIFY(QDir().mkdir(all[shown]));
        }
        _seam.reset();
        _seam.buttons << QMessageBox::Yes;
        _files->delete_selected();
        QCOMPARE(viewer.paths().size(), count);
        QCOMPARE(viewer.current_index(), index);
        // The question alone on success, the question and the failure warning when the file could
        // not be removed.
        QCOMPARE(_seam.count("message"), blocked ? 2 : 1);
        QVERIFY(h.viewer_page_shown());
    }

    // ---- rename ----

    void rename_checks_data() {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("answer");  // empty: cancelled
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");  // empty: none
        QTest::newRow("two selected") << QStringList{"a.jpg", "b.jpg"} << "" << "Rename"
                                      << "Select exactly one file to rename.";
        QTest::newRow("cancelled") << QStringList{"a.jpg"} << "" << "" << "";
        // Blanks around the answer are dropped before the comparison, so this is the old name
        // again and ends without a rename or a message.
        QTest::newRow("unchanged with blanks") << QStringList{"a.jpg"} << "  a.jpg " << "" << "";
        QTest::newRow("blanks") << QStringList{"a.jpg"} << "   " << "" << "";
        QTest::newRow("separator") << QStringList{"a.jpg"} << "x/y.jpg" << "Rename"
                                   << "Name must not include folder separators.";
        QTest::newRow("backslash") << QStringList{"a.jpg"} << "x\\y.jpg" << "Rename"
                                   << "Name must not include folder separators.";
        QTest::newRow("exists") << QStringList{"a.jpg"} << "b.jpg" << "Rename" << "A file with that name already exists.";
        // A dot resolves to the folder itself, which exists, so the check for an existing target
        // catches it without a rule of its own.
        QTest::newRow("dot") << QStringList{"a.jpg"} << "." << "Rename" << "A file with that name already exists.";
    }

    // In every row the rename must stop before the disk is touched. Only the size of the selected
    // column is used; the paths come from the list built below.
    void rename_checks() {
        QFETCH(QStringList, selected);
        QFETCH(QString, answer);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // From the feed's point of view: the viewer page with the image, or
        // two selected in the search results, reach the dialog.
        const QStringList all{lib("src/a.jpg"), lib("src/b.jpg")};
        FakeHost& h = host_on({});
        if (selected.size() == 1) {
            viewer_on(h, all, 0);
        } else {
            h.selection = all;
            h.folder_page = false;  // the search results are shown
        }
        _seam.reset();
        // An empty answer is not queued at all, because the seam reports a cancelled prompt when
        // it has no text waiting.
        if (!answer.isEmpty()) _seam.texts << answer;
        _files->rename_selected();
        // The third argument is the text the prompt starts with, the present file name.
        if (selected.size() == 1) QCOMPARE(SEAM_LAST(_seam, "get_text").args, (QStringList{"Rename", "New name:", "a.jpg"}));
        const auto* box = _seam.last("message");
        const QStringList expected = message.isEmpty() ? QStringList{} : QStringList{title, message};
        // No recorded message compares as an empty list, so the silent rows and the ones with a
        // message share one check.
        QCOMPARE(box ? box->args : QStringList{}, expected);
        QCOMPARE(testenv::entry_names(lib("src")), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    }

    // A rename from the viewer must carry through every holder of the old path: the viewer's list
    // keeps its order, the edit session follows, and the host is told the old and new pair. The
    // host started without a folder and ends on the one holding the file.
    void rename_in_the_viewer_and_reveal() {
        const QStringList all{lib("src/a.jpg"), lib("src/b.jpg")};
        FakeHost& h = host_on({});
        PhotoViewer& viewer = viewer_on(h, all, 0);
        _seam.texts << "z.png";
        _files->rename_selected();
        QCOMPARE(testenv::entry_names(lib("src")), (QStringList{"b.jpg", "c.jpg", "z.png"}));
        QCOMPARE(viewer.paths(), (QStringList{lib("src/z.png"), lib("src/b.jpg")}));
        QCOMPARE(viewer.edit_session.path(), lib("src/z.png"));
        QCOMPARE(h.folder.value_or(QString()), lib("src"));
        QCOMPARE(h.renamed, (QList<std::pair<QString, QString>>{{lib("src/a.jpg"), lib("src/z.png")}}));
        QVERIFY(h.folder_refreshes > 0);
        // The reveal waits for the event loop, so it comes after the refresh: at this point the
        // folder has been refreshed but nothing is revealed yet.
        QVERIFY(h.revealed.isEmpty());
        QCoreApplication::processEvents();  // the 0 ms reveal
        QCOMPARE(h.revealed, QStringList{lib("src/z.png")});
    }

    // Two selected files are refused elsewhere, but on the folder page the panel takes the rename
    // over with its own editor in the list. Neither the name prompt nor a message may then appear.
    void rename_hands_over_to_the_folder_view() {
        FakeHost& h = host_on(lib("src"), {"b.jpg", "c.jpg"});
        h.panel = new FolderViewPanel(placeholder, &h.window);
        h.panel->open_folder(lib("src"));
        QListWidget* list = h.panel->list;
        QCOMPARE(list->count(), 3);
        // The panel's list has a selection apart from the host's, so both are set up.
        list->item(1)->setSelected(true);
        list->item(2)->setSelected(true);
        _files->rename_selected();
        QCOMPARE(_seam.count("get_text"), 0);
        QCOMPARE(_seam.count("message"), 0);
        // An editor opened by ordinary editing is not a persistent one in Qt, so a line edit found
        // below the list counts just as well.
        QVERIFY(list->isPersistentEditorOpen(list->item(1)) || list->findChild<QLineEdit*>());
        QVERIFY(h.panel->rename_session_active());
    }

    // ---- rotate ----

    // A file that is gone or cannot be read is not rotated, and the user is told why.
    void rotate_turns_the_file_and_says_why_not() {
        FakeHost& h = host_on({});
        PhotoViewer& viewer = viewer_of(h);
        // An empty path is ignored without a word.
        _files->rotate_path_via_viewer("", image_io::Turn::Left);
        QCOMPARE(_seam.count("message"), 0);
        // A missing file is reported before the call returns, so it is checked at once; an
        // unreadable one is found out later and has to be waited for.
        _files->rotate_path_via_viewer(lib("src/gone.jpg"), image_io::Turn::Left);
        QCOMPARE(_seam.last("message")->args,
                 (QStringList{"Rotate", lib("src/gone.jpg") + "\n\nIt no longer exists."}));
        testenv::write_file(lib("src/broken.jpg"), "not a picture");
        _files->rotate_path_via_viewer(lib("src/broken.jpg"), image_io::Turn::Left);
        // The second message: the first was the one about the missing file.
        QTRY_COMPARE(_seam.count("message"), 2);
        QCOMPARE(_seam.last("message")->args.value(0), QString("Rotate"));
        QVERIFY(_seam.last("message")->args.value(1).startsWith(lib("src/broken.jpg") + "\n\n"));
        // The failed turn must not have written anything over the file.
        QCOMPARE(testenv::read_file(lib("src/broken.jpg")), QByteArray("not a picture"));
        _seam.reset();
        _files->rotate_path_via_viewer(lib("src/a.jpg"), image_io::Turn::Right);
        // By default QImageReader reports the stored size without applying an orientation tag, so
        // 30 x 40 means the pixels themselves were turned.
        QTRY_COMPARE(QImageReader(lib("src/a.jpg")).size(), QSize(30, 40));
        // The file is turned on disk; the viewer is not opened on it.
        QVERIFY(viewer.paths().isEmpty());
        QVERIFY(!h.viewer_page_shown());
        QCOMPARE(_seam.count("message"), 0);
    }

    // Each turn is its own save: the second file's is never taken for the first's.
    void rotate_two_tiles_in_turn() {
        // The two turns are asked for back to back, without waiting for the first save.
        host_on(lib("src"));
        // The bytes before any turn, to compare with the kept originals at the end.
        const QByteArray a = testenv::read_file(lib("src/a.jpg"));
        const QByteArray b = testenv::read_file(lib("src/b.jpg"));
        _files->rotate_path_via_viewer(lib("src/a.jpg"), image_io::Turn::Right);
        _files->rotate_path_via_viewer(lib("src/b.jpg"), image_io::Turn::Right);
        // Only the second file is waited for. The saves finish in the order they were asked for,
        // so the first must be turned by then as well.
        QTRY_COMPARE(QImageReader(lib("src/b.jpg")).size(), QSize(30, 40));
        QCOMPARE(QImageReader(lib("src/a.jpg")).size(), QSize(30, 40));
        // Asked again at once: the turn after sees the one before.
        _files->rotate_path_via_viewer(lib("src/a.jpg"), image_io::Turn::Left);
        // Red starts on the left. The right turn brought it to the top, the first left turn takes
        // it back to the left, the second to the bottom. The size is 30 x 40 before these two
        // turns and after them, so the pixel near the bottom edge decides.
        _files->rotate_path_via_viewer(lib("src/a.jpg"), image_io::Turn::Left);
        QTRY_COMPARE(QImageReader(lib("src/a.jpg")).size(), QSize(30, 40));
        // Right, left, left: red, first on the left, is now at the bottom.
        QTRY_VERIFY(QImage(lib("src/a.jpg")).pixelColor(15, 35).red() > 200);
        QCOMPARE(_seam.count("message"), 0);
        // The kept original is the file before its first turn: three turns of a.jpg have not
        // replaced it with a turned version.
        QCOMPARE(testenv::read_file(lib("src/.morel_originals/a.jpg")), a);
        QCOMPARE(testenv::read_file(lib("src/.morel_originals/b.jpg")), b);
    }

    // The viewer on the file shows it turned.
    void rotate_shows_the_turned_file_in_the_viewer() {
        FakeHost& h = host_on(lib("src"));
        PhotoViewer& viewer = viewer_of(h);
        viewer.open_single(lib("src/a.jpg"));
        // Fixes the size before the turn, so the later wait proves that the preview was loaded
        // anew.
        QCOMPARE(viewer.edit_session.preview().size(), QSize(40, 30));
        _files->rotate_path_via_viewer(lib("src/a.jpg"), image_io::Turn::Left);
        QTRY_COMPARE(viewer.edit_session.preview().size(), QSize(30, 40));
        QCOMPARE(viewer.session_path(), lib("src/a.jpg"));
        QCOMPARE(_seam.count("message"), 0);
    }

    // The two cut files must be refused; the whole animation must turn. The flag also decides how
    // the GIF is built: an animation if it is to turn, a single frame with its end cut off if not.
    void rotate_never_cuts_a_picture_short_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("turned");
        QTest::newRow("BMP cut in its rows") << "cut.bmp" << false;
        QTest::newRow("GIF cut in its data") << "cut.gif" << false;
        QTest::newRow("animated GIF") << "anim.gif" << true;
    }

    // A picture the image library cannot read whole is left byte for byte; an
    // animation turns with every frame.
    void rotate_never_cuts_a_picture_short() {
        QFETCH(QString, name);
        QFETCH(bool, turned);
        const QString path = lib("src/" + name);
        // One strip 30 wide and 60 high, which is three frames of 20 rows if a page height is set.
        // Adding the colour yields floating point in libvips, hence the cast back to 8 bits before
        // saving.
        const VImage frames = (VImage::black(30, 60, VImage::option()->set("bands", 3)) + std::vector<double>{10, 200, 30})
                                  .cast(VIPS_FORMAT_UCHAR)
                                  .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        QByteArray bytes;
        if (name.endsWith(".bmp")) {
            QImage img(60, 40, QImage::Format_RGB888);
            img.fill(Qt::darkCyan);
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "BMP");
            // The header stays whole and still promises 40 rows, but the last third of the bytes
            // is gone, so only reading the pixels can reveal the cut.
            bytes.chop(bytes.size() / 3);
        } else {
            VImage img = frames.copy();
            // Set on the copy, not on the shared strip. 60 rows with a page height of 20 are saved
            // as 3 frames; without it the GIF has one frame of 30 x 60.
            if (turned) img.set(VIPS_META_PAGE_HEIGHT, 20);
            void* data = nullptr;
            size_t len = 0;
            img.write_to_buffer(".gif", &data, &len, nullptr);
            bytes = QByteArray(static_cast<const char*>(data), qsizetype(len));
            // The buffer was allocated by libvips and belongs to the caller. QByteArray has made
            // its own copy by now.
            g_free(data);
            if (!turned) bytes.chop(bytes.size() / 4);
        }
        testenv::write_file(path, bytes);
        host_on(lib("src"));
        _files->rotate_path_via_viewer(path, image_io::Turn::Right);
        if (!turned) {
            QTRY_COMPARE(_seam.count("message"), 1);
            const QString text = _seam.last("message")->args.value(1);
            // Only the start is pinned, up to the bracket, because the reason inside it depends on
            // the format.
            QVERIFY2(text.startsWith(path + "\n\nIt cannot be read as a picture ("), qPrintable(text));
            QCOMPARE(testenv::read_file(path), bytes);
            return;
        }
        QTRY_VERIFY(testenv::read_file(path) != bytes);
        const QByteArray out = testenv::read_file(path);
        // n = -1 loads every frame; the default would load just the first. libvips reads from the
        // given memory without copying it, so the bytes must outlive the image.
        const VImage back = VImage::new_from_buffer(out.constData(), size_t(out.size()), "", VImage::option()->set("n", -1));
        QCOMPARE(back.get_int(VIPS_META_N_PAGES), 3);
        // Each frame turned from 30 x 20 to 20 x 30. Turning the whole strip in one piece would
        // have given a width of 60 instead.
        QCOMPARE(back.width(), 20);
        QCOMPARE(back.get_int(VIPS_META_PAGE_HEIGHT), 30);
        QCOMPARE(_seam.count("message"), 0);
    }

    // ---- cut, copy, paste ----

    void paste_state_table_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("conflict");
        QTest::addColumn<bool>("kept");
        QTest::newRow("copy keeps") << "copy" << false << true;
        QTest::newRow("cut empties") << "cut" << false << false;
        QTest::newRow("cut empties after failures") << "cut" << true << false;
    }

    void paste_state_table() {
        QFETCH(QString, mode);
        QFETCH(bool, conflict);
        QFETCH(bool, kept);
        FakeHost& h = host_on(lib("src"), {"a.jpg", "b.jpg"});
        // Nothing has been cut or copied yet, which must give a message and not an empty run.
        _files->paste();
        QCOMPARE(SEAM_LAST(_seam, "message").args, (QStringList{"Paste", "Nothing to paste."}));
        mode == "cut" ? _files->cut() : _files->copy();
        if (conflict) testenv::write_file(lib("dst/b.jpg"), "old");
        // The paste goes to whatever folder is open at that moment, not the one the files were
        // taken from.
        h.folder = lib("dst");
        _seam.reset();
        _files->paste();
        QCOMPARE(_files->clipboard.has_items(), kept);
        QCOMPARE(QFileInfo::exists(lib("src/a.jpg")), mode == "copy");
        QVERIFY(QFileInfo::exists(lib("dst/a.jpg")));
        // b.jpg meets a file of its name: paste does not ask but lists it as failed, leaving both
        // files as they were, while a.jpg is still moved.
        if (conflict) {
            QCOMPARE(testenv::read_file(lib("dst/b.jpg")), QByteArray("old"));
            QVERIFY(QFileInfo::exists(lib("src/b.jpg")));
            QCOMPARE(SEAM_LAST(_seam, "message").args,
                     (QStringList{"Paste completed with errors", "Done: 1\nFailed: 1\n\n" + lib("src/b.jpg") +
                                                                    "\n  Target exists: " + lib("dst/b.jpg")}));
        } else {
            QCOMPARE(_seam.count("message"), 0);
        }
        // Copies run on the worker as one run; moves within the volume are renames here.
        QCOMPARE(_jobs, mode == "copy" ? 1 : 0);
    }

    // Both files fail, each for its own reason. a.jpg would land on itself and is reported as an
    // existing target, b.jpg no longer exists as a source, and the missing source does not stop
    // the report on the other.
    void paste_into_own_folder_and_missing_source() {
        host_on(lib("src"), {"a.jpg", "b.jpg"});
        _files->copy();
        QFile::remove(lib("src/b.jpg"));
        _files->paste();  // the open folder is the sources' own
        QCOMPARE(SEAM_LAST(_seam, "message").args[1], "Done: 0\nFailed: 2\n\n" + lib("src/a.jpg") + "\n  Target exists: " +
                                                     lib("src/a.jpg") + "\n" + lib("src/b.jpg") + "\n  Source missing");
        QCOMPARE(testenv::entry_names(lib("src")), (QStringList{"a.jpg", "c.jpg"}));
    }

    void paste_on_the_feed_asks_for_a_folder() {
        FakeHost& h = host_on(lib("src"), {"a.jpg"});
        _files->cut();
        h.show_feed();
        h.folder.reset();  // the feed has no open folder
        _seam.reset();
        _files->paste();  // picker cancelled
        QCOMPARE(SEAM_LAST(_seam, "existing_directory").args[0], QString("Paste into folder"));
        // Cancelling the picker does not spend the cut; the files can still be pasted elsewhere.
        QCOMPARE(_files->clipboard.mode().value_or(QString()), QString("cut"));
        QCOMPARE(_seam.count("message"), 0);
    }

    // ---- move and copy to folder ----

    void conflict_policy_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("button");  // 0 overwrite, 1 skip, 2 cancel
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("a_content");  // in dst after the run
        QTest::addColumn<QString>("b_content");
        for (const char* op : {"move", "copy"}) {
            const QString o = op;
            QTest::addRow("%s overwrite", op) << o << 0 << false << 2 << "new" << "new";
            QTest::addRow("%s overwrite all", op) << o << 0 << true << 1 << "new" << "new";
            QTest::addRow("%s skip", op) << o << 1 << false << 2 << "old" << "old";
            QTest::addRow("%s skip all", op) << o << 1 << true << 1 << "old" << "old";
            QTest::addRow("%s cancel", op) << o << 2 << false << 1 << "old" << "old";
            QTest::addRow("%s cancel ticked", op) << o << 2 << true << 1 << "old" << "old";
        }
    }

    void conflict_policy() {
        QFETCH(QString, op);
        QFETCH(int, button);
        QFETCH(bool, tick);
        QFETCH(int, asked);
        QFETCH(QString, a_content);
        QFETCH(QString, b_content);
        const bool moving = op == "move";
        // The contents are plain text, since moving and copying do not look at them and old and
        // new are then easy to tell apart.
        testenv::write_file(lib("src/a.jpg"), "new");
        testenv::write_file(lib("src/b.jpg"), "new");
        testenv::write_file(lib("dst/a.jpg"), "old");
        testenv::write_file(lib("dst/b.jpg"), "old");
        FakeHost& h = host_on(lib("src"), {"a.jpg", "b.jpg", "c.jpg"});
        _seam.paths << lib("dst");
        // A move asks for confirmation after the picker; a copy goes ahead, so an answer queued
        // for it would be left over.
        if (moving) _seam.buttons << QMessageBox::Yes;
        // One answer for each possible conflict; where a single question is expected, the second
        // stays unused.
        for (int i = 0; i < 2; ++i) _seam.box_answers << ui_seam::CustomBoxAnswer{button, tick};
        const QStringList selection = h.get_selected_image_paths();
        QCOMPARE(selection.size(), 3);
        moving ? _files->move_to_folder() : _files->copy_to_folder();
        QCOMPARE(_seam.count("custom_box"), asked);
        // The first conflict box is wanted, the one about a.jpg; last() would give the one about
        // b.jpg in the rows that ask twice.
        const ui_seam::RecordingUiSeam::Call* box = nullptr;
        for (const auto& call : _seam.calls)
            if (call.kind == "custom_box" && !box) box = &call;
        QCOMPARE(box->box.title, QString("File Already Exists"));
        QCOMPARE(box->box.text, QString("The destination already has:\na.jpg"));
        QCOMPARE(box->box.informative, "Do you want to overwrite it during this " + op + "?");
        QCOMPARE(box->box.check_text, QString("Apply to all conflicts"));
        QCOMPARE(box->box.buttons[1].role, QMessageBox::DestructiveRole);
        QCOMPARE(QString(testenv::read_file(lib("dst/a.jpg"))), a_content);
        QCOMPARE(QString(testenv::read_file(lib("dst/b.jpg"))), b_content);
        // c.jpg has no conflict: done unless the run was cancelled before it.
        QCOMPARE(QFileInfo::exists(lib("dst/c.jpg")), button != 2);
        // Move refreshes, even after Cancel; Copy never.
        QCOMPARE(h.folder_refreshes > 0, moving);
        const auto* warn = _seam.last("message");
        // Skipped files are listed as issues, so c.jpg is the 1 done and the other two are the 2
        // issues. With Overwrite or Cancel no closing message follows.
        if (button == 1) {
            QCOMPARE(warn->args[0], QString(moving ? "Move completed with issues" : "Copy completed with issues"));
            QCOMPARE(warn->args[1], QString(moving ? "Moved: 1" : "Copied: 1") + "\nIssues: 2\n\n" + lib("src/a.jpg") +
                                        "\n  Skipped (exists): " + lib("dst/a.jpg") + "\n" + lib("src/b.jpg") +
                                        "\n  Skipped (exists): " + lib("dst/b.jpg"));
        } else if (moving) {
            QCOMPARE(warn->args[0], QString("Move Files"));  // only the question
        } else {
            QVERIFY(!warn);
        }
    }

    void copies_run_as_one_run_with_progress_and_cancel_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("whole run") << false;
        QTest::newRow("cancelled") << true;
    }

    void copies_run_as_one_run_with_progress_and_cancel() {
        QFETCH(bool, cancel);
        FakeHost& h = host_on(lib("src"), {"a.jpg", "b.jpg", "c.jpg"});
        QList<std::pair<int, int>> progress;
        QString text;
        // Replaces the hook after the commands were built, which works because they look it up on
        // the host when they run. It counts the run itself, as the default hook no longer does.
        h.command_hooks.run_batch = [&](QWidget*, const QString& working, const BatchJob& job) {
            ++_jobs;
            text = working;
            // Already set before the job starts in the cancelled row. Flag and control are locals
            // here, which is enough because the job finishes inside this call.
            std::atomic<bool> stop{cancel};
            imagemgr::ops::BatchControl control;
            control.cancel = &stop;
            control.progress = [&](int done_files, int total) { progress.append({done_files, total}); };
            job(control)();
        };
        _seam.paths << lib("dst");
        _files->copy_to_folder();
        QCOMPARE(_jobs, 1);
        QCOMPARE(text, QString("Copying 3 file(s)"));
        if (cancel) {
            // Cancel starts no further file: nothing copied, nothing to report.
            QCOMPARE(testenv::entry_names(lib("dst")), QStringList{});
            QVERIFY(progress.isEmpty());
            QCOMPARE(_seam.count("message"), 0);
        } else {
            QCOMPARE(testenv::entry_names(lib("dst")), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
            QCOMPARE(progress.last(), (std::pair<int, int>{3, 3}));
        }
    }

    // The chosen folder is the files' own and the answer is Overwrite for all. Overwriting would
    // remove the very file being moved, so the same-file check has to win over the answer.
    void own_folder_overwrite_keeps_every_file() {
        const QByteArray a = testenv::read_file(lib("src/a.jpg"));
        host_on(lib("src"), {"a.jpg", "b.jpg"});
        _seam.paths << lib("src");
        _seam.buttons << QMessageBox::Yes;
        _seam.box_answers << ui_seam::CustomBoxAnswer{0, true};
        _files->move_to_folder();
        QCOMPARE(testenv::entry_names(lib("src")), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
        QCOMPARE(testenv::read_file(lib("src/a.jpg")), a);
        QCOMPARE(SEAM_LAST(_seam, "message").args[1], "Moved: 0\nIssues: 2\n\n" + lib("src/a.jpg") +
                                                     "\n  Skipped (same file): " + lib("src/a.jpg") + "\n" +
                                                     lib("src/b.jpg") + "\n  Skipped (same file): " + lib("src/b.jpg"));
    }

    // After a move, the first file exists only in dst, so the second must not replace it and stays
    // where it was. After a copy, both sources are still there, so the second may replace the
    // first in dst.
    void a_name_met_twice_never_loses_the_first_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("in_dst");      // what dst/a.jpg holds afterwards
        QTest::addColumn<bool>("second_stays");   // the second source is still there
        QTest::addColumn<QString>("issue");       // the one issue listed, or none
        QTest::newRow("move") << "move" << "first" << true << "Skipped (moved there in this run): ";
        QTest::newRow("copy") << "copy" << "second" << true << "";
    }

    void a_name_met_twice_never_loses_the_first() {
        // Two selected files named alike, Overwrite for all: a move would
        // put the second over the first, whose source is gone by then.
        QFETCH(QString, op);
        QFETCH(QString, in_dst);
        QFETCH(bool, second_stays);
        QFETCH(QString, issue);
        QVERIFY(QDir().mkpath(lib("other")));
        testenv::write_file(lib("src/a.jpg"), "first");
        testenv::write_file(lib("other/a.jpg"), "second");
        FakeHost& h = host_on({});
        h.selection = {lib("src/a.jpg"), lib("other/a.jpg")};
        _seam.paths << lib("dst");
        if (op == "move") _seam.buttons << QMessageBox::Yes;
        _seam.box_answers << ui_seam::CustomBoxAnswer{0, true};
        op == "move" ? _files->move_to_folder() : _files->copy_to_folder();
        // dst starts empty: the first file arrives without a conflict, and only the second finds
        // the name taken.
        QCOMPARE(_seam.count("custom_box"), 1);
        QCOMPARE(QString(testenv::read_file(lib("dst/a.jpg"))), in_dst);
        QCOMPARE(QFileInfo::exists(lib("other/a.jpg")), second_stays);
        const QStringList pictures{testenv::read_file(lib("dst/a.jpg")), testenv::read_file(lib("src/a.jpg")),
                                   testenv::read_file(lib("other/a.jpg"))};
        // Whichever way the conflict was settled, each content must still exist in at least one of
        // the three places.
        QVERIFY(pictures.contains("first") && pictures.contains("second"));
        if (issue.isEmpty()) {
            QCOMPARE(_seam.count("message"), 0);
        } else {
            QCOMPARE(SEAM_LAST(_seam, "message").args[1],
                     "Moved: 1\nIssues: 1\n\n" + lib("other/a.jpg") + "\n  " + issue + lib("dst/a.jpg"));
        }
    }

    // Overwrite on a target that is a folder puts the file inside it, giving dst/a.jpg/a.jpg; the
    // folder is not replaced and no issue is reported.
    void overwrite_into_a_folder_of_the_name() {
        QVERIFY(QDir().mkpath(lib("dst/a.jpg")));
        host_on(lib("src"), {"a.jpg"});
        _seam.paths << lib("dst");
        _seam.box_answers << ui_seam::CustomBoxAnswer{0, false};
        _files->copy_to_folder();
        QVERIFY(QFileInfo(lib("dst/a.jpg/a.jpg")).isFile());
        QCOMPARE(_seam.count("message"), 0);
    }

    void move_question_and_picker() {
        FakeHost& h = host_on(lib("src"), {"a.jpg", "b.jpg"});
        _seam.paths << lib("dst");
        // The picker has an answer but the question has none, so the default ends the move after
        // both dialogs were shown.
        _files->move_to_folder();  // No
        QCOMPARE(SEAM_LAST(_seam, "existing_directory").args, (QStringList{"Move to folder", lib("src")}));
        QCOMPARE(SEAM_LAST(_seam, "message").args, (QStringList{"Move Files", "Move 2 file(s) into:\n" + lib("dst") + " ?"}));
        QCOMPARE(SEAM_LAST(_seam, "message").default_button, QMessageBox::No);
        QCOMPARE(testenv::entry_names(lib("dst")), QStringList{});
        h.show_feed();
        h.folder.reset();  // the feed has no open folder
        viewer_on(h, {lib("src/a.jpg")}, 0);
        _files->copy_to_folder();
        // The picker starts in the open folder, or in the home folder when none is open. The
        // queued path was used up by the move, so this copy is cancelled.
        QCOMPARE(SEAM_LAST(_seam, "existing_directory").args[1], QDir::homePath());
    }


    // ---- No-Scan ----

    // The commands hand the window the list as it becomes (the window keeps
    // it in the state file: its own tests check that).
    void noscan_commands_hand_the_list_on() {
        FakeHost& h = host_on(lib("src"));
        imagemgr::actions::NoScanCommands noscan(h);
        noscan.remove_folder_from_library();  // the open folder joins the list, the feed shows
        QCOMPARE(h.noscan_changes, QList<QStringList>{QStringList{lib("src")}});
        QVERIFY(!h.folder_page_shown());
        // The trailing slash must not matter: the entry is found and the list becomes empty, not
        // left with src in it.
        h.folder = lib("src/");  // another spelling of the same folder
        noscan.add_folder_to_library();
        QCOMPARE(h.noscan_changes.size(), 2);
        QCOMPARE(h.noscan_changes.last(), QStringList{});
        // Manage: empty list, one chosen, then the reset.
        noscan.manage_library_folders();
        QCOMPARE(SEAM_LAST(_seam, "message").args,
                 (QStringList{"Manage Library Folders", "No folders are currently marked No-Scan."}));
        // The host keeps a set, which has no order; the command offers the folders sorted, after
        // the reset entry.
        h.noscan = {lib("dst"), lib("src")};
        // The chosen folder leaves the list, so what is handed on is src alone.
        _seam.texts << lib("dst");
        noscan.manage_library_folders();
        QCOMPARE(SEAM_LAST(_seam, "get_item").args, (QStringList{"Manage Library Folders",
                                                            "Choose a No-Scan folder to re-add to the library:",
                                                            "(Reset all No-Scan)", lib("dst"), lib("src")}));
        QCOMPARE(h.noscan_changes.last(), QStringList{lib("src")});
        _seam.texts << "(Reset all No-Scan)";
        noscan.manage_library_folders();
        // The reset reaches the host as a call of its own, counted apart from the changed lists.
        QCOMPARE(h.noscan_resets, 1);
        // Rescan opens a No-Scan folder all the same.
        h.noscan = {lib("dst")};
        h.folder = lib("dst");
        h.folder_refreshes = 0;
        // Rescanning may refresh the folder but must not touch the No-Scan list, so the number of
        // changes is compared before and after.
        const qsizetype changes = h.noscan_changes.size();
        noscan.rescan_selected_folder();
        QCOMPARE(h.folder.value_or(QString()), lib("dst"));
        QCOMPARE(h.folder_refreshes, 1);
        QCOMPARE(h.noscan_changes.size(), changes);
        QCOMPARE(h.noscan, QSet<QString>{lib("dst")});
    }
};

// The class with Q_OBJECT is declared in a source file, so the code moc generates for it has to be
// included here, after the class is complete.
MOREL_TEST_MAIN(TestFileCommands)
#include "test_file_commands.moc"
