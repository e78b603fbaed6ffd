/*
 * Checks the perceptual hash and the grouping built on it, from the inside out. Fixed 32x32 grids
 * pin the exact hash bits, encoded pictures then check that distances behave under recompression
 * and rotation, and a table of made-up hashes drives the grouping without touching files. The last
 * case runs grouping on real paths to see how a read failure surfaces.
 */
#include "app/imagemgr/commands/ai/dupe_finder.h"
#include "../ops/image_fixtures.h"

using namespace imagemgr::ai;
using fixtures::VImage;

// QtTest columns can carry only types known to the meta-type system, so this must come before the
// first addColumn or QFETCH of the hash.
Q_DECLARE_METATYPE(imagemgr::ai::ImageHash)

class TestDupeFinder : public QObject, fixtures::Scratch {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }
    void init() { QVERIFY(reset("dupes")); }

    // Bits computed once by a separate, direct implementation of the same
    // transform (plain sums in another language) over these 32x32 grids.
    void dct_and_median_data() {
        QTest::addColumn<int>("grid");
        QTest::addColumn<ImageHash>("bits");
        QTest::newRow("mod pattern") << 0 << ImageHash(0xcf00070f4eacd9f9ULL);
        QTest::newRow("diagonal ramp") << 1 << ImageHash(0xaa017ed53f429de0ULL);
        QTest::newRow("disc") << 2 << ImageHash(0x9c9c636b9c64659aULL);
    }

    void dct_and_median() {
        QFETCH(int, grid);
        QFETCH(ImageHash, bits);
        std::array<double, 1024> g{};
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c) {
                // Grid 0 at row 1, column 2 gives 7 + 26 + 2 = 35. Grid 1 wraps at 256, so its
                // last cell is 248 + 93 = 341, stored as 85. Grid 2 is a disc off centre at row
                // 12, column 19: column 26 in that row is inside (49 < 64), column 27 is outside
                // (64).
                const int v = grid == 0   ? (r * 7 + c * 13 + r * c) % 256
                              : grid == 1 ? (r * 8 + c * 3) % 256
                                          : ((r - 12) * (r - 12) + (c - 19) * (c - 19) < 64 ? 255 : 20);
                // The hash function expects the grid row by row.
                g[size_t(r * 32 + c)] = v;
            }
        QCOMPARE(hash_from_grey32(g), bits);
    }

    void distances() {
        // Blocks of different levels: a picture with clear structure.
        VImage picture = fixtures::gradient(300, 200, 3).copy_memory();
        // Painting happens in place, which is why the gradient was copied to memory first.
        picture.draw_rect({250, 240, 30}, 20, 30, 90, 60, VImage::option()->set("fill", true));
        picture.draw_rect({10, 40, 200}, 160, 110, 110, 70, VImage::option()->set("fill", true));
        const QByteArray photo = fixtures::jpeg(picture);
        const QString a = put("a.jpg", photo);
        const QString b = put("b.jpg", photo);
        const QString c = put("c.png", fixtures::png(picture));  // same picture, other codec
        const QString d = put("d.png", fixtures::png(picture.rot(VIPS_ANGLE_D180)));
        QCOMPARE(hash_distance(compute_hash(a), compute_hash(b)), 0);
        // JPEG loss may flip a bit or two, so a small distance is accepted here, while identical
        // bytes above must give exactly 0.
        QVERIFY(hash_distance(compute_hash(a), compute_hash(c)) <= 2);
        QVERIFY(hash_distance(compute_hash(a), compute_hash(d)) > 10);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, compute_hash(put("e.png", "no image")));
    }

    void grouping_data() {
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QString>("groups");  // groups joined by " | ", members by ","
        // d(A,B) = 3, d(B,C) = 3, d(A,C) = 6; D is far from all; A2 hashes like A.
        QTest::newRow("A B C") << QStringList{"A", "B", "C"} << 5 << "A,B | C,B";
        QTest::newRow("C A B") << QStringList{"C", "A", "B"} << 5 << "C,B | A,B";
        // B reaches both neighbours at distance 3, so one group covers all, although A and C are 6
        // apart. Members are compared with the group's first entry, not with each other.
        QTest::newRow("B A C") << QStringList{"B", "A", "C"} << 5 << "B,A,C";
        QTest::newRow("threshold 0, equal hashes") << QStringList{"A", "D", "A2", "a"} << 0 << "A,A2,a";
        QTest::newRow("negative threshold") << QStringList{"A", "A2"} << -1 << "";
        // A path is never a duplicate of itself, even when listed twice.
        QTest::newRow("one path twice") << QStringList{"A", "A"} << 5 << "";
        // The second A is skipped as a member of the first group, so it remains free and starts
        // its own group with B.
        QTest::newRow("one path twice beside a match") << QStringList{"A", "B", "A"} << 5 << "A,B | A,B";
        QTest::newRow("empty") << QStringList{} << 5 << "";
        QTest::newRow("single") << QStringList{"D"} << 5 << "";
    }

    void grouping() {
        QFETCH(QStringList, order);
        QFETCH(int, threshold);
        QFETCH(QString, groups);
        // Distance counts differing bits: 0x0 to 0x7 is 3, 0x7 to 0x3f is 3, 0x0 to 0x3f is 6, and
        // D is at least 32 from the rest. A new row may use only names listed here, since an
        // absent key would silently yield a default hash.
        const QHash<QString, ImageHash> table{{"A", 0x0}, {"A2", 0x0}, {"a", 0x0}, {"B", 0x7}, {"C", 0x3f},
                                              {"D", 0xffffffff00000000ULL}};
        const auto got = group_duplicates(order, threshold, [&](const QString& p) { return table.value(p); });
        QStringList text;
        for (const QStringList& g : got) text << g.join(",");
        QCOMPARE(text.join(" | "), groups);
    }

    void unreadable_file_fails_the_call() {
        const QString good = put("a.png", fixtures::png(fixtures::gradient(40, 30, 3)));
        const QString bad = put("b.png", "no image");
        try {
            // Without a hash callback the files themselves are read. The missing last path would
            // fail as well, yet the error has to name the unreadable one before it.
            group_duplicates({good, good, bad, dir + "/gone.png"});
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromStdString(e.what()).contains(bad), e.what());
        }
    }
};

MOREL_TEST_MAIN(TestDupeFinder)
#include "test_dupe_finder.moc"
