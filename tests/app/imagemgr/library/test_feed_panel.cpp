/*
 * Exercises the image feed panel against folders made in temporary directories, checking what it
 * shows, counts and signals. A typical test writes files, rebuilds the feed on the calling thread
 * or in the background, then reads the section map, the tiles, the status line and the recorded
 * signals. Sections are built lazily and thumbnails decoded on a shared thread pool, so many
 * checks have to let the event loop run before results can be seen. Icon sizes and cache keys tell
 * a placeholder from a real thumbnail. The pool is waited for after each test, because it outlives
 * the panel that queued the work.
 */
#include "app/imagemgr/library/feed_panel.h"
#include "app/imagemgr/library/folder_section.h"
#include "app/imagemgr/library/state.h"
#include "app/imagemgr/library/thumb_worker.h"
#include "app/platform/dir_reader.h"
#include "../fixtures.h"
#include "support/hostile_files.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>

#include <fstream>

namespace {

// The page's tile reload, as the content stack asks it.
imagemgr::ThumbnailReload& reload(ImageFeedPanel& p) { return p; }

// Lets the feed's queued pass over the tiles near the viewport run (it
// follows every change at the next turn of the event loop).
void next_turn() { QCoreApplication::processEvents(); }

// A square on purpose: the pictures in these tests are twice as wide as high or the reverse, so
// the icon size alone tells them apart. At the default size 160 the placeholder is 160 x 160,
// while a 64 x 32 picture ends as 160 x 80.
QPixmap placeholder(int size) {
    QPixmap pix(size, size);
    pix.fill(QColor("#f2f2f2"));
    return pix;
}

// The single byte written is no decodable image, whatever the suffix says. That is enough where
// only names, counts or selection matter, and it doubles as a picture whose decoding fails.
void touch(const QString& path) { testenv::write_file(path, "x"); }

// A small picture; its folder is made first.
bool picture(const QString& path, int w, int h) {
    // The folder must exist before the write, and && keeps that order; false from either half
    // means there is no usable picture, so callers wrap this in QVERIFY.
    return QDir().mkpath(QFileInfo(path).path()) && imgfix::write_split(path, w, h);
}

// Section keys relative to `root` ("." for the root itself).
QStringList rel_keys(const ImageFeedPanel& p, const QString& root) {
    // The map's own order is kept, so comparing this list with an expected one checks the order of
    // the sections as well as which ones exist.
    QStringList out;
    for (const QString& k : p.sections.keys()) out << (k == root ? QStringLiteral(".") : QDir(root).relativeFilePath(k));
    return out;
}

// Media names of `folder` in the order the file system lists them.
QStringList listed_media(const QString& folder) {
    // Read through the same platform reader type the program has, without sorting, because the cap
    // test needs to know which files come first on disk. A folder that cannot be listed gives an
    // empty list.
    const std::vector<platform::DirListEntry> entries =
        platform::system_dir_reader().list(QFile::encodeName(folder)).value_or({});
    QStringList out;
    for (const auto& e : entries) {
        const QString name = QString::fromUtf8(e.name);
        // Folders are dropped even when named like media, and the path is joined with a plain "/"
        // to match the tile paths it is compared with.
        if (!e.is_dir && feed_panel::_is_media_name(name)) out << folder + "/" + name;
    }
    return out;
}

// Reads the items themselves and not the count label, so tiles that are hidden are included. The
// path sits in each item's user role; the visible text may carry a video marker.
QStringList tile_paths(const FolderSectionWidget* s) {
    QStringList out;
    for (int i = 0; i < s->list->count(); ++i) out << s->list->item(i)->data(Qt::UserRole).toString();
    return out;
}

// Builds the whole-library feed of `root` on this thread or in the
// background, and waits until it is done.
bool rebuilt(ImageFeedPanel& p, const QString& root, bool async) {
    // The background form returns while the walk may still be going on, so the wait below has to
    // run the event loop. After the direct form the panel is already idle and the wait ends at
    // once. False means it was still busy at the timeout.
    if (async)
        p.rebuild_all_folders_feed_async(root, {});
    else
        p.rebuild_all_folders_feed(root, {});
    return QTest::qWaitFor([&] { return !p.is_busy(); });
}

}  // namespace

// Qt Test runs the private slots in declaration order and pairs a slot named with a _data suffix
// with the test of the same name, once per row. Each test makes its own directory and panel, so
// none depends on what an earlier one left behind.
class TestFeedPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and every data row. The thumbnail pool is shared by the
    // process, so a job left from one test could otherwise still be reading files or using threads
    // while the next one counts jobs.
    void cleanup() { thumbs::pool().wait(); }

    // Fixes the empty state other tests compare with: the layout holds two entries, the status
    // label and the stretch. Selection calls on a panel without sections have nothing to act on
    // and must stay silent, hence the count of 0 signals.
    void new_panel() {
        ImageFeedPanel p(placeholder);
        QCOMPARE(p.thumb_size, 160);
        QVERIFY(!p.is_busy());
        QVERIFY(p.sections.isEmpty());
        QCOMPARE(p.lbl_status->text(), QString());
        QCOMPARE(p.lbl_status->styleSheet(), QStringLiteral("color:#666;"));
        QCOMPARE(p.feed_layout->count(), 2);
        QVERIFY(p.scroll->widgetResizable());
        QCOMPARE(p.scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QSignalSpy changed(p.signals, &ImageFeedSignals::selectionChanged);
        QVERIFY(p.get_selected_image_paths().isEmpty());
        p.select_all();
        p.clear_selection();
        p.invert_selection();
        QCOMPARE(changed.size(), 0);
    }

    // Sections follow the lower-cased relative path, "/" as a plain character.
    void rebuild_order() {
        // The names are picked for the characters next to "/" in ASCII. "-" sorts before ".", so
        // "-old" precedes the root; "/" sorts before "1", so "a/b" comes before "a1"; and "Apple"
        // compares as "apple", which puts it after "a1" and before "b". The folder with only
        // notes.txt gets no section.
        QTemporaryDir dir;
        const QString root = dir.path();
        for (const char* f : {"x.jpg", "b/1.jpg", "a1/1.jpg", "a/b/1.jpg", "a/1.png", "-old/1.jpg", "Apple/1.jpg",
                              "empty/notes.txt", ".backup/1.jpg"})
            touch(root + "/" + f);
        ImageFeedPanel p(placeholder);
        QSignalSpy changed(p.signals, &ImageFeedSignals::selectionChanged);
        p.rebuild_all_folders_feed(root, {});
        QCOMPARE(rel_keys(p, root), QStringList({"-old", ".", ".backup", "a", "a/b", "a1", "Apple", "b"}));
        QCOMPARE(p.lbl_status->text(), QStringLiteral("Folders with media: 8"));
        // One signal for the whole rebuild, not one per section added.
        QCOMPARE(changed.size(), 1);
        // Status label, the sections in map order, then the stretch.
        QCOMPARE(p.feed_layout->count(), 10);
        QCOMPARE(p.feed_layout->itemAt(0)->widget(), p.lbl_status);
        int i = 1;
        // Walks map and layout side by side: the eight sections take layout positions 1 to 8,
        // between the label at 0 and the stretch at 9, which makes the 10 entries counted above.
        for (const auto& [key, sec] : p.sections) QCOMPARE(p.feed_layout->itemAt(i++)->widget(), sec);
        QVERIFY(p.feed_layout->itemAt(9)->spacerItem());
        // Tile paths are the section key, "/" and the name.
        const FolderSectionWidget* a = p.sections.value(root + "/a");
        QVERIFY(a);
        QCOMPARE(tile_paths(a), QStringList{root + "/a/1.png"});
        QCOMPARE(a->lbl_count->text(), QStringLiteral("1 item(s)"));
    }

    // A FIFO named like a picture never becomes a tile, nor makes a section;
    // the counts are of the tiles shown, and, as in the folder view, the
    // FIFO is not named.
    void only_regular_files_listed() {
        // Both ways of rebuilding go through the same checks, so the background walk cannot drift
        // from the direct one in what it accepts.
        for (const bool async : {false, true}) {
            QTemporaryDir dir;
            const QString root = dir.path();
            touch(root + "/a/1.jpg");
            QVERIFY(testenv::make_fifo(root + "/a/x.jpg"));
            QVERIFY(QDir().mkpath(root + "/b"));
            // The only media-like entry in this folder is the FIFO, so the folder must be missing
            // from the keys and from the count of 1 in the status.
            QVERIFY(testenv::make_fifo(root + "/b/only.png"));
            ImageFeedPanel p(placeholder);
            QVERIFY(rebuilt(p, root, async));
            QCOMPARE(rel_keys(p, root), QStringList{"a"});
            QCOMPARE(tile_paths(p.sections.value(root + "/a")), QStringList{root + "/a/1.jpg"});
            QCOMPARE(p.sections.value(root + "/a")->lbl_count->text(), QStringLiteral("1 item(s)"));
            QCOMPARE(p.lbl_status->text(), QStringLiteral("Folders with media: 1"));
        }
    }

    // A media file whose name is not valid UTF-8 cannot become a tile; the
    // status line names it instead of leaving it out silently.
    void undecodable_names_are_named_in_the_status() {
        for (const bool async : {false, true}) {
            QTemporaryDir dir;
            const QString root = dir.path();
            touch(root + "/a/1.jpg");
            // Written with a byte path because the name cannot survive a trip through QString.
            // 0xE9 opens a three-byte UTF-8 sequence, and the "." after it is no continuation
            // byte, so decoding fails. The expected status shows the byte as the escape \xe9, with
            // the path relative to the root.
            std::ofstream((QFile::encodeName(root) + "/a/caf\xE9.jpg").toStdString()) << "x";
            ImageFeedPanel p(placeholder);
            QVERIFY(rebuilt(p, root, async));
            QCOMPARE(tile_paths(p.sections.value(root + "/a")), QStringList{root + "/a/1.jpg"});
            QCOMPARE(p.lbl_status->text(),
                     QString::fromUtf8("Folders with media: 1 — Not shown (name not valid UTF-8): a/caf\\xe9.jpg"));
        }
    }

    void rebuild_outcomes_data() {
        QTest::addColumn<QString>("root_rel");
        QTest::addColumn<QStringList>("noscan_rel");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("status");
        const QString none = "No folders with images/videos found (or all excluded by No-Scan).";
        // Without exclusions the tree has five folders with media: the root, a, a/deep, a/deep/er
        // and b. Excluding "a" removes three of them, leaving 2; excluding "a/deep" removes two,
        // leaving 3.
        QTest::newRow("no-scan prunes the subtree") << "" << QStringList{"a"} << QStringList{".", "b"}
                                                    << "Folders with media: 2";
        QTest::newRow("no-scan deep folder") << "" << QStringList{"a/deep"} << QStringList{".", "a", "b"}
                                             << "Folders with media: 3";
        QTest::newRow("no-scan root") << "" << QStringList{"."} << QStringList{} << none;
        // A root that exists but is no folder gives the same message as an empty library; the "not
        // found" text is kept for a path that does not exist.
        QTest::newRow("root is a file") << "root.jpg" << QStringList{} << QStringList{} << none;
        // The text ends in ": " because the temporary path is not known when the rows are made.
        // The test takes that ending as the sign to append the root before comparing.
        QTest::newRow("missing root") << "missing" << QStringList{} << QStringList{} << "Library root not found: ";
    }
    void rebuild_outcomes() {
        QFETCH(QString, root_rel);
        QFETCH(QStringList, noscan_rel);
        QFETCH(QStringList, keys);
        QFETCH(QString, status);
        QTemporaryDir dir;
        const QString base = dir.path();
        for (const char* f : {"r.jpg", "a/1.jpg", "a/deep/2.jpg", "a/deep/er/3.jpg", "b/4.mp4", "root.jpg"})
            touch(base + "/" + f);
        const QString root = root_rel.isEmpty() ? base : base + "/" + root_rel;
        QSet<QString> noscan;
        // The exclusion set is filled with normalised paths. The row "." passes base + "/.", which
        // has to come out as the root itself for the exclusion to match.
        for (const QString& n : noscan_rel) noscan.insert(imagemgr::_norm_path(base + "/" + n));
        ImageFeedPanel p(placeholder);
        QSignalSpy changed(p.signals, &ImageFeedSignals::selectionChanged);
        p.rebuild_all_folders_feed(root, noscan);
        QCOMPARE(rel_keys(p, root), keys);
        if (status.endsWith(": "))
            QCOMPARE(p.lbl_status->text(), status + root);
        else
            QCOMPARE(p.lbl_status->text(), status);
        // A rebuild that ends without sections does not report a selection change, and the layout
        // falls back to the two entries of an empty panel.
        QCOMPARE(changed.size(), keys.isEmpty() ? 0 : 1);
        if (keys.isEmpty()) QCOMPARE(p.feed_layout->count(), 2);
    }

    void cap_data() {
        QTest::addColumn<bool>("async");
        // -1000 marks a row that calls the overload without the argument, so the defaults are
        // tested too. They differ: the direct rebuild stops at 80 tiles per folder, the background
        // one has no cap.
        QTest::addColumn<int>("cap");  // -1000: argument left out
        QTest::addColumn<int>("tiles");
        QTest::newRow("default cap 80") << false << -1000 << 80;
        QTest::newRow("cap 80") << false << 80 << 80;
        // Zero and negative caps mean no limit, so all 100 pictures get a tile. notes.txt is no
        // media and does not count.
        QTest::newRow("cap 0") << false << 0 << 100;
        QTest::newRow("cap -5") << false << -5 << 100;
        QTest::newRow("async without a cap") << true << -1000 << 100;
        QTest::newRow("async cap 80") << true << 80 << 80;
    }
    void cap() {
        QFETCH(bool, async);
        QFETCH(int, cap);
        QFETCH(int, tiles);
        QTemporaryDir dir;
        for (int i = 0; i < 100; ++i) touch(dir.filePath(QStringLiteral("img_%1.jpg").arg(i)));
        touch(dir.filePath("notes.txt"));
        ImageFeedPanel p(placeholder);
        if (async && cap == -1000)
            p.rebuild_all_folders_feed_async(dir.path(), {});
        else if (async)
            p.rebuild_all_folders_feed_async(dir.path(), {}, std::nullopt, cap);
        else if (cap == -1000)
            p.rebuild_all_folders_feed(dir.path(), {});
        else
            p.rebuild_all_folders_feed(dir.path(), {}, std::nullopt, cap);
        QTRY_VERIFY(!p.is_busy());
        const FolderSectionWidget* s = p.sections.first();
        QVERIFY(s);
        // The cap keeps the first entries in directory order, not in name order. With a cap of 80
        // the tiles must equal the first 80 listed media files, and the label counts those 80, not
        // the 100 on disk.
        QCOMPARE(tile_paths(s), listed_media(dir.path()).mid(0, tiles));
        QCOMPARE(s->lbl_count->text(), QString::number(tiles) + " item(s)");
    }

    void max_folders_ends_the_walk() {
        QTemporaryDir dir;
        for (int i = 0; i < 6; ++i) touch(dir.filePath(QStringLiteral("f%1/a.jpg").arg(i)));
        ImageFeedPanel p(placeholder);
        // Which two of the six folders are kept depends on the order the directory is read in, so
        // the test checks only the number and that the two are sorted.
        p.rebuild_all_folders_feed(dir.path(), {}, 2);
        QCOMPARE(p.sections.size(), 2);
        QVERIFY(rel_keys(p, dir.path())[0] < rel_keys(p, dir.path())[1]);
        // A limit of 0 means no limit, as with the tile cap. The second rebuild on the same panel
        // also replaces the two sections and does not add to them.
        p.rebuild_all_folders_feed(dir.path(), {}, 0);
        QCOMPARE(p.sections.size(), 6);
    }

    void link_cycle_neither_hangs_nor_adds_sections() {
        QTemporaryDir dir;
        touch(dir.filePath("a/1.jpg"));
        // Following a/loop would lead back to the root and then to a again, without end. The
        // expected keys hold each real folder once, with no a/loop and no section for the link
        // named like a picture.
        QVERIFY(QFile::link(dir.path(), dir.filePath("a/loop")));
        QVERIFY(QFile::link(dir.filePath("a"), dir.filePath("a/b.jpg")));  // a link to a folder, named like media
        touch(dir.filePath("x.jpg"));
        ImageFeedPanel p(placeholder);
        p.rebuild_all_folders_feed(dir.path(), {});
        QCOMPARE(rel_keys(p, dir.path()), QStringList({".", "a"}));
    }

    void scan_state_and_busy() {
        QTemporaryDir dir;
        touch(dir.filePath("a/1.jpg"));
        ImageFeedPanel p(placeholder);
        QList<QPair<bool, bool>> seen;  // (state, busy during the report)
        // The slot runs inside the emit, so it records what a listener sees at that moment: the
        // busy flag is already set when true is reported and already dropped when false is.
        // Clearing the page from within the first report must not end the busy state.
        connect(p.signals, &ImageFeedSignals::scan_state, this, [&](bool state) {
            seen.append({state, p.is_busy()});
            if (state) p.clear();  // clearing during a rebuild keeps it busy
            if (state) QVERIFY(p.is_busy());
        });
        p.rebuild_all_folders_feed_async(dir.filePath("missing"), {});
        // With a missing root both reports arrive before the call returns, since no event loop has
        // run in between. A caller must therefore connect before it asks for the rebuild.
        QCOMPARE(seen, (QList<QPair<bool, bool>>{{true, true}, {false, false}}));
        QCOMPARE(p.lbl_status->text(), "Library root not found: " + dir.filePath("missing"));
        QVERIFY(!p.is_busy());
        seen.clear();
        p.rebuild_all_folders_feed_async(dir.path(), {});
        // For an existing root only the start is reported by the time the call returns; the end
        // needs the event loop and is awaited on the next line.
        QCOMPARE(seen.size(), 1);  // the walk and the sections follow
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen.at(1), qMakePair(false, false));
        QCOMPARE(p.sections.size(), 1);
    }

    // A rebuild asked for while another still walks takes over: the first
    // adds nothing and the feed ends busy-free once, with the newer folders.
    void newer_async_rebuild_takes_over() {
        QTemporaryDir one, two;
        for (int i = 0; i < 30; ++i) touch(one.filePath(QStringLiteral("f%1/a.jpg").arg(i, 2, 10, QChar('0'))));
        for (int i = 0; i < 3; ++i) touch(two.filePath(QStringLiteral("g%1/b.jpg").arg(i)));
        ImageFeedPanel p(placeholder);
        QList<bool> seen;
        connect(p.signals, &ImageFeedSignals::scan_state, this, [&](bool state) { seen.append(state); });
        p.rebuild_all_folders_feed_async(one.path(), {});
        // No events run between the two calls, so the first walk cannot have delivered its result
        // when the second takes over.
        p.rebuild_all_folders_feed_async(two.path(), {});
        QTRY_VERIFY(!p.is_busy());
        QTest::qWait(50);  // a late walk of the first would land by now
        // Two starts but one end: the overtaken rebuild must not report false, or a listener would
        // take the feed for idle while the newer walk is still going on.
        QCOMPARE(seen, (QList<bool>{true, true, false}));
        QCOMPARE(rel_keys(p, two.path()), (QStringList{"g0", "g1", "g2"}));
    }

    void clear_keeps_size_and_empties() {
        QTemporaryDir dir;
        touch(dir.filePath("a/1.jpg"));
        ImageFeedPanel p(placeholder);
        p.set_thumb_size(96);
        p.rebuild_all_folders_feed(dir.path(), {});
        FolderSectionWidget* sec = p.sections.first();
        QCOMPARE(sec->thumb_size, 96);
        // The grid cell is the thumbnail size plus 30 across and 55 down: 96 gives 126 x 151, and
        // 120 gives 150 x 175. The second size is set with the section in place, so existing
        // sections must be resized too.
        QCOMPARE(sec->list->gridSize(), QSize(126, 151));
        p.set_thumb_size(120);
        QCOMPARE(sec->list->gridSize(), QSize(150, 175));
        // Makes the section the active one, so that the check for no active section after clear()
        // really tests a reset.
        Q_EMIT sec->selectionChanged();
        const QPointer<FolderSectionWidget> gone = sec;
        const QPointer<QLabel> old_status = p.lbl_status;
        p.clear();
        QCOMPARE(p.thumb_size, 120);
        QVERIFY(p.sections.isEmpty());
        QCOMPARE(p.active_section(), nullptr);
        // clear() puts in a new status label and does not reuse the old one, so code that keeps a
        // pointer to the label across a clear would hold a dying widget.
        QVERIFY(p.lbl_status != old_status);
        QCOMPARE(p.lbl_status->text(), QString());
        QCOMPARE(p.feed_layout->count(), 2);
        // Old widgets go through deferred deletion, which needs the event loop. Sending just those
        // events deletes them here, and the QPointers turn null to prove it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!gone && !old_status);
    }

    void open_viewer_list_and_index() {
        QTemporaryDir dir;
        for (const char* f : {"l/a.jpg", "l/b.mp4", "l/c.jpg", "v/v.mp4"}) touch(dir.filePath(f));
        ImageFeedPanel p(placeholder);
        p.rebuild_all_folders_feed(dir.path(), {});
        FolderSectionWidget* l = p.sections.value(dir.filePath("l"));
        FolderSectionWidget* v = p.sections.value(dir.filePath("v"));
        QVERIFY(l && v);
        QCOMPARE(l->shown_paths().size(), 3);
        QSignalSpy viewer(p.signals, &ImageFeedSignals::open_viewer);
        Q_EMIT l->item_clicked(dir.filePath("l/c.jpg"));
        QCOMPARE(viewer.size(), 1);
        QCOMPARE(viewer[0][0].toString(), dir.filePath("l/c.jpg"));
        // The list handed to the viewer holds images only, and the index counts within that list:
        // c.jpg is the third tile but has index 1, because b.mp4 is left out.
        QCOMPARE(viewer[0][1].toStringList(), QStringList({dir.filePath("l/a.jpg"), dir.filePath("l/c.jpg")}));
        QCOMPARE(viewer[0][2].toInt(), 1);
        Q_EMIT l->item_clicked(dir.filePath("l/b.mp4"));  // a video never opens the viewer
        Q_EMIT l->item_clicked(dir.filePath("l/n.txt"));
        // The clicked name counts as an image, but its section shows only a video, so there would
        // be nothing to hand to the viewer and no signal is sent.
        Q_EMIT v->item_clicked(dir.filePath("v/v.jpg"));  // no image in the list
        QCOMPARE(viewer.size(), 1);
        Q_EMIT l->item_clicked(dir.filePath("l/elsewhere.jpg"));  // not in the list: index 0
        QCOMPARE(viewer[1][2].toInt(), 0);
    }

    void section_buttons_and_double_click_reach_the_signals() {
        QTemporaryDir dir;
        touch(dir.filePath("a/1.jpg"));
        touch(dir.filePath("a/2.mp4"));
        ImageFeedPanel p(placeholder);
        p.rebuild_all_folders_feed(dir.path(), {});
        FolderSectionWidget* sec = p.sections.first();
        QSignalSpy ui(p.signals, &ImageFeedSignals::open_in_ui);
        QSignalSpy explorer(p.signals, &ImageFeedSignals::open_in_explorer);
        QSignalSpy viewer(p.signals, &ImageFeedSignals::open_viewer);
        sec->btn_open->click();
        sec->btn_explorer->click();
        QCOMPARE(ui.value(0).value(0).toString(), dir.filePath("a"));
        QCOMPARE(explorer.value(0).value(0).toString(), dir.filePath("a"));
        // Both tiles are double-clicked, and the one signal expected belongs to the picture; the
        // video must not add a second or appear in the list.
        for (int i = 0; i < sec->list->count(); ++i) Q_EMIT sec->list->itemDoubleClicked(sec->list->item(i));
        QCOMPARE(viewer.size(), 1);
        QCOMPARE(viewer[0][1].toStringList(), QStringList{dir.filePath("a/1.jpg")});
    }

    void selection_fallbacks() {
        QTemporaryDir dir;
        for (const char* f : {"a/1.jpg", "a/2.jpg", "b/1.jpg", "b/v.mp4", "c/1.jpg", "c/2.jpg"}) touch(dir.filePath(f));
        ImageFeedPanel p(placeholder);
        p.rebuild_all_folders_feed(dir.path(), {});
        FolderSectionWidget* a = p.sections.value(dir.filePath("a"));
        FolderSectionWidget* b = p.sections.value(dir.filePath("b"));
        FolderSectionWidget* c = p.sections.value(dir.filePath("c"));
        QVERIFY(a && b && c);
        QSignalSpy changed(p.signals, &ImageFeedSignals::selectionChanged);

        // None active: clear and invert do nothing; select_all takes the topmost.
        p.clear_selection();
        p.invert_selection();
        QCOMPARE(changed.size(), 0);
        // With no active section select_all picks the first one in map order and makes it active,
        // while b stays untouched.
        p.select_all();
        QCOMPARE(p.active_section(), a);
        QCOMPARE(a->selected_paths().size(), 2);
        QVERIFY(b->list->selectedItems().isEmpty());
        QVERIFY(changed.size() >= 1);

        // Selections in two sections: only the active one's are reported.
        c->list->item(1)->setSelected(true);
        // Selecting a tile by code counts like a click: the section's own signal moves the active
        // section to c. The two tiles still selected in a are kept but not reported.
        QCOMPARE(p.active_section(), c);
        QCOMPARE(p.get_selected_image_paths(), QStringList{c->list->item(1)->data(Qt::UserRole).toString()});

        // The active section empties: the first section with a selection takes over.
        c->clear_selection();
        // Emptying c does not move the active section by itself. The move happens inside
        // get_selected_image_paths(), which looks for another section with selected images, so
        // this getter changes state and the order of these three checks matters.
        QCOMPARE(p.active_section(), c);
        QCOMPARE(p.get_selected_image_paths().size(), 2);
        QCOMPARE(p.active_section(), a);

        // Only a video selected counts as no selection.
        a->clear_selection();
        for (int i = 0; i < b->list->count(); ++i)
            if (b->list->item(i)->text().startsWith(QStringLiteral("▶"))) b->list->item(i)->setSelected(true);
        QVERIFY(p.get_selected_image_paths().isEmpty());
        QCOMPARE(p.active_section(), b);

        // A later invert acts on the section the fallback chose.
        c->list->item(0)->setSelected(true);
        // Makes a active although nothing is selected in it. The getter then passes over a, which
        // is empty, and b, which has only its video, and settles on c. The invert that follows
        // swaps the two tiles of c.
        Q_EMIT a->selectionChanged();
        QCOMPARE(p.get_selected_image_paths().size(), 1);
        QCOMPARE(p.active_section(), c);
        p.invert_selection();
        QVERIFY(!c->list->item(0)->isSelected() && c->list->item(1)->isSelected());
    }

    // Results of jobs land on the tile of the same path on the current page.
    void late_thumbnails() {
        QTemporaryDir dir;
        const QString img = dir.filePath("a/1.jpg");
        touch(img);
        ImageFeedPanel p(placeholder);
        p.rebuild_all_folders_feed(dir.path(), {});
        QPointer<FolderSectionWidget> old = p.sections.first();
        // The cache key identifies the pixmap behind the icon, so an unchanged key shows that no
        // new picture was set on the tile.
        const qint64 placeholder_key = old->list->item(0)->icon().cacheKey();
        QImage red(40, 30, QImage::Format_RGB32);
        red.fill(Qt::red);

        p.clear();
        // Sends a finished result by hand, so the test decides when it arrives and needs no
        // decoding. The old section still exists, as its deletion is deferred, which is why its
        // icon can be checked for having stayed the same.
        Q_EMIT p.findChild<ThumbQueue*>()->done(img, red, 0);  // dropped: no section for it any more
        QCOMPARE(old->list->item(0)->icon().cacheKey(), placeholder_key);

        p.rebuild_all_folders_feed(dir.path(), {});
        FolderSectionWidget* now = p.sections.first();
        // The comparison means something because the old widget is not deleted yet, so the new one
        // cannot have been given the same address.
        QVERIFY(now != old);
        Q_EMIT p.findChild<ThumbQueue*>()->done(img, red, 0);
        const QImage shown = now->list->item(0)->icon().pixmap(40, 30).toImage();
        QCOMPARE(shown.pixelColor(5, 5), QColor(Qt::red));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
    }

    // Headers that claim a picture no decode may hold (a 35-byte GIF, a
    // progressive JPEG of 1 KB) are refused from the header: their tiles keep
    // the placeholder, do not count as loaded, and say why in the tooltip; a
    // good picture beside them loads.
    void oversized_headers_keep_the_placeholder_with_the_cause() {
        QTemporaryDir dir;
        QVERIFY(picture(dir.filePath("a/good.jpg"), 64, 32));
        // 65535 x 65535 is about 4295 megapixels, far over the limit of 250 named in the tooltip,
        // so a full decode must not even be tried.
        testenv::write_file(dir.filePath("a/huge.gif"), testenv::gif_claiming(65535, 65535));
        testenv::write_file(dir.filePath("a/huge.jpg"), testenv::jpeg_claiming(65500, 65500, true));
        ImageFeedPanel p(placeholder);
        p.resize(1200, 900);
        p.show();
        p.rebuild_all_folders_feed(dir.path(), {});
        // "Reported" covers tiles that got an answer of either kind, refusals included: all 3 are
        // reported while only 1 counts as loaded. Waiting for the loaded count to reach 3 would
        // never end.
        QTRY_VERIFY_WITH_TIMEOUT(p.tiles_in_view().tiles == 3 && p.tiles_in_view().reported == 3, 30000);
        QTRY_COMPARE(p.running_thumbnail_count(), 0);
        QCOMPARE(p.loaded_thumbnail_count(), 1);
        const FolderSectionWidget* a = p.sections.value(dir.filePath("a"));
        QVERIFY(a);
        const auto tile = [&](const QString& name) { return a->item_for_path(dir.filePath("a/" + name)); };
        // Tiles without a thumbnail share one placeholder, so the key of one refused tile can be
        // compared with that of the other and must differ from the good picture's.
        const qint64 placeholder_key = tile("huge.gif")->icon().cacheKey();
        QCOMPARE(tile("huge.jpg")->icon().cacheKey(), placeholder_key);
        QVERIFY(tile("good.jpg")->icon().cacheKey() != placeholder_key);
        QCOMPARE(tile("good.jpg")->toolTip(), dir.filePath("a/good.jpg"));
        QCOMPARE(tile("huge.gif")->toolTip(),
                 dir.filePath("a/huge.gif") + "\n\nimage too large (65535 x 65535 pixels; at most 250 megapixels)");
        QCOMPARE(tile("huge.jpg")->toolTip(),
                 dir.filePath("a/huge.jpg") + "\n\nimage too large (65500 x 65500 pixels; at most 250 megapixels)");
    }

    // Real jobs: the tiles in view get thumbnails; videos get no job; a page
    // cleared with jobs under way takes no harm.
    void thumbnails_in_view_load() {
        QTemporaryDir dir;
        for (int i = 0; i < 6; ++i)
            QVERIFY(picture(dir.filePath(QStringLiteral("a/%1.jpg").arg(i)), 64, 32));
        touch(dir.filePath("a/bad.jpg"));  // cannot be decoded: keeps its placeholder
        touch(dir.filePath("v/clip.mp4"));
        touch(dir.filePath("v/clip2.mov"));
        ImageFeedPanel p(placeholder);
        p.resize(1200, 900);
        p.show();
        p.rebuild_all_folders_feed(dir.path(), {});
        // Seven tiles are the six pictures and bad.jpg; the two videos do not count, as they get
        // no job. The bad file is reported too, so the wait ends even though it never gets a
        // thumbnail.
        QTRY_VERIFY(p.tiles_in_view().tiles == 7 && p.tiles_in_view().reported == 7);
        QTRY_COMPARE(p.running_thumbnail_count(), 0);
        QCOMPARE(p.loaded_thumbnail_count(), 6);
        const FolderSectionWidget* a = p.sections.value(dir.filePath("a"));
        int thumbs = 0;
        for (int i = 0; i < a->list->count(); ++i) {
            const QSize s = a->list->item(i)->icon().availableSizes().value(0);
            // A 64 x 32 picture scaled to 160 across gives 160 x 80, enlarged by 2.5. The
            // placeholder of bad.jpg is 160 x 160 and so is not counted.
            if (s == QSize(160, 80)) ++thumbs;
        }
        QCOMPARE(thumbs, 6);
        QCOMPARE(p.pending_thumbnail_count(), 0);

        // A page of videos only: no job at all.
        p.rebuild_all_folders_feed(dir.filePath("v"), {});
        // The pass that would queue jobs runs at the next turn of the event loop; without this
        // turn the zero below would prove nothing.
        next_turn();
        QCOMPARE(p.pending_thumbnail_count() + p.running_thumbnail_count(), 0);
        QCOMPARE(p.tiles_in_view().tiles, 0);

        // Jobs under way, then the page goes.
        p.rebuild_all_folders_feed(dir.path(), {});
        next_turn();
        p.clear();
        // Finishing the jobs is not enough for the running count to fall: the panel learns of it
        // through events, so the next line waits with the event loop running.
        thumbs::pool().wait();
        QTRY_COMPARE(p.running_thumbnail_count(), 0);
        QVERIFY(p.sections.isEmpty());
    }

    // Jobs the pool drops unstarted (a closing window clears it) lose no
    // tile: the tiles load later without being asked for again.
    void dropped_jobs_free_their_slots() {
        QTemporaryDir dir;
        for (int i = 0; i < 3; ++i) QVERIFY(picture(dir.filePath(QStringLiteral("a/%1.png").arg(i)), 32, 16));
        ImageFeedPanel p(placeholder);
        p.resize(1000, 600);
        p.show();
        p.rebuild_all_folders_feed(dir.path(), {});
        QTRY_COMPARE(p.loaded_thumbnail_count(), 3);
        QTRY_COMPARE(p.running_thumbnail_count(), 0);

        // No events while the pool is held.
        QThreadPool* pool = p.threadpool->threads();
        QSemaphore gate;
        const int held = pool->maxThreadCount();
        // Fills every thread of the pool with a task that blocks on the semaphore, so the
        // thumbnail jobs queued next cannot start. The wait above for no running jobs makes sure
        // no thread is still busy with earlier work.
        for (int i = 0; i < held; ++i) pool->start([&gate] { gate.acquire(); });
        p.clear_thumbnail_cache();
        next_turn();
        QCOMPARE(p.running_thumbnail_count(), 3);
        // The queue is emptied before the gate opens; the other way round, the freed threads could
        // pick up the jobs and there would be nothing to drop. waitForDone() then keeps the
        // semaphore alive until the blocking tasks, which refer to it, have ended.
        pool->clear();
        gate.release(held);
        pool->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Still 3, because only deferred deletions have been sent so far. The slots are freed once
        // ordinary events run, which happens in the waits below, and the tiles are then loaded
        // again without a further call.
        QCOMPARE(p.running_thumbnail_count(), 3);
        QCOMPARE(p.loaded_thumbnail_count(), 0);
        QTRY_COMPARE(p.loaded_thumbnail_count(), 3);
        QTRY_COMPARE(p.running_thumbnail_count(), 0);
    }

    void far_off_thumbnails_return_to_the_placeholder() {
        QTemporaryDir dir;
        for (int f = 0; f < 12; ++f)
            for (int i = 0; i < 4; ++i)
                QVERIFY(picture(dir.filePath(QStringLiteral("f%1/%2.png").arg(f, 2, 10, QLatin1Char('0')).arg(i)), 32, 16));
        ImageFeedPanel p(placeholder);
        p.resize(1000, 400);
        p.show();
        p.rebuild_all_folders_feed(dir.path(), {});
        QTRY_VERIFY(p.tiles_in_view().tiles > 0 && p.tiles_in_view().reported == p.tiles_in_view().tiles);
        FolderSectionWidget* first = p.sections.first();
        // 32 x 16 enlarged five times gives 160 x 80. This shows the thumbnail was there before
        // scrolling, so finding the 160 x 160 placeholder later proves that it was taken away.
        QTRY_COMPARE(first->list->item(0)->icon().availableSizes().value(0), QSize(160, 80));
        QScrollBar* bar = p.scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_VERIFY(p.tiles_in_view().tiles > 0 && p.tiles_in_view().reported == p.tiles_in_view().tiles);
        QTRY_COMPARE(p.running_thumbnail_count(), 0);
        // Thumbnails far from the viewport are given up in the queued pass, so one more turn is
        // needed before looking at the first tile.
        next_turn();
        // The top is far away now: back to the placeholder, and loaded again on return.
        QCOMPARE(first->list->item(0)->icon().availableSizes().value(0), QSize(160, 160));
        // The 12 folders hold 48 pictures; fewer loaded means that memory follows the viewport and
        // does not grow with the whole library.
        QVERIFY(p.loaded_thumbnail_count() < 48);
        bar->setValue(0);
        QTRY_COMPARE(first->list->item(0)->icon().availableSizes().value(0), QSize(160, 80));
    }

    // Only the sections in or near the viewport are built; the others stand
    // in at their future height, so the scroll range never moves as they are
    // built on the way down.
    void sections_are_built_as_they_come_into_view() {
        QTemporaryDir dir;
        for (int f = 0; f < 30; ++f)
            for (int i = 0; i < 6; ++i) touch(dir.filePath(QStringLiteral("f%1/%2.jpg").arg(f, 2, 10, QLatin1Char('0')).arg(i)));
        ImageFeedPanel p(placeholder);
        p.resize(1000, 400);
        p.show();
        p.rebuild_all_folders_feed(dir.path(), {});
        // Gives the positions in the map of the sections already built. Iterating over the map
        // hands out sections without building them, otherwise asking would change the answer.
        auto built = [&p] {
            QList<int> out;
            int i = 0;
            for (const auto& [key, sec] : p.sections) {
                if (sec->is_built()) out << i;
                ++i;
            }
            return out;
        };
        QScrollBar* bar = p.scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && !built().isEmpty());
        QCOMPARE(built().first(), 0);
        QVERIFY(built().size() < 5);
        // Same tiles, same height: the built first one and the last, not built.
        QTRY_COMPARE(p.sections.find(dir.filePath("f00"))->height(), p.sections.find(dir.filePath("f29"))->height());
        const int range = bar->maximum();

        bar->setValue(range / 2);
        // Halfway down 30 sections is around position 15, so the middle one of those built must
        // lie beyond 10. The upper bound of 10 sections shows that those jumped over were not
        // built on the way.
        QTRY_VERIFY(built().size() > 1 && built()[built().size() / 2] > 10);
        QVERIFY(built().size() < 10);
        bar->setValue(range);
        QTRY_VERIFY(built().contains(29));
        QCOMPARE(bar->maximum(), range);
        QTRY_VERIFY(p.tiles_in_view().tiles > 0 && p.tiles_in_view().reported == p.tiles_in_view().tiles);

        // Every section built: not a pixel moves.
        QList<int> tops;
        for (const auto& [key, sec] : p.sections) tops << sec->y();
        for (const auto& [key, sec] : p.sections) sec->build();
        // Relayout after building comes through posted events; two turns also let through what the
        // first one sets off before the positions are read again.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(bar->maximum(), range);
        QList<int> after;
        for (const auto& [key, sec] : p.sections) after << sec->y();
        QCOMPARE(after, tops);
    }

    // Selection and what changed on disk reach a section not built yet: it
    // has no selection until it is built, select all builds it, a gone or
    // renamed file shows so once it is.
    void sections_not_built_answer_selection_and_changes() {
        QTemporaryDir dir;
        for (int f = 0; f < 20; ++f)
            for (int i = 0; i < 6; ++i) touch(dir.filePath(QStringLiteral("f%1/%2.jpg").arg(f, 2, 10, QLatin1Char('0')).arg(i)));
        touch(dir.filePath("f19/clip.mp4"));
        ImageFeedPanel p(placeholder);
        p.resize(1000, 400);
        p.show();
        p.rebuild_all_folders_feed(dir.path(), {});
        QTRY_VERIFY(p.scroll->verticalScrollBar()->maximum() > 0);
        const QString key = dir.filePath("f19");
        FolderSectionWidget* last = p.sections.find(key);
        QVERIFY(last && !last->is_built());

        // Both changes arrive while the section has no tiles. It has to remember them without
        // being built, and apply them when its tiles are made.
        p.forget_paths({dir.filePath("f19/0.jpg")});
        p.rename_path(dir.filePath("f19/1.jpg"), dir.filePath("f19/one.jpg"));
        QVERIFY(!last->is_built());
        QVERIFY(p.get_selected_image_paths().isEmpty());

        // Makes the unbuilt section active, so select_all acts on it and not on the topmost one;
        // it has to build the tiles before it can select them.
        Q_EMIT last->selectionChanged();
        p.select_all();
        QVERIFY(last->is_built());
        const QStringList images{dir.filePath("f19/one.jpg"), dir.filePath("f19/2.jpg"), dir.filePath("f19/3.jpg"),
                                 dir.filePath("f19/4.jpg"), dir.filePath("f19/5.jpg")};
        QStringList selected = p.get_selected_image_paths();
        // Tiles follow directory order, which the test does not control, so both lists are sorted
        // before they are compared.
        selected.sort();
        QStringList expected = images;
        expected.sort();
        QCOMPARE(selected, expected);
        // Seven files less the forgotten one leaves 6: five pictures and the video. The list
        // widget still holds 7 items, since the forgotten tile is hidden and not removed, so
        // count() and the label may differ.
        QCOMPARE(last->lbl_count->text(), QStringLiteral("6 item(s)"));
        QCOMPARE(tile_paths(last).size(), 7);  // the forgotten tile stays hidden
        QVERIFY(last->item_for_path(dir.filePath("f19/0.jpg")) == nullptr);
        p.invert_selection();
        QVERIFY(p.get_selected_image_paths().isEmpty());
        // A section found by key is built for the caller.
        QVERIFY(p.sections.find(dir.filePath("f10")) && !p.sections.find(dir.filePath("f10"))->is_built());
        QVERIFY(p.sections.value(dir.filePath("f10"))->is_built());
    }

    void refresh_and_clear_cache_load_at_thumbnail_size() {
        QTemporaryDir dir;
        const QString img = dir.filePath("a/1.jpg");
        QVERIFY(QDir().mkpath(dir.filePath("a")));
        QVERIFY(imgfix::write_split(img, 400, 800));
        touch(dir.filePath("a/bad.png"));
        touch(dir.filePath("a/v.mp4"));
        ImageFeedPanel p(placeholder);
        p.rebuild_all_folders_feed(dir.path(), {});
        FolderSectionWidget* sec = p.sections.first();
        // The path must have a tile in this section, as the returned item is used without a null
        // check.
        auto icon_key = [&](const QString& path) { return sec->item_for_path(path)->icon().cacheKey(); };
        const qint64 before_bad = icon_key(dir.filePath("a/bad.png"));
        const qint64 before_video = icon_key(dir.filePath("a/v.mp4"));
        // An undecodable picture, a video and a path without a tile: asking to reload any of them
        // must leave the existing tiles as they are.
        for (const QString& path : {dir.filePath("a/bad.png"), dir.filePath("a/v.mp4"), dir.filePath("elsewhere/x.jpg")})
            reload(p)._refresh_thumbnail_for_path(path);
        QCOMPARE(icon_key(dir.filePath("a/bad.png")), before_bad);
        QCOMPARE(icon_key(dir.filePath("a/v.mp4")), before_video);
        // Decoded on the thumbnail pool: the tile changes once it lands.
        const qint64 before = icon_key(img);
        reload(p)._refresh_thumbnail_for_path(img);
        QCOMPARE(icon_key(img), before);
        // 400 x 800 fitted into 160 is divided by 5, giving 80 x 160, so the longer side sets the
        // scale and the shape is kept.
        QTRY_COMPARE(sec->item_for_path(img)->icon().availableSizes().value(0), QSize(80, 160));
        QCOMPARE(p.loaded_thumbnail_count(), 1);
        QCOMPARE(icon_key(dir.filePath("a/bad.png")), before_bad);
        p.clear_thumbnail_cache();
        // Clearing the cache puts the placeholder back within the call itself, so no wait is
        // needed before checking the size and the loaded count of 0.
        QCOMPARE(sec->item_for_path(img)->icon().availableSizes().value(0), QSize(160, 160));
        QCOMPARE(icon_key(dir.filePath("a/v.mp4")), before_video);
        QCOMPARE(p.loaded_thumbnail_count(), 0);
    }

    void media_predicates_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("media");
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("video");
        // The rows show that letter case is ignored, that the last suffix decides ("clip.mp4.jpg"
        // is an image, "photo.jpg.txt" is nothing), and that a bare ".jpg" has no name before the
        // suffix and is refused. In each row, media is true exactly when image or video is.
        QTest::newRow("PHOTO.JPG") << "PHOTO.JPG" << true << true << false;
        QTest::newRow("clip.Mp4") << "clip.Mp4" << true << false << true;
        QTest::newRow(".jpg") << ".jpg" << false << false << false;
        QTest::newRow("photo.jpg.txt") << "photo.jpg.txt" << false << false << false;
        QTest::newRow("clip.mp4.jpg") << "clip.mp4.jpg" << true << true << false;
        QTest::newRow("in a folder") << "/lib/x.y/IMG.HEIC" << true << true << false;
    }
    void media_predicates() {
        QFETCH(QString, name);
        QFETCH(bool, media);
        QFETCH(bool, image);
        QFETCH(bool, video);
        QCOMPARE(feed_panel::_is_media_name(name), media);
        QCOMPARE(feed_panel::_is_image_path(name), image);
        QCOMPARE(feed_panel::_is_video_path(name), video);
    }
};

// Q_OBJECT is used in a class declared in a .cpp file, so the generated .moc has to be included
// after the class; without it the slots and the meta-object would be undefined at link time.
MOREL_TEST_MAIN(TestFeedPanel)
#include "test_feed_panel.moc"
