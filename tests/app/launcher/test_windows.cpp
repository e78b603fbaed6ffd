#include "app/imagemgr/window.h"
#include "app/core/paths.h"
#include "app/core/prefs.h"
#include "app/launcher/ui_main.h"
#include "app/visual_editor/window.h"
#include "app/ui/startup.h"
#include "support/test_env.h"

#include <QDir>
#include <QImageReader>

// The window tools' sizes, titles and icon; the launcher window's own cases
// are in test_ui_main.cpp.
class TestWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        paths::ensure_dirs();
        // The launcher shows its modal welcome dialog once events run; tests never wait on one.
        prefs().set_show_welcome(false);
    }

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
        ImageManagerWindow manager;
        QCOMPARE(manager.windowTitle(), QString("Morel Image Tool — Image Manager"));
        QVERIFY(!manager.isVisible());
        VisualEditorWindow editor;
        QCOMPARE(editor.windowTitle(), QString("Morel Visual Editor"));
    }

    // Every window's icon is built into the program: it is there at every
    // size it is drawn whatever the working folder.
    void icon_from_any_working_folder() {
        const QString before = QDir::currentPath();
        QTemporaryDir empty;
        QDir::setCurrent(empty.path());
        MainWindow main_window;
        ImageManagerWindow manager;
        VisualEditorWindow editor;
        QDir::setCurrent(before);
        for (QWidget* window : std::initializer_list<QWidget*>{&main_window, &manager, &editor}) {
            const QList<QSize> sizes = window->windowIcon().availableSizes();
            QVERIFY2(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(256, 256)), window->metaObject()->className());
        }
        QVERIFY(!QImage(QString::fromLatin1(startup::SPLASH_LOGO_RESOURCE)).isNull());
    }
};

MOREL_TEST_MAIN(TestWindows)
#include "test_windows.moc"
