// On a screen scaled by 2 (QT_SCALE_FACTOR=2) thumbnails (the image
// manager's and the lot renamer's) and the viewer's first look are decoded for the device pixels, so they show
// sharp instead of enlarged from the logical size.
#include "app/imagemgr/viewer/photo_viewer.h"
#include "app/imagemgr/library/thumb_worker.h"
#include "app/imagemgr/library/tile_thumbnails.h"
#include "app/launcher/dialog_lot_renamer.h"
#include "../imagemgr/image_fixtures.h"
#include "support/test_env.h"

#include <QGraphicsPixmapItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

class TestScaledScreen : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        thumbs::init();
        QCOMPARE(thumbs::device_pixel_ratio(), 2.0);
    }

    void thumbnails_hold_the_device_pixels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("device");  // in a 160 px tile
        QTest::newRow("jpeg landscape") << "land.jpg" << QSize(1600, 1200) << QSize(320, 240);
        QTest::newRow("png portrait") << "port.png" << QSize(600, 800) << QSize(240, 320);
        QTest::newRow("bmp through Qt's reader") << "wide.bmp" << QSize(800, 400) << QSize(320, 160);
    }
    void thumbnails_hold_the_device_pixels() {
        QFETCH(QString, name);
        QFETCH(QSize, picture);
        QFETCH(QSize, device);
        const QString file = dir.filePath(name);
        QVERIFY(fixtures::pattern(picture.width(), picture.height()).save(file));
        const platform::Result<QImage> made = thumbs::make_thumbnail(file, 160);
        QVERIFY2(made.ok(), qPrintable(made.text()));
        const QImage thumb = made.value();
        QCOMPARE(thumb.size(), device);
        QCOMPARE(thumb.devicePixelRatio(), 2.0);
        QCOMPARE(thumb.deviceIndependentSize().toSize(), device / 2);
        // The tile's icon, as the tile helper makes it from the thumbnail
        // queue's result, gives the device pixels for the logical tile size.
        imagemgr::TileThumbnails tiles;
        QSignalSpy landed(&tiles, &imagemgr::TileThumbnails::landed);
        tiles.reload(file, 160);
        QTRY_COMPARE(landed.count(), 1);
        QCOMPARE(landed[0][0].toString(), file);
        QVERIFY2(landed[0][3].toString().isEmpty(), qPrintable(landed[0][3].toString()));
        const QIcon icon = landed[0][1].value<QIcon>();
        QCOMPARE(icon.pixmap(QSize(160, 160), 2.0).size(), device);
    }

    // The lot renamer's row thumbnails likewise.
    void lot_renamer_thumbnails_hold_the_device_pixels() {
        const QString file = dir.filePath("lot.jpg");
        QVERIFY(fixtures::pattern(900, 600).save(file, "JPEG", 90));
        QThreadPool pool;
        ThumbnailWorker worker({file}, 100, &pool);
        QList<QImage> images;
        connect(&worker, &ThumbnailWorker::thumbnail_ready, this, [&](int, const QImage& img) { images << img; });
        worker.run();
        QCOMPARE(images.size(), 1);
        QCOMPARE(images[0].size(), QSize(200, 133));
        QCOMPARE(images[0].devicePixelRatio(), 2.0);
    }

    // The viewer's reduced first look covers the fitted size in device pixels.
    void first_look_covers_the_device_pixels() {
        const QString big = dir.filePath("big.jpg");
        QVERIFY(fixtures::pattern(1600, 1200).save(big, "JPEG", 90));
        PhotoViewer v;
        v.view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v.view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v.view->setFixedSize(240, 220);  // fits at 12 %: 192 x 144, 384 x 288 device pixels
        v.resize(840, 420);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QList<QSize> shown;
        connect(&v, &PhotoViewer::pictureShown, this, [&](bool) { shown << v.pix_item->pixmap().size(); });
        v.open_single(big);
        QTRY_COMPARE(shown.size(), 2);
        QTRY_VERIFY(!v.busy());
        // A quarter-scale decode (400 x 300), where one screen pixel per
        // picture pixel would have taken an eighth (200 x 150).
        QCOMPARE(shown[0], QSize(400, 300));
        QCOMPARE(shown[1], QSize(1600, 1200));
    }
};

int main(int argc, char** argv) {
    testenv::isolate_user_folders();
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestScaledScreen tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_scaled_screen.moc"
