/*
 * Drives the search results panel through its methods, buttons and menu, and reads back the
 * header, the rows, the selection and the signals. Setting results replaces the list's content
 * with one row widget per path. Opening a file or folder ends in a signal, which the tests record.
 * Row thumbnails are decoded on a thread pool and land while the event loop runs; the _show_thumbs
 * switch is set before the results, and the count of outstanding requests falls to zero when the
 * work is done.
 */
#include "app/imagemgr/library/search/search_results_panel.h"
#include "app/core/jobs.h"
#include "app/imagemgr/library/tile_thumbnails.h"
#include "support/test_env.h"
#include "../../menu_fixtures.h"

#include <QImage>
#include <QLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <atomic>

using imagemgr::search::detail::ResultRow;

namespace {

// None of these files needs to exist, since with thumbnails off a row is built from its path
// alone. The last one sits at the top of the tree, so its folder is "/".
const QStringList kHits{"/Photos/2023/beach.jpg", "/Photos/2023/dune.png", "/Photos/2024/sea.jpg",
                        "/top.jpg"};

ResultRow* row_at(SearchResultsPanel& p, int i) {
    return qobject_cast<ResultRow*>(p.list->itemWidget(p.list->item(i)));
}

// A 60 × 30 blue picture in `dir`.
QString write_png(const QTemporaryDir& dir) {
    const QString png = dir.filePath("t.png");
    // Twice as wide as high: the thumbnails checked further down come out at 80 × 40, the same
    // proportions enlarged.
    QImage img(60, 30, QImage::Format_RGB32);
    img.fill(Qt::blue);
    if (!img.save(png)) qFatal("cannot write %s", qPrintable(png));
    return png;
}

// The point is in viewport coordinates and depends on the layout of the list, so the tests that
// use it size and show the panel first.
QPoint row_center(SearchResultsPanel& p, int i) {
    return p.list->visualItemRect(p.list->item(i)).center();
}

}  // namespace

// Every thread of `pool` held until let_go() (or the end of the scope), so
// that nothing queued on it runs meanwhile.
class PoolHold {
public:
    // Puts one blocking task on each thread the pool may use and returns once all of them are
    // running, so work queued later has no thread to run on. The pool must be able to spare all
    // its threads, or the wait does not end.
    explicit PoolHold(QThreadPool* pool) : _pool(pool), _threads(pool->maxThreadCount()) {
        for (int i = 0; i < _threads; ++i)
            _pool->start([this] {
                // Counted before blocking, which lets the constructor tell a running task from one
                // still queued.
                ++_held;
                _gate.acquire();
            });
        while (_held.load() < _threads) QThread::msleep(1);
    }
    // The gate has to open before the wait, which would otherwise never end. The wait is needed
    // because the tasks use members of this object until they finish.
    ~PoolHold() {
        let_go();
        _pool->waitForDone();
    }
    // Releases one permit per waiting task, and does so once; the destructor's call after a test
    // has already let go adds none.
    void let_go() {
        if (!_released) _gate.release(_threads);
        _released = true;
    }

private:
    QThreadPool* _pool;
    // Read once, so that the permits released match the tasks started even if the pool's limit
    // changes in between.
    const int _threads;
    QSemaphore _gate;
    std::atomic<int> _held{0};
    bool _released = false;
};

class TestSearchResultsPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void new_panel() {
        SearchResultsPanel p;
        QCOMPARE(p.lbl->text(), QString("Search results"));
        QCOMPARE(p.list->count(), 0);
        QVERIFY(!p._show_thumbs);
        QCOMPARE(p.list->selectionMode(), QAbstractItemView::ExtendedSelection);
    }

    // The count is written even at 0; the query and scope parts, each with its bar in front,
    // appear only when they are not empty.
    void header_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("header");
        QTest::newRow("nothing") << 0 << "" << "" << "Results: 0";
        QTest::newRow("no hits, both") << 0 << "cat" << "This Folder (0 indexed)"
                                       << "Results: 0   |   Query: \"cat\"   |   Scope: This Folder (0 indexed)";
        QTest::newRow("hits only") << 4 << "" << "" << "Results: 4";
        QTest::newRow("scope only") << 4 << "" << "Entire Library (9 indexed)"
                                    << "Results: 4   |   Scope: Entire Library (9 indexed)";
        QTest::newRow("query only") << 2 << "red car" << "" << "Results: 2   |   Query: \"red car\"";
        // The query is put between quotes without escaping, so its own quotes end up next to the
        // added ones.
        QTest::newRow("quotes and markup kept") << 1 << "\"<b>x</b>\"" << ""
                                                << "Results: 1   |   Query: \"\"<b>x</b>\"\"";
    }
    void header() {
        QFETCH(int, count);
        QFETCH(QString, query);
        QFETCH(QString, scope);
        QFETCH(QString, header);
        SearchResultsPanel p;
        p.set_results(kHits.mid(0, count), query, scope);
        QCOMPARE(p.lbl->text(), header);
        QCOMPARE(p.lbl->textFormat(), Qt::PlainText);
        QCOMPARE(p.list->count(), count);
    }

    // Too long for the page, the header keeps its count, query and scope and
    // cuts the note of files left out at its end.
    void long_header_keeps_its_start() {
        SearchResultsPanel p;
        const QString note = " — Not shown (name not valid UTF-8): " + QString(200, 'x') + ".jpg";
        p.set_results(kHits.mid(0, 2), "cat", "Entire Library (1234 indexed)" + note);
        p.resize(600, 400);
        p.show();
        // What the label can show depends on its width, so the window has to be laid out and
        // visible before the shown text is read.
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        const QString shown = p.lbl->shown_text();
        QVERIFY2(shown.startsWith("Results: 2   |   Query: \"cat\"   |   Scope: Entire Library (1234 indexed)"),
                 qPrintable(shown));
        // U+2026 is the ellipsis that marks the cut; the full header stays in text() and the
        // tooltip.
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QCOMPARE(p.lbl->toolTip(), p.lbl->text());
    }

    void rows() {
        SearchResultsPanel p;
        p.set_results(kHits);
        ResultRow* row = row_at(p, 0);
        QVERIFY(row);
        QCOMPARE(row->lbl_name->text(), QString("File: beach.jpg"));
        QCOMPARE(row->lbl_path->text(), QString("Path: /Photos/2023/beach.jpg"));
        QCOMPARE(p.list->item(0)->data(Qt::UserRole).toString(), kHits[0]);
        // The item asks for a height of 78 only; a width of 0 makes no claim sideways.
        QCOMPARE(p.list->item(0)->sizeHint(), QSize(0, 78));
        QCOMPARE(row->btn_open_folder->text(), QString("Open Folder"));
        QCOMPARE(row->btn_open_in_explorer->toolTip(), QString("Open this image's folder in the file manager"));
        QCOMPARE(row->btn_open_viewer->height(), 22);
        QCOMPARE(p.list->spacing(), 10);
    }

    void markup_shown_literally() {
        SearchResultsPanel p;
        // A closing tag would hold a slash and so split the file name, which is why only opening
        // tags are used.
        const QString odd = "/x/<b>bold<b> & <i>.jpg";
        p.set_results({odd}, "<i>q", "<u>scope");
        ResultRow* row = row_at(p, 0);
        QCOMPARE(row->lbl_name->textFormat(), Qt::PlainText);
        QCOMPARE(row->lbl_path->textFormat(), Qt::PlainText);
        QCOMPARE(row->lbl_name->text(), QString("File: <b>bold<b> & <i>.jpg"));
        QCOMPARE(row->lbl_path->text(), "Path: " + odd);
    }

    void buttons_double_click_and_menu_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("row button") << "button";
        QTest::newRow("double-click") << "double";
        QTest::newRow("menu") << "menu";
    }
    void buttons_double_click_and_menu() {
        QFETCH(QString, how);
        SearchResultsPanel p;
        p.resize(700, 600);
        p.show();
        // The same path twice: opening either gives the first one's index.
        const QStringList hits = kHits + QStringList{kHits[2]};
        p.set_results(hits);
        QSignalSpy viewer(&p, &SearchResultsPanel::open_viewer);
        for (int row : {2, 4}) {
            if (how == "button") {
                row_at(p, row)->btn_open_viewer->click();
            } else if (how == "double") {
                // Sends the list's own signal in place of a real double-click; what is tested is
                // the link from it to open_viewer.
                Q_EMIT p.list->itemDoubleClicked(p.list->item(row));
            } else {
                int current = -1;
                QVERIFY(menu_fixtures::with_context_menu(p.list, row_center(p, row), [&](QMenu* menu) {
                    // Read while the menu is open: the right click must have made its row current
                    // before an entry acts.
                    current = p.list->currentRow();
                    return menu->actions().value(0);
                }));
                QCOMPARE(current, row);
            }
        }
        QCOMPARE(viewer.count(), 2);
        for (const auto& args : viewer) {
            QCOMPARE(args.at(0).toString(), kHits[2]);
            QCOMPARE(args.at(1).toStringList(), hits);
            QCOMPARE(args.at(2).toInt(), 2);
        }
    }

    void folder_signals() {
        SearchResultsPanel p;
        p.resize(700, 600);
        p.show();
        p.set_results(kHits);
        QSignalSpy folder(&p, &SearchResultsPanel::open_folder_in_manager);
        QSignalSpy explorer(&p, &SearchResultsPanel::open_in_explorer);
        QSignalSpy copy(&p, &SearchResultsPanel::copy_path);
        QSignalSpy props(&p, &SearchResultsPanel::show_properties);
        row_at(p, 0)->btn_open_folder->click();
        row_at(p, 0)->btn_open_in_explorer->click();
        // The folder of a file at the top must come out as "/" and not as empty text.
        row_at(p, 3)->btn_open_folder->click();
        QStringList texts;
        // The menu is opened anew for each entry, and the texts are cleared so that they hold one
        // menu's entries.
        for (int entry : {1, 2, 3}) {
            texts.clear();
            QVERIFY(menu_fixtures::with_context_menu(p.list, row_center(p, 0), [&](QMenu* menu) {
                for (QAction* a : menu->actions()) texts.append(a->text());
                return menu->actions().value(entry);
            }));
            QCOMPARE(texts, QStringList({"Open Viewer", "Open Containing Folder", "Copy Path", "Properties"}));
        }
        QCOMPARE(folder.count(), 2);
        QCOMPARE(folder.at(0).at(0).toString(), QString("/Photos/2023"));
        QCOMPARE(folder.at(1).at(0).toString(), QString("/"));
        // One comes from the row's button and one from the menu: Open Containing Folder emits
        // open_in_explorer, while both emissions of open_folder_in_manager come from row buttons.
        QCOMPARE(explorer.count(), 2);
        QCOMPARE(explorer.at(0).at(0).toString(), QString("/Photos/2023"));
        QCOMPARE(explorer.at(1).at(0).toString(), QString("/Photos/2023"));
        QCOMPARE(copy.at(0).at(0).toString(), kHits[0]);
        QCOMPARE(props.at(0).at(0).toString(), kHits[0]);
        // Empty space: no menu, and the current row stays.
        p.list->setCurrentRow(1);
        QVERIFY(!menu_fixtures::with_context_menu(p.list, QPoint(5, p.list->viewport()->height() - 2)));
        QCOMPARE(p.list->currentRow(), 1);
    }

    // Paths are compared as plain text, with no folding of case and no tidying of doubled slashes.
    void select_path_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("row");  // -1: unchanged
        QTest::newRow("listed") << kHits[3] << 3;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("not listed") << "/Photos/none.jpg" << -1;
        QTest::newRow("other letter case") << "/photos/2023/beach.jpg" << -1;
        QTest::newRow("other spelling") << "/Photos//2023/beach.jpg" << -1;
    }
    void select_path() {
        QFETCH(QString, path);
        QFETCH(int, row);
        SearchResultsPanel p;
        p.set_results(kHits);
        // Row 1 is made current first, so that an unchanged row can be told from no row and from a
        // jump to the first one.
        p.list->setCurrentRow(1);
        p.select_path(path);
        QCOMPARE(p.list->currentRow(), row < 0 ? 1 : row);
        QCOMPARE(p.get_selected_image_paths(), QStringList({kHits[row < 0 ? 1 : row]}));
    }

    void selection_and_refill() {
        SearchResultsPanel p;
        p.set_results(kHits);
        QCOMPARE(p.get_selected_image_paths(), QStringList());
        QSignalSpy relayed(&p, &SearchResultsPanel::selectionChanged);
        p.list->item(0)->setSelected(true);
        p.list->item(2)->setSelected(true);
        QVERIFY(relayed.count() >= 1);
        QStringList selected = p.get_selected_image_paths();
        selected.sort();
        QCOMPARE(selected, QStringList({kHits[0], kHits[2]}));
        // A refill has to drop the old rows and their selection, and the viewer signal must then
        // carry the new list.
        p.set_results({"/new/one.jpg"});
        QCOMPARE(p.list->count(), 1);
        QCOMPARE(p.get_selected_image_paths(), QStringList());
        QSignalSpy viewer(&p, &SearchResultsPanel::open_viewer);
        row_at(p, 0)->btn_open_viewer->click();
        QCOMPARE(viewer.at(0).at(1).toStringList(), QStringList({"/new/one.jpg"}));
    }

    void row_geometry_data() {
        QTest::addColumn<bool>("thumb");
        QTest::addColumn<int>("name_x");
        QTest::newRow("switch off") << false << 24;
        // The name moves 50 pixels to the right of its place with the switch off: 40 for the
        // thumbnail and 10 more.
        QTest::newRow("switch on") << true << 74;
    }
    void row_geometry() {
        QFETCH(bool, thumb);
        QFETCH(int, name_x);
        ResultRow row;
        // The opposite state comes first, so the second call is a real change whatever state the
        // row starts in.
        row.set_thumb_enabled(!thumb);
        row.set_thumb_enabled(thumb);
        row.resize(600, 78);
        row.show();
        // Lays the row out at once, so that x() is settled without waiting for the event loop.
        row.layout()->activate();
        QCOMPARE(row.lbl_name->x(), name_x);
        QCOMPARE(row.thumb->size(), thumb ? QSize(40, 40) : QSize(0, 0));
        QVERIFY(row.thumb->pixmap().isNull());
        QPixmap wide(80, 20);
        wide.fill(Qt::red);
        row.set_thumbnail(wide);
        QCOMPARE(row.thumb->pixmap().isNull(), false);
        // A null pixmap takes the picture away again; this works with the switch on or off.
        row.set_thumbnail(QPixmap());
        QVERIFY(row.thumb->pixmap().isNull());
    }

    // A press anywhere on a row, its text included, selects that row; a long
    // path elides instead of widening the page.
    void click_on_row_text_selects_row() {
        SearchResultsPanel p;
        const QString long_path = "/" + QString(300, 'x') + "/b.jpg";
        p.set_results({"/p/a.jpg", long_path, "/p/c.jpg"});
        p.resize(700, 500);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        QVERIFY(p.minimumSizeHint().width() < 700);
        ResultRow* row = row_at(p, 1);
        QCOMPARE(row->lbl_path->text(), "Path: " + long_path);
        QCOMPARE(row->lbl_path->toolTip(), "Path: " + long_path);
        QVERIFY(row->lbl_path->shown_text() != row->lbl_path->text());
        p.list->item(0)->setSelected(true);
        // The casts give the braced list a single element type.
        for (QLabel* label : {static_cast<QLabel*>(row->lbl_name), static_cast<QLabel*>(row->lbl_path)}) {
            p.list->clearSelection();
            // Row 0 is selected anew for each label, so the click has to replace a selection and
            // not merely add to it.
            p.list->item(0)->setSelected(true);
            QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(20, label->height() / 2));
            QCOMPARE(p.get_selected_image_paths(), QStringList{long_path});
        }
    }

    void thumbnail_switch() {
        QTemporaryDir dir;
        const QString png = write_png(dir);
        const QStringList hits(100, png);
        SearchResultsPanel off;
        off.set_results(hits);
        // isHidden reports an explicit hide, so it can be asked although this panel is never
        // shown.
        for (int i : {0, 79, 99}) QVERIFY(row_at(off, i)->thumb->isHidden());
        QCOMPARE(off._thumbs->outstanding(), 0);
        SearchResultsPanel on;
        on._show_thumbs = true;
        on.set_results(QStringList{dir.filePath("missing.png")} + hits);
        QTRY_COMPARE(on._thumbs->outstanding(), 0);
        // The missing file still counts as finished: its row keeps the space for a thumbnail, and
        // the space stays empty.
        QVERIFY(!row_at(on, 0)->thumb->isHidden());
        QVERIFY(row_at(on, 0)->thumb->pixmap().isNull());
        QCOMPARE(row_at(on, 1)->thumb->pixmap().size(), QSize(80, 40));
        QCOMPARE(row_at(on, 79)->thumb->pixmap().size(), QSize(80, 40));
        // Thumbnails go to the first 80 rows, 0 to 79. Row 80 names the same file as row 79 and
        // gets neither picture nor space.
        QVERIFY(row_at(on, 80)->thumb->isHidden());
        QVERIFY(row_at(on, 80)->thumb->pixmap().isNull());
    }

    // With every thread of the thumbnail pool held, the rows stay empty
    // however many events the interface thread handles: none of their
    // decodes runs on it. Once the pool is let go, they fill.
    void row_thumbnails_decode_on_the_pool() {
        QTemporaryDir dir;
        const QString png = write_png(dir);
        SearchResultsPanel p;
        p._show_thumbs = true;
        // Has to come before set_results, or a free thread could take a decode first.
        PoolHold hold(p.threadpool->threads());
        p.set_results(QStringList(3, png));
        for (int k = 0; k < 10; ++k) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        for (int i = 0; i < 3; ++i) QVERIFY(row_at(p, i)->thumb->pixmap().isNull());
        // Three requests for one file: each row is counted on its own.
        QCOMPARE(p._thumbs->outstanding(), 3);
        hold.let_go();
        QTRY_COMPARE(p._thumbs->outstanding(), 0);
        for (int i = 0; i < 3; ++i) QCOMPARE(row_at(p, i)->thumb->pixmap().size(), QSize(80, 40));
    }

    // A renamed row keeps the picture it showed, and one whose picture had
    // not landed yet gets it under the new name; no row of the old name is left.
    void renamed_row_keeps_its_thumbnail() {
        QTemporaryDir dir;
        const QString png = write_png(dir);
        SearchResultsPanel p;
        p._show_thumbs = true;
        p.set_results({png});
        QTRY_COMPARE(p._thumbs->outstanding(), 0);
        const QString moved = dir.filePath("moved.png");
        QVERIFY(QFile::rename(png, moved));
        p.rename_path(png, moved);
        QCOMPARE(p.paths(), QStringList{moved});
        // Checked before the event loop has run again, so the picture cannot be one newly
        // delivered from the pool.
        QCOMPARE(row_at(p, 0)->thumb->pixmap().size(), QSize(80, 40));

        // Renamed before its decode was taken: the pool is held meanwhile.
        PoolHold hold(p.threadpool->threads());
        // Queues a decode for moved.png, a name that no longer exists by the time a thread is
        // free.
        p.set_results({moved});
        const QString again = dir.filePath("again.png");
        QVERIFY(QFile::rename(moved, again));
        p.rename_path(moved, again);
        hold.let_go();
        // Waits for the picture itself, since a failed decode under the old name would leave the
        // row empty.
        QTRY_VERIFY(!row_at(p, 0)->thumb->pixmap().isNull());
        QCOMPARE(row_at(p, 0)->thumb->pixmap().size(), QSize(80, 40));
    }
};

MOREL_TEST_MAIN(TestSearchResultsPanel)
#include "test_search_results_panel.moc"
