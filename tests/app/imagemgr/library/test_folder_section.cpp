/*
 * Checks one folder's section of the feed: its header, the height of its tile strip, its tiles and
 * their icons, selection, and the right-click menu. Most tests build a section, add tiles by path
 * and read the list widget directly; a tile's kind, taken from its file suffix, decides its icon
 * and how it reacts to clicks and selection. A deferred section gets its paths up front and has no
 * list until it is built, so it is compared with a built twin. Menu tests put the section in a
 * window that records the commands it receives. Calls that would reach the desktop land in a
 * recording seam, installed once and reset before each test.
 */
#include "app/imagemgr/library/folder_section.h"
#include "app/imagemgr/library/tile_commands.h"
#include "app/ui/ui_seam.h"
#include "../fixtures.h"
#include "support/test_env.h"
#include "../menu_fixtures.h"
#include "../tile_fixtures.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// The fill colour matters: `tiles_by_kind` looks for it in the corner of a video tile's icon.
QPixmap placeholder(int size) {
    QPixmap pix(size, size);
    pix.fill(QColor("#f2f2f2"));
    return pix;
}

// Needs a built section, as `list` is null until then. Forgotten tiles keep their row, so row
// numbers stay valid after `forget_item`.
QListWidgetItem* tile(const FolderSectionWidget& s, int row) { return s.list->item(row); }

// Separators become "-", so that comparing the list checks the grouping as well as the order.
QStringList menu_texts(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Matches the stored text exactly, so a visible "&" has to be written "&&". Gives null when no
// entry fits.
QAction* menu_action(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Shows `host` with the section `s` in it, as the feed shows a section.
void show_in(QWidget& host, FolderSectionWidget* s) {
    (new QVBoxLayout(&host))->addWidget(s);
    host.resize(800, 600);
    host.show();
    // The click helpers work out positions from the laid-out tiles, so the window has to be on
    // screen before they are used.
    QVERIFY(QTest::qWaitForWindowExposed(&host));
}

// Right-clicks tile `row`; `act` gets the menu (see menu_fixtures). False
// when no menu showed.
bool tile_menu(FolderSectionWidget* s, int row, const std::function<QAction*(QMenu*)>& act = {}) {
    return menu_fixtures::with_context_menu(s->list, s->list->visualItemRect(tile(*s, row)).center(), act);
}

// Right-clicks tile `row` and chooses the entry showing `text`.
bool choose(FolderSectionWidget* s, int row, const QString& text) {
    // Stays false when the entry is missing or disabled, so a menu that shows without a usable
    // entry also makes `choose` return false.
    bool found = false;
    const bool shown = tile_menu(s, row, [&](QMenu* menu) {
        QAction* a = menu_action(menu, text);
        found = a && a->isEnabled();
        return a;
    });
    return shown && found;
}

}  // namespace

// A top-level window with the tile commands; the menu calls the ones it shows.
class MenuHost : public QWidget, public imagemgr::TileCommands {
    Q_OBJECT
public:
    // Commands in the order they arrived, so a test can check the sequence as well as the set.
    QStringList calls;
    bool throw_on_move = false;

    void open_viewer(const QString&, const QStringList&, int) override { calls << "viewer"; }
    void action_rename_selected() override { calls << "rename"; }
    void action_move_to_folder() override {
        // Recorded before the throw, so a failing move still shows up in `calls`.
        calls << "move";
        if (throw_on_move) throw std::runtime_error("boom");
    }
    void action_copy_to_folder() override { calls << "copy"; }
    void action_resize_selected() override { calls << "resize"; }
    void action_compress_selected() override { calls << "compress"; }
    void action_resize_compress_selected() override { calls << "resize compress"; }
    void action_convert_selected() override { calls << "convert"; }
    void action_open_in_explorer() override { calls << "explorer"; }
    void action_delete_selected() override { calls << "delete"; }
    void rotate_path_via_viewer(const QString& path, image_io::Turn turn) override {
        // Any turn other than left or right is recorded as "flip".
        const QString direction = turn == image_io::Turn::Left ? "left" : turn == image_io::Turn::Right ? "right" : "flip";
        calls << "rotate " + direction + " " + path;
    }
};

// A window without any of them.
class BareHost : public QWidget {
    Q_OBJECT
};

class TestFolderSection : public QObject {
    Q_OBJECT

    ui_seam::RecordingUiSeam _seam;
    // Declared after `_seam` so that it is destroyed first, while the seam it was given still
    // exists.
    std::unique_ptr<ui_seam::ScopedUiSeam> _scoped;

private Q_SLOTS:
    void initTestCase() { _scoped = std::make_unique<ui_seam::ScopedUiSeam>(&_seam); }
    // Runs before each test and each data row, so `_seam.calls` holds only what the current one
    // caused.
    void init() { _seam.reset(); }

    void new_section_header() {
        FolderSectionWidget s(QStringLiteral("/lib/2024/Trip"));
        QCOMPARE(s.lbl_title->text(), QStringLiteral("Trip"));
        QCOMPARE(s.lbl_path->text(), QStringLiteral("/lib/2024/Trip"));
        QCOMPARE(s.lbl_count->text(), QString());
        QCOMPARE(s.btn_open->text(), QStringLiteral("Open"));
        QCOMPARE(s.btn_explorer->text(), QStringLiteral("File Manager"));
        QCOMPARE(s.btn_open->property("morel_role").toString(), QStringLiteral("info"));
        QCOMPARE(s.btn_explorer->property("morel_role").toString(), QStringLiteral("secondary"));
        // A strip without tiles is squeezed to one pixel, so an empty section shows little more
        // than its header.
        QCOMPARE(s.list->maximumHeight(), 1);
        // A cell is 30 wider and 55 higher than the tile size: 160 gives 190 by 215.
        QCOMPARE(s.list->gridSize(), QSize(190, 215));
        // A root folder has no last component: the title is the whole path.
        FolderSectionWidget root(QStringLiteral("/"));
        QCOMPARE(root.lbl_title->text(), QStringLiteral("/"));
    }

    void strip_height_data() {
        QTest::addColumn<int>("px");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("viewport");
        QTest::addColumn<int>("height");
        // The heights fit rows × (cell height + 8) + 4. At 160 a cell is 215 high, so one row
        // gives 223 + 4 = 227, two rows 446 + 4 = 450 and three rows 669 + 4 = 673. Ten tiles in
        // four columns need three rows.
        QTest::newRow("one tile") << 160 << 1 << 800 << 227;
        QTest::newRow("ten tiles, 4 columns") << 160 << 10 << 800 << 673;
        QTest::newRow("five tiles") << 160 << 5 << 800 << 450;
        QTest::newRow("four tiles, one row") << 160 << 4 << 800 << 227;
        // Two columns need two cells and one gap, 2 × 190 + 8 = 388 pixels. One pixel less puts
        // the second tile in a row of its own, hence 450 in the next row.
        QTest::newRow("two columns from 388") << 160 << 2 << 388 << 227;
        QTest::newRow("one column at 387") << 160 << 2 << 387 << 450;
        // Not even one cell fits into 100 pixels, but the column count never drops below one:
        // seven rows give 7 × 223 + 4 = 1565.
        QTest::newRow("narrower than a cell") << 160 << 7 << 100 << 1565;
        // The cell height follows the tile size: 90 + 55 = 145, and 145 + 8 + 4 = 157.
        QTest::newRow("px 90") << 90 << 1 << 800 << 157;
        QTest::newRow("px 260") << 260 << 1 << 800 << 327;
    }
    void strip_height() {
        QFETCH(int, px);
        QFETCH(int, tiles);
        QFETCH(int, viewport);
        QFETCH(int, height);
        FolderSectionWidget s(QStringLiteral("/lib/a"), px);
        s.show();
        // The frame takes its width on both sides, so it is added to leave exactly `viewport`
        // pixels for the tiles.
        s.list->setFixedWidth(viewport + 2 * s.list->frameWidth());
        s.resize(900, 300);
        QCoreApplication::processEvents();
        // Checked first, because the expected heights hold only for this exact viewport width.
        QCOMPARE(s.list->viewport()->width(), viewport);
        for (int i = 0; i < tiles; ++i)
            s.add_placeholder_item(QStringLiteral("/lib/a/%1.jpg").arg(i), QStringLiteral("x"), placeholder(px));
        QCOMPARE(s.list->maximumHeight(), height);
        // Minimum and maximum agree, so a layout can neither squeeze nor stretch the strip.
        QCOMPARE(s.list->minimumHeight(), height);
        // A resize that keeps the width keeps the height.
        s.resize(s.width(), s.height() + 50);
        QCoreApplication::processEvents();
        QCOMPARE(s.list->maximumHeight(), height);
    }

    // A section filled before it is laid out (as the feed builds them) ends
    // with the height for its real width.
    void strip_height_follows_a_late_layout() {
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        page.resize(1000, 800);
        page.show();
        QCoreApplication::processEvents();
        auto* s = new FolderSectionWidget(QStringLiteral("/lib/a"));
        for (int i = 0; i < 4; ++i)
            s->add_placeholder_item(QStringLiteral("/lib/a/%1.jpg").arg(i), QStringLiteral("x"), placeholder(160));
        QVERIFY(s->list->maximumHeight() > 227);  // one column while unsized
        // Only now does the section get a real width. The four tiles then need 4 × 190 + 3 × 8 =
        // 784 pixels and fit into one row.
        layout->addWidget(s);
        QTRY_COMPARE(s->list->maximumHeight(), 227);
    }

    void thumb_size_relayouts_at_once() {
        FolderSectionWidget s(QStringLiteral("/lib/a"));
        s.show();
        s.resize(800 + 2 * s.list->frameWidth(), 300);
        QCoreApplication::processEvents();
        s.add_placeholder_item(QStringLiteral("/lib/a/1.jpg"), QStringLiteral("1.jpg"), placeholder(160));
        // The key changes when an icon is replaced, so comparing it later shows whether the tile
        // still has the same one.
        const qint64 icon_key = tile(s, 0)->icon().cacheKey();
        s.set_thumb_size(90);
        QCOMPARE(s.list->gridSize(), QSize(120, 145));
        QCOMPARE(s.list->iconSize(), QSize(90, 90));
        // Checked without running the event loop in between: the new height (145 + 12) must be set
        // by the call itself, not by a later layout.
        QCOMPARE(s.list->maximumHeight(), 157);
        QCOMPARE(tile(s, 0)->icon().cacheKey(), icon_key);
    }

    // At every tile size each portrait picture's name shows under it, also
    // in the first row (never behind the picture or over the next row).
    void names_show_under_portrait_pictures_data() { tile_fixtures::add_tile_size_rows(); }
    void names_show_under_portrait_pictures() {
        QFETCH(int, px);
        FolderSectionWidget s(QStringLiteral("/lib/a"), 160);
        // Room for three columns at most, so tiles 3 and 7 checked below lie under the first row,
        // where a name could run into the next picture.
        s.resize(3 * (px + 30) + 40, 400);
        s.show();
        s.set_thumb_size(px);
        // As high as the tile allows, so the picture reaches down to the space for the name.
        QPixmap portrait(px * 2 / 3, px);
        portrait.fill(Qt::red);
        for (int i = 0; i < 8; ++i) {
            const QString path = QStringLiteral("/lib/a/portrait_%1.jpg").arg(i);
            s.add_placeholder_item(path, QStringLiteral("portrait_%1.jpg").arg(i), placeholder(px));
            s.set_item_icon(path, portrait);
        }
        QCoreApplication::processEvents();
        const QString fault = tile_fixtures::name_under_picture_fault(s.list, px, {0, 3, 7});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The "Thumbs" slider moved with the feed shown: each strip's tiles
    // follow at once, as a strip built at that size lays them out, and keep
    // their pictures.
    void live_size_change_matches_a_fresh_strip_data() { tile_fixtures::add_live_size_rows(); }
    void live_size_change_matches_a_fresh_strip() {
        QFETCH(int, from);
        QFETCH(int, px);
        // Names of different lengths, so that short and long captions are both compared after the
        // size change.
        const QStringList names = {"quick brown fox.jpg", "b.jpg", "the quick brown fox jumps over.jpg",
                                   "lazy dog 0001.jpg", "lazy dog 0002.jpg"};
        const auto fill = [&](FolderSectionWidget& s, int size) {
            // Both strips get the same width, taken from the larger of the two sizes, so that only
            // the way they reached `px` differs.
            s.resize(3 * (std::max(from, px) + 40) + 40, 600);
            s.show();
            s.set_thumb_size(size);
            QPixmap landscape(size, size * 2 / 3);
            landscape.fill(Qt::red);
            for (const QString& name : names) {
                const QString path = "/lib/a/" + name;
                s.add_placeholder_item(path, name, placeholder(size));
                s.set_item_icon(path, landscape);
            }
            QCoreApplication::processEvents();
        };
        FolderSectionWidget fresh(QStringLiteral("/lib/a"), px);
        fill(fresh, px);
        FolderSectionWidget live(QStringLiteral("/lib/a"), from);
        fill(live, from);
        // The live strip already holds tiles and pictures made for the old size, and
        // `set_thumb_size` alone has to bring them into line with the fresh strip.
        live.set_thumb_size(px);
        QCoreApplication::processEvents();
        const QString fault = tile_fixtures::live_size_fault(live.list, fresh.list, px, {0, 1, 2, 3, 4});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void count_line_data() {
        QTest::addColumn<int>("images");
        QTest::addColumn<int>("videos");
        QTest::addColumn<bool>("pair");
        QTest::addColumn<QString>("text");
        QTest::newRow("single") << 12 << 0 << false << "12 item(s)";
        // The two-number form counts images and videos apart and leaves out the video part when it
        // is zero. The one-number form says "item(s)" for everything.
        QTest::newRow("pair with videos") << 3 << 2 << true << "3 image(s) • 2 video(s)";
        QTest::newRow("pair without videos") << 3 << 0 << true << "3 image(s)";
        QTest::newRow("pair of zeros") << 0 << 0 << true << "0 image(s)";
    }
    void count_line() {
        QFETCH(int, images);
        QFETCH(int, videos);
        QFETCH(bool, pair);
        QFETCH(QString, text);
        FolderSectionWidget s(QStringLiteral("/lib/a"));
        // A zero video count has to go through the two-argument call too, as it gives a different
        // text from the single count.
        if (pair)
            s.set_count(images, videos);
        else
            s.set_count(images);
        QCOMPARE(s.lbl_count->text(), text);
    }

    void kind_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::newRow("upper JPG") << "/a/IMG_1.JPG" << "image";
        QTest::newRow("mixed Jpeg") << "/a/b.Jpeg" << "image";
        QTest::newRow("MOV") << "/a/clip.MOV" << "video";
        QTest::newRow("txt") << "/a/notes.txt" << "other";
        // The whole name counts as the stem here, so there is no suffix to judge by.
        QTest::newRow("dot name") << "/a/.jpg" << "other";
        QTest::newRow("two suffixes") << "/a/photo.jpg.txt" << "other";
        // Only the part after the last dot decides, so "clip.mp4.jpg" is an image and
        // "photo.jpg.txt" is not.
        QTest::newRow("last suffix wins") << "/a/clip.mp4.jpg" << "image";
        QTest::newRow("trailing dot") << "/a/photo." << "other";
    }
    void kind() {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QCOMPARE(folder_section::_kind_for_path(path), kind);
    }

    void tiles_by_kind() {
        FolderSectionWidget s(QStringLiteral("/lib/a"));
        s.add_placeholder_item(QStringLiteral("/lib/a/p.jpg"), QStringLiteral("shown name"), placeholder(160));
        s.add_placeholder_item(QStringLiteral("/lib/a/c.mp4"), QStringLiteral("ignored"), placeholder(160));
        // Its placeholder is 90 pixels in a section of 160, to show below that a video tile
        // ignores the placeholder it is given.
        s.add_placeholder_item(QStringLiteral("/lib/a/d.mov"), QStringLiteral("ignored"), placeholder(90));
        QCOMPARE(tile(s, 0)->text(), QStringLiteral("shown name"));
        QCOMPARE(tile(s, 0)->toolTip(), QStringLiteral("/lib/a/p.jpg"));
        // A tile carries its path under `Qt::UserRole` and its kind under the next role; the kind
        // is stored when the tile is added.
        QCOMPARE(tile(s, 0)->data(Qt::UserRole + 1).toString(), QStringLiteral("image"));
        // A video's caption comes from the file name in its path, not from the text passed in,
        // which is why "ignored" must not appear.
        QCOMPARE(tile(s, 1)->text(), QStringLiteral("▶ c.mp4"));
        QCOMPARE(tile(s, 1)->toolTip(), QStringLiteral("/lib/a/c.mp4\n\nVideo — open in the default player (folder view)."));
        QCOMPARE(tile(s, 1)->data(Qt::UserRole).toString(), QStringLiteral("/lib/a/c.mp4"));
        // One play icon per section, whatever placeholder comes later.
        QCOMPARE(tile(s, 2)->icon().cacheKey(), tile(s, 1)->icon().cacheKey());
        // The middle of the 160-pixel icon falls on the play triangle, while (20, 20) lies outside
        // it and shows the background.
        const QImage drawn = tile(s, 1)->icon().pixmap(160, 160).toImage();
        QVERIFY(drawn.pixelColor(80, 80) != QColor("#f2f2f2"));  // inside the triangle
        QCOMPARE(drawn.pixelColor(20, 20), QColor("#f2f2f2"));
        // A new size drops the shared icon: the next video tile gets a new one.
        s.set_thumb_size(90);
        s.add_placeholder_item(QStringLiteral("/lib/a/e.mp4"), QString(), placeholder(90));
        QVERIFY(tile(s, 3)->icon().cacheKey() != tile(s, 1)->icon().cacheKey());
        // The older video tiles keep the icon they had; only tiles added after the size change get
        // the new one.
        QCOMPARE(tile(s, 1)->icon().cacheKey(), tile(s, 2)->icon().cacheKey());
    }

    void set_item_icon_reaches_image_tiles_only() {
        FolderSectionWidget s(QStringLiteral("/lib/a"));
        s.add_placeholder_item(QStringLiteral("/lib/a/p.jpg"), QStringLiteral("p.jpg"), placeholder(160));
        s.add_placeholder_item(QStringLiteral("/lib/a/c.mp4"), QString(), placeholder(160));
        s.add_placeholder_item(QStringLiteral("/lib/a/n.txt"), QStringLiteral("n.txt"), placeholder(160));
        // The same path a second time: the later tile takes over the path, so an icon set by path
        // reaches row 3 and no longer row 0.
        s.add_placeholder_item(QStringLiteral("/lib/a/p.jpg"), QStringLiteral("p.jpg"), placeholder(160));
        QList<qint64> before;
        for (int i = 0; i < 4; ++i) before << tile(s, i)->icon().cacheKey();
        QPixmap red(40, 30);
        red.fill(Qt::red);
        for (const char* p : {"/lib/a/p.jpg", "/lib/a/c.mp4", "/lib/a/n.txt", "/lib/a/unknown.jpg"})
            s.set_item_icon(QString::fromLatin1(p), red);
        // Only the second tile of the doubled path changed.
        QCOMPARE(tile(s, 0)->icon().cacheKey(), before[0]);
        QCOMPARE(tile(s, 1)->icon().cacheKey(), before[1]);
        QCOMPARE(tile(s, 2)->icon().cacheKey(), before[2]);
        QVERIFY(tile(s, 3)->icon().cacheKey() != before[3]);
    }

    void clear_thumbnail_cache_reloads_at_thumbnail_size() {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.jpg");
        const QString b = dir.filePath("b.png");
        QVERIFY(imgfix::write_split(a, 800, 400));
        QVERIFY(imgfix::write_split(b, 300, 600));
        FolderSectionWidget s(dir.path());
        s.add_placeholder_item(a, "a.jpg", placeholder(160));
        s.add_placeholder_item(b, "b.png", placeholder(160));
        s.add_placeholder_item(dir.filePath("c.mp4"), "c.mp4", placeholder(160));
        const qint64 video_key = tile(s, 2)->icon().cacheKey();
        // Removed after its tile was added, so the reload has to deal with a file that cannot be
        // read.
        QVERIFY(QFile::remove(b));
        s.clear_thumbnail_cache();
        // Decoded on the thumbnail pool; each tile changes as its icon lands.
        QTRY_COMPARE(s.cached_icon_count(), 2);
        // The 800 by 400 picture is fitted into 160 by 160: the scale is 160 / 800 = 0.2, giving
        // 160 by 80.
        QCOMPARE(tile(s, 0)->icon().availableSizes().value(0), QSize(160, 80));
        // The missing file ends up with an empty icon, and that counts as cached too, which is why
        // the count above reaches 2.
        QVERIFY(tile(s, 1)->icon().isNull());
        QCOMPARE(tile(s, 2)->icon().cacheKey(), video_key);
    }

    void double_click_asks_for_images_only() {
        FolderSectionWidget s(QStringLiteral("/lib/a"));
        s.add_placeholder_item(QStringLiteral("/lib/a/p.jpg"), QStringLiteral("p.jpg"), placeholder(160));
        s.add_placeholder_item(QStringLiteral("/lib/a/c.mp4"), QString(), placeholder(160));
        s.add_placeholder_item(QStringLiteral("/lib/a/n.txt"), QStringLiteral("n.txt"), placeholder(160));
        QSignalSpy clicked(&s, &FolderSectionWidget::item_clicked);
        // Emitted straight from the list, so no mouse events or positions are involved.
        for (int i = 0; i < 3; ++i) Q_EMIT s.list->itemDoubleClicked(tile(s, i));
        // The video stays silent, but the text file does not: only videos are held back, and
        // whoever receives the signal must expect other kinds.
        QCOMPARE(clicked.size(), 2);
        QCOMPARE(clicked[0][0].toString(), QStringLiteral("/lib/a/p.jpg"));
        QCOMPARE(clicked[1][0].toString(), QStringLiteral("/lib/a/n.txt"));
    }

    void selection_touches_image_tiles_only() {
        FolderSectionWidget s(QStringLiteral("/lib/a"));
        s.add_placeholder_item(QStringLiteral("/lib/a/1.jpg"), QStringLiteral("1"), placeholder(160));
        s.add_placeholder_item(QStringLiteral("/lib/a/v.mp4"), QString(), placeholder(160));
        s.add_placeholder_item(QStringLiteral("/lib/a/2.png"), QStringLiteral("2"), placeholder(160));
        QSignalSpy changed(&s, &FolderSectionWidget::selectionChanged);

        tile(s, 1)->setSelected(true);  // a video picked by hand
        // Selecting by hand reports a change as well; cleared so that the count below belongs to
        // `select_all` alone.
        changed.clear();
        s.select_all();
        // One report for the whole operation, not one for each tile it changes.
        QCOMPARE(changed.size(), 1);
        QVERIFY(tile(s, 0)->isSelected() && tile(s, 1)->isSelected() && tile(s, 2)->isSelected());
        // The video stays selected in the list but is left out of the paths, so commands working
        // on `selected_paths` do not get it.
        QCOMPARE(s.selected_paths().size(), 2);
        QVERIFY(!s.selected_paths().contains(QStringLiteral("/lib/a/v.mp4")));

        tile(s, 2)->setSelected(false);
        changed.clear();
        s.invert_selection();
        QCOMPARE(changed.size(), 1);
        // Tiles 0 and 2 have swapped, while the video keeps whatever state it had. The second
        // inversion brings back the state from before the first.
        QVERIFY(!tile(s, 0)->isSelected() && tile(s, 1)->isSelected() && tile(s, 2)->isSelected());
        s.invert_selection();
        QVERIFY(tile(s, 0)->isSelected() && tile(s, 1)->isSelected() && !tile(s, 2)->isSelected());

        changed.clear();
        s.clear_selection();
        QVERIFY(s.list->selectedItems().isEmpty());
        // Clearing, unlike the other two, also drops the video, and it may report more than once.
        QVERIFY(changed.size() >= 1);
        changed.clear();
        s.clear_selection();
        // With nothing selected there is no change, so nothing is reported.
        QCOMPARE(changed.size(), 0);
    }

    // A tile whose file is gone is never selected again.
    void select_all_and_invert_skip_forgotten_tiles() {
        FolderSectionWidget s(QStringLiteral("/lib/a"));
        for (const char* name : {"1.jpg", "2.jpg", "3.jpg"})
            s.add_placeholder_item(QStringLiteral("/lib/a/") + name, QString::fromLatin1(name), placeholder(160));
        QVERIFY(s.forget_item(QStringLiteral("/lib/a/2.jpg")));
        s.select_all();
        QVERIFY(!tile(s, 1)->isSelected());
        // The forgotten tile is still row 1 of the list, so the operations must skip it
        // themselves; tiles 0 and 2 keep their rows.
        QCOMPARE(s.selected_paths(), (QStringList{"/lib/a/1.jpg", "/lib/a/3.jpg"}));
        s.clear_selection();
        s.invert_selection();
        QVERIFY(!tile(s, 1)->isSelected());
        QCOMPARE(s.selected_paths().size(), 2);
    }

    void select_all_on_videos_only_still_reports_once() {
        FolderSectionWidget s(QStringLiteral("/lib/a"));
        s.add_placeholder_item(QStringLiteral("/lib/a/v.mp4"), QString(), placeholder(160));
        QSignalSpy changed(&s, &FolderSectionWidget::selectionChanged);
        s.select_all();
        // The report comes even though no tile could be selected, so a listener may not take it as
        // proof that the selection changed.
        QCOMPARE(changed.size(), 1);
        QVERIFY(s.list->selectedItems().isEmpty());
        QVERIFY(s.selected_paths().isEmpty());
    }

    // A deferred section stands in for the built one: as tall at every
    // width and tile size, with the same tiles, counts and answers; forgotten
    // and renamed tiles carry over into the built strip.
    void deferred_section_matches_the_built_one_data() {
        QTest::addColumn<int>("px");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("tiles");
        QTest::newRow("80 tiles, wide") << 160 << 1580 << 80;
        QTest::newRow("one tile") << 160 << 900 << 1;
        QTest::newRow("narrow, small tiles") << 100 << 300 << 7;
        QTest::newRow("big tiles") << 240 << 1000 << 13;
    }
    void deferred_section_matches_the_built_one() {
        QFETCH(int, px);
        QFETCH(int, width);
        QFETCH(int, tiles);
        QStringList media;
        for (int i = 0; i < tiles; ++i) media << QStringLiteral("/lib/a/%1.jpg").arg(i);
        // The video makes `tiles` + 1 entries in all, so index `tiles` below means the last tile.
        media << QStringLiteral("/lib/a/clip.mp4");
        // A scrolling column, as in the feed.
        QScrollArea page;
        page.setWidgetResizable(true);
        page.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        page.setWidget(column);
        auto* built = new FolderSectionWidget(QStringLiteral("/lib/a"), 160);
        layout->addWidget(built);
        layout->addStretch(1);
        page.resize(width + 22 + page.verticalScrollBar()->sizeHint().width() + 2 * page.frameWidth(), 400);
        page.show();
        built->set_thumb_size(px);
        // "/lib/a/" is seven characters long, so `mid(7)` leaves the file name.
        for (const QString& p : media) built->add_placeholder_item(p, p.mid(7), placeholder(px));
        QTRY_VERIFY(qAbs(built->width() - width) < 30);
        // Measured on the built section once it has been laid out, since the deferred one has no
        // strip of its own to measure and works out its height from these numbers.
        const FolderSectionWidget::Metrics m = built->metrics();
        QVERIFY(m.header_h > 0);

        auto* deferred = new FolderSectionWidget(QStringLiteral("/lib/a"), media, 160, placeholder(px), m);
        // Changes the size while there is no list yet. The section has to remember it: `iconSize`
        // is checked after the build.
        deferred->set_thumb_size(px);
        layout->insertWidget(1, deferred);
        deferred->set_count(static_cast<int>(media.size()));
        QTRY_COMPARE(deferred->width(), built->width());
        QVERIFY(!deferred->is_built());
        QCOMPARE(deferred->list, nullptr);
        // Both must be equally tall, or the content below would jump in a scrolling feed when a
        // section is built.
        QTRY_COMPARE(deferred->height(), built->height());
        QCOMPARE(deferred->tile_count(), tiles + 1);
        QCOMPARE(deferred->shown_paths(), media);
        QVERIFY(deferred->selected_paths().isEmpty());
        // Called while `list` is still null, so it must manage without a strip.
        deferred->clear_selection();
        // The built strip's last tile starts where the deferred one says.
        QCOMPARE(deferred->tile_extent(tiles).first, built->tile_extent(tiles).first);

        // Changes before the build.
        QVERIFY(deferred->forget_item(media[0]));
        // A tile can be forgotten once: a second call for the same path, like one for an unknown
        // path, returns false and changes nothing.
        QVERIFY(!deferred->forget_item(media[0]));
        QVERIFY(!deferred->forget_item(QStringLiteral("/lib/a/none.jpg")));
        QVERIFY(deferred->rename_item(media.last(), QStringLiteral("/lib/a/renamed.mp4")));
        // The first path was forgotten and the last one renamed, which leaves `tiles` entries.
        // With `tiles` = 1 only the renamed video remains.
        QStringList shown = media.mid(1, tiles - 1) << QStringLiteral("/lib/a/renamed.mp4");
        QCOMPARE(deferred->shown_paths(), shown);
        const int height = deferred->height();

        deferred->build();
        QVERIFY(deferred->is_built());
        // The forgotten tile is built too, but hidden, so row numbers keep matching the positions
        // in the original list.
        QCOMPARE(deferred->list->count(), tiles + 1);
        QVERIFY(deferred->list->item(0)->isHidden());
        QCOMPARE(deferred->shown_paths(), shown);
        // `set_count` was given `tiles` + 1 and one tile was forgotten, so 80 tiles and a video
        // end at "80 item(s)".
        QCOMPARE(deferred->lbl_count->text(), QString::number(tiles) + QStringLiteral(" item(s)"));
        QCOMPARE(deferred->list->iconSize(), QSize(px, px));
        QVERIFY(deferred->list->item(tiles)->text().startsWith(QStringLiteral("▶ renamed.mp4")));
        QCoreApplication::processEvents();
        QCOMPARE(deferred->height(), height);
        // One strip has a hidden tile and the other has none, and their heights must still agree.
        QCOMPARE(deferred->list->maximumHeight(), built->list->maximumHeight());
    }

    // Select all and invert build a deferred section first.
    void deferred_section_builds_for_selection() {
        const QStringList media{QStringLiteral("/lib/a/1.jpg"), QStringLiteral("/lib/a/v.mp4"),
                                QStringLiteral("/lib/a/2.png")};
        // Empty metrics are allowed: the section is built on demand here, and its estimated height
        // plays no part.
        FolderSectionWidget s(QStringLiteral("/lib/a"), media, 160, placeholder(160), {});
        QSignalSpy changed(&s, &FolderSectionWidget::selectionChanged);
        s.select_all();
        QVERIFY(s.is_built());
        QCOMPARE(changed.size(), 1);
        // The video is skipped just as in a section built from the start, and building the strip
        // adds no extra report to the single one counted above.
        QCOMPARE(s.selected_paths(), (QStringList{media[0], media[2]}));
        FolderSectionWidget t(QStringLiteral("/lib/a"), media, 160, placeholder(160), {});
        t.invert_selection();
        QCOMPARE(t.selected_paths(), (QStringList{media[0], media[2]}));
        QSignalSpy open(&t, &FolderSectionWidget::open_clicked);
        QSignalSpy explorer(&t, &FolderSectionWidget::explorer_clicked);
        t.btn_open->click();
        t.btn_explorer->click();
        QCOMPARE(open.size(), 1);
        QCOMPARE(explorer.size(), 1);
    }

    void menu_entries_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("texts");
        // As stored: the ampersand doubled so that it shows.
        const QStringList head{"Open", "Open With…", "Open in Viewer (View && Edit)", "-"};
        const QStringList tail{"Rename…", "Move to Folder…", "Copy to Folder…", "-", "Show in File Manager",
                               "Properties", "-", "Delete…"};
        // Only images get the rotate entries, together with a separator of their own; videos and
        // other files go straight from the viewer entry to the rest.
        QTest::newRow("image") << "p.jpg" << head + QStringList{"Rotate Right", "Rotate Left", "-"} + tail;
        QTest::newRow("video") << "c.mp4" << head + tail;
        QTest::newRow("other") << "n.txt" << head + tail;
    }
    void menu_entries() {
        QFETCH(QString, file);
        QFETCH(QStringList, texts);
        MenuHost host;
        auto* s = new FolderSectionWidget(QStringLiteral("/lib/a"), 160, &host);
        s->add_placeholder_item("/lib/a/" + file, file, placeholder(160));
        show_in(host, s);
        QStringList shown;
        // The entries are read while the menu is open, and returning null chooses none of them.
        QVERIFY(tile_menu(s, 0, [&](QMenu* menu) {
            shown = menu_texts(menu);
            return nullptr;
        }));
        QCOMPARE(shown, texts);
    }

    void menu_calls_window_commands() {
        QTemporaryDir dir;
        const QString img = dir.filePath("p.jpg");
        QVERIFY(imgfix::write_split(img, 20, 10));
        MenuHost host;
        auto* s = new FolderSectionWidget(dir.path(), 160, &host);
        s->add_placeholder_item(img, "p.jpg", placeholder(160));
        s->add_placeholder_item(dir.filePath("c.mp4"), "c.mp4", placeholder(160));
        show_in(host, s);
        QSignalSpy clicked(s, &FolderSectionWidget::item_clicked);

        for (const char* text : {"Rename…", "Move to Folder…", "Show in File Manager", "Rotate Left",
                                 "Copy to Folder…", "Delete…"})
            QVERIFY2(choose(s, 0, QString::fromUtf8(text)), text);
        // One command for each entry, in the order chosen. The rotate call carries the tile's
        // path, whereas the others are called without one.
        QCOMPARE(host.calls, QStringList({"rename", "move", "explorer", "rotate left " + img, "copy", "delete"}));

        // The viewer entry asks for a video too; the feed ignores it there.
        QVERIFY(choose(s, 1, QStringLiteral("Open in Viewer (View && Edit)")));
        // The count of one also shows that none of the six commands before it asked for the
        // viewer.
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked[0][0].toString(), dir.filePath("c.mp4"));

        // A failing operation is dropped; the next menu works as before.
        host.throw_on_move = true;
        host.calls.clear();
        // True although the command throws: the entry was there and enabled, and the exception
        // must not escape from the menu.
        QVERIFY(choose(s, 0, QStringLiteral("Move to Folder…")));
        QVERIFY(choose(s, 0, QStringLiteral("Rename…")));
        QCOMPARE(host.calls, QStringList({"move", "rename"}));
    }

    void menu_in_a_window_without_operations() {
        QTemporaryDir dir;
        const QString img = dir.filePath("p.jpg");
        QVERIFY(imgfix::write_split(img, 20, 10));
        BareHost host;
        auto* s = new FolderSectionWidget(dir.path(), 160, &host);
        s->add_placeholder_item(img, "p.jpg", placeholder(160));
        show_in(host, s);
        for (const char* text : {"Move to Folder…", "Rename…", "Delete…", "Rotate Right"})
            QVERIFY2(choose(s, 0, QString::fromUtf8(text)), text);
        // The entries are offered and can be chosen, but without a window to carry them out they
        // do nothing, and nothing reaches the desktop either.
        QVERIFY(_seam.calls.isEmpty());
        // Without the window's command the tile's folder opens in the file manager.
        QVERIFY(choose(s, 0, QStringLiteral("Show in File Manager")));
        QCOMPARE(_seam.calls.size(), 1);
        QCOMPARE(_seam.calls[0].kind, QStringLiteral("open_url"));
        // The folder is opened, not the picture itself, which would start an image program
        // instead.
        QCOMPARE(_seam.calls[0].args.value(0), QUrl::fromLocalFile(dir.path()).toString());
    }

    void right_click_on_empty_space_or_pathless_tile() {
        MenuHost host;
        auto* s = new FolderSectionWidget(QStringLiteral("/lib/a"), 160, &host);
        // Put into the list directly and not through `add_placeholder_item`, so it has neither a
        // path nor a kind.
        auto* bare = new QListWidgetItem(QStringLiteral("no path"));
        s->list->addItem(bare);
        show_in(host, s);
        // Far below the only tile: nothing under the cursor, nothing changes.
        QVERIFY(!menu_fixtures::with_context_menu(
            s->list, QPoint(s->list->viewport()->width() - 2, s->list->viewport()->height() - 2)));
        QCOMPARE(s->list->currentItem(), nullptr);
        // On the path-less tile: it becomes current, and no menu follows.
        QVERIFY(!menu_fixtures::with_context_menu(s->list, s->list->visualItemRect(bare).center()));
        // The click makes the tile current before its path is looked at, so the current tile
        // changes even though no menu opens.
        QCOMPARE(s->list->currentItem(), bare);
        QVERIFY(host.findChildren<QMenu*>().isEmpty());
    }
};

MOREL_TEST_MAIN(TestFolderSection)
#include "test_folder_section.moc"
