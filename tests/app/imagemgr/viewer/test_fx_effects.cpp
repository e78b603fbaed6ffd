// Effects, turns, mirrors and filters on tiny images: exact pixels.
#include "app/imagemgr/viewer/fx_effects.h"
#include "app/imagemgr/viewer/ops_bg_cleanup.h"
#include "app/imagemgr/viewer/ops_deblur.h"
#include "app/imagemgr/viewer/ops_perspective.h"
#include "app/imagemgr/viewer/ops_transform.h"
#include "../image_fixtures.h"
#include "app/imagemgr/viewer/pixel_ops.h"
#include "support/test_env.h"

#include <QThreadPool>

using fixtures::same_pixels;

// Expected pixels are written out or computed by hand where a filter has a simple rule; elsewhere
// a result is compared with the input or with a second run. The functions take an image and return
// a new one, so the tests share no state, apart from the global thread pool that
// threads_change_nothing() changes and restores.
class TestFxEffects : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void effects_data() {
        QTest::addColumn<QRgb>("in");
        QTest::addColumn<QRgb>("sepia");
        QTest::addColumn<QRgb>("bw");
        // The sepia values fit the usual weights, whose rows add up to 1.351, 1.203 and 0.937.
        // White overshoots in red and green, which are held at 255, and blue becomes 0.937 * 255 =
        // 238.9, cut to 238.
        QTest::newRow("white") << qRgb(255, 255, 255) << qRgb(255, 255, 238) << qRgb(255, 255, 255);
        QTest::newRow("black") << qRgb(0, 0, 0) << qRgb(0, 0, 0) << qRgb(0, 0, 0);
        QTest::newRow("grey 128") << qRgb(128, 128, 128) << qRgb(172, 153, 119) << qRgb(128, 128, 128);
        // Sepia cuts fractions off: 0.349 * 255 = 88.995 gives 88. Black and white rounds instead,
        // as the green row shows: 0.587 * 255 = 149.7 gives 150.
        QTest::newRow("pure red") << qRgb(255, 0, 0) << qRgb(100, 88, 69) << qRgb(76, 76, 76);
        QTest::newRow("pure green") << qRgb(0, 255, 0) << qRgb(196, 174, 136) << qRgb(150, 150, 150);
    }
    void effects() {
        QFETCH(QRgb, in);
        QFETCH(QRgb, sepia);
        QFETCH(QRgb, bw);
        // Two equal pixels, of which the second is read, so a wrong step from pixel to pixel shows
        // up.
        const QImage img = fixtures::row({in, in});
        QCOMPARE(fx_effects::apply_sepia(img).pixel(1, 0), sepia);
        QCOMPARE(fx_effects::apply_black_and_white(img).pixel(1, 0), bw);
        // The source image must come through unchanged.
        QCOMPARE(img.pixel(1, 0), in);
    }

    void effects_drop_alpha() {
        QImage argb(2, 2, QImage::Format_ARGB32);
        argb.fill(qRgba(255, 0, 0, 30));
        for (const QImage& out : {fx_effects::apply_sepia(argb), fx_effects::apply_black_and_white(argb)}) {
            QCOMPARE(out.format(), QImage::Format_RGB888);
            QVERIFY(!out.hasAlphaChannel());
        }
        // Equal to the opaque red row of the table: alpha 30 is dropped, not blended into the
        // colour.
        QCOMPARE(fx_effects::apply_sepia(argb).pixel(0, 0), qRgb(100, 88, 69));
        QImage bw = fx_effects::apply_black_and_white(fixtures::pattern(9, 4));
        // Nine RGB pixels take 27 bytes and QImage pads each row to 28, so reading row 2 also
        // catches code that ignores the padding.
        for (int x = 0; x < 9; ++x) QVERIFY(qRed(bw.pixel(x, 2)) == qGreen(bw.pixel(x, 2)) && qGreen(bw.pixel(x, 2)) == qBlue(bw.pixel(x, 2)));
    }

    void transforms_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QSize>("size");
        // Unequal sides make a swapped width and height visible, which a square image would hide.
        QTest::newRow("rotate_left") << "left" << QSize(3, 2);
        QTest::newRow("rotate_right") << "right" << QSize(3, 2);
        QTest::newRow("flip_horizontal") << "h" << QSize(3, 2);
        QTest::newRow("flip_vertical") << "v" << QSize(3, 2);
    }
    void transforms() {
        // Every input pixel lands where the table of moves says.
        QFETCH(QString, op);
        QFETCH(QSize, size);
        const int w = size.width(), h = size.height();
        const QImage in = fixtures::pattern(w, h);
        const QImage out = op == "left"    ? ops_transform::rotate_left(in)
                           : op == "right" ? ops_transform::rotate_right(in)
                           : op == "h"     ? ops_transform::flip_horizontal(in)
                                           : ops_transform::flip_vertical(in);
        const bool turned = op == "left" || op == "right";
        QCOMPARE(out.size(), turned ? QSize(h, w) : QSize(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // For 3x2 the top-left pixel goes to (0, 2) on a left turn, (1, 0) on a right
                // turn, (2, 0) when flipped horizontally and (0, 1) when flipped vertically.
                const QPoint at = op == "left"    ? QPoint(y, w - 1 - x)
                                  : op == "right" ? QPoint(h - 1 - y, x)
                                  : op == "h"     ? QPoint(w - 1 - x, y)
                                                  : QPoint(x, h - 1 - y);
                QCOMPARE(out.pixel(at), in.pixel(x, y));
            }
    }

    void round_trips() {
        const QImage in = fixtures::pattern(300, 200);
        using namespace ops_transform;
        QCOMPARE(rotate_left(in).size(), QSize(200, 300));
        QVERIFY(same_pixels(rotate_right(rotate_left(in)), in));
        // Four quarter turns one way return to the start without using the opposite turn, so an
        // error shared by both directions cannot cancel out.
        QVERIFY(same_pixels(rotate_left(rotate_left(rotate_left(rotate_left(in)))), in));
        QVERIFY(same_pixels(rotate_right(rotate_right(rotate_right(rotate_right(in)))), in));
        QVERIFY(same_pixels(flip_horizontal(flip_horizontal(in)), in));
        QVERIFY(same_pixels(flip_vertical(flip_vertical(in)), in));
        const QImage one = fixtures::solid(1, 1, 9, 8, 7);
        for (const QImage& out : {rotate_left(one), rotate_right(one), flip_horizontal(one), flip_vertical(one)})
            QVERIFY(same_pixels(out, one));
    }

    void filters_keep_uniform_images() {
        const QImage flat = fixtures::solid(7, 6, 90, 140, 20);
        // On a flat image a filter may not drift by even one level, which also tests its rounding
        // and what it assumes beyond the border.
        QVERIFY(same_pixels(ops_deblur::deblur_light(flat), flat));
        QVERIFY(same_pixels(ops_bg_cleanup::bg_cleanup_light(flat), flat));
        QVERIFY(same_pixels(ops_perspective::perspective_identity(flat), flat));
        QVERIFY(same_pixels(ops_deblur::deblur_light(fixtures::solid(1, 1, 3, 4, 5)), fixtures::solid(1, 1, 3, 4, 5)));
    }

    void bg_cleanup_weights() {
        // One bright pixel in the middle of black: 44% of it stays at the centre,
        // 5% on the inner ring, 1% on the outer ring (rounded).
        QImage img = fixtures::solid(7, 7, 0, 0, 0);
        // The weights add up to one: 44% plus 8 inner pixels at 5% plus 16 outer pixels at 1% is
        // 100%. The three channels differ, so a mix-up between them would show.
        img.setPixel(3, 3, qRgb(200, 100, 250));
        const QImage out = ops_bg_cleanup::bg_cleanup_light(img);
        QCOMPARE(out.pixel(3, 3), qRgb(88, 44, 110));
        QCOMPARE(out.pixel(2, 3), qRgb(10, 5, 13));  // 12.5 rounds half up
        QCOMPARE(out.pixel(1, 1), qRgb(2, 1, 3));    // 2.5 rounds half up
        // Three pixels from the centre, this corner is outside the 5x5 reach and stays black.
        QCOMPARE(out.pixel(0, 0), qRgb(0, 0, 0));
    }

    void threads_change_nothing() {
        // Above the size where rows are split over the pool, results match one thread.
        const QImage src = fixtures::pattern(701, 503, 5);
        // Both runs list the results in the same order, so the index in a failure message names
        // the operation: 0 is sepia, 8 the median.
        auto run_all = [&] {
            return QList<QImage>{fx_effects::apply_sepia(src), fx_effects::apply_black_and_white(src),
                                 ops_deblur::deblur_light(src), ops_bg_cleanup::bg_cleanup_light(src),
                                 ops_transform::rotate_left(src), ops_transform::rotate_right(src),
                                 ops_transform::flip_horizontal(src), ops_transform::flip_vertical(src),
                                 pixel_ops::median3x3(src)};
        };
        const QList<QImage> many = run_all();
        const int saved = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        const QList<QImage> one = run_all();
        // The limit belongs to the whole process. It is put back before the comparisons, because a
        // failing QVERIFY2 leaves the function at once and would keep later tests on one thread.
        QThreadPool::globalInstance()->setMaxThreadCount(saved);
        for (int i = 0; i < many.size(); ++i) QVERIFY2(same_pixels(many[i], one[i]), qPrintable(QString::number(i)));
        QVERIFY(same_pixels(ops_transform::rotate_right(ops_transform::rotate_left(src)), src));
    }

    void deblur_threshold_and_edge() {
        // A small ripple (below the threshold of 3) stays; a strong edge is pushed apart.
        QImage ripple = fixtures::solid(20, 5, 100, 100, 100);
        // One level of difference in the middle of the image, far too little to be sharpened.
        ripple.setPixel(10, 2, qRgb(101, 101, 101));
        QVERIFY(same_pixels(ops_deblur::deblur_light(ripple), ripple));
        QImage edge = fixtures::solid(20, 5, 60, 60, 60);
        for (int y = 0; y < 5; ++y)
            for (int x = 10; x < 20; ++x) edge.setPixel(x, y, qRgb(180, 180, 180));
        const QImage out = ops_deblur::deblur_light(edge);
        // The last dark column gets darker and the first bright one brighter, which raises the
        // contrast across the edge. The exact amount is left open.
        QVERIFY(qRed(out.pixel(9, 2)) < 60);
        QVERIFY(qRed(out.pixel(10, 2)) > 180);
        // Ten columns away from the bright half, the colour must stay exact.
        QCOMPARE(out.pixel(0, 2), qRgb(60, 60, 60));
        const auto k = ops_deblur::gaussian_weights(2.0);
        // Six weights on each side of the centre, three times the sigma of 2.0, make 2 * 6 + 1 =
        // 13.
        QCOMPARE(int(k.size()), 13);
    }
};

MOREL_TEST_MAIN(TestFxEffects)
#include "test_fx_effects.moc"
