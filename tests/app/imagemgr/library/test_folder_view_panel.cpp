/*
 * Runs a FolderViewPanel on real temporary folders and checks its tiles, path lists, labels,
 * icons, selection and renames against what is on disk. A test fills a folder, calls open_folder,
 * and reads the list either at once or, where thumbnails matter, after wait_idle has run the event
 * loop until no decode is pending or running. Commands that leave the panel end in one of two
 * recorders: Host logs the window's tile commands, and the shared UI seam logs messages and opened
 * URLs. The seam is installed once for the run and emptied before each test function and data row,
 * so its counts start from zero. Tests that type into a rename editor or open a menu through the
 * fixtures put the panel in a shown window first.
 */
#include "app/imagemgr/library/folder_view_panel.h"
#include "app/imagemgr/library/tile_commands.h"
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/imagemgr/viewer/viewer_tools_panel.h"
#include "app/ui/ui_seam.h"
#include "../fixtures.h"
#include "support/test_env.h"
#include "support/hostile_files.h"
#include "support/seam_calls.h"
#include "../menu_fixtures.h"
#include "../tile_fixtures.h"

#include <QAction>
#include <QDirIterator>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QThreadPool>
#include <QVBoxLayout>

#include <functional>

#include <fstream>

namespace {

QPixmap placeholder(int size) {
    QPixmap pix(size, size);
    pix.fill(QColor("#f2f2f2"));
    QPainter p(&pix);
    p.setPen(QColor("#c8c8c8"));
    p.drawRect(0, 0, size - 1, size - 1);
    p.drawLine(0, 0, size - 1, size - 1);
    p.drawLine(size - 1, 0, 0, size - 1);
    return pix;
}

// One byte is enough for a listing that goes by file name, and it decodes to no picture, so such a
// tile never gets a real thumbnail.
void touch(const QString& path, const QByteArray& bytes = "x") { testenv::write_file(path, bytes); }

// The page's tile reload, as the content stack asks it.
imagemgr::ThumbnailReload& reload(FolderViewPanel& p) { return p; }

// A thumbnail job's result for `path`, as the panel's queue hands it over.
void thumbnail_lands(FolderViewPanel& p, const QString& path, const QImage& image) {
    // Emits the queue's own signal, so a result can arrive for a path of the test's choosing with
    // no decode behind it. The queue has to be a child object of the panel, or findChild returns
    // null.
    Q_EMIT p.findChild<ThumbQueue*>()->done(path, image, 0);
}

// Right-clicks tile `row` of a shown panel; `act` gets the menu (see
// menu_fixtures). False when no menu showed.
bool tile_menu(FolderViewPanel& p, int row, const std::function<QAction*(QMenu*)>& act = {}) {
    // The click point is the middle of the tile's laid-out rectangle, so the row must exist and
    // the list must have been laid out.
    return menu_fixtures::with_context_menu(p.list, p.list->visualItemRect(p.list->item(row)).center(), act);
}

}  // namespace

// A window with the tile commands the panel calls.
class Host : public QWidget, public imagemgr::TileCommands {
    Q_OBJECT
public:
    // Commands in the order they came. Tests compare the whole list or its size, so an extra
    // command fails them as well as a missing one.
    QStringList calls;
    QString viewer_path;
    QStringList viewer_list;
    // Starts at -1, so a passed index of 0 can be told from no call at all.
    int viewer_index = -1;

    // Logs the bare name and keeps the arguments apart, since the path, the list and the index are
    // checked one by one.
    void open_viewer(const QString& p, const QStringList& l, int i) override {
        calls << "open_viewer";
        viewer_path = p;
        viewer_list = l;
        viewer_index = i;
    }
    // Puts the turn and the path into one log entry, such as "rotate_path_via_viewer right
    // /tmp/x/a.png", so one comparison covers both. A turn that is neither Left nor Right is
    // logged as flip.
    void rotate_path_via_viewer(const QString& path, image_io::Turn turn) override {
        const QString direction = turn == image_io::Turn::Left ? "left" : turn == image_io::Turn::Right ? "right" : "flip";
        calls << "rotate_path_via_viewer " + direction + " " + path;
    }
    // This command and the ones below take no path: the log shows only which one was called, and
    // the tiles it would act on are the panel's selection.
    void action_rename_selected() override { calls << "action_rename_selected"; }
    void action_open_in_explorer() override { calls << "action_open_in_explorer"; }
    void action_move_to_folder() override { calls << "action_move_to_folder"; }
    void action_copy_to_folder() override { calls << "action_copy_to_folder"; }
    void action_resize_selected() override { calls << "action_resize_selected"; }
    void action_compress_selected() override { calls << "action_compress_selected"; }
    void action_resize_compress_selected() override { calls << "action_resize_compress_selected"; }
    void action_convert_selected() override { calls << "action_convert_selected"; }
    void action_delete_selected() override { calls << "action_delete_selected"; }
};

class TestFolderViewPanel : public QObject {
    Q_OBJECT
    ui_seam::RecordingUiSeam _seam;
    // Declared after _seam on purpose: members are destroyed in reverse order, so this object goes
    // before the seam it points to.
    std::unique_ptr<ui_seam::ScopedUiSeam> _scoped;

    // Tile texts in row order. For a video the text has a "▶ " prefix, so it is not the file name
    // there.
    static QStringList names(const FolderViewPanel& p) {
        QStringList out;
        for (int i = 0; i < p.list->count(); ++i) out << p.list->item(i)->text();
        return out;
    }
    // Runs the event loop while it polls, which lets queued thumbnail work start and finish. After
    // 20 seconds the macro records a failure and returns from this helper only; the calling test
    // goes on.
    static void wait_idle(FolderViewPanel& p) {
        QTRY_VERIFY_WITH_TIMEOUT(p.pending_thumbnail_count() == 0 && p.running_thumbnail_count() == 0, 20000);
    }
    // The line edit lying on a row, or null when the row has none. Tests use the null result as
    // proof that no rename is open there.
    static QLineEdit* editor(FolderViewPanel& p, int row) {
        return qobject_cast<QLineEdit*>(p.list->indexWidget(p.list->model()->index(row, 0)));
    }

private Q_SLOTS:
    // Installed for the whole run rather than per test; init then only has to empty the log.
    void initTestCase() { _scoped = std::make_unique<ui_seam::ScopedUiSeam>(&_seam); }
    void init() { _seam.reset(); }

    // Two of the six entries get a tile. The extension is matched without regard to case (a.JPG),
    // while a text file, a name ending in a dot, a bare ".jpg" and a folder called d.png are left
    // out.
    void listing_kinds_and_extension_rule() {
        QTemporaryDir dir;
        imgfix::write_split(dir.filePath("a.JPG"), 40, 30, Qt::red, Qt::blue, "JPG");
        touch(dir.filePath("b.mp4"));
        touch(dir.filePath("notes.txt"));
        touch(dir.filePath("ends."));
        touch(dir.filePath(".jpg"));
        QDir(dir.path()).mkdir("d.png");
        FolderViewPanel panel(placeholder);
        panel.open_folder(dir.path());
        QCOMPARE(names(panel), QStringList({"a.JPG", "▶ b.mp4"}));
        const QString a = dir.path() + "/a.JPG", b = dir.path() + "/b.mp4";
        QCOMPARE(panel.items(), QStringList({a, b}));
        QCOMPARE(panel.image_items(), QStringList({a}));
        // The full path lies under Qt::UserRole and the kind, "image" or "video", under the next
        // role. Code that needs the file must read these and not the tile's text.
        QCOMPARE(panel.list->item(0)->data(Qt::UserRole).toString(), a);
        QCOMPARE(panel.list->item(0)->data(Qt::UserRole + 1).toString(), QString("image"));
        QCOMPARE(panel.list->item(0)->toolTip(), a);
        QCOMPARE(panel.list->item(1)->data(Qt::UserRole + 1).toString(), QString("video"));
        // Only the first line of a video's tooltip is the path; a blank line separates it from the
        // hint.
        QCOMPARE(panel.list->item(1)->toolTip(), b + "\n\nVideo — double-click to open in the default player.");
        QCOMPARE(panel.item_map().size(), 2);
        QCOMPARE(panel.lbl_title->text(), QFileInfo(dir.path()).fileName());
        QCOMPARE(panel.lbl_path->text(), dir.path());
        // The view must not open an editor of its own on a tile. The rename tests below start
        // theirs through start_rename_item or F2.
        QVERIFY(!(panel.list->item(0)->flags() & Qt::ItemIsEditable));
        wait_idle(panel);
        // The one image got its thumbnail (40 × 30 into 160: 160 × 120).
        QCOMPARE(panel.list->item(0)->icon().availableSizes().value(0), QSize(160, 120));
    }

    // A media file whose name is not valid UTF-8 gets no tile (it cannot be
    // opened by name) but is named under the path; other files are not.
    void undecodable_names_are_named_data() {
        QTest::addColumn<QByteArrayList>("raw");
        QTest::addColumn<QString>("note");
        QTest::newRow("none") << QByteArrayList{} << QString();
        // In the note each bad byte is written as \x and two lower-case hex digits, so the single
        // byte 0xFF appears as the four characters \xff. The rest of the name, including the case
        // of MOV, stays as it is.
        QTest::newRow("media") << QByteArrayList{"bad\xFF.jpg", "clip\xE9.MOV"}
                               << "Not shown (name not valid UTF-8): bad\\xff.jpg, clip\\xe9.MOV";
        QTest::newRow("not media") << QByteArrayList{"notes\xFF.txt"} << QString();
    }
    void undecodable_names_are_named() {
        QFETCH(QByteArrayList, raw);
        QFETCH(QString, note);
        QTemporaryDir dir;
        imgfix::write_split(dir.filePath("good.png"), 8, 8, Qt::red, Qt::blue, "PNG");
        // The name is appended as raw bytes because a QString cannot carry an invalid UTF-8 byte
        // through to the disk unchanged. The stream is a temporary, so the file is closed before
        // the next one is made.
        for (const QByteArray& name : raw) std::ofstream(QFile::encodeName(dir.path() + "/").toStdString() + name.toStdString()) << "x";
        FolderViewPanel panel(placeholder);
        // The panel is shown because isVisible is false for every child of a hidden window, which
        // would make the check on the note meaningless.
        panel.show();
        panel.open_folder(dir.path());
        QCOMPARE(names(panel), QStringList{"good.png"});
        QCOMPARE(panel.lbl_unlisted->text(), note);
        QCOMPARE(panel.lbl_unlisted->isVisible(), !note.isEmpty());
        // File names are outside text: as rich text, a name with angle brackets in it could be
        // drawn as markup.
        QCOMPARE(panel.lbl_unlisted->textFormat(), Qt::PlainText);
        // Another folder drops the note.
        QTemporaryDir other;
        panel.open_folder(other.path());
        QVERIFY(!panel.lbl_unlisted->isVisible());
        wait_idle(panel);
    }

    void missing_or_unlistable_folder_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("tiles");
        // A missing folder gets one tile that carries a message; a path that is a file gets an
        // empty list.
        QTest::newRow("missing") << "missing" << QStringList{"Folder not found"};
        QTest::newRow("a file") << "file" << QStringList{};
    }
    void missing_or_unlistable_folder() {
        QFETCH(QString, what);
        QFETCH(QStringList, tiles);
        QTemporaryDir dir;
        // Listed first, so that the second open_folder has an old tile and old path lists to
        // clear.
        touch(dir.filePath("old.jpg"));
        QString target = dir.filePath("gone");
        // Assigns the new target and creates that file in one step. It is named like a picture, so
        // an empty list cannot be put down to its extension.
        if (what == "file") touch(target = dir.filePath("plain.jpg"));
        FolderViewPanel panel(placeholder);
        panel.open_folder(dir.path());
        QVERIFY(panel.list->count() >= 1);
        panel.open_folder(target);
        QCOMPARE(names(panel), tiles);
        // The failed target still becomes the current folder and the title, even though nothing
        // could be listed from it.
        QCOMPARE(panel.current_folder.value_or(QString()), target);
        QCOMPARE(panel.lbl_title->text(), QFileInfo(target).fileName());
        QVERIFY(panel.items().isEmpty() && panel.image_items().isEmpty() && panel.item_map().isEmpty());
        if (!tiles.isEmpty()) {
            // The message tile carries neither a path nor a tooltip, so no command can take it for
            // a file.
            QVERIFY(panel.list->item(0)->data(Qt::UserRole).isNull());
            QVERIFY(panel.list->item(0)->toolTip().isEmpty());
        }
    }

    void sort_and_cap_data() {
        QTest::addColumn<QString>("by");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("cap");
        QTest::addColumn<QStringList>("expected");
        // Names are ordered without regard to case and character by character: a comes before B,
        // and img10 before img2 because '1' sorts below '2'. A cap of 0 means no limit.
        QTest::newRow("name asc") << "name" << "asc" << 0 << QStringList{"a.jpg", "B.jpg", "img10.jpg", "img2.jpg"};
        QTest::newRow("name desc") << "name" << "desc" << 0 << QStringList{"img2.jpg", "img10.jpg", "B.jpg", "a.jpg"};
        // An unknown key falls back to the name. The order is matched exactly, so "DESC" does not
        // count as "desc" and the result is ascending.
        QTest::newRow("unknown key and order") << "date" << "DESC" << 0
                                                << QStringList{"a.jpg", "B.jpg", "img10.jpg", "img2.jpg"};
        // The cap cuts the sorted list. Sorting down gives img2, img10, B, a, and a cap of 2 keeps
        // img2 and img10; cutting before the sort could keep other files.
        QTest::newRow("cap after sort desc") << "name" << "desc" << 2 << QStringList{"img2.jpg", "img10.jpg"};
        QTest::newRow("cap after sort asc") << "name" << "asc" << 3 << QStringList{"a.jpg", "B.jpg", "img10.jpg"};
        QTest::newRow("size asc") << "size" << "asc" << 0 << QStringList{"img2.jpg", "img10.jpg", "B.jpg", "a.jpg"};
        QTest::newRow("size desc") << "size" << "desc" << 0 << QStringList{"a.jpg", "B.jpg", "img10.jpg", "img2.jpg"};
    }
    void sort_and_cap() {
        QFETCH(QString, by);
        QFETCH(QString, order);
        QFETCH(int, cap);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        // The sizes 40, 30, 20 and 10 bytes go to a, B, img10 and img2, so ascending size is the
        // same sequence as descending name, and no two files tie.
        touch(dir.filePath("B.jpg"), QByteArray(30, 'x'));
        touch(dir.filePath("a.jpg"), QByteArray(40, 'x'));
        touch(dir.filePath("img10.jpg"), QByteArray(20, 'x'));
        touch(dir.filePath("img2.jpg"), QByteArray(10, 'x'));
        FolderViewPanel panel(placeholder);
        // Before a folder is open, set_sort only stores its values; current_folder stays empty and
        // the next open_folder uses them.
        panel.set_sort(by, order);
        QVERIFY(!panel.current_folder);
        panel.open_folder(dir.path(), cap);
        QCOMPARE(names(panel), expected);
    }

    // Files of equal size keep the order in which the directory gives them, ascending and
    // descending alike. A descending sort is therefore not the ascending list reversed: big.jpg
    // moves from the end to the front while the other five stay in sequence.
    void size_ties_keep_enumeration_order_both_ways() {
        QTemporaryDir dir;
        // Each of these holds the same 4 bytes, against 11 in big.jpg, so exactly one file has a
        // size of its own.
        for (const char* n : {"k.jpg", "c.jpg", "x.jpg", "a.jpg", "m.jpg"}) touch(dir.filePath(n), "same");
        touch(dir.filePath("big.jpg"), "bigger file");
        QStringList enumerated;
        // The iterator does not sort, so this is the directory's own order. The comparison relies
        // on the folder staying unchanged between this walk and the panel's listings.
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            const QString n = QFileInfo(it.next()).fileName();
            if (n != "big.jpg") enumerated << n;
        }
        FolderViewPanel panel(placeholder);
        panel.open_folder(dir.path());
        // With a folder open and no rename running, set_sort lists the folder again at once.
        panel.set_sort("size", "asc");
        QCOMPARE(names(panel), enumerated + QStringList{"big.jpg"});
        panel.set_sort("size", "desc");
        QCOMPARE(names(panel), QStringList{"big.jpg"} + enumerated);
    }

    // While a name is being edited, a new sort order must not rebuild the list, because that would
    // remove the tile under the editor. The order is kept and shows at the next open_folder.
    void set_sort_during_rename_only_stores() {
        QTemporaryDir dir;
        touch(dir.filePath("a.jpg"));
        touch(dir.filePath("b.jpg"));
        Host host;
        auto* panel = new FolderViewPanel(placeholder, &host);
        (new QVBoxLayout(&host))->addWidget(panel);
        // The panel sits in a shown window so that its editor can take key presses.
        host.show();
        panel->open_folder(dir.path());
        panel->start_rename_item(0);
        QVERIFY(panel->rename_session_active());
        panel->set_sort("name", "desc");
        QCOMPARE(names(*panel), QStringList({"a.jpg", "b.jpg"}));
        QTest::keyClick(editor(*panel, 0), Qt::Key_Escape);
        QVERIFY(!panel->rename_session_active());
        panel->open_folder(dir.path());
        QCOMPARE(names(*panel), QStringList({"b.jpg", "a.jpg"}));
    }

    void get_item_path_fallbacks_data() {
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The rows follow the order of the fallbacks: the stored path exactly as it is, blanks
        // included, then the first line of the tooltip, trimmed, and last the tile's text,
        // trimmed.
        QTest::newRow("user role untrimmed") << QVariant(" /a b.jpg ") << "" << "t" << " /a b.jpg ";
        QTest::newRow("tooltip first line") << QVariant() << " C:/x.jpg \n\nmore" << "t" << "C:/x.jpg";
        // A tooltip counts as a path when it holds a colon or starts as a network path does. A
        // plain "/x.jpg" has neither, so the next row ends at the text.
        QTest::newRow("network tooltip") << QVariant() << "\\\\srv\\x.jpg" << "t" << "\\\\srv\\x.jpg";
        QTest::newRow("tooltip without colon") << QVariant() << "/x.jpg" << " name " << "name";
        QTest::newRow("nothing") << QVariant() << "" << "" << "";
    }
    void get_item_path_fallbacks() {
        QFETCH(QVariant, data);
        QFETCH(QString, tooltip);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QListWidgetItem item(text);
        item.setToolTip(tooltip);
        // An invalid variant stands for "no stored path", so the role is left unset in those rows.
        if (data.isValid()) item.setData(Qt::UserRole, data);
        QCOMPARE(folder_view::detail::get_item_path(&item), expected);
        // A null item is allowed and gives an empty string.
        QCOMPARE(folder_view::detail::get_item_path(nullptr), QString());
    }

    // A decode can finish after the user has moved to another folder. Its result is matched by
    // path, so one from the first folder must not end up on a tile of the second, although both
    // are in row 0.
    void stale_results_are_dropped() {
        QTemporaryDir one, two;
        imgfix::write_split(one.filePath("a.png"), 20, 20);
        imgfix::write_split(two.filePath("b.png"), 20, 20);
        FolderViewPanel panel(placeholder);
        panel.open_folder(one.path());
        panel.open_folder(two.path());
        // The cache key changes when the icon is replaced, which shows a change without comparing
        // pixels. No event loop runs before the two checks, so the panel's own jobs cannot change
        // the icon in between.
        const qint64 before = panel.list->item(0)->icon().cacheKey();
        QImage red(10, 10, QImage::Format_RGB32);
        red.fill(Qt::red);
        thumbnail_lands(panel, one.filePath("a.png"), red);
        QCOMPARE(panel.list->item(0)->icon().cacheKey(), before);
        // The counterpart: a result for a listed path does change the icon, so the unchanged key
        // above is not due to a signal nobody hears.
        thumbnail_lands(panel, two.filePath("b.png"), red);
        QVERIFY(panel.list->item(0)->icon().cacheKey() != before);
        wait_idle(panel);
    }

    void new_listing_drops_unstarted_jobs() {
        QTemporaryDir dir;
        // Far more files than decoding threads, so most of the jobs have to queue.
        for (int i = 0; i < 300; ++i) touch(dir.filePath(QString("f%1.jpg").arg(i)));
        FolderViewPanel panel(placeholder);
        panel.open_folder(dir.path());
        QVERIFY(panel.pending_thumbnail_count() > 0);
        QVERIFY(panel.running_thumbnail_count() <= panel.threadpool->threads()->maxThreadCount());
        QTemporaryDir empty;
        panel.open_folder(empty.path());
        // Zero at once, with no event loop in between: the new listing throws the queued jobs away
        // itself. Jobs already running cannot be taken back, hence the wait that follows.
        QCOMPARE(panel.pending_thumbnail_count(), 0);
        wait_idle(panel);
    }

    // A listing's jobs start at the next turn of the event loop (after the
    // listing is laid out); a newer listing before then starts none of them.
    void jobs_start_at_the_next_turn() {
        QTemporaryDir one, two;
        // Three pictures in each folder with different names, so each report shows which listing
        // its job came from.
        for (int i = 0; i < 3; ++i) {
            imgfix::write_split(one.filePath(QString("a%1.png").arg(i)), 20, 20);
            imgfix::write_split(two.filePath(QString("b%1.png").arg(i)), 20, 20);
        }
        FolderViewPanel panel(placeholder);
        QStringList reported;
        connect(&panel, &FolderViewPanel::thumbnail_reported, this,
                [&reported](const QString& path, bool) { reported << path; });
        panel.open_folder(one.path());
        QCOMPARE(panel.pending_thumbnail_count(), 3);
        QCOMPARE(panel.running_thumbnail_count(), 0);
        panel.open_folder(two.path());
        // Still 3 and not 6: the second listing replaces the queued jobs and does not add to them.
        QCOMPARE(panel.pending_thumbnail_count(), 3);
        wait_idle(panel);
        // Waits for the threads themselves and then delivers what they posted. A job from the
        // first folder would show up in the list by now.
        panel.threadpool->wait();
        QCoreApplication::processEvents();
        // The decodes may finish in any order, so the paths are sorted before they are compared.
        reported.sort();
        QCOMPARE(reported, (QStringList{two.filePath("b0.png"), two.filePath("b1.png"), two.filePath("b2.png")}));
    }

    // Headers that claim a picture no decode may hold keep the placeholder
    // and name the cause in the tooltip, below the path the tile is found by.
    void oversized_headers_keep_the_placeholder_with_the_cause() {
        // The names a, b and c fix the rows: 0 is the good picture, 1 the GIF and 2 the JPEG.
        QTemporaryDir dir;
        QVERIFY(imgfix::write_split(dir.filePath("a.png"), 20, 10));
        // 65535 x 65535 is about 4295 megapixels, far above the 250 named in the tooltip, yet the
        // file only has to claim that size.
        testenv::write_file(dir.filePath("b.gif"), testenv::gif_claiming(65535, 65535));
        testenv::write_file(dir.filePath("c.jpg"), testenv::jpeg_claiming(65500, 65500, true));
        FolderViewPanel panel(placeholder);
        QHash<QString, bool> reported;
        connect(&panel, &FolderViewPanel::thumbnail_reported, this,
                [&reported](const QString& path, bool ok) { reported.insert(path, ok); });
        panel.open_folder(dir.path());
        // Taken before any job can start, while row 1 still shows the placeholder. The same key
        // serves for all three rows below.
        const qint64 placeholder_key = panel.list->item(1)->icon().cacheKey();
        wait_idle(panel);
        // The reports are waited for separately, so the checks do not depend on their arriving
        // before the job counts reach zero.
        QTRY_COMPARE(reported.size(), 3);
        QCOMPARE(reported.value(dir.filePath("a.png")), true);
        QCOMPARE(reported.value(dir.filePath("b.gif")), false);
        QCOMPARE(reported.value(dir.filePath("c.jpg")), false);
        QVERIFY(panel.list->item(0)->icon().cacheKey() != placeholder_key);
        QCOMPARE(panel.list->item(0)->toolTip(), dir.filePath("a.png"));
        QCOMPARE(panel.list->item(1)->icon().cacheKey(), placeholder_key);
        QCOMPARE(panel.list->item(2)->icon().cacheKey(), placeholder_key);
        QCOMPARE(panel.list->item(1)->toolTip(),
                 dir.filePath("b.gif") + "\n\nimage too large (65535 x 65535 pixels; at most 250 megapixels)");
        QCOMPARE(panel.list->item(2)->toolTip(),
                 dir.filePath("c.jpg") + "\n\nimage too large (65500 x 65500 pixels; at most 250 megapixels)");
        // The added cause must not leak into the path: the lookup still gives the bare file name.
        QCOMPARE(folder_view::detail::get_item_path(panel.list->item(2)), dir.filePath("c.jpg"));
    }

    void tile_size_and_video_icon_data() {
        QTest::addColumn<int>("px");
        QTest::addColumn<QPoint>("inside");
        QTest::addColumn<QPoint>("outside");
        QTest::newRow("160") << 160 << QPoint(90, 75) << QPoint(65, 80);
        QTest::newRow("200") << 200 << QPoint(110, 100) << QPoint(82, 100);
        // The two points are two pixels apart in the same column, (76, 63) and (76, 61), so they
        // pin the upper edge of the drawn shape at a size where its corner is not a whole number.
        QTest::newRow("180 truncated corner") << 180 << QPoint(76, 63) << QPoint(76, 61);
    }
    void tile_size_and_video_icon() {
        QFETCH(int, px);
        QFETCH(QPoint, inside);
        QFETCH(QPoint, outside);
        QTemporaryDir dir;
        touch(dir.filePath("v.mp4"));
        FolderViewPanel panel(placeholder);
        // The size before any change is 160: the grid adds 40 across and 70 down, which gives 200
        // x 230. At 200 pixels it becomes 240 x 270.
        QCOMPARE(panel.list->gridSize(), QSize(200, 230));
        panel.open_folder(dir.path());
        const QIcon at160 = panel.list->item(0)->icon();
        panel.set_thumb_size(px);
        QCOMPARE(panel.thumb_size, px);
        QCOMPARE(panel.list->iconSize(), QSize(px, px));
        QCOMPARE(panel.list->gridSize(), QSize(px + 40, px + 70));
        // The next listing's video tiles get the icon at the new size.
        panel.open_folder(dir.path());
        const QIcon video = panel.list->item(0)->icon();
        const QImage img = video.pixmap(px, px).toImage();
        QCOMPARE(img.size(), QSize(px, px));
        // The icon has to be a new one when the size differs. At 160 nothing changed, so the same
        // icon may be used again.
        QVERIFY(px == 160 || video.cacheKey() != at160.cacheKey());
        // (60, 60, 60) at alpha 150 over #f2f2f2.
        const QColor in = img.pixelColor(inside);
        // Per channel, 60 * 150 / 255 + 242 * 105 / 255 is 35.3 + 99.6, or about 135. The
        // tolerance of 2 leaves room for rounding, and equal red and blue show that the mix is
        // still grey.
        QVERIFY2(qAbs(in.red() - 135) <= 2 && in.red() == in.blue(), qPrintable(in.name()));
        QCOMPARE(img.pixelColor(outside), QColor("#f2f2f2"));
    }

    // At every tile size each portrait picture's name shows under it, also
    // in the first row (never behind the picture or over the next row).
    void names_show_under_portrait_pictures_data() { tile_fixtures::add_tile_size_rows(); }
    void names_show_under_portrait_pictures() {
        QFETCH(int, px);
        QTemporaryDir dir;
        QImage red(40, 60, QImage::Format_RGB32);
        red.fill(Qt::red);
        for (int i = 0; i < 8; ++i) QVERIFY(red.save(dir.filePath(QString("portrait_%1.png").arg(i))));
        FolderViewPanel panel(placeholder);
        // Three grid cells of px + 40 and 60 pixels to spare, which is 660 at a tile size of 160.
        // With three tiles to a line, rows 0, 3 and 7 checked below lie on the first, second and
        // third line.
        panel.resize(3 * (px + 40) + 60, 1200);
        panel.show();
        panel.set_thumb_size(px);
        panel.open_folder(dir.path());
        wait_idle(panel);
        // The fixture returns a description of what is wrong, or an empty string when the names
        // are where they belong.
        const QString fault = tile_fixtures::name_under_picture_fault(panel.list, px, {0, 3, 7});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The "Thumbs" slider moved with a folder open: the tiles follow at once,
    // as a fresh listing at that size lays them out, and keep their pictures.
    void live_size_change_matches_a_fresh_open_data() { tile_fixtures::add_live_size_rows(); }
    // Two panels show the same folder: one is opened at the target size, the other at the starting
    // size and then changed. The first serves as the reference, so no pixel positions have to be
    // written down here.
    void live_size_change_matches_a_fresh_open() {
        QFETCH(int, from);
        QFETCH(int, px);
        QTemporaryDir dir;
        QImage red(600, 400, QImage::Format_RGB32);
        red.fill(Qt::red);
        // Short and long names give labels of different widths. The panel sorts them, so the row
        // numbers do not follow the order of this list.
        const QStringList names = {"quick brown fox.png", "b.png", "the quick brown fox jumps over.png",
                                   "lazy dog 0001.png", "lazy dog 0002.png"};
        for (const QString& name : names) QVERIFY(red.save(dir.filePath(name)));
        const auto open_at = [&](FolderViewPanel& panel, int size) {
            // The width comes from the larger of the two sizes and is the same for both panels;
            // otherwise their lines could break after different tiles. For 160 and 200 it is 3 *
            // 250 + 60 = 810.
            panel.resize(3 * (std::max(from, px) + 50) + 60, 1400);
            panel.show();
            panel.set_thumb_size(size);
            panel.open_folder(dir.path());
            wait_idle(panel);
            QCoreApplication::processEvents();
        };
        FolderViewPanel fresh(placeholder);
        open_at(fresh, px);
        FolderViewPanel live(placeholder);
        open_at(live, from);
        // No open_folder follows: the change of size alone must bring the tiles into place.
        live.set_thumb_size(px);
        QCoreApplication::processEvents();
        const QString fault = tile_fixtures::live_size_fault(live.list, fresh.list, px, {0, 1, 2, 3, 4});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void clear_and_refresh_reload_at_tile_size() {
        QTemporaryDir dir;
        // One picture is wide and one is high. Fitted into 160 they become 160 x 120 and 120 x
        // 160, so the icon size tells the two apart.
        imgfix::write_split(dir.filePath("a.png"), 400, 300);
        imgfix::write_split(dir.filePath("b.png"), 300, 400);
        touch(dir.filePath("v.mov"));
        FolderViewPanel panel(placeholder);
        panel.open_folder(dir.path());
        wait_idle(panel);
        const qint64 video_key = panel.list->item(2)->icon().cacheKey();
        // The file goes but its tile stays, since the folder is not listed again. The reload then
        // meets a path it cannot read.
        QFile::remove(dir.filePath("b.png"));
        panel.clear_thumbnail_cache();
        // The cache holds 2 entries here and still 2 after b.png has been decoded again below, so
        // the unreadable picture takes an entry as well and the video takes none.
        QTRY_COMPARE(panel.thumb_cache().size(), 2);
        QCOMPARE(panel.list->item(0)->icon().availableSizes().value(0), QSize(160, 120));
        // After a failed reload the tile has no icon at all; the old picture must not stay for a
        // file that is gone.
        QVERIFY(panel.list->item(1)->icon().isNull());
        // The video icon is drawn and not decoded, so clearing the thumbnails leaves it alone.
        QCOMPARE(panel.list->item(2)->icon().cacheKey(), video_key);
        imgfix::write_split(dir.filePath("b.png"), 300, 400);
        // Decoded on the thumbnail pool, never here: the tile changes once
        // the new picture lands.
        reload(panel)._refresh_thumbnail_for_path(dir.filePath("b.png"));
        QVERIFY(panel.list->item(1)->icon().isNull());
        QTRY_COMPARE(panel.list->item(1)->icon().availableSizes().value(0), QSize(120, 160));
        QCOMPARE(panel.thumb_cache().size(), 2);
        // Differs from the tile's path only in case. Paths are compared exactly, so this is a file
        // without a tile.
        reload(panel)._refresh_thumbnail_for_path(dir.filePath("B.png"));
        QCOMPARE(panel.pending_thumbnail_count(), 0);  // no tile matched: nothing read
        QCOMPARE(panel.thumb_cache().size(), 2);
        QCOMPARE(panel.list->item(1)->icon().availableSizes().value(0), QSize(120, 160));
    }

    // Reloading every tile leaves Qt's own pool free: Qt's image work on the
    // interface thread waits for a thread of it, and the window stood still
    // until the last decode when every thread took a share of the reload.
    void clear_leaves_a_pool_thread_free() {
        QThreadPool* pool = QThreadPool::globalInstance();
        // Puts the thread count back even when a failed check returns early; otherwise the later
        // tests would run with a single global thread. The old count is captured here, before the
        // next line changes it.
        const auto restore = qScopeGuard([pool, threads = pool->maxThreadCount()] { pool->setMaxThreadCount(threads); });
        // With a single thread, one job of the panel in this pool would be enough to make tryStart
        // below fail.
        pool->setMaxThreadCount(1);
        QTemporaryDir dir;
        // Enough pictures for the reload to be still running when the pool is tested.
        const int count = 160;
        for (int i = 0; i < count; ++i)
            QVERIFY(imgfix::write_split(dir.filePath(QString("p%1.png").arg(i, 3, 10, QChar('0'))), 600, 400));
        FolderViewPanel panel(placeholder);
        panel.open_folder(dir.path());
        wait_idle(panel);
        panel.clear_thumbnail_cache();
        // Under way, with the decoders spread over the pool.
        QTRY_VERIFY(!panel.thumb_cache().isEmpty());
        // Shows that decoding is not over yet. Once it is, a free thread would prove nothing.
        QVERIFY(panel.thumb_cache().size() < count);
        // tryStart does not queue: it returns false when no thread is free at that moment.
        QVERIFY(pool->tryStart([] {}));
        QTRY_COMPARE_WITH_TIMEOUT(panel.thumb_cache().size(), count, 20000);
        // 600 x 400 fitted into 160 gives a height of 400 * 160 / 600 = 106.67, which is cut to
        // 106.
        for (int row = 0; row < count; ++row)
            QCOMPARE(panel.list->item(row)->icon().availableSizes().value(0), QSize(160, 106));
    }

    void rename_rules_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");   // file name on disk afterwards
        QTest::addColumn<QString>("title");   // warning title, empty for none
        // The user types the name without its extension, and the old extension is put back with
        // its case: "item 12" becomes "item 12.JPG".
        QTest::newRow("extension keeps case") << "IMG_0001.JPG" << "item 12" << "item 12.JPG" << "";
        // Only the part after the last dot is the extension, so "a.b" is replaced as a whole.
        QTest::newRow("inner dots") << "a.b.jpg" << "x.y" << "x.y.jpg" << "";
        QTest::newRow("blanks trimmed") << "c.jpg" << "  new  " << "new.jpg" << "";
        // Empty or blank input, a path separator, an unchanged name and a change of case only all
        // leave the file as it was, without a message.
        QTest::newRow("empty") << "c.jpg" << "" << "c.jpg" << "";
        QTest::newRow("blanks only") << "c.jpg" << "   " << "c.jpg" << "";
        QTest::newRow("slash") << "c.jpg" << "a/b" << "c.jpg" << "";
        QTest::newRow("backslash") << "c.jpg" << "a\\b" << "c.jpg" << "";
        QTest::newRow("unchanged") << "c.jpg" << "c" << "c.jpg" << "";
        QTest::newRow("case only") << "IMG.JPG" << "img" << "IMG.JPG" << "";
        // A taken name is reported under the title "Rename", whether a file or a folder holds it,
        // and the existing entry is not overwritten.
        QTest::newRow("file exists") << "c.jpg" << "taken" << "c.jpg" << "Rename";
        QTest::newRow("folder exists") << "c.jpg" << "folder" << "c.jpg" << "Rename";
        // 300 letters and ".jpg" exceed the 255 bytes that common file systems allow for a name.
        // The attempt itself fails here, which has its own title.
        QTest::newRow("refused") << "c.jpg" << QString(300, 'n') << "c.jpg" << "Rename failed";
    }
    void rename_rules() {
        QFETCH(QString, file);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(QString, title);
        QTemporaryDir dir;
        // A picture, so that the tile's thumbnail is made.
        QVERIFY(imgfix::write_split(dir.filePath(file), 40, 20));
        // Obstacles for the two "exists" rows. They are present in every row, and taken.jpg gets a
        // tile too.
        touch(dir.filePath("taken.jpg"));
        QDir(dir.path()).mkdir("folder.jpg");
        Host host;
        auto* panel = new FolderViewPanel(placeholder, &host);
        (new QVBoxLayout(&host))->addWidget(panel);
        host.show();
        panel->open_folder(dir.path());
        // Looked up by name because taken.jpg shares the list and the file's position depends on
        // the data row.
        const int row = names(*panel).indexOf(file);
        const QString old_path = dir.filePath(file);
        reload(*panel)._refresh_thumbnail_for_path(old_path);  // an icon cached for the old path
        // The entry must be there before the rename, or the check that it moves to the new path
        // would have nothing to follow.
        QTRY_VERIFY(panel->thumb_cache().contains(old_path));
        panel->start_rename_item(row);
        QVERIFY(panel->rename_session_active());
        QLineEdit* ed = editor(*panel, row);
        QVERIFY(ed);
        // The name without its extension is selected, so typing replaces only that part: "a.b" for
        // a.b.jpg.
        QCOMPARE(ed->selectedText(), file.left(file.lastIndexOf('.')));
        ed->setText(typed);
        QTest::keyClick(ed, Qt::Key_Return);
        QVERIFY(!panel->rename_session_active());
        QVERIFY2(QFileInfo::exists(dir.filePath(after)), qPrintable(after));
        QCOMPARE(_seam.count("message"), title.isEmpty() ? 0 : 1);
        if (!title.isEmpty()) {
            QCOMPARE(SEAM_LAST(_seam, "message").args.value(0), title);
            // The template names folder.jpg, and the typed name is put in its place: "taken" gives
            // 'taken.jpg', while "folder" leaves the text as it is.
            if (title == "Rename") QCOMPARE(SEAM_LAST(_seam, "message").args.value(1), QString("A file named 'folder.jpg' already exists.").replace("folder", typed));
        }
        const QListWidgetItem* item = panel->list->item(row);
        const QString now = dir.filePath(after);
        // From here on, one flag decides the expected text, path, tooltip, lists and cache key.
        // They have to change together or not at all, because the list is not read again after a
        // rename.
        const bool renamed = after != file;
        QCOMPARE(item->text(), renamed ? after : file);
        QCOMPARE(item->data(Qt::UserRole).toString(), renamed ? now : old_path);
        QCOMPARE(item->toolTip(), renamed ? now : old_path);
        QVERIFY(panel->items().contains(renamed ? now : old_path));
        QVERIFY(panel->image_items().contains(renamed ? now : old_path));
        QVERIFY(panel->thumb_cache().contains(renamed ? now : old_path));
        // The cached picture moves to the new path. Under the old one it would be a leftover, and
        // another file could later take that name.
        QCOMPARE(panel->thumb_cache().contains(old_path), !renamed);
    }

    // Two names that differ only in case are two files here, so the test needs a case-sensitive
    // file system. Renaming a.jpg must not touch the list entry of A.jpg.
    void rename_updates_exact_path_only() {
        QTemporaryDir dir;
        touch(dir.filePath("A.jpg"));
        touch(dir.filePath("a.jpg"));
        Host host;
        auto* shown = new FolderViewPanel(placeholder, &host);
        (new QVBoxLayout(&host))->addWidget(shown);
        host.show();
        FolderViewPanel& panel = *shown;
        panel.open_folder(dir.path());
        // The row is looked up because the test does not rely on which of the two names sorts
        // first.
        const int row = names(panel).indexOf("a.jpg");
        panel.start_rename_item(row);
        QLineEdit* ed = editor(panel, row);
        QVERIFY(ed);
        ed->setText("z");
        QTest::keyClick(ed, Qt::Key_Return);
        QVERIFY(QFileInfo::exists(dir.filePath("A.jpg")));
        QVERIFY(QFileInfo::exists(dir.filePath("z.jpg")));
        QVERIFY(panel.items().contains(dir.filePath("A.jpg")));
        QVERIFY(panel.items().contains(dir.filePath("z.jpg")));
        QVERIFY(!panel.items().contains(dir.filePath("a.jpg")));
    }

    void tab_skips_videos_and_stops_at_ends() {
        QTemporaryDir dir;
        for (const char* n : {"a.jpg", "b.mp4", "c.mov", "d.jpg"}) touch(dir.filePath(n));
        Host host;
        auto* panel = new FolderViewPanel(placeholder, &host);
        (new QVBoxLayout(&host))->addWidget(panel);
        host.show();
        panel->open_folder(dir.path());
        panel->start_rename_item(1);  // a video: nothing
        QVERIFY(!panel->rename_session_active());
        // One row before the first and one after the last; the valid rows are 0 to 3. Both calls
        // must be ignored.
        panel->start_rename_item(-1);
        panel->start_rename_item(4);
        QVERIFY(!panel->rename_session_active());
        panel->start_rename_item(0);
        QLineEdit* ed = editor(*panel, 0);
        QVERIFY(ed);
        ed->setText("z");
        // Tab saves the name and goes on to the next picture, past the videos in rows 1 and 2, to
        // row 3. The renamed z.jpg stays in row 0, as the list is not sorted again.
        QTest::keyClick(ed, Qt::Key_Tab);
        QVERIFY(QFileInfo::exists(dir.filePath("z.jpg")));
        // The next editor may open only on a later turn of the event loop, so it is waited for.
        QTRY_VERIFY(editor(*panel, 3));
        QVERIFY(panel->rename_session_active());
        QCOMPARE(panel->list->currentRow(), 3);
        QTest::keyClick(editor(*panel, 3), Qt::Key_Tab);  // last image: no wrap
        // Gives a delayed editor the chance to open, so that the checks below do not pass merely
        // because they came too early.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(!panel->rename_session_active());
        QVERIFY(!editor(*panel, 0));
        panel->start_rename_item(0);
        QTest::keyClick(editor(*panel, 0), Qt::Key_Backtab);  // first image backwards: ends
        QCoreApplication::processEvents();
        QVERIFY(!panel->rename_session_active());
        panel->start_rename_item(3);
        QTest::keyClick(editor(*panel, 3), Qt::Key_Escape);
        QVERIFY(!panel->rename_session_active());
        QVERIFY(!editor(*panel, 3));
        // Ending a rename with Escape leaves its tile as the current one, so the keyboard position
        // is kept.
        QCOMPARE(panel->list->currentRow(), 3);
    }

    // F2 looks at one tile, the selected one with the lowest row. If that is a video nothing
    // starts, even when a picture further down is selected too.
    void f2_starts_on_smallest_selected_row() {
        QTemporaryDir dir;
        for (const char* n : {"a.mp4", "b.jpg", "c.jpg"}) touch(dir.filePath(n));
        Host host;
        auto* panel = new FolderViewPanel(placeholder, &host);
        (new QVBoxLayout(&host))->addWidget(panel);
        host.show();
        panel->open_folder(dir.path());
        QTest::keyClick(panel->list, Qt::Key_F2);  // nothing selected
        QVERIFY(!panel->rename_session_active());
        panel->list->item(0)->setSelected(true);
        panel->list->item(2)->setSelected(true);
        QTest::keyClick(panel->list, Qt::Key_F2);  // smallest selected row is a video
        QVERIFY(!panel->rename_session_active());
        // With the video out of the selection, the lowest selected row is 2, and the same key
        // opens the editor there.
        panel->list->item(0)->setSelected(false);
        QTest::keyClick(panel->list, Qt::Key_F2);
        QVERIFY(panel->rename_session_active());
        QVERIFY(editor(*panel, 2));
    }

    // Entries are matched as stored: an ampersand is doubled so that it shows.
    void menu_entries_and_typed_calls_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("hosted");
        QTest::addColumn<QString>("call");       // host call expected, or seam kind
        // The call column has three forms: a Host command, "open_url:" with folder or file for the
        // seam, and an empty string when nothing may happen.
        QTest::newRow("resize hosted") << "Resize…" << true << "action_resize_selected";
        QTest::newRow("compress") << "Compress…" << true << "action_compress_selected";
        QTest::newRow("resize & compress") << "Resize && Compress…" << true << "action_resize_compress_selected";
        QTest::newRow("convert") << "Convert Format…" << true << "action_convert_selected";
        QTest::newRow("move") << "Move to Folder…" << true << "action_move_to_folder";
        QTest::newRow("copy") << "Copy to Folder…" << true << "action_copy_to_folder";
        QTest::newRow("delete") << "Delete…" << true << "action_delete_selected";
        QTest::newRow("explorer hosted") << "Show in File Manager" << true << "action_open_in_explorer";
        QTest::newRow("viewer hosted") << "Open in Viewer (View && Edit)" << true << "open_viewer";
        // Without a window that offers the tile commands the entry is still in the menu, but
        // choosing it has no effect.
        QTest::newRow("resize bare: skipped") << "Resize…" << false << "";
        // Two entries have a substitute without such a window: the file manager entry opens the
        // containing folder and the viewer entry opens the file itself.
        QTest::newRow("explorer bare: folder") << "Show in File Manager" << false << "open_url:folder";
        QTest::newRow("viewer bare: default") << "Open in Viewer (View && Edit)" << false << "open_url:file";
        QTest::newRow("open") << "Open" << true << "open_url:file";
    }
    void menu_entries_and_typed_calls() {
        QFETCH(QString, entry);
        QFETCH(bool, hosted);
        QFETCH(QString, call);
        QTemporaryDir dir;
        touch(dir.filePath("a.jpg"));
        touch(dir.filePath("b.mp4"));
        Host host;
        QWidget bare;
        // A plain QWidget does not implement the tile commands, which makes it the window without
        // them. Both widgets exist in each row, but only the chosen one holds the panel and is
        // shown.
        QWidget* top = hosted ? static_cast<QWidget*>(&host) : &bare;
        auto* panel = new FolderViewPanel(placeholder, top);
        (new QVBoxLayout(top))->addWidget(panel);
        top->resize(800, 600);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        panel->open_folder(dir.path());
        QStringList texts;
        // Reads the texts while the menu is open and then returns the entry to trigger. The
        // fixture reports false when no menu came up.
        QVERIFY(tile_menu(*panel, 0, [&](QMenu* menu) {
            for (QAction* a : menu->actions()) texts << (a->isSeparator() ? "-" : a->text());
            return menu_fixtures::entry(menu, entry);
        }));
        // The menu is compared as a whole, separators included, and it is the same with and
        // without a command window.
        QCOMPARE(texts, QStringList({"Open", "Open With…", "Open in Viewer (View && Edit)", "-", "Rotate Right",
                                     "Rotate Left", "-", "Rename…", "Move to Folder…", "Copy to Folder…", "-",
                                     "Resize…", "Compress…", "Resize && Compress…", "Convert Format…", "-",
                                     "Show in File Manager", "Properties", "-", "Delete…"}));
        if (call.startsWith("open_url:")) {
            // The two ways exclude each other: an opened URL comes with no window command, and the
            // other branch checks the reverse.
            QCOMPARE(host.calls, QStringList());
            QCOMPARE(_seam.count("open_url"), 1);
            const QString expected = call.endsWith("folder") ? dir.path() : dir.filePath("a.jpg");
            // The seam logs the URL as text, so it is turned back into a local path before the
            // comparison.
            QCOMPARE(QUrl(SEAM_LAST(_seam, "open_url").args.value(0)).toLocalFile(), expected);
        } else {
            QCOMPARE(host.calls, call.isEmpty() ? QStringList() : QStringList{call});
            QCOMPARE(_seam.count("open_url"), 0);
        }
    }

    void double_click_opens_viewer_or_program() {
        QTemporaryDir dir;
        for (const char* n : {"A.jpg", "B.jpg", "C.jpg", "V.mp4"}) touch(dir.filePath(n));
        Host host;
        auto* panel = new FolderViewPanel(placeholder, &host);
        (new QVBoxLayout(&host))->addWidget(panel);
        host.resize(800, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        panel->open_folder(dir.path());
        Q_EMIT panel->list->itemDoubleClicked(panel->list->item(1));
        QCOMPARE(host.calls, QStringList{"open_viewer"});
        QCOMPARE(host.viewer_path, dir.filePath("B.jpg"));
        // The viewer gets the folder's pictures only, without V.mp4, and the index counts within
        // that list: B.jpg is number 1.
        QCOMPARE(host.viewer_list, QStringList({dir.filePath("A.jpg"), dir.filePath("B.jpg"), dir.filePath("C.jpg")}));
        QCOMPARE(host.viewer_index, 1);
        Q_EMIT panel->list->itemDoubleClicked(panel->list->item(3));
        // Still one entry: a video goes to the system's program and not to the window's viewer.
        QCOMPARE(host.calls.size(), 1);
        QCOMPARE(QUrl(SEAM_LAST(_seam, "open_url").args.value(0)).toLocalFile(), dir.filePath("V.mp4"));
        // A video in the viewer: the folder's first image at index 0.
        QVERIFY(tile_menu(*panel, 3, [](QMenu* menu) { return menu_fixtures::entry(menu, "Open in Viewer (View && Edit)"); }));
        QCOMPARE(host.calls.size(), 2);
        QCOMPARE(host.viewer_path, dir.filePath("V.mp4"));
        QCOMPARE(host.viewer_index, 0);
        // A tile that belongs to no listing and has no stored path must not reach the viewer.
        QListWidgetItem bare_tile("x");
        Q_EMIT panel->list->itemDoubleClicked(&bare_tile);
        QCOMPARE(host.calls.size(), 2);
    }

    void selection_commands_and_signal_counts() {
        QTemporaryDir dir;
        for (const char* n : {"a.jpg", "b.jpg", "v.mp4"}) touch(dir.filePath(n));
        FolderViewPanel panel(placeholder);
        panel.open_folder(dir.path());
        QSignalSpy spy(panel.signals, &FolderViewSignals::selectionChanged);
        panel.list->item(2)->setSelected(true);
        // Selecting by hand sends signals as well; they are dropped so that the count covers only
        // the command that follows.
        spy.clear();
        panel.select_all();
        // One signal for the whole command and not one per tile, so listeners update once.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(panel.list->selectedItems().size(), 3);
        // The video is selected too but is missing here: this list holds pictures only.
        QCOMPARE(panel.get_selected_image_paths(), QStringList({dir.filePath("a.jpg"), dir.filePath("b.jpg")}));
        panel.list->item(1)->setSelected(false);
        spy.clear();
        // Before the call a and the video are selected and b is not. Only pictures are inverted,
        // so the video keeps its state.
        panel.invert_selection();  // a off, b on, the video stays
        QCOMPARE(spy.count(), 1);
        QVERIFY(!panel.list->item(0)->isSelected());
        QVERIFY(panel.list->item(1)->isSelected());
        QVERIFY(panel.list->item(2)->isSelected());
        spy.clear();
        panel.clear_selection();
        // Clearing a real selection sends 2 signals, and clearing an empty one still sends 1.
        // Listeners must therefore cope with a signal that brings no change.
        QCOMPARE(spy.count(), 2);
        spy.clear();
        panel.clear_selection();
        QCOMPARE(spy.count(), 1);
        QVERIFY(panel.get_selected_image_paths().isEmpty());
    }

    // The menu's commands act on the whole selection: a right-click on a tile
    // already selected keeps every selected tile, one on another tile selects it.
    void context_menu_keeps_the_selection() {
        QTemporaryDir dir;
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) touch(dir.filePath(n));
        FolderViewPanel panel(placeholder);
        panel.open_folder(dir.path());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The timer is set before the signal is sent because a menu that runs its own event loop
        // would not return by itself; the timer fires inside that loop and closes it.
        const auto right_click = [&](int row) {
            QTimer::singleShot(0, [] {
                if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            });
            Q_EMIT panel.list->customContextMenuRequested(panel.list->visualItemRect(panel.list->item(row)).center());
        };
        panel.select_all();
        right_click(1);
        // The clicked tile becomes the current one although the selection stays as it was.
        QCOMPARE(panel.list->currentItem(), panel.list->item(1));
        QCOMPARE(panel.get_selected_image_paths(),
                 QStringList({dir.filePath("a.jpg"), dir.filePath("b.jpg"), dir.filePath("c.jpg")}));
        // Takes tile 2 out of the selection, so the next right-click lands on an unselected tile.
        panel.list->item(2)->setSelected(false);
        right_click(2);
        QVERIFY(panel.list->item(2)->isSelected());
        QCOMPARE(panel.list->currentItem(), panel.list->item(2));
    }

    void explorer_button() {
        FolderViewPanel panel(placeholder);
        QSignalSpy spy(panel.signals, &FolderViewSignals::open_in_explorer);
        panel.btn_explorer->click();
        // With no folder opened yet there is no path to send, so the click is ignored.
        QCOMPARE(spy.count(), 0);
        // A folder that does not exist still becomes the current one, and its path is sent as it
        // was given.
        panel.open_folder("/nowhere/at/all");
        panel.btn_explorer->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString("/nowhere/at/all"));
        QSignalSpy back(panel.signals, &FolderViewSignals::back_to_feed);
        panel.btn_back->click();
        QCOMPARE(back.count(), 1);
    }

    // The tile's Rotate is the window's file command (which turns the file
    // on disk and refreshes this tile); the panel reaches no viewer.
    void rotate_asks_the_window_command() {
        QTemporaryDir dir;
        imgfix::write_split(dir.filePath("a.png"), 40, 20);
        // The file's bytes before the commands. Host only logs, so any later difference would come
        // from the panel itself.
        const QByteArray before = testenv::read_file(dir.filePath("a.png"));
        Host host;
        auto* panel = new FolderViewPanel(placeholder, &host);
        (new QVBoxLayout(&host))->addWidget(panel);
        host.resize(800, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        panel->open_folder(dir.path());
        // A viewer is present in the same window, so the empty session path below shows that the
        // panel did not use it, rather than that there was none to use.
        auto* viewer = new PhotoViewer(&host);
        QVERIFY(tile_menu(*panel, 0, [](QMenu* menu) { return menu_fixtures::entry(menu, "Rotate Right"); }));
        QVERIFY(tile_menu(*panel, 0, [](QMenu* menu) { return menu_fixtures::entry(menu, "Rotate Left"); }));
        QCOMPARE(host.calls, QStringList({"rotate_path_via_viewer right " + dir.filePath("a.png"),
                                          "rotate_path_via_viewer left " + dir.filePath("a.png")}));
        QVERIFY(viewer->session_path().isEmpty());
        QCOMPARE(testenv::read_file(dir.filePath("a.png")), before);
    }
};

// The .moc include that follows is needed because Host and the test class declare Q_OBJECT in a
// .cpp file; without it the link would lack their meta-object code.
MOREL_TEST_MAIN(TestFolderViewPanel)
#include "test_folder_view_panel.moc"
