/*
 * Runs the sharpness score, the choice of the best picture and the angle suggestion against small
 * generated images with known answers. Most cases build pixels in memory, write them as PNG files
 * into a scratch directory and pass the resulting paths to the functions under test, so decoding
 * is exercised too. Cases with a `_data` partner run once per row, and `init` prepares the
 * directory again before each run. Expected scores are worked out by hand as the variance of an
 * edge-filtered image, not copied from a run.
 */
#include "app/imagemgr/commands/ai/auto_straighten.h"
#include "app/imagemgr/commands/ai/best_shot.h"
#include "../ops/image_fixtures.h"

#include <stdexcept>

using namespace imagemgr::ai;
using fixtures::VImage;

namespace {

// Takes the levels row by row, so index 5 of a 4-wide image is row 1, column 1. Each level must
// lie in 0..255, because the cast to char keeps just the low byte. Callers pass w * h levels.
VImage grey_from(const QList<int>& levels, int w, int h) {
    QByteArray bytes;
    for (int v : levels) bytes.append(char(v));
    return image_io::from_bytes(bytes, w, h, 1);
}

}  // namespace

// QObject has to stay the first base, as moc requires. Scratch supplies `dir`, `put` and `reset`.
class TestBestShot : public QObject, fixtures::Scratch {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }
    void init() { QVERIFY(reset("best")); }

    void scores_data() {
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<double>("score");
        QList<int> black(16, 0);
        QList<int> one = black;
        one[5] = 10;  // second row, second column
        QList<int> bright = black;
        bright[5] = 255;  // 8 x 255 clamps to 255
        QTest::newRow("black") << black << 0.0;
        // The filter weighs the pixel itself by 8, giving 80 here and 0 elsewhere after negative
        // results clamp. The mean is 80 / 16 = 5 and the mean square 6400 / 16 = 400, so the
        // variance is 400 - 25 = 375.
        QTest::newRow("one pixel of 10") << one << 375.0;
        // With one 255 among 16 pixels the variance is 255² / 16 - (255 / 16)², which is 255² x 15
        // / 256.
        QTest::newRow("one bright pixel clamps") << bright << 255.0 * 255.0 * 15.0 / 256.0;
    }

    void scores() {
        QFETCH(QList<int>, levels);
        QFETCH(double, score);
        const QString p = put("g.png", fixtures::png(grey_from(levels, 4, 4)));
        QCOMPARE(sharpness_score(p), score);
    }

    void colour_goes_through_luma() {
        // Pure blue (0, 0, 255) has luma 29; in a black 4x4 it scores like a grey 29.
        QList<int> black(16, 0);
        QList<int> grey29 = black;
        grey29[5] = 29;
        // draw_rect paints in place, so the lazy black image is first turned into writable 8-bit
        // memory.
        VImage rgb = VImage::black(4, 4, VImage::option()->set("bands", 3)).cast(VIPS_FORMAT_UCHAR).copy_memory();
        // Left 1, top 1, size 1 x 1: the same pixel as index 5 in the grey list.
        rgb.draw_rect({0, 0, 255}, 1, 1, 1, 1);
        const QString blue = put("blue.png", fixtures::png(rgb.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))));
        const QString grey = put("grey.png", fixtures::png(grey_from(grey29, 4, 4)));
        QCOMPARE(sharpness_score(blue), sharpness_score(grey));
    }

    void pick_best_order_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("best");
        QTest::newRow("sharp wins") << QStringList{"flat.png", "sharp.png"} << "sharp.png";
        QTest::newRow("tie goes to the first") << QStringList{"flat.png", "flat2.png"} << "flat.png";
        QTest::newRow("tie, other order") << QStringList{"flat2.png", "flat.png"} << "flat2.png";
        QTest::newRow("one path") << QStringList{"flat.png"} << "flat.png";
    }

    void pick_best_order() {
        QFETCH(QStringList, names);
        QFETCH(QString, best);
        // Both flat files get the same bytes, so their scores are equal and list order alone
        // decides between them.
        const QByteArray flat = fixtures::png(fixtures::gradient(16, 16, 3));
        put("flat.png", flat);
        put("flat2.png", flat);
        QList<int> checker;
        for (int i = 0; i < 256; ++i) checker << (((i % 16) + (i / 16)) % 2 ? 255 : 0);
        put("sharp.png", fixtures::png(grey_from(checker, 16, 16)));
        QStringList paths;
        for (const QString& n : names) paths << dir + "/" + n;
        QCOMPARE(pick_best(paths), dir + "/" + best);
    }

    void pick_best_errors() {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pick_best({}));
        const QString good = put("good.png", fixtures::png(fixtures::gradient(8, 8, 3)));
        const QString bad1 = put("bad1.png", "not an image");
        const QString bad2 = put("bad2.png", "nor this");
        try {
            // Two files are unreadable, and the message must name the one that comes first in the
            // list and leave out the later one.
            pick_best({good, bad1, good, bad2});
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            const QString text = QString::fromStdString(e.what());
            QVERIFY2(text.contains(bad1) && !text.contains(bad2), qPrintable(text));
        }
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, pick_best({dir + "/gone.png"}));
    }

    void straighten_suggests_nothing() {
        QCOMPARE(suggest_angle(QImage()), 0.0);
        // A QImage made from a size alone has unset pixels, so the answer for 5 x 3 must not
        // depend on them.
        QCOMPARE(suggest_angle(QImage(5, 3, QImage::Format_RGB888)), 0.0);
    }
};

MOREL_TEST_MAIN(TestBestShot)
#include "test_best_shot.moc"
