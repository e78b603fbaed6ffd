/*
 * Tests heal_spot on small generated images, first for which pixels it may touch and then for the
 * exact averages it writes. A final test pins down the minimal behaviour of the brush, perspective
 * and crop helper classes.
 */
#include "app/imagemgr/viewer/tools/brush_overlay.h"
#include "app/imagemgr/viewer/tools/crop_controller.h"
#include "app/imagemgr/viewer/tools/crop_overlay.h"
#include "app/imagemgr/viewer/tools/perspective_overlay.h"
#include "app/imagemgr/viewer/tools/spot_heal.h"
#include "support/test_env.h"

#include <QPainter>

namespace {
// A noisy pattern so that the ring blur changes pixels.
QImage pattern(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixelColor(x, y, QColor((x * 37) % 256, (y * 53) % 256, ((x + y) * 11) % 256));
    return img;
}
}  // namespace

class TestSpotHeal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The box is 20 pixels square, from centre - 10 to centre + 9, cut to the 60 x 50 image. For
    // centre (3, 4) that means x -7 to 12 and y -6 to 13, leaving 13 x 14 pixels.
    void heal_changes_only_its_box_data() {
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<QRect>("box");
        QTest::newRow("inside") << QPoint(30, 25) << QRect(20, 15, 20, 20);
        QTest::newRow("at the left top corner (clipped)") << QPoint(3, 4) << QRect(0, 0, 13, 14);
        QTest::newRow("past the right edge (clipped)") << QPoint(58, 25) << QRect(48, 15, 12, 20);
        QTest::newRow("wholly outside") << QPoint(200, 200) << QRect();
    }
    void heal_changes_only_its_box() {
        QFETCH(QPoint, centre);
        QFETCH(QRect, box);
        const QImage before = pattern(60, 50);
        // The two images share their pixels until heal_spot writes; the copy then detaches and
        // before keeps the original values.
        QImage img = before;
        QImage& out = heal_spot(img, centre.x(), centre.y());
        // The image is edited in place, and the returned reference is the argument itself.
        QCOMPARE(&out, &img);
        QCOMPARE(img.size(), before.size());
        QCOMPARE(img.format(), before.format());
        bool changed_inside = false;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const bool same = img.pixel(x, y) == before.pixel(x, y);
                if (!box.contains(x, y))
                    QVERIFY2(same, qPrintable(QString("pixel %1,%2 changed").arg(x).arg(y)));
                else if (!same)
                    changed_inside = true;
            }
        // A null box means that the image must be wholly unchanged; otherwise at least one pixel
        // in the box has to differ.
        QCOMPARE(changed_inside, !box.isNull());
    }

    void ring_average_value() {
        // A flat patch stays flat; a single bright pixel spreads over its ring only.
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(QColor(16, 32, 48));
        img.setPixelColor(20, 20, QColor(16 + 160, 32, 48));
        // Each pixel becomes the mean of the 16 border cells of the 5 x 5 square around it, so a
        // surplus of 160 adds 160 / 16 = 10 to pixels whose ring contains it. The averages must
        // read the original pixels: working on already healed ones would spread the surplus back
        // to the centre.
        heal_spot(img, 20, 20);
        QCOMPARE(img.pixelColor(20, 20), QColor(16, 32, 48));      // centre: own value not in its ring
        QCOMPARE(img.pixelColor(22, 20), QColor(16 + 10, 32, 48));  // two away: one ring cell of 16
        QCOMPARE(img.pixelColor(21, 20), QColor(16, 32, 48));      // inner 3x3 cells see nothing of it
    }

    void stub_classes() {
        QCOMPARE(BrushOverlay().size, 10);
        QVERIFY(PerspectiveOverlay().corners.isEmpty());
        CropController c;
        QVERIFY(!c.active);
        QVERIFY(!c.box.isValid());
        // The box holds a value of any kind: a rectangle and a string are both accepted, and
        // setting either one makes the controller active.
        c.set_box(QRect(1, 2, 3, 4));
        QVERIFY(c.active);
        QCOMPARE(c.box.toRect(), QRect(1, 2, 3, 4));
        c.set_box(QStringLiteral("anything"));
        QCOMPARE(c.box.toString(), QStringLiteral("anything"));
        c.clear();
        QVERIFY(!c.active);
        QVERIFY(!c.box.isValid());
        QImage dev(4, 4, QImage::Format_RGB32);
        dev.fill(Qt::white);
        const QImage copy = dev;
        {
            // The inner scope ends the painter before the image is compared. Drawing the overlay
            // must leave every pixel white.
            QPainter p(&dev);
            CropOverlay().draw(&p, QRect(0, 0, 4, 4));
        }
        QCOMPARE(dev, copy);
    }
};

MOREL_TEST_MAIN(TestSpotHeal)
#include "test_spot_heal.moc"
