// Noise estimate: reduced sizes, labels at the thresholds, failures.
#include "app/imagemgr/viewer/noise_detect.h"
#include "../image_fixtures.h"
#include "support/test_env.h"

using namespace noise_detect;

// Checks the noise estimate from its parts up to the whole: the reduced size, the label
// thresholds, the Laplacian variance, then complete estimates on uniform, patterned and unusable
// images. Qt Test runs each slot ending in _data first and feeds its rows to the slot of the same
// name without the suffix, so column names and types must match the QFETCH calls. The slots share
// no state.
class TestNoiseDetect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The longer side comes down to 800 and fractions are cut, not rounded. For 1078x500 the
    // height is 500 * 800 / 1078 = 371.06, so 371, and the width lands just under 800 in floating
    // point, so 799.
    void sizes_data() {
        QTest::addColumn<QSize>("in");
        QTest::addColumn<QSize>("out");
        QTest::newRow("800x600 full size") << QSize(800, 600) << QSize(800, 600);
        QTest::newRow("1600x1200") << QSize(1600, 1200) << QSize(800, 600);
        QTest::newRow("801x600") << QSize(801, 600) << QSize(800, 599);
        QTest::newRow("1078x500 truncates to 799") << QSize(1078, 500) << QSize(799, 371);
        QTest::newRow("tall 600x1600") << QSize(600, 1600) << QSize(300, 800);
    }
    void sizes() {
        QFETCH(QSize, in);
        QFETCH(QSize, out);
        QCOMPARE(measured_size(in.width(), in.height()), out);
    }

    // A threshold belongs to the label above it: 200.0 is already Medium and 800.0 already High.
    void labels_data() {
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("label");
        QTest::newRow("199.9") << 199.9 << "Low";
        QTest::newRow("200.0") << 200.0 << "Medium";
        QTest::newRow("799.9") << 799.9 << "Medium";
        QTest::newRow("800.0") << 800.0 << "High";
        QTest::newRow("0") << 0.0 << "Low";
    }
    void labels() {
        QFETCH(double, score);
        QFETCH(QString, label);
        QCOMPARE(label_for(score), label);
    }

    void uniform_is_low_zero() {
        for (QSize s : {QSize(1, 1), QSize(30, 20), QSize(1700, 900)}) {
            const auto [label, score] = estimate_noise_level(fixtures::solid(s.width(), s.height(), 90, 90, 90));
            QCOMPARE(label, QStringLiteral("Low"));
            // QCOMPARE's tolerance for doubles is relative, so against 0.0 only an exact zero
            // passes.
            QCOMPARE(score, 0.0);
        }
    }

    void laplacian_by_hand() {
        // One pixel of 8 in a 3x3 of zeros: centre -32, four neighbours 8, the
        // corners 0. Mean 0, variance (1024 + 4 * 64) / 9.
        QImage grey(3, 3, QImage::Format_Grayscale8);
        // A QImage built from a size and format starts with undefined pixels, so the zeros around
        // the centre must be written.
        grey.fill(0);
        grey.scanLine(1)[1] = 8;
        QCOMPARE(laplacian_variance(grey), (1024.0 + 4 * 64.0) / 9.0);
        // Edge pixels are their own neighbours: a 1x2 image of 0 and 10 gives -10, 10.
        QImage pair(2, 1, QImage::Format_Grayscale8);
        pair.scanLine(0)[0] = 0;
        pair.scanLine(0)[1] = 10;
        // Mean 0 and (100 + 100) / 2 = 100: the sum is divided by the pixel count, as one less
        // would give 200.
        QCOMPARE(laplacian_variance(pair), 100.0);
    }

    void rgb_and_grey_agree() {
        const QImage rgb = fixtures::pattern(50, 40);
        const QImage grey = rgb.convertToFormat(QImage::Format_Grayscale8);
        const QImage grey_rgb = grey.convertToFormat(QImage::Format_RGB888);
        // With red, green and blue equal, the estimate's own grey conversion must give back the
        // same levels, so label and score match exactly.
        QCOMPARE(estimate_noise_level(grey_rgb), estimate_noise_level(grey));
        const auto [label, score] = estimate_noise_level(rgb);
        QVERIFY(score > 0);
        QCOMPARE(label, label_for(score));
    }

    void failures_give_dash() {
        QCOMPARE(estimate_noise_level(QImage()), std::make_pair(QStringLiteral("—"), 0.0));
        // 5000 x 1 reduces to 800 x 0: nothing to measure.
        QCOMPARE(estimate_noise_level(fixtures::solid(5000, 1, 1, 2, 3)), std::make_pair(QStringLiteral("—"), 0.0));
    }
};

MOREL_TEST_MAIN(TestNoiseDetect)
#include "test_noise_detect.moc"
