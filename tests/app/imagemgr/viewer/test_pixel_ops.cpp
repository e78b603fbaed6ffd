// Shared pixel primitives: rounding, tables, scalings, rotation, the 2x
// enlargement's own loops against libvips, and that splitting rows over
// threads never changes a value.
#include "app/imagemgr/viewer/pixel_ops.h"
#include "../image_fixtures.h"
#include "support/test_env.h"

#include <QThreadPool>

#include <cstring>

using namespace pixel_ops;
using fixtures::level;

// A data column carries its value through Qt's metatype system, so TuningParams is declared to it
// here. The macro specialises a Qt template and therefore has to stand at global scope, ahead of
// the class that uses the column.
Q_DECLARE_METATYPE(pixel_ops::TuningParams)

class TestPixelOps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows pin the weights as well as the rounding to the nearest level: red alone gives 0.299
    // * 255 = 76.245, so 76. White has to reach the full 255, which weights that add up to less
    // than 1 would miss.
    void luma_rounding_data() {
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("pure red") << 255 << 0 << 0 << 76;
        QTest::newRow("white") << 255 << 255 << 255 << 255;
        QTest::newRow("black") << 0 << 0 << 0 << 0;
        QTest::newRow("green 1") << 0 << 1 << 0 << 1;     // 0.587 -> 1
        QTest::newRow("blue 4") << 0 << 0 << 4 << 0;      // 0.456 -> 0
        QTest::newRow("blue 5") << 0 << 0 << 5 << 1;      // 0.570 -> 1
    }
    void luma_rounding() {
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QFETCH(int, expected);
        QCOMPARE(luma(r, g, b), expected);
    }

    // The lowest and highest level kept are spread to 0 and 255, and the fraction is dropped: with
    // 50..200, level 125 gives (125 - 50) * 255 / 150 = 127.5, so 127. A picture of one level has
    // no span to divide by and keeps its value, 77.
    void auto_contrast_table_data() {
        QTest::addColumn<double>("cutoff");
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QList<int>>("inputs");
        QTest::addColumn<QList<int>>("outputs");
        QTest::newRow("span 50..200") << 0.0 << QList<int>{50, 125, 200, 90} << QList<int>{50, 125, 200}
                                      << QList<int>{0, 127, 255};
        QTest::newRow("single level unchanged") << 0.0 << QList<int>{77, 77} << QList<int>{77} << QList<int>{77};
        QList<int> spread{0, 0, 255, 255};
        // These 196 levels run evenly from 50 (i = 0) to 200 (i = 195). With the four outliers
        // that makes 200 pixels, so a cut-off of 1 percent takes 2 pixels off each end: just the
        // two 0s and the two 255s.
        for (int i = 0; i < 196; ++i) spread << 50 + (i * 150) / 195;
        QTest::newRow("outliers cut-off 0") << 0.0 << spread << QList<int>{50, 125, 200}
                                            << QList<int>{50, 125, 200};
        // Without the outliers the span is 50..200 again, so 0 and 255 lie outside it and must be
        // clamped. With cut-off 0, above, they stretch the span to 0..255 and the table changes
        // nothing.
        QTest::newRow("outliers cut-off 1") << 1.0 << spread << QList<int>{0, 50, 125, 200, 255}
                                            << QList<int>{0, 0, 127, 255, 255};
    }
    void auto_contrast_table() {
        QFETCH(double, cutoff);
        QFETCH(QList<int>, levels);
        QFETCH(QList<int>, inputs);
        QFETCH(QList<int>, outputs);
        // Grey pixels give the three channels the same histogram, so one list of expected outputs
        // serves all three tables.
        const auto luts = auto_contrast_luts(fixtures::grey_levels(levels), cutoff);
        for (int i = 0; i < inputs.size(); ++i)
            for (int c = 0; c < 3; ++c) QCOMPARE(int(luts[c][inputs[i]]), outputs[i]);
    }

    void scalings_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("f");
        QTest::addColumn<QImage>("input");
        QTest::addColumn<QImage>("expected");
        QTest::newRow("brightness 1.4") << "brightness" << 1.4 << fixtures::grey_levels({100, 200})
                                        << fixtures::grey_levels({140, 255});
        // Fractions are dropped, not rounded: 100 * 1.008 = 100.8 stays 100 and 200 * 1.008 =
        // 201.6 gives 201. Too large a result is clamped, as 200 * 1.4 = 280 is in the row above.
        QTest::newRow("brightness 1.008") << "brightness" << 1.008 << fixtures::grey_levels({100, 200})
                                          << fixtures::grey_levels({100, 201});
        // Mean luminance of 100 and 201 is 150.5: halves up gives 151.
        QTest::newRow("contrast 2 mean halves up") << "contrast" << 2.0 << fixtures::grey_levels({100, 201})
                                                   << fixtures::grey_levels({49, 251});
        // Colour scaling keeps greys and moves colours away from the pixel's own luminance (76).
        QTest::newRow("colour 1.5") << "colour" << 1.5 << fixtures::row({qRgb(255, 0, 0), qRgb(90, 90, 90)})
                                    << fixtures::row({qRgb(255, 0, 0), qRgb(90, 90, 90)});
        // A factor of 0.5 draws each channel halfway to the luminance 76: 76 + 0.5 * 179 = 165.5
        // gives 165, and 76 - 0.5 * 76 gives 38. At 1.5 the same sum leaves the range on both
        // sides, 344.5 and -38, so pure red comes back as it was.
        QTest::newRow("colour 0.5") << "colour" << 0.5 << fixtures::row({qRgb(255, 0, 0)})
                                    << fixtures::row({qRgb(165, 38, 38)});
        // An even picture equals its own smoothed copy, so no factor can move a pixel, those on
        // the border included.
        QTest::newRow("sharpness uniform") << "sharpness" << 1.18 << fixtures::solid(4, 3, 90, 120, 30)
                                           << fixtures::solid(4, 3, 90, 120, 30);
    }
    void scalings() {
        QFETCH(QString, kind);
        QFETCH(double, f);
        QFETCH(QImage, input);
        QFETCH(QImage, expected);
        // QImage shares its pixels between plain copies. A deep copy keeps the old values even if
        // an operation were to write into the shared buffer, which the last check here would then
        // show.
        const QImage before = input.copy();
        QImage out = kind == "brightness" ? brightness(input, f)
                     : kind == "contrast" ? contrast(input, f)
                     : kind == "colour"   ? colour(input, f)
                                          : sharpness(input, f);
        QCOMPARE(out.format(), QImage::Format_RGB888);
        QVERIFY(fixtures::same_pixels(out, expected));
        QVERIFY(fixtures::same_pixels(input, before));
    }

    void sharpness_edge() {
        // A bright centre in a dark 3x3 block: sum = 8*0 + 5*130 = 650, smooth 50,
        // so 2.0 gives 50 + 2 * 80 = 210; a dark neighbour next to it goes below 0.
        QImage img = fixtures::solid(3, 3, 0, 0, 0);
        // The smoothing weighs the centre 5 and each of the 8 neighbours 1, 13 in all, hence 650 /
        // 13 = 50. The factor then stretches the distance between the pixel and that mean, 130 -
        // 50 = 80.
        img.setPixel(1, 1, qRgb(130, 130, 130));
        const QImage out = sharpness(img, 2.0);
        QCOMPARE(level(out, 1, 1, 0), 210);
        QCOMPARE(level(out, 0, 0, 1), 0);
    }

    void tuning_tables_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<int>>("inputs");
        QTest::addColumn<QList<int>>("outputs");
        // The table multiplies by 1 + gain and drops the fraction. Red at +100 has the gain 100 /
        // 250 = 0.4, so 128 * 1.4 = 179.2 gives 179 and 200 is clamped to 255. Blue has -0.4, so
        // 128 * 0.6 = 76.8 gives 76.
        QTest::newRow("temperature +100 red") << "red" << 100 << QList<int>{1, 100, 128, 200}
                                              << QList<int>{1, 140, 179, 255};
        QTest::newRow("temperature +100 blue") << "blue" << 100 << QList<int>{1, 100, 128, 200, 255}
                                               << QList<int>{0, 60, 76, 120, 153};
        // Tint is divided by 300, so +100 keeps two thirds of green: 100 gives 66.7, so 66. At
        // -100 it is four thirds: 128 gives 170.7, so 170.
        QTest::newRow("tint +100 green") << "green" << 100 << QList<int>{100, 128, 200, 255}
                                         << QList<int>{66, 85, 133, 170};
        QTest::newRow("tint -100 green") << "green" << -100 << QList<int>{100, 128, 200, 255}
                                         << QList<int>{133, 170, 255, 255};
        QTest::newRow("shadows +100") << "shadows" << 100 << QList<int>{0, 64, 128, 255}
                                      << QList<int>{128, 136, 160, 255};
        // The numbers fit a lift of 127.5 for black at full strength: +60 takes 0.6 of it, 76.5,
        // which goes to the even 76, while the 127.5 of +100 goes to 128. The gain tables drop the
        // fraction instead.
        QTest::newRow("shadows +60 half to even") << "shadows" << 60 << QList<int>{0, 1} << QList<int>{76, 77};
        QTest::newRow("highlights +100") << "highlights" << 100 << QList<int>{0, 64, 128, 255}
                                         << QList<int>{0, 56, 96, 128};
        QTest::newRow("highlights -100") << "highlights" << -100 << QList<int>{128, 192, 255}
                                         << QList<int>{160, 255, 255};
        // This row fixes the order inside the joint table: shadows first, then highlights. Black
        // is lifted to 128 and then lowered to 96, as the single rows show; the other way round it
        // would end at 128.
        QTest::newRow("both +100") << "both" << 100 << QList<int>{0, 255} << QList<int>{96, 128};
    }
    void tuning_tables() {
        QFETCH(QString, which);
        QFETCH(int, value);
        QFETCH(QList<int>, inputs);
        QFETCH(QList<int>, outputs);
        // The signs carry the meaning: a positive temperature raises red and lowers blue by the
        // same share, and a positive tint lowers green. tone_lut takes the highlights first and
        // the shadows second.
        Lut t = which == "red"          ? gain_lut(value / 250.0)
                : which == "blue"       ? gain_lut(-value / 250.0)
                : which == "green"      ? gain_lut(-value / 300.0)
                : which == "shadows"    ? tone_lut(0, value)
                : which == "highlights" ? tone_lut(value, 0)
                                        : tone_lut(value, value);
        for (int i = 0; i < inputs.size(); ++i) QCOMPARE(int(t[inputs[i]]), outputs[i]);
    }

    void temperature_mirror() {
        // The red table of -100 is the blue table of +100 and the other way round.
        QList<int> all;
        // The pixel at x = v holds level v, so one row of 256 pixels reads out each table
        // completely.
        for (int v = 0; v < 256; ++v) all << v;
        const QImage levels = fixtures::grey_levels(all);
        // The fourth value is the temperature. The other six are 0, so nothing but the red and
        // blue gains touches the picture, and green has to come out as it went in.
        const QImage warm = apply_tuning(levels, TuningParams{0, 0, 0, 100, 0, 0, 0});
        const QImage cool = apply_tuning(levels, TuningParams{0, 0, 0, -100, 0, 0, 0});
        for (int v = 0; v < 256; ++v) {
            QCOMPARE(level(cool, v, 0, 0), level(warm, v, 0, 2));
            QCOMPARE(level(cool, v, 0, 2), level(warm, v, 0, 0));
            QCOMPARE(level(warm, v, 0, 1), v);
        }
    }

    // Some rows leave steps at 0, so the fused passes are also checked with gaps in the chain,
    // down to a single step.
    void tuning_fused_equals_steps_data() {
        QTest::addColumn<TuningParams>("p");
        QTest::newRow("all seven") << TuningParams{40, -30, 55, 20, -15, 35, 25};
        QTest::newRow("no saturation") << TuningParams{-20, 60, 0, -70, 40, 0, -30};
        QTest::newRow("contrast alone") << TuningParams{0, 80, 0, 0, 0, 0, 0};
        QTest::newRow("saturation only") << TuningParams{0, 0, -90, 0, 0, 0, 0};
    }
    void tuning_fused_equals_steps() {
        // The fused passes must give what the seven steps give one after another.
        QFETCH(TuningParams, p);
        const QImage src = fixtures::pattern(37, 23);
        QImage step = src;
        // The order matters, as each step starts from the rounded and clamped levels of the one
        // before. Contrast takes its mean from the picture already brightened, so a fused pass
        // needs that mean and not the one of src. In the first row exposure 40 is a factor of 1.2
        // and contrast -30 one of 0.8.
        if (p.exposure) step = brightness(step, 1.0 + p.exposure / 200.0);
        if (p.contrast) step = contrast(step, 1.0 + p.contrast / 150.0);
        if (p.saturation) step = colour(step, 1.0 + p.saturation / 150.0);
        // Temperature and tint act on different channels, so one call does both without one
        // rounding the other's result.
        if (p.temperature || p.tint)
            step = map_channels(step, gain_lut(p.temperature / 250.0), gain_lut(-p.tint / 300.0),
                                gain_lut(-p.temperature / 250.0));
        if (p.highlights || p.shadows) {
            const Lut t = tone_lut(p.highlights, p.shadows);
            step = map_channels(step, t, t, t);
        }
        QVERIFY(fixtures::same_pixels(apply_tuning(src, p), step));
    }

    void threads_change_nothing() {
        const QImage src = fixtures::pattern(700, 500, 7);
        const TuningParams p{40, -30, 55, 20, -15, 35, 25};
        auto run_all = [&] {
            return QList<QImage>{apply_tuning(src, p), rotate_bicubic(src, 3.3), sharpness(src, 1.2),
                                 colour(src, 1.3), contrast(src, 0.7), pixel_ops::auto_contrast(src, 1)};
        };
        // The first run uses the pool as it is set up, so it has to come before the limit of one
        // thread.
        const QList<QImage> many = run_all();
        const int saved = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        const QList<QImage> one = run_all();
        // The pool belongs to the whole process, and a failing QVERIFY2 returns at once. Putting
        // the count back before comparing keeps the later tests on the usual number of threads.
        QThreadPool::globalInstance()->setMaxThreadCount(saved);
        // The message is the position in run_all's list: 0 is the tuning, 1 the rotation, 5 the
        // auto contrast.
        for (int i = 0; i < many.size(); ++i) QVERIFY2(fixtures::same_pixels(many[i], one[i]), qPrintable(QString::number(i)));
    }

    void rotation_frame() {
        const QImage src = fixtures::solid(400, 300, 10, 200, 30);
        const QImage out = rotate_bicubic(src, 5.0);
        QCOMPARE(out.size(), QSize(400, 300));
        // The frame keeps its size, so the corners look up places outside the source and get
        // white. A corner lies 200 across and 150 up from the centre; turned by 5 degrees that is
        // about 212 across or 167 up, past the edge either way.
        for (QPoint c : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 299), QPoint(399, 299)})
            QCOMPARE(out.pixel(c), qRgb(255, 255, 255));
        QCOMPARE(out.pixel(200, 150), qRgb(10, 200, 30));
    }

    void rotation_direction() {
        // A mark right of the centre turns upwards with a positive (counter-clockwise) angle.
        QImage src = fixtures::solid(41, 41, 0, 0, 0);
        // The mark covers x 30..35 and y 18..22, so its middle lies 12.5 right of the centre (20,
        // 20).
        for (int x = 30; x < 36; ++x)
            for (int y = 18; y < 23; ++y) src.setPixel(x, y, qRgb(255, 255, 255));
        const QImage out = rotate_bicubic(src, 90.0);
        // A quarter turn upwards takes x 30..35 to y 10..5, so (20, 8) is inside the mark. (33,
        // 20) is its old place, and (20, 32) is where a turn the wrong way would put it.
        QCOMPARE(level(out, 20, 8, 0), 255);
        QCOMPARE(level(out, 33, 20, 0), 0);
        QCOMPARE(level(out, 20, 32, 0), 0);
    }

    // The 2x enlargement runs in own loops and gives libvips' result byte for
    // byte: odd sizes, one-pixel edges, grey, an alpha channel dropped, and
    // full black and white among the noise where the sums overshoot.
    void enlarge_2x_is_libvips_result_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("format");
        const int rgb = QImage::Format_RGB888, grey = QImage::Format_Grayscale8, argb = QImage::Format_ARGB32;
        QTest::newRow("rgb 1x1") << 1 << 1 << rgb;
        QTest::newRow("rgb 2x3") << 2 << 3 << rgb;
        QTest::newRow("rgb 3x2") << 3 << 2 << rgb;
        QTest::newRow("rgb 5x4") << 5 << 4 << rgb;
        QTest::newRow("rgb 1x9") << 1 << 9 << rgb;
        QTest::newRow("rgb 701x499, rows on threads") << 701 << 499 << rgb;
        QTest::newRow("grey 1x1") << 1 << 1 << grey;
        QTest::newRow("grey 7x5") << 7 << 5 << grey;
        QTest::newRow("grey 640x481, rows on threads") << 640 << 481 << grey;
        QTest::newRow("argb 9x7, alpha dropped") << 9 << 7 << argb;
        QTest::newRow("argb 333x211") << 333 << 211 << argb;
    }
    void enlarge_2x_is_libvips_result() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, format);
        QImage img = fixtures::pattern(w, h, w + h).convertToFormat(QImage::Format(format));
        quint32 s = 99u + quint32(w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                s = s * 1103515245u + 12345u;
                // The top four bits are 0 for about one pixel in 16, and the next bit picks white
                // or black. The alphas 40 and 200 matter in the ARGB rows, where the colours have
                // to come through as if they were opaque.
                if ((s >> 28) == 0) img.setPixel(x, y, (s >> 27) & 1 ? qRgba(255, 255, 255, 40) : qRgba(0, 0, 0, 200));
            }
        // Grey stays in one band and the rest becomes RGB888, so both enlargements start from the
        // same bytes. resize_lanczos below gets img itself, which puts its own dropping of the
        // alpha to the test.
        const QImage src = img.format() == QImage::Format_Grayscale8 ? img : to_rgb(img);
        // A null image means the own loops are not used here. The test has to stop then, as the
        // row comparisons need real scan lines.
        const QImage own = detail::enlarge_2x(src);
        QVERIFY2(!own.isNull(), "the own loops do not match libvips here");
        const QImage out = resize_lanczos(img, 2 * w, 2 * h);
        const QImage theirs = detail::resize_with_libvips(src, 2 * w, 2 * h);
        QCOMPARE(out.format(), theirs.format());
        QCOMPARE(out.size(), QSize(2 * w, 2 * h));
        const int bands = src.format() == QImage::Format_Grayscale8 ? 1 : 3;
        for (int y = 0; y < 2 * h; ++y) {
            // Only the pixel bytes are compared, since QImage pads its rows to four bytes: a
            // source one pixel wide in RGB gives 2 * 1 * 3 = 6 bytes of picture in a row of 8.
            QVERIFY2(std::memcmp(own.constScanLine(y), theirs.constScanLine(y), size_t(2 * w * bands)) == 0,
                     qPrintable(QStringLiteral("own loops, row %1").arg(y)));
            QVERIFY2(std::memcmp(out.constScanLine(y), theirs.constScanLine(y), size_t(2 * w * bands)) == 0,
                     qPrintable(QStringLiteral("resize_lanczos, row %1").arg(y)));
        }
    }

    void alpha_dropped_not_composited() {
        // ARGB32 stores colours not multiplied by alpha, so even the pixel with alpha 0 still has
        // its 200, 100, 50 to hand over.
        QImage img(2, 1, QImage::Format_ARGB32);
        img.setPixel(0, 0, qRgba(200, 100, 50, 0));
        img.setPixel(1, 0, qRgba(10, 20, 30, 128));
        const QImage out = to_rgb(img);
        QCOMPARE(out.format(), QImage::Format_RGB888);
        QCOMPARE(out.pixel(0, 0), qRgb(200, 100, 50));
        QCOMPARE(out.pixel(1, 0), qRgb(10, 20, 30));
        QImage grey_img(1, 1, QImage::Format_Grayscale8);
        grey_img.fill(77);
        QCOMPARE(to_rgb(grey_img).pixel(0, 0), qRgb(77, 77, 77));
        // A null image stays null instead of becoming an empty RGB one.
        QVERIFY(to_rgb(QImage()).isNull());
    }
};

// The .moc file included next defines the class's meta-object code, so it has to come after the
// class.
MOREL_TEST_MAIN(TestPixelOps)
#include "test_pixel_ops.moc"
