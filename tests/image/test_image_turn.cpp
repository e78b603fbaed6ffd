// Turning a picture file for a save over itself: what it carries stays, a
// whole-block JPEG turns without loss, and a damaged or animated file is
// never cut down.
#include "image/image_turn.h"

#include "support/carried_pictures.h"
#include "support/jpeg_coefficients.h"
#include "support/test_env.h"
#include "image/image_io.h"
#include "image/jpeg_markers.h"
#include "image/jpeg_quality.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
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

// The same turn as the file's, in libvips' own terms.
VImage as_turned(const VImage& img, image_io::Turn turn) {
    switch (turn) {
    case image_io::Turn::Left: return img.rot(VIPS_ANGLE_D270);
    case image_io::Turn::Right: return img.rot(VIPS_ANGLE_D90);
    case image_io::Turn::FlipH: return img.flip(VIPS_DIRECTION_HORIZONTAL);
    case image_io::Turn::FlipV: return img.flip(VIPS_DIRECTION_VERTICAL);
    }
    return img;
}

// The eight ways a picture can lie, each applied to `img`.
std::vector<VImage> every_way(const VImage& img) {
    return {img,
            img.flip(VIPS_DIRECTION_HORIZONTAL),
            img.flip(VIPS_DIRECTION_VERTICAL),
            img.rot(VIPS_ANGLE_D180),
            img.rot(VIPS_ANGLE_D90),
            img.rot(VIPS_ANGLE_D270),
            img.rot(VIPS_ANGLE_D90).flip(VIPS_DIRECTION_HORIZONTAL),
            img.rot(VIPS_ANGLE_D90).flip(VIPS_DIRECTION_VERTICAL)};
}

QByteArray rgb_bytes(const VImage& img) {
    size_t len = 0;
    void* data = img.write_to_memory(&len);
    QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    return bytes;
}

QByteArray libjpeg_photo(int w, int h, testenv::Sampling sampling, const std::array<unsigned int, 64>* table = nullptr) {
    return testenv::libjpeg_file(rgb_bytes(testenv::photo_like(w, h, 6.0)), w, h, sampling, table, table, 95);
}

// The components' sampling factors and tables (coding order) as the file stores them.
jpeg_markers::Markers markers_of(const QByteArray& jpeg) {
    const std::optional<jpeg_markers::Markers> m = jpeg_markers::walk(jpeg);
    return m ? *m : jpeg_markers::Markers{};
}

const char* turn_name(image_io::Turn turn) {
    switch (turn) {
    case image_io::Turn::Left: return "left";
    case image_io::Turn::Right: return "right";
    case image_io::Turn::FlipH: return "flipped across";
    case image_io::Turn::FlipV: return "flipped upside down";
    }
    return "";
}

constexpr std::array<image_io::Turn, 4> kTurns = {image_io::Turn::Left, image_io::Turn::Right, image_io::Turn::FlipH,
                                                  image_io::Turn::FlipV};

bool swaps(image_io::Turn turn) { return turn == image_io::Turn::Left || turn == image_io::Turn::Right; }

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

Q_DECLARE_METATYPE(image_io::Turn)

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
        QTest::addColumn<int>("digit");  // the orientation the file is stored with, EXIF and XMP alike
        for (const auto& [name, packet] : {std::pair{"attribute", attribute}, std::pair{"single quotes", quoted},
                                           std::pair{"element", element}})
            for (int digit = 2; digit <= 8; ++digit) {
                QTest::addRow("%s %d, turned without loss", name, digit) << packet << 64 << "turn" << digit;
                QTest::addRow("%s %d, turned and encoded", name, digit) << packet << 70 << "turn" << digit;
                QTest::addRow("%s %d, turn saved from the viewer", name, digit) << packet << 64 << "edit" << digit;
            }
    }
    void xmp_orientation_says_upright() {
        QFETCH(QByteArray, packet);
        QFETCH(int, w);
        QFETCH(QString, how);
        QFETCH(int, digit);
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.jpg");
        const auto stating = [&](char d) { return QByteArray(packet).replace("%1", QByteArray(1, d)); };
        const char stored = char('0' + digit);
        const QByteArray src = testenv::camera_jpeg(w, 48, digit, 90, true, stating(stored));
        testenv::write_file(path, src);
        QCOMPARE(testenv::carried_facts(src).xmp, stating(stored));
        QByteArray out;
        if (how == "turn") {
            out = image_io::turned_file(path, image_io::Turn::Right);
        } else {
            // The viewer hands its session's steps to the file turn: a turn
            // left, taken back by two to the right.
            out = image_io::turned_file(path, {image_io::Turn::Left, image_io::Turn::Right, image_io::Turn::Right});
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

    // Every orientation a file may be stored with, turned every way: the
    // file's pixels are the upright picture (as libvips reads the
    // orientation) turned so, never the stored one, nor the two taken in the
    // other order.
    void turn_is_the_upright_picture_turned_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<image_io::Turn>("turn");
        QTest::addColumn<bool>("edit");  // saved from the viewer's steps rather than turned as one command
        for (const auto& [blocks, w] : {std::pair{"whole blocks", 64}, std::pair{"partial blocks", 70}})
            for (int orientation = 1; orientation <= 8; ++orientation)
                for (const image_io::Turn turn : kTurns) {
                    QTest::addRow("%s, orientation %d, %s", blocks, orientation, turn_name(turn))
                        << w << orientation << turn << false;
                    if (w == 64)
                        QTest::addRow("%s, orientation %d, %s in the viewer", blocks, orientation, turn_name(turn))
                            << w << orientation << turn << true;
                }
    }
    void turn_is_the_upright_picture_turned() {
        QFETCH(int, w);
        QFETCH(int, orientation);
        QFETCH(image_io::Turn, turn);
        QFETCH(bool, edit);
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.jpg");
        const QByteArray src = testenv::camera_jpeg(w, 48, orientation, 95, true);
        testenv::write_file(path, src);
        QByteArray out;
        if (edit) {
            // The viewer's session steps, handed to the file turn as they
            // were made: a flip taken back by a second one, then the turn.
            out = image_io::turned_file(path, {image_io::Turn::FlipH, image_io::Turn::FlipH, turn});
        } else {
            out = image_io::turned_file(path, turn);
        }
        QCOMPARE(testenv::carried_facts(out).orientation, 1);
        const VImage expected = as_turned(decoded(src).autorot(), turn);
        const VImage got = decoded(out);
        QCOMPARE(got.width(), expected.width());
        QCOMPARE(got.height(), expected.height());
        const double right = image_io::psnr(got, expected);
        QVERIFY2(right > 35, qPrintable(QString::number(right)));
        // A decoder's rounding differs by a unit between a picture and its
        // turn; any other way the picture could lie is far off.
        for (const VImage& other : every_way(decoded(src).autorot())) {
            if (other.width() != got.width() || other.height() != got.height()) continue;
            if ((other.cast(VIPS_FORMAT_INT) - expected.cast(VIPS_FORMAT_INT)).abs().max() == 0) continue;
            const double wrong = image_io::psnr(got, other);
            QVERIFY2(wrong < right - 6, qPrintable(QStringLiteral("%1 dB against %2 dB").arg(wrong).arg(right)));
        }
    }

    // A picture whose chroma is halved across only (4:2:2), with partial
    // blocks so the turn encodes it: in the turned file no direction keeps
    // less colour than the picture had that way.
    void turned_422_keeps_its_colour_detail_data() {
        QTest::addColumn<image_io::Turn>("turn");
        for (const image_io::Turn turn : kTurns) QTest::addRow("%s", turn_name(turn)) << turn;
    }
    void turned_422_keeps_its_colour_detail() {
        QFETCH(image_io::Turn, turn);
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.jpg");
        const QByteArray src = libjpeg_photo(70, 50, {2, 1, 1, 1});
        const jpeg_markers::Markers in = markers_of(src);
        QCOMPARE(in.frame.components.size(), size_t(3));
        QCOMPARE(in.frame.components[0].h, 2);
        QCOMPARE(in.frame.components[0].v, 1);
        testenv::write_file(path, src);
        const QByteArray out = image_io::turned_file(path, turn);
        const jpeg_markers::Markers m = markers_of(out);
        QCOMPARE(m.frame.components.size(), size_t(3));
        // The share of the luminance's samples the chroma keeps, each way.
        const auto share = [](const jpeg_markers::Markers& k, bool across) {
            const auto& c = k.frame.components;
            return across ? double(c[1].h) / c[0].h : double(c[1].v) / c[0].v;
        };
        const bool swap = swaps(turn);
        QVERIFY2(share(m, true) >= share(in, !swap ? true : false), "colour detail lost across");
        QVERIFY2(share(m, false) >= share(in, !swap ? false : true), "colour detail lost down");
        const double db = image_io::psnr(decoded(out), as_turned(decoded(src), turn));
        QVERIFY2(db > 35, qPrintable(QString::number(db)));
    }

    // A camera's superfine tables, finer at most steps than any standard
    // quality near them: the encoded turn's steps are nowhere coarser.
    void encoded_turn_is_nowhere_coarser() {
        std::array<unsigned int, 64> fine{};
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) fine[size_t(v * 8 + u)] = 1 + unsigned((u + v) / 5);  // 1, 2 and 3
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.jpg");
        const QByteArray src = libjpeg_photo(70, 50, {2, 2, 1, 1}, &fine);
        testenv::write_file(path, src);
        const QByteArray out = image_io::turned_file(path, image_io::Turn::Right);
        const jpeg_markers::Markers in = markers_of(src), m = markers_of(out);
        QVERIFY(!m.quant.empty());
        for (const jpeg_markers::FrameComponent& c : m.frame.components) {
            const auto table = std::find_if(m.quant.begin(), m.quant.end(), [&](const auto& t) { return t.slot == c.tq; });
            QVERIFY(table != m.quant.end());
            int coarser = 0;
            for (int k = 0; k < 64; ++k)
                if (table->values[size_t(k)] > in.quant.front().values[size_t(k)]) ++coarser;
            QVERIFY2(coarser == 0, qPrintable(QStringLiteral("%1 of 64 steps of table %2 coarser").arg(coarser).arg(c.tq)));
        }
    }

    // Damage libjpeg reports only at the end of the entropy data is damage:
    // the strict decode refuses it, whole blocks or not.
    void bytes_before_the_end_are_damage_data() {
        QTest::addColumn<int>("w");
        QTest::newRow("whole blocks") << 64;
        QTest::newRow("partial blocks") << 70;
    }
    void bytes_before_the_end_are_damage() {
        QFETCH(int, w);
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.jpg");
        QByteArray bytes = testenv::camera_jpeg(w, 48);
        QVERIFY(bytes.endsWith("\xFF\xD9"));
        bytes.insert(bytes.size() - 2, QByteArray(45, 'A'));
        testenv::write_file(path, bytes);
        // libvips' own loader takes it as whole.
        QVERIFY(!VImage::new_from_buffer(bytes.constData(), size_t(bytes.size()), "",
                                         VImage::option()->set("fail_on", VIPS_FAIL_ON_WARNING))
                     .copy_memory()
                     .is_null());
        QString cause;
        try {
            image_io::open(path);
        } catch (const image_io::Error& e) {
            cause = e.text();
        }
        QVERIFY2(cause.contains("Corrupt JPEG data: ") && cause.contains(" extraneous bytes before marker 0xd9"), qPrintable(cause));
        QVERIFY(cause.startsWith(path + ": "));
        bool refused = false;
        try {
            image_io::turned_file(path, image_io::Turn::Right);
        } catch (const image_io::Error& e) {
            refused = e.text().contains("extraneous");
        }
        QVERIFY(refused);
        QCOMPARE(testenv::read_file(path), bytes);
    }

    // A picture of whole blocks that the lossless transform still refuses
    // (sampling it knows no name for) is refused, never encoded instead.
    void refused_transform_is_no_reason_to_encode() {
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.jpg");
        const QByteArray src = libjpeg_photo(72, 48, {3, 1, 1, 1});
        testenv::write_file(path, src);
        image_io::open(path);  // it decodes cleanly
        QString cause;
        try {
            image_io::turned_file(path, image_io::Turn::Right);
        } catch (const image_io::Error& e) {
            cause = e.text();
        }
        QVERIFY2(cause.startsWith(path + ": the lossless turn was refused"), qPrintable(cause));
        // The same turn saved from the viewer, as the steps of its session.
        cause.clear();
        try {
            image_io::turned_file(path, {image_io::Turn::Left, image_io::Turn::Right, image_io::Turn::Right});
        } catch (const image_io::Error& e) {
            cause = e.text();
        }
        QVERIFY2(cause.startsWith(path + ": the lossless turn was refused"), qPrintable(cause));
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
