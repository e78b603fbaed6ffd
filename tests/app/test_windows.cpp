/*
 * Checks three top-level windows: the sizes two of them choose for a given screen area, the
 * titles, the launcher's icon, and what the launcher writes to the prefs file on closing. The size
 * tests call static functions with made-up rectangles, so they need no real screen. The other
 * tests build real windows, and the two closing tests read the result back through a second Prefs
 * object on the same file. The prefs() object is shared by the whole run, so a test that depends
 * on a value sets it before it builds its window.
 */
#include "app/imagemgr/window.h"
#include "app/paths.h"
#include "app/prefs.h"
#include "app/ui_main.h"
#include "app/visual_editor/window.h"
#include "support/test_env.h"

#include <QDir>
#include <QImageReader>

class TestWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        paths::ensure_dirs();
        // The launcher shows its modal welcome dialog once events run; tests never wait on one.
        prefs().set("show_welcome", false);
    }

    // An empty optional stands for maximized, so that row carries an invalid QSize which is never
    // compared. The rows put the limit at a height of 900 and fit a width of min(900, width -
    // 100): 800 gives 700, 1000 gives 900.
    void main_window_size_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QSize>("size");
        QTest::newRow("large screen") << QRect(0, 0, 1920, 1040) << false << QSize(900, 780);
        QTest::newRow("exactly 900 high") << QRect(0, 0, 1600, 900) << false << QSize(900, 780);
        QTest::newRow("899 high maximizes") << QRect(0, 0, 1600, 899) << true << QSize();
        QTest::newRow("narrow and tall") << QRect(0, 0, 800, 1000) << false << QSize(700, 780);
        QTest::newRow("offset area") << QRect(1920, 40, 1000, 950) << false << QSize(900, 780);
    }
    void main_window_size() {
        QFETCH(QRect, available);
        QFETCH(bool, maximized);
        QFETCH(QSize, size);
        const auto got = MainWindow::initial_size(available);
        // Emptiness is compared first, so the dereference below runs only where a size came back.
        QCOMPARE(!got.has_value(), maximized);
        if (got) QCOMPARE(*got, size);
    }

    // The rows fit 100 off each side with a cap of 1200 by 800: 1280 by 720 gives 1180 by 620, and
    // 1000 by 1400 gives 900 by 800.
    void image_manager_size_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("large screen") << QRect(0, 0, 1920, 1040) << QSize(1200, 800);
        QTest::newRow("small screen") << QRect(0, 0, 1280, 720) << QSize(1180, 620);
        QTest::newRow("tall narrow") << QRect(0, 0, 1000, 1400) << QSize(900, 800);
    }
    void image_manager_size() {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QCOMPARE(ImageManagerWindow::initial_size(available), size);
    }

    void titles() {
        MainWindow main;
        QCOMPARE(main.windowTitle(), QString("Morel Image Tool — Version 1.0.1"));
        ImageManagerWindow manager;
        QCOMPARE(manager.windowTitle(), QString("Morel Image Tool — Image Manager"));
        QVERIFY(!manager.isVisible());
        VisualEditorWindow editor;
        QCOMPARE(editor.windowTitle(), QString("Morel Visual Editor"));
    }

    // The icon is taken relative to the working folder; a missing one leaves none.
    void icon_from_working_folder() {
        // The working folder belongs to the whole process. It is put back before the two icon
        // checks, as a failed check returns at once and would leave later tests in the temporary
        // folder.
        const QString before = QDir::currentPath();
        QDir::setCurrent(MOREL_SOURCE_DIR);
        // Shows that the file is there and that Qt can decode it, so a missing image plugin is not
        // mistaken for a window without an icon.
        QImageReader reader("assets/morel.ico");
        QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
        MainWindow with_icon;
        QTemporaryDir empty;
        QDir::setCurrent(empty.path());
        MainWindow without_icon;
        QDir::setCurrent(before);
        QVERIFY(!with_icon.windowIcon().availableSizes().isEmpty());
        QVERIFY(without_icon.windowIcon().availableSizes().isEmpty());
    }

    void close_saves_geometry() {
        // Starts as true, so the false read at the end must come from the close.
        prefs().set("window_maximized", true);
        MainWindow window;  // the offscreen screen is small, so it starts maximized
        window.showNormal();
        window.setGeometry(QRect(120, 90, 640, 480));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!window.isMaximized());
        // The window system may adjust the requested rectangle, so the prefs are compared with
        // what the window really has.
        const QRect geometry = window.geometry();
        QVERIFY(window.close());

        Prefs stored(paths::PREFS_FILE());
        QCOMPARE(stored.get("window_x").get<int>(), geometry.x());
        QCOMPARE(stored.get("window_y").get<int>(), geometry.y());
        QCOMPARE(stored.get("window_width").get<int>(), geometry.width());
        QCOMPARE(stored.get("window_height").get<int>(), geometry.height());
        QCOMPARE(stored.get("window_maximized").get<bool>(), false);
    }

    void close_when_maximized_saves_only_the_flag() {
        // 1234 is a marker: finding it again shows that a maximized close left the stored position
        // alone.
        prefs().set_many({{"window_x", 1234}, {"window_maximized", false}});
        MainWindow window;
        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.isMaximized());
        QVERIFY(window.close());

        Prefs stored(paths::PREFS_FILE());
        QCOMPARE(stored.get("window_maximized").get<bool>(), true);
        QCOMPARE(stored.get("window_x").get<int>(), 1234);
    }
};

MOREL_TEST_MAIN(TestWindows)
#include "test_windows.moc"
