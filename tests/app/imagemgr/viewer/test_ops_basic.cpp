// Basic adjustments: cut-offs, white-balance gains and clamps, highlight recovery.
#include "app/imagemgr/viewer/ops_basic.h"
#include "../image_fixtures.h"
#include "support/test_env.h"

using namespace ops_basic;
using fixtures::level;

// Checks the one-click adjustments against pixel values worked out by hand, or against another
// call or the input where only equality matters. Small one-row images keep channel means and
// ranges easy to compute, and table rows from the _data slots drive the slots that cover many
// values. Besides the arithmetic, the tests fix how out-of-range parameters clamp, which results
// are truncated or rounded, and when the input image itself comes back instead of a converted
// copy. No slot depends on another.
class TestOpsBasic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void none_in_none_out() {
        QVERIFY(auto_levels(QImage()).isNull());
        QVERIFY(auto_white_balance(QImage()).isNull());
        QVERIFY(ops_basic::highlight_recovery(QImage()).isNull());
        QVERIFY(auto_contrast(QImage()).isNull());
        QVERIFY(auto_color(QImage()).isNull());
        QVERIFY(sharpen_light(QImage()).isNull());
    }

    // Each row compares two calls of the same function, so the table fixes only which cut-offs are
    // equivalent; the stretched levels themselves are checked in the next test.
    void auto_levels_cutoffs_data() {
        QTest::addColumn<int>("cutoff");
        QTest::addColumn<int>("same_as");
        QTest::newRow("negative acts as 0") << -5 << 0;
        QTest::newRow("2 stays 2") << 2 << 2;
    }
    void auto_levels_cutoffs() {
        QFETCH(int, cutoff);
        QFETCH(int, same_as);
        const QImage img = fixtures::pattern(30, 20);
        QVERIFY(fixtures::same_pixels(auto_levels(img, cutoff), auto_levels(img, same_as)));
    }

    // Each channel is stretched over its own range: red 10..200 and green 40..60 both become
    // 0..255. Green 50 lies halfway, 10 * 255 / 20 = 127.5, and is cut to 127. The arguments of
    // level after the image are x, y and channel.
    void auto_levels_stretches_each_channel() {
        const QImage img = fixtures::row({qRgb(10, 40, 0), qRgb(200, 60, 0), qRgb(100, 50, 0)});
        const QImage out = auto_levels(img, 0);
        QCOMPARE(level(out, 0, 0, 0), 0);
        QCOMPARE(level(out, 1, 0, 0), 255);
        QCOMPARE(level(out, 0, 0, 1), 0);
        QCOMPARE(level(out, 1, 0, 1), 255);
        QCOMPARE(level(out, 2, 0, 1), 127);
        QCOMPARE(level(out, 2, 0, 2), 0);  // a single level stays
    }

    // With one level per channel there is no range to stretch, so each operation must leave the
    // pixels as they are rather than divide by a zero width.
    void uniform_image_keeps_levels() {
        const QImage img = fixtures::solid(5, 4, 90, 30, 200);
        QVERIFY(fixtures::same_pixels(auto_levels(img), img));
        QVERIFY(fixtures::same_pixels(auto_contrast(img, 1), img));
        QVERIFY(fixtures::same_pixels(auto_color(img), img));
    }

    // The target is the average of the three channel means, and each gain is target / mean,
    // limited to 0.5..2.0. Strength moves the gain from 1 towards that value: at 0.5, red's 1.2
    // becomes 1 + 0.2 * 0.5 = 1.1, so 50 turns into 55.
    void white_balance_data() {
        QTest::addColumn<QImage>("input");
        QTest::addColumn<double>("strength");
        QTest::addColumn<QImage>("expected");
        // Channel means 100, 120, 140: target 120, gains 1.2, 1.0 and 120/140.
        const QImage means = fixtures::row({qRgb(250, 120, 140), qRgb(0, 120, 140), qRgb(50, 120, 140),
                                            qRgb(100, 120, 140)});
        // Red 250 * 1.2 = 300 is clamped to 255, while blue 140 * 120 / 140 comes down to 120.
        QTest::newRow("grey world") << means << 1.0
                                    << fixtures::row({qRgb(255, 120, 120), qRgb(0, 120, 120), qRgb(60, 120, 120),
                                                      qRgb(120, 120, 120)});
        QTest::newRow("strength 5 acts as 1") << means << 5.0
                                              << fixtures::row({qRgb(255, 120, 120), qRgb(0, 120, 120),
                                                                qRgb(60, 120, 120), qRgb(120, 120, 120)});
        // Half strength: gains 1.1, 1.0, 0.928...
        QTest::newRow("half strength") << means << 0.5
                                       << fixtures::row({qRgb(255, 120, 130), qRgb(0, 120, 130),
                                                         qRgb(55, 120, 130), qRgb(110, 120, 130)});
        // Target 85: red gain 1/3 clamps to 0.5, green and blue (mean 0) to 2.0.
        QTest::newRow("pure red") << fixtures::solid(3, 3, 255, 0, 0) << 1.0 << fixtures::solid(3, 3, 127, 0, 0);
        // All three channel means are 90, so the gains are 1 and the differing levels stay
        // untouched.
        QTest::newRow("neutral grey") << fixtures::grey_levels({90, 30, 150}) << 1.0
                                      << fixtures::grey_levels({90, 30, 150});
    }
    void white_balance() {
        QFETCH(QImage, input);
        QFETCH(double, strength);
        QFETCH(QImage, expected);
        QVERIFY(fixtures::same_pixels(auto_white_balance(input, strength), expected));
    }

    void white_balance_full_size() {
        // Means come from a reduced copy; every full-size pixel is corrected.
        const QImage out = auto_white_balance(fixtures::solid(4000, 3000, 100, 120, 140), 1.0);
        QCOMPARE(out.size(), QSize(4000, 3000));
        QCOMPARE(out.pixel(0, 0), qRgb(120, 120, 120));
        // The far corner shows that the gains reached the whole picture, not just an area the size
        // of the reduced copy.
        QCOMPARE(out.pixel(3999, 2999), qRgb(120, 120, 120));
    }

    // At strength 0 or below the input comes back in its own format, alpha included. Any real
    // correction returns RGB888, which has no alpha channel, so callers can't count on one fixed
    // output format.
    void white_balance_strength_zero_returns_input() {
        QImage argb(2, 2, QImage::Format_ARGB32);
        argb.fill(qRgba(1, 2, 3, 4));
        const QImage out = auto_white_balance(argb, 0.0);
        QCOMPARE(out.format(), QImage::Format_ARGB32);
        // constBits doesn't detach, so equal addresses mean that both images share one buffer and
        // no pixels were copied.
        QCOMPARE(out.constBits(), argb.constBits());
        QCOMPARE(auto_white_balance(argb, -1).format(), QImage::Format_ARGB32);
        QCOMPARE(auto_white_balance(argb, 1.0).format(), QImage::Format_RGB888);
        QCOMPARE(auto_levels(argb).format(), QImage::Format_RGB888);
    }

    // The longer side is limited to 256 and the other is rounded: 300 * 256 / 3000 = 25.6 gives
    // 26. A side never drops below 1, so 5000x1 keeps a row although 0.05 would round to 0. An
    // image that already fits, even exactly at 256, is not enlarged.
    void thumbnail_sizes_data() {
        QTest::addColumn<QSize>("in");
        QTest::addColumn<QSize>("out");
        QTest::newRow("4000x3000") << QSize(4000, 3000) << QSize(256, 192);
        QTest::newRow("fits") << QSize(200, 256) << QSize(200, 256);
        QTest::newRow("tall") << QSize(300, 3000) << QSize(26, 256);
        QTest::newRow("thin") << QSize(5000, 1) << QSize(256, 1);
    }
    void thumbnail_sizes() {
        QFETCH(QSize, in);
        QFETCH(QSize, out);
        QCOMPARE(thumbnail_size(in.width(), in.height(), 256), out);
    }

    // The rows fit a threshold of 200 - 60 * amount and a darkening factor of 1 - 0.55 * amount,
    // with amount held to at most 1. Levels up to the threshold stay, and above it the mask grows
    // to 255 at white, which takes the darkened value in full. The darkened level is truncated
    // (114.75 to 114), but the blend is rounded (180.58 to 181).
    void highlight_recovery_levels_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QImage>("input");
        QTest::addColumn<QImage>("expected");
        // Luminance 140 exactly at amount 1: mask 0, unchanged. White: 255 * 0.45 = 114.
        QTest::newRow("amount 1") << 1.0 << fixtures::row({qRgb(140, 140, 140), qRgb(139, 139, 139), qRgb(255, 255, 255)})
                                  << fixtures::row({qRgb(140, 140, 140), qRgb(139, 139, 139), qRgb(114, 114, 114)});
        QTest::newRow("amount 3 acts as 1") << 3.0 << fixtures::row({qRgb(255, 255, 255)})
                                            << fixtures::row({qRgb(114, 114, 114)});
        // Amount 0.5: thr 170, factor 0.725; level 200: mask int(30*255/85) = 90,
        // darkened 145, (145*90 + 200*165) / 255 = 180.58 -> 181.
        QTest::newRow("amount 0.5 mid mask") << 0.5 << fixtures::grey_levels({200, 169})
                                             << fixtures::grey_levels({181, 169});
    }
    void highlight_recovery_levels() {
        QFETCH(double, amount);
        QFETCH(QImage, input);
        QFETCH(QImage, expected);
        QVERIFY(fixtures::same_pixels(ops_basic::highlight_recovery(input, amount), expected));
    }

    // An amount of 0 or less must hand back the very same buffer, which the address comparison
    // proves; equal pixels alone would also pass for a copy.
    void highlight_recovery_zero_returns_input() {
        const QImage img = fixtures::solid(3, 3, 250, 250, 250);
        QCOMPARE(op_highlight_recovery(img, 0.0).constBits(), img.constBits());
        QCOMPARE(op_highlight_recovery(img, -2.0).constBits(), img.constBits());
    }

    // Sharpening strength is limited to 0..100, so 150 equals 100 and -3 changes nothing. Fill
    // light is signed: 0 is neutral, -100 turns the picture black, and at 100 a level of 200
    // saturates at 255 instead of wrapping round.
    void sharpen_and_fill_light() {
        const QImage img = fixtures::pattern(9, 7);
        QVERIFY(fixtures::same_pixels(sharpen_light(img, 150), sharpen_light(img, 100)));
        QVERIFY(fixtures::same_pixels(sharpen_light(img, -3), img));
        QVERIFY(fixtures::same_pixels(fill_light(img, 0), img));
        QVERIFY(fixtures::same_pixels(fill_light(img, -100), fixtures::solid(9, 7, 0, 0, 0)));
        QCOMPARE(fill_light(fixtures::grey_levels({100, 200}), 100).pixel(1, 0), qRgb(255, 255, 255));
    }
};

MOREL_TEST_MAIN(TestOpsBasic)
#include "test_ops_basic.moc"
