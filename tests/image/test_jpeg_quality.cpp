// The quality a JPEG is saved again at: its own for a file of the standard
// tables, and for any other tables one whose steps are nowhere coarser.
#include "image/jpeg_quality.h"

#include "image/jpeg_markers.h"
#include "support/test_env.h"

#include <QtTest>

#include <array>

namespace {

using Table = std::array<int, 64>;

// A file's markers holding `luma` and `chroma` (coding order) as its tables
// 0 and 1, used by a three-component frame.
jpeg_markers::Markers with_tables(const std::array<int, 64>& luma, const std::array<int, 64>& chroma) {
    jpeg_markers::Markers m;
    m.frame.components = {{1, 2, 2, 0}, {2, 1, 1, 1}, {3, 1, 1, 1}};
    jpeg_markers::QuantTable l, c;
    l.slot = 0;
    c.slot = 1;
    for (int k = 0; k < 64; ++k) {
        l.values[size_t(k)] = std::uint16_t(luma[size_t(k)]);
        c.values[size_t(k)] = std::uint16_t(chroma[size_t(k)]);
    }
    m.quant = {l, c};
    return m;
}

int coarser_steps(const std::array<int, 64>& own, const std::array<int, 64>& saved) {
    int n = 0;
    for (int k = 0; k < 64; ++k) n += saved[size_t(k)] > own[size_t(k)] ? 1 : 0;
    return n;
}

}  // namespace

class TestJpegQuality : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void standard_tables_give_their_own_quality_data() {
        QTest::addColumn<int>("quality");
        for (const int q : {10, 30, 50, 75, 85, 90, 92, 95, 98, 100}) QTest::addRow("%d", q) << q;
    }
    void standard_tables_give_their_own_quality() {
        QFETCH(int, quality);
        const jpeg_markers::Markers m = with_tables(jpeg_quality::ijg_table(0, quality), jpeg_quality::ijg_table(1, quality));
        QCOMPARE(jpeg_quality::estimate(m).value_or(0), quality);
    }

    // Grey and CMYK pictures are saved with the luminance table for every
    // component: one standard table throughout gives its own quality.
    void one_table_for_every_component_data() {
        QTest::addColumn<int>("components");
        QTest::newRow("grey") << 1;
        QTest::newRow("CMYK") << 4;
    }
    void one_table_for_every_component() {
        QFETCH(int, components);
        jpeg_markers::Markers m = with_tables(jpeg_quality::ijg_table(0, 90), jpeg_quality::ijg_table(1, 90));
        m.frame.components.assign(size_t(components), {1, 1, 1, 0});
        QCOMPARE(jpeg_quality::estimate(m).value_or(0), 90);
    }

    // Tables no standard quality makes: finer than the nearest one at some
    // steps, coarser at others, all of one table for every component.
    void other_tables_are_never_saved_coarser_data() {
        QTest::addColumn<Table>("luma");
        QTest::addColumn<Table>("chroma");
        std::array<int, 64> superfine{}, flat{}, camera{};
        for (int k = 0; k < 64; ++k) {
            superfine[size_t(k)] = 1 + k / 25;  // 1, 2 and 3: finer than any quality's high frequencies below 99
            flat[size_t(k)] = 4;
            // A camera's: the standard shape at about 96, a few steps finer.
            camera[size_t(k)] = std::max(1, jpeg_quality::ijg_table(0, 96)[size_t(k)] - (k % 7 == 0 ? 1 : 0));
        }
        QTest::newRow("superfine") << superfine << superfine;
        QTest::newRow("flat") << flat << flat;
        QTest::newRow("camera, standard chroma") << camera << jpeg_quality::ijg_table(1, 96);
        QTest::newRow("camera, one table for all") << camera << camera;
    }
    void other_tables_are_never_saved_coarser() {
        QFETCH(Table, luma);
        QFETCH(Table, chroma);
        const std::optional<int> q = jpeg_quality::estimate(with_tables(luma, chroma));
        QVERIFY(q);
        QCOMPARE(coarser_steps(luma, jpeg_quality::ijg_table(0, *q)), 0);
        QCOMPARE(coarser_steps(chroma, jpeg_quality::ijg_table(1, *q)), 0);
        // And no finer than it must be: one quality lower is coarser somewhere.
        if (*q > 1)
            QVERIFY(coarser_steps(luma, jpeg_quality::ijg_table(0, *q - 1)) +
                        coarser_steps(chroma, jpeg_quality::ijg_table(1, *q - 1)) >
                    0);
    }
};

MOREL_TEST_MAIN(TestJpegQuality)
#include "test_jpeg_quality.moc"
