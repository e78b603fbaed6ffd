// The viewer's decode of a file: a damaged JPEG is never passed off as a
// whole picture, at the whole or at a reduced scale.
#include "image/image_io.h"
#include "image/viewer_decode.h"
#include "support/jpeg_fixtures.h"
#include "support/test_env.h"

#include <QTemporaryDir>
#include <QTest>

// Files are written to a temporary folder, either encoded by libvips from a small made picture or
// taken from the JPEG fixture, with or without spoiled bytes, and their path goes to
// viewer_decode::decode. The Picture that comes back is judged by its status, its two texts, the
// scale really used and its pixels. Damage may end in one of two ways: a picture at full scale
// that carries a damage text, or no picture and an error naming the path. A sound file must give a
// picture at whatever scale is asked, if need be at a lesser reduction.
class TestPhotoViewerDecode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void damaged_jpeg_is_never_whole_data() {
        QTest::addColumn<QString>("damage");
        // The denominator of the reduction: 4 asks for a quarter of each side. Five kinds of
        // damage at four scales make 20 rows.
        QTest::addColumn<int>("scale");
        // "zeroed" and "scrambled" decode at a DCT scale with no more than a
        // warning as the loader closes.
        for (const char* damage : {"cut short", "cut just before its end", "garbled", "zeroed", "scrambled"})
            for (const int scale : {1, 2, 4, 8}) QTest::addRow("%s at 1/%d", damage, scale) << QString(damage) << scale;
    }

    void damaged_jpeg_is_never_whole() {
        QFETCH(QString, damage);
        QFETCH(int, scale);
        QTemporaryDir dir;
        // Spaces and quotes in the name show that the error below holds the path unaltered.
        const QString path = dir.filePath(QStringLiteral("lot 12 'a'.jpg"));
        QByteArray bytes = testenv::jpeg(testenv::JpegEncoding{});
        // The places scale with the file: for 9000 bytes, "zeroed" clears 900 to 963, "scrambled"
        // overwrites 2700 to 2763 with values made from the index, and "garbled", the last branch,
        // sets every second byte from 3000 to 3598 to 0xFF, which begins a marker in JPEG data.
        // That last loop needs a fixture of roughly 900 bytes or more to stay in range.
        if (damage == QLatin1String("cut short")) bytes = bytes.left(bytes.size() / 2);
        else if (damage == QLatin1String("cut just before its end")) bytes.chop(40);
        else if (damage == QLatin1String("zeroed"))
            for (qsizetype i = bytes.size() / 10; i < bytes.size() / 10 + 64; ++i) bytes[i] = 0;
        else if (damage == QLatin1String("scrambled"))
            for (qsizetype i = bytes.size() * 3 / 10; i < bytes.size() * 3 / 10 + 64; ++i) bytes[i] = char(0x5A ^ i);
        else
            for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 600; i += 2) bytes[i] = char(0xFF);
        testenv::write_file(path, bytes);
        const viewer_decode::Picture p = viewer_decode::decode(path, scale);
        // Full scale may also fail outright; that case goes to the else branch and must name the
        // path like the others.
        if (scale == 1 && p.ok()) {
            // Shown from the lenient decode, marked so it is never saved.
            QVERIFY2(!p.damaged.isEmpty(), "a damaged picture shown as whole");
        } else {
            QVERIFY2(!p.ok(), "a damaged file decoded at a reduced scale");
            QVERIFY2(p.error.contains(path), qPrintable(p.error));
        }
    }

    void whole_jpeg_at_each_scale() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("whole.jpg"));
        testenv::write_file(path, testenv::jpeg(testenv::JpegEncoding{}));
        for (const int scale : {1, 2, 4, 8}) {
            const viewer_decode::Picture p = viewer_decode::decode(path, scale);
            QVERIFY2(p.ok() && p.error.isEmpty() && p.damaged.isEmpty(), qPrintable(p.error));
            QCOMPARE(p.scale, scale);
            // The size of the stored picture, whatever scale was decoded.
            QCOMPARE(p.full_size, testenv::kJpegSize);
            // Integer division rounds down while a decoder may round up: a side of 101 at 1/8
            // gives 12 here and 13 there.
            QVERIFY(std::abs(p.display.width() - testenv::kJpegSize.width() / scale) <= 1);
            QVERIFY(std::abs(p.display.height() - testenv::kJpegSize.height() / scale) <= 1);
        }
    }

    // libvips' JPEG loader cannot make a picture with a side of 0 and aborts
    // the process: a side smaller than the scale decodes at a scale it has.
    void thin_jpeg_at_each_scale_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("scale");
        for (const QSize size : {QSize(1, 1), QSize(100, 1), QSize(1, 100), QSize(3, 40)})
            for (const int scale : {2, 4, 8})
                QTest::addRow("%dx%d at 1/%d", size.width(), size.height(), scale) << size << scale;
    }
    void thin_jpeg_at_each_scale() {
        QFETCH(QSize, size);
        QFETCH(int, scale);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("thin.jpg"));
        // Adding a number turns the pixels into floats, hence the cast back to 8 bits before
        // saving.
        const vips::VImage grey = vips::VImage::black(size.width(), size.height()) + 128;
        void* data = nullptr;
        size_t length = 0;
        grey.cast(VIPS_FORMAT_UCHAR).write_to_buffer(".jpg", &data, &length);
        testenv::write_file(path, QByteArray(static_cast<const char*>(data), qsizetype(length)));
        // The buffer belongs to the caller and comes from GLib; it is freed only after QByteArray
        // has copied it for the write.
        g_free(data);
        const viewer_decode::Picture p = viewer_decode::decode(path, scale);
        QVERIFY2(p.ok(), qPrintable(p.error));
        // A 3x40 picture asked at 1/8 must come back at 3 or less, a 100x1 one at 1.
        QVERIFY(p.scale <= std::min(size.width(), size.height()));
        QVERIFY(p.display.width() >= 1 && p.display.height() >= 1);
    }

    // A CIELab TIFF (8 bits packed, or 16) is shown in its colours.
    void lab_tiff_in_its_colours_data() {
        QTest::addColumn<int>("interpretation");
        QTest::newRow("8-bit Lab") << int(VIPS_INTERPRETATION_LABQ);
        QTest::newRow("16-bit Lab") << int(VIPS_INTERPRETATION_LABS);
    }
    void lab_tiff_in_its_colours() {
        QFETCH(int, interpretation);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lab.tif"));
        // Three bands of 0 plus one number per band make every pixel 200, 100, 50. The copy only
        // relabels them as sRGB, so that the conversion to Lab starts from the right space.
        const vips::VImage rgb = (vips::VImage::black(16, 8, vips::VImage::option()->set("bands", 3)) +
                                  std::vector<double>{200, 100, 50})
                                     .cast(VIPS_FORMAT_UCHAR)
                                     .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        void* data = nullptr;
        size_t length = 0;
        rgb.colourspace(VipsInterpretation(interpretation)).write_to_buffer(".tif", &data, &length);
        testenv::write_file(path, QByteArray(static_cast<const char*>(data), qsizetype(length)));
        g_free(data);
        const viewer_decode::Picture p = viewer_decode::decode(path);
        QVERIFY2(p.ok() && p.damaged.isEmpty(), qPrintable(p.error + p.damaged));
        const QColor shown = p.display.pixelColor(5, 5);
        // Going to Lab and back rounds the values, so red may land anywhere from 197 to 203.
        QVERIFY2(std::abs(shown.red() - 200) <= 3 && std::abs(shown.green() - 100) <= 3 && std::abs(shown.blue() - 50) <= 3,
                 qPrintable(shown.name()));
        // The rgb picture is held apart from display, so right colours in one do not prove the
        // other.
        const QColor edited(p.rgb.pixel(5, 5));
        QVERIFY2(std::abs(edited.red() - 200) <= 3 && std::abs(edited.blue() - 50) <= 3, qPrintable(edited.name()));
    }
};

MOREL_TEST_MAIN(TestPhotoViewerDecode)
#include "test_viewer_decode.moc"
