/*
 * Checks clamp, ensure_extension, qcolor_to_hex and the stroke width constants with Qt Test. For
 * the table tests, Qt runs the slot ending in _data first, then calls the slot of the same base
 * name once per row, where QFETCH reads columns by name and type. A renamed slot or column must
 * therefore change on both sides.
 */
#include "app/visual_editor/constants.h"
#include "app/visual_editor/utils.h"
#include "support/test_env.h"

#include <limits>

using namespace visual_editor;

class TestUtils : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clamp_table_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("below") << 0.05 << 0.1 << 8.0 << 0.1;
        QTest::newRow("above") << 9.0 << 0.1 << 8.0 << 8.0;
        QTest::newRow("at upper") << 8.0 << 0.1 << 8.0 << 8.0;
        QTest::newRow("inside") << 1.15 << 0.1 << 8.0 << 1.15;
        QTest::newRow("nan gives minimum") << nan << 0.1 << 8.0 << 0.1;
        // With inverted bounds the minimum wins for low, middle and high values. Capping first and
        // raising last gives this: 50 becomes 1, then 10; the opposite order would end at 1.
        QTest::newRow("inverted, low value") << 0.0 << 10.0 << 1.0 << 10.0;
        QTest::newRow("inverted, middle value") << 5.0 << 10.0 << 1.0 << 10.0;
        QTest::newRow("inverted, high value") << 50.0 << 10.0 << 1.0 << 10.0;
    }
    void clamp_table() {
        QFETCH(double, value);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, expected);
        QCOMPARE(clamp(value, minimum, maximum), expected);
    }

    void ensure_extension_table_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");  // "ERROR" for a refused call
        QTest::newRow("no dot") << "/pics/photo" << ".jpg" << "/pics/photo.jpg";
        QTest::newRow("other extension kept") << "/pics/photo.png" << ".jpg" << "/pics/photo.png";
        QTest::newRow("upper case kept") << "/pics/photo.JPG" << ".jpg" << "/pics/photo.JPG";
        // The text after the last dot counts as an extension even when it is only "5", so .png is
        // not added.
        QTest::newRow("inner dot is an extension") << "/pics/shot 1.5" << ".png" << "/pics/shot 1.5";
        QTest::newRow("leading dot appends") << "/pics/.hidden" << ".bmp" << "/pics/.hidden.bmp";
        QTest::newRow("trailing dot appends") << "/pics/name." << ".jpg" << "/pics/name..jpg";
        QTest::newRow("dot dot kept") << "/pics/../out/photo" << ".jpg" << "/pics/../out/photo.jpg";
        // Repeated separators, "." parts and the final slash are dropped, while the ".." in the
        // row above stays unresolved.
        QTest::newRow("repeated separators and dot parts") << "/pics//./photo/" << ".png" << "/pics/photo.png";
        QTest::newRow("relative") << "photo" << ".jpg" << "photo.jpg";
        QTest::newRow("empty suffix keeps name") << "/pics/photo" << "" << "/pics/photo";
        QTest::newRow("empty path refused") << "" << ".jpg" << "ERROR";
        QTest::newRow("root refused") << "/" << ".jpg" << "ERROR";
        QTest::newRow("suffix without dot refused") << "/pics/photo" << "jpg" << "ERROR";
        QTest::newRow("bare dot suffix refused") << "/pics/photo" << "." << "ERROR";
        // The suffix is judged only when it is needed: "jpg" is refused for a bare name but
        // ignored here.
        QTest::newRow("refusal only when appending") << "/pics/photo.png" << "jpg" << "/pics/photo.png";
    }
    void ensure_extension_table() {
        QFETCH(QString, path);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        const std::optional<QString> got = ensure_extension(path, suffix);
        if (expected == QLatin1String("ERROR")) {
            QVERIFY(!got.has_value());
        } else {
            // QVERIFY returns from the slot on failure, so an empty optional is never dereferenced
            // below.
            QVERIFY(got.has_value());
            QCOMPARE(*got, expected);
        }
    }

    void qcolor_to_hex_drops_alpha() {
        // 37, 99 and 235 are 25, 63 and eb in hex; the alpha of 35 leaves no trace.
        QCOMPARE(qcolor_to_hex(QColor(37, 99, 235, 35)), QStringLiteral("#2563eb"));
        QCOMPARE(qcolor_to_hex(QColor(QStringLiteral("#ABCDEF"))), QStringLiteral("#abcdef"));
    }

    void stroke_widths_offer_the_default() {
        // Ties the default to the third entry, so inserting a smaller width before it fails here.
        QCOMPARE(STROKE_WIDTHS[2], DEFAULT_STROKE_WIDTH);
        QCOMPARE(int(STROKE_WIDTHS.size()), 8);
    }
};

MOREL_TEST_MAIN(TestUtils)
#include "test_utils.moc"
