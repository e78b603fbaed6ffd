// The launcher window's size and layout with the fonts the set-up installs:
// the page fits a 900 x 780 window, a long project path never widens it, the
// error table never moves the run controls, and the minimum never exceeds
// the screen.
#include "app/core/paths.h"
#include "app/core/prefs.h"
#include "app/launcher/ui_main.h"
#include "app/launcher/ui_main_widgets.h"
#include "support/launcher_root.h"
#include "support/test_env.h"

#include <QFontInfo>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

QWidget* page(MainWindow& w) {
    return w.findChild<QWidget*>(QStringLiteral("pageContent"));
}

// A folder below `tmp` whose path is about `length` characters long (never
// shorter than `tmp`'s own path and one more name, so it stays inside).
QString long_root(const QTemporaryDir& tmp, int length) {
    QString path = tmp.path() + QStringLiteral("/r");
    int n = 0;
    while (path.size() < length) path += QStringLiteral("/long_folder_name_part_%1").arg(n++);
    return path.left(std::max<qsizetype>(length, tmp.path().size() + 2));
}

void settle(MainWindow& w) {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    w.centralWidget()->layout()->activate();
}

QPoint place(QWidget* widget, MainWindow& w) {
    return widget->mapTo(&w, QPoint(0, 0));
}

}  // namespace

class TestUiMainLayout : public QObject {
    Q_OBJECT

    ui_seam::RecordingUiSeam seam;
    std::unique_ptr<ui_seam::ScopedUiSeam> scoped;

private Q_SLOTS:
    void initTestCase() {
        paths::ensure_dirs();
        scoped = std::make_unique<ui_seam::ScopedUiSeam>(&seam);
        prefs().set_show_welcome(false);
        // The fonts of a stock desktop, as the set-up installs them.
        QVERIFY2(QFontInfo(QApplication::font()).family().startsWith("DejaVu"),
                 qPrintable(QFontInfo(QApplication::font()).family()));
    }

    void page_fits_900_by_780_data() {
        QTest::addColumn<int>("root_length");  // 0: no root chosen
        QTest::addColumn<bool>("error_table");
        QTest::newRow("start state") << 0 << false;
        QTest::newRow("short root") << 40 << false;
        QTest::newRow("200-character root") << 200 << false;
        QTest::newRow("error table shown") << 40 << true;
        QTest::newRow("200-character root and error table") << 200 << true;
    }
    void page_fits_900_by_780() {
        QFETCH(int, root_length);
        QFETCH(bool, error_table);
        QTemporaryDir tmp;
        MainWindow w;
        const QSize start_min = page(w)->minimumSizeHint();
        const QSize start_page_min = w.page_minimum();
        if (root_length > 0) {
            const QString root = long_root(tmp, root_length);
            testenv::choose_root(w, seam, root);
            QCOMPARE(w.project_root, root);
            QCOMPARE(w.lbl_root->toolTip(), root);
            QCOMPARE(w.lbl_root->text(), "Project Root: " + root);
        }
        if (error_table) {
            w.err->setRowCount(1);
            w.err->show();
        }
        settle(w);
        const QSize min = page(w)->minimumSizeHint();
        QVERIFY2(min.width() <= 900 && min.height() <= 780,
                 qPrintable(QString("page needs %1 x %2").arg(min.width()).arg(min.height())));
        // The path never sets the page's width.
        QCOMPARE(min.width(), start_min.width());
        // The window's own minimum stays what the start state asked.
        QCOMPARE(w.minimumSize(), MainWindow::minimum_size(start_page_min, w.screen()->availableGeometry()));
    }

    // Shown at 900 x 780, a long path is elided in the middle and the whole
    // page shows without scrolling, the error table included.
    void long_root_elides_in_a_900_wide_window() {
        // A short folder name: the default one (named after the test, with a
        // random tail) only just fits, or not, depending on its letters.
        QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/m-XXXXXX"));
        MainWindow w;
        w.showNormal();
        w.resize(900, 780);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString root = long_root(tmp, 200);
        testenv::choose_root(w, seam, root);
        w.err->setRowCount(1);
        w.err->show();
        settle(w);
        QCOMPARE(w.size(), QSize(900, 780));
        const QString shown = w.lbl_root->shown_text();
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY(shown.startsWith("Project Root: "));
        QVERIFY(shown.endsWith(root.right(8)));
        auto* scroll = w.findChild<QScrollArea*>("pageScroll");
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        // A short path afterwards is shown whole.
        testenv::choose_root(w, seam, tmp.path());
        settle(w);
        QTRY_COMPARE(w.lbl_root->shown_text(), "Project Root: " + tmp.path());
    }

    // After a failed run on a 1366x768 screen the error table, even with a
    // long file path and a long failure text, stays within the page's width:
    // at the narrowest the window gets there, the page may scroll down, never
    // sideways.
    void error_table_never_widens_the_page() {
        QTemporaryDir tmp;
        MainWindow w;
        const QSize window = MainWindow::minimum_size(w.page_minimum(), QRect(0, 0, 1366, 768));
        w.showNormal();
        w.resize(window);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        testenv::choose_root(w, seam, tmp.path());
        settle(w);
        const QString source = long_root(tmp, 180) + QStringLiteral("/IMG_0001.jpg");
        const QString error = source +
                              QStringLiteral(": VipsJpeg: Premature end of input file; the file ends before its "
                                             "last scan, it was cut short while copying or downloading");
        w.err->setRowCount(1);
        w.err->setItem(0, 0, new QTableWidgetItem(source));
        w.err->setItem(0, 1, new QTableWidgetItem(QStringLiteral("resize_only")));
        w.err->setItem(0, 2, new QTableWidgetItem(error));
        w.err->show();
        settle(w);
        QCOMPARE(w.size(), window);
        auto* scroll = w.findChild<QScrollArea*>("pageScroll");
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        const int min_width = page(w)->minimumSizeHint().width();
        QVERIFY2(min_width <= scroll->viewport()->width(),
                 qPrintable(QString("page needs %1, viewport is %2").arg(min_width).arg(scroll->viewport()->width())));
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QCOMPARE(page(w)->width(), scroll->viewport()->width());
        // The table ends inside the page.
        QVERIFY(w.err->mapTo(page(w), QPoint(w.err->width(), 0)).x() <= page(w)->width());
    }

    void minimum_never_exceeds_the_screen_data() {
        QTest::addColumn<QSize>("content");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("fits a large screen") << QSize(830, 700) << QRect(0, 0, 1920, 1040) << QSize(830, 700);
        QTest::newRow("1366x768 with a task bar") << QSize(830, 820) << QRect(0, 0, 1366, 728) << QSize(830, 680);
        QTest::newRow("1366x768 without a task bar") << QSize(830, 820) << QRect(0, 0, 1366, 768)
                                                     << QSize(830, 720);
        QTest::newRow("narrow screen") << QSize(830, 600) << QRect(0, 0, 800, 600) << QSize(784, 552);
        QTest::newRow("offset area") << QSize(830, 900) << QRect(1920, 40, 1366, 728) << QSize(830, 680);
        QTest::newRow("tiny screen") << QSize(830, 700) << QRect(0, 0, 10, 10) << QSize(0, 0);
    }
    void minimum_never_exceeds_the_screen() {
        QFETCH(QSize, content);
        QFETCH(QRect, available);
        QFETCH(QSize, expected);
        const QSize got = MainWindow::minimum_size(content, available);
        QCOMPARE(got, expected);
        QVERIFY(got.width() <= available.width() && got.height() <= available.height());
        // Neither does the starting size.
        if (const auto start = MainWindow::initial_size(available)) {
            QVERIFY(start->width() <= available.width() && start->height() <= available.height());
        }
    }

    // The error table appears at the foot of the right column: Run, Stop
    // and the bar stay where they were, the window keeps its size, and the
    // page grows no taller, also in a maximized window on a 1366x768 screen
    // with a task bar.
    void error_table_moves_no_run_control_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("900 x 780") << QSize(900, 780) << false;
        QTest::newRow("1366 x 700 (a 1366x768 screen)") << QSize(1366, 700) << false;
    }
    void error_table_moves_no_run_control() {
        QFETCH(QSize, window);
        QFETCH(bool, scrolls);
        QTemporaryDir tmp;
        MainWindow w;
        w.showNormal();
        w.resize(window);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        testenv::choose_root(w, seam, tmp.path());
        settle(w);
        QCOMPARE(w.size(), window);
        const QSize min_before = w.minimumSize();
        const QPoint run = place(w.btn_run_selected, w);
        const QPoint stop = place(w.btn_stop, w);
        const QPoint bar = place(w.progress, w);

        w.err->setRowCount(1);
        w.err->setItem(0, 2, new QTableWidgetItem("x"));
        w.err->show();
        settle(w);
        QCOMPARE(place(w.btn_run_selected, w), run);
        QCOMPARE(place(w.btn_stop, w), stop);
        QCOMPARE(place(w.progress, w), bar);
        QCOMPARE(w.size(), window);
        QCOMPARE(w.minimumSize(), min_before);
        auto* scroll = w.findChild<QScrollArea*>("pageScroll");
        QCOMPARE(scroll->verticalScrollBar()->isVisible(), scrolls);

        w.err->hide();
        settle(w);
        QCOMPARE(place(w.btn_run_selected, w), run);
        QCOMPARE(place(w.btn_stop, w), stop);
    }
};

MOREL_TEST_MAIN(TestUiMainLayout)
#include "test_ui_main_layout.moc"
