// The viewer's decode of a file: a damaged JPEG is never passed off as a
// whole picture, at the whole or at a reduced scale.
#include "image/viewer_decode.h"
#include "support/jpeg_fixtures.h"
#include "support/test_env.h"

#include <QTemporaryDir>
#include <QTest>

class TestPhotoViewerDecode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void damaged_jpeg_is_never_whole_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("scale");
        for (const char* damage : {"cut short", "cut just before its end", "garbled"})
            for (const int scale : {1, 2, 4, 8}) QTest::addRow("%s at 1/%d", damage, scale) << QString(damage) << scale;
    }

    void damaged_jpeg_is_never_whole() {
        QFETCH(QString, damage);
        QFETCH(int, scale);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lot 12 'a'.jpg"));
        QByteArray bytes = testenv::jpeg(testenv::JpegEncoding{});
        if (damage == QLatin1String("cut short")) bytes = bytes.left(bytes.size() / 2);
        else if (damage == QLatin1String("cut just before its end")) bytes.chop(40);
        else
            for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 600; i += 2) bytes[i] = char(0xFF);
        testenv::write_file(path, bytes);
        const viewer_decode::Picture p = viewer_decode::decode(path, scale);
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
            QCOMPARE(p.full_size, testenv::kJpegSize);
            QVERIFY(std::abs(p.display.width() - testenv::kJpegSize.width() / scale) <= 1);
            QVERIFY(std::abs(p.display.height() - testenv::kJpegSize.height() / scale) <= 1);
        }
    }
};

MOREL_TEST_MAIN(TestPhotoViewerDecode)
#include "test_viewer_decode.moc"
