// Under a dark desktop palette the launcher, the image manager and the
// viewer stay readable:
// every text that a style sheet colours has its background coloured with it,
// or both follow the palette.
#include "app/core/paths.h"
#include "app/core/prefs.h"
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/imagemgr/viewer/viewer_tools_panel.h"
#include "app/imagemgr/window.h"
#include "app/launcher/dialog_dir_printer.h"
#include "app/launcher/dialog_lot_renamer.h"
#include "app/launcher/ui_main.h"
#include "app/ui/dialog_bulk_rename.h"
#include "support/contrast.h"
#include "support/test_env.h"

#include <QImage>
#include <QLayout>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Text below 3:1 against its background is hard to read at any size.
constexpr double kMinimumRatio = 3.0;

void settle(QWidget& w) {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

}  // namespace

class TestDarkPalette : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir.isValid());
        paths::ensure_dirs();
        prefs().set("show_welcome", false);
        QApplication::setPalette(contrast::dark_palette());
    }

    void ratio_of_known_colours() {
        QCOMPARE(contrast::ratio(Qt::black, Qt::white), 21.0);
        QCOMPARE(contrast::ratio(QColor("#777777"), QColor("#777777")), 1.0);
        // White text on the palette's own dark window reads; on near-white it does not.
        QVERIFY(contrast::ratio(Qt::white, contrast::dark_palette().color(QPalette::Window)) > 7.0);
        QVERIFY(contrast::ratio(Qt::white, QColor("#f7f7f7")) < kMinimumRatio);
    }

    void launcher_is_readable() {
        MainWindow w;
        w.resize(900, 780);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        settle(w);
        const QStringList faults = contrast::unreadable_texts(&w, kMinimumRatio);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void image_manager_is_readable() {
        ImageManagerWindow w;
        w.resize(1200, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        settle(w);
        const QStringList faults = contrast::unreadable_texts(&w, kMinimumRatio);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void dialogs_are_readable_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("lot renamer") << "lot renamer";
        QTest::newRow("directory printer") << "directory printer";
        QTest::newRow("advanced rename") << "advanced rename";
    }
    void dialogs_are_readable() {
        QFETCH(QString, dialog);
        std::unique_ptr<QDialog> d;
        if (dialog == "lot renamer") d = std::make_unique<LotRenamerDialog>(nullptr, dir.path());
        else if (dialog == "directory printer") d = std::make_unique<DirectoryPrinterDialog>(nullptr, dir.path());
        else d = std::make_unique<AdvancedRenameDialog>(nullptr, dir.path());
        d->resize(1200, 900);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        settle(*d);
        const QStringList faults = contrast::unreadable_texts(d.get(), kMinimumRatio);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void viewer_is_readable_with_a_picture_data() {
        QTest::addColumn<int>("tab");
        for (int i = 0; i < 4; ++i) QTest::addRow("tab %d", i) << i;
    }
    void viewer_is_readable_with_a_picture() {
        QFETCH(int, tab);
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(QColor(120, 90, 60));
        const QString file = dir.filePath("picture.png");
        QVERIFY(img.save(file));
        PhotoViewer v;
        v.resize(1400, 1500);  // tall enough that no tab scrolls
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QSignalSpy shown(&v, &PhotoViewer::pictureShown);
        v.open_single(file);
        QTRY_VERIFY(!shown.isEmpty() && shown.last().at(0).toBool());
        if (tab >= v.tools->tabs->count()) QSKIP("no such tab");
        v.tools->tabs->setCurrentIndex(tab);
        settle(v);
        const QStringList faults = contrast::unreadable_texts(&v, kMinimumRatio);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }
};

MOREL_TEST_MAIN(TestDarkPalette)
#include "test_dark_palette.moc"
