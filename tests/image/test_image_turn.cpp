// Turning a picture file for a save over itself: what it carries stays, a
// whole-block JPEG turns without loss, and a damaged or animated file is
// never cut down.
#include "image/image_turn.h"

#include "support/carried_pictures.h"
#include "support/jpeg_coefficients.h"
#include "support/test_env.h"
#include "image/image_io.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <optional>
#include <utility>
#include <vector>

using vips::VImage;

namespace {

VImage decoded(const QByteArray& bytes) {
    return VImage::new_from_buffer(bytes.constData(), size_t(bytes.size()), "").copy_memory();
}

VImage turned_pixels(const VImage& img, image_io::Turn turn) {
    return turn == image_io::Turn::Left ? img.rot(VIPS_ANGLE_D270) : img.rot(VIPS_ANGLE_D90);
}

QByteArray bmp_bytes(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixelColor(x, y, QColor(x * 4, y * 5, 90));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bytes;
}

}  // namespace

class TestImageTurn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }

    void turned_jpeg_keeps_what_it_carries_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("chroma_420");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("left");
        // How the stored coefficients must move: transposed, then mirrored.
        QTest::addColumn<bool>("swap");
        QTest::addColumn<bool>("flip_x");
        QTest::addColumn<bool>("flip_y");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("right, whole blocks") << 64 << 48 << true << 1 << false << true << true << false << true;
        QTest::newRow("left, whole blocks") << 64 << 48 << true << 1 << true << true << false << true << true;
        QTest::newRow("left, stored turned right") << 64 << 48 << true << 6 << true << false << false << false << true;
        QTest::newRow("right, stored turned right") << 64 << 48 << true << 6 << false << false << true << true << true;
        QTest::newRow("right, stored upside down") << 64 << 48 << true << 3 << false << true << false << true << true;
        QTest::newRow("right, 4:4:4, whole blocks") << 72 << 40 << false << 1 << false << true << true << false << true;
        QTest::newRow("right, partial blocks") << 70 << 50 << true << 1 << false << false << false << false << false;
        QTest::newRow("left, partial blocks, stored turned") << 70 << 50 << true << 6 << true << false << false << false
                                                             << false;
    }

    void turned_jpeg_keeps_what_it_carries() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(bool, chroma_420);
        QFETCH(int, orientation);
        QFETCH(bool, left);
        QFETCH(bool, swap);
        QFETCH(bool, flip_x);
        QFETCH(bool, flip_y);
        QFETCH(bool, lossless);
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.jpg");
        const QByteArray src = testenv::camera_jpeg(w, h, orientation, 90, chroma_420);
        testenv::write_file(path, src);
        const testenv::CarriedFacts before = testenv::carried_facts(src);
        // The fixture carries it all.
        QCOMPARE(before.make, QString("Morelcam"));
        QCOMPARE(before.model, QString("M-1 Pro"));
        QCOMPARE(before.date_taken, QString("2024:05:06 07:08:09"));
        QCOMPARE(before.orientation, orientation);
        QVERIFY(before.thumbnail);
        QVERIFY(!before.icc.isEmpty());
        QVERIFY(before.xmp.contains("Lot 101 test"));
        QCOMPARE(before.quality, 90);

        const image_io::Turn turn = left ? image_io::Turn::Left : image_io::Turn::Right;
        const QByteArray out = image_io::turned_file(path, turn);
        QCOMPARE(testenv::read_file(path), src);  // the file itself is the caller's to write

        const testenv::CarriedFacts after = testenv::carried_facts(out);
        const VImage upright_src = image_io::upright(decoded(src));
        const VImage expected = turned_pixels(upright_src, turn);
        QCOMPARE(after.width, expected.width());
        QCOMPARE(after.height, expected.height());
        QCOMPARE(after.make, before.make);
        QCOMPARE(after.model, before.model);
        QCOMPARE(after.date_taken, before.date_taken);
        QCOMPARE(after.orientation, 1);
        QVERIFY(!after.thumbnail);
        QCOMPARE(after.icc, before.icc);
        QCOMPARE(after.xmp, before.xmp);
        QVERIFY2(after.quality >= before.quality, qPrintable(QString::number(after.quality)));
        if (lossless) {
            // The stored coefficients moved, not a single one changed.
            QVERIFY(testenv::same(testenv::coefficients(out), testenv::moved(testenv::coefficients(src), swap, flip_x, flip_y)));
        } else {
            const double db = image_io::psnr(decoded(out), expected);
            QVERIFY2(db > 35, qPrintable(QString::number(db)));
        }
    }

    // A packet that states the orientation says upright afterwards, by its
    // digit alone: every other byte of it stays.
    void xmp_orientation_says_upright_data() {
        QTest::addColumn<QByteArray>("packet");  // "%1" where the orientation goes
        QTest::addColumn<int>("w");
        QTest::addColumn<QString>("how");
        const QByteArray head = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                                "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                                "xmlns:tiff='http://ns.adobe.com/tiff/1.0/'";
        const QByteArray tail = "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
        const QByteArray attribute = head + " tiff:Make='Morelcam' tiff:Orientation=\"%1\"/>" + tail;
        const QByteArray quoted = head + "\n   tiff:Orientation = '%1'\n   tiff:Model='M-1 Pro'/>" + tail;
        const QByteArray element = head + "><tiff:Orientation>%1</tiff:Orientation></rdf:Description>" + tail;
        for (const auto& [name, packet] : {std::pair{"attribute", attribute}, std::pair{"single quotes", quoted},
                                           std::pair{"element", element}}) {
            QTest::addRow("%s, turned without loss", name) << packet << 64 << "turn";
            QTest::addRow("%s, turned and encoded", name) << packet << 70 << "turn";
            QTest::addRow("%s, turn saved from the viewer", name) << packet << 64 << "edit";
        }
    }
    void xmp_orientation_says_upright() {
        QFETCH(QByteArray, packet);
        QFETCH(int, w);
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.jpg");
        const auto stating = [&](char digit) { return QByteArray(packet).replace("%1", QByteArray(1, digit)); };
        const QByteArray src = testenv::camera_jpeg(w, 48, 6, 90, true, stating('6'));
        testenv::write_file(path, src);
        QCOMPARE(testenv::carried_facts(src).xmp, stating('6'));
        QByteArray out;
        if (how == "turn") {
            out = image_io::turned_file(path, image_io::Turn::Right);
        } else {
            const VImage edited = image_io::to_rgb8(image_io::upright(decoded(src))).rot(VIPS_ANGLE_D90);
            const std::optional<QByteArray> saved = image_io::lossless_equivalent(path, edited);
            QVERIFY(saved);
            out = *saved;
        }
        const testenv::CarriedFacts after = testenv::carried_facts(out);
        QCOMPARE(after.orientation, 1);
        QCOMPARE(after.xmp, stating('1'));
    }

    void damaged_files_are_refused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        const QByteArray bmp = bmp_bytes(60, 40);
        const QByteArray gif = testenv::animated_gif(30, 20, 1);
        const QByteArray jpeg = testenv::camera_jpeg(64, 48);
        QTest::newRow("BMP cut in its rows") << bmp.left(bmp.size() * 2 / 3) << "cut.bmp";
        QTest::newRow("BMP one byte short") << bmp.left(bmp.size() - 1) << "short.bmp";
        QTest::newRow("GIF cut in its data") << gif.left(gif.size() - 20) << "cut.gif";
        QTest::newRow("JPEG of whole blocks cut") << jpeg.left(jpeg.size() * 3 / 4) << "cut.jpg";
    }

    // A strict decode decides: what it refuses is never turned, whatever Qt
    // would make of it.
    void damaged_files_are_refused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        testenv::write_file(path, bytes);
        bool refused = false;
        try {
            image_io::turned_file(path, image_io::Turn::Right);
        } catch (const image_io::Error& e) {
            refused = true;
            QVERIFY2(e.text().startsWith(path + ": "), qPrintable(e.text()));
        }
        QVERIFY(refused);
    }

    void whole_bmp_turns() {
        QTemporaryDir dir;
        const QString path = dir.filePath("whole.bmp");
        testenv::write_file(path, bmp_bytes(60, 40));
        const QImage out = QImage::fromData(image_io::turned_file(path, image_io::Turn::Right), "BMP");
        QCOMPARE(out.size(), QSize(40, 60));
        // The top-left pixel is now at the top right.
        QCOMPARE(out.pixelColor(39, 0), QColor(0, 0, 90));
    }

    void animated_gif_turns_every_frame() {
        QTemporaryDir dir;
        const QString path = dir.filePath("anim.gif");
        testenv::write_file(path, testenv::animated_gif(30, 20, 3));
        const QByteArray out = image_io::turned_file(path, image_io::Turn::Right);
        const VImage all = VImage::new_from_buffer(out.constData(), size_t(out.size()), "",
                                                   VImage::option()->set("n", -1));
        QCOMPARE(all.get_int(VIPS_META_N_PAGES), 3);
        QCOMPARE(all.get_int(VIPS_META_PAGE_HEIGHT), 30);
        QCOMPARE(all.width(), 20);
        QCOMPARE(all.get_array_int("delay"), std::vector<int>(3, 120));
        for (int i = 0; i < 3; ++i) {
            // Turned right: the mark is at the top right, the frame's colour elsewhere.
            const std::vector<double> mark = all.getpoint(18, i * 30 + 1);
            const std::vector<double> body = all.getpoint(2, i * 30 + 25);
            QCOMPARE(mark[0], 255.0);
            QCOMPARE(mark[1], 255.0);
            QCOMPARE(body[0], 40.0 * i);
            QCOMPARE(body[1], 200.0 - 50 * i);
        }
    }
};

MOREL_TEST_MAIN(TestImageTurn)
#include "test_image_turn.moc"
