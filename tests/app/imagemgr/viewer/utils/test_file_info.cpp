/*
 * Checks the text that read_image_file_info produces for a file's date, pixel size and size in
 * megabytes. Each test writes a small file into a sandbox directory, often with a hand-built EXIF
 * block or a fixed modification time, then compares the returned strings. Among the cases are
 * files that are missing, are not images or must not be opened.
 */
#include "app/imagemgr/viewer/utils/file_info.h"
#include "../../commands/ops/image_fixtures.h"
#include "support/hostile_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace imagemgr::utils;
using fixtures::ascii;
using fixtures::exif_block;

class TestFileInfo : public QObject {
    Q_OBJECT

    QString dir;

private Q_SLOTS:
    void initTestCase() {
        image_io::init_untrusted_blocked();
        // Shared by all the tests, which reuse fixed names inside it and overwrite what an earlier
        // row left there.
        dir = testenv::sandbox_root() + "/info";
        QVERIFY(QDir().mkpath(dir));
    }

    // The date is taken from the original time (0x9003), then the digitized time (0x9004), then
    // DateTime (0x0132), and last from the file's modification time. The first list given to
    // exif_block is the main directory, the second the Exif sub-directory.
    void exif_dates_data() {
        QTest::addColumn<QByteArray>("exif");
        QTest::addColumn<QString>("shown");  // empty: the modification time
        const QByteArray dto = "2023:08:05 09:41:17";
        QTest::newRow("original before later edit")
            << exif_block({ascii(0x0132, "2024:01:02 10:00:00")}, {ascii(0x9003, dto)}) << "2023-08-05 09:41";
        QTest::newRow("zeros fall through to DateTime")
            << exif_block({ascii(0x0132, "2024:01:02 10:00:00")}, {ascii(0x9003, "0000:00:00 00:00:00")})
            << "2024-01-02 10:00";
        QTest::newRow("digitized next") << exif_block({ascii(0x0132, "2024:01:02 10:00:00")},
                                                      {ascii(0x9004, "2022:02:03 04:05:06")})
                                        << "2022-02-03 04:05";
        QTest::newRow("original in the main directory")
            << exif_block({ascii(0x0132, "2024:01:02 10:00:00"), ascii(0x9003, dto)}, {}) << "2023-08-05 09:41";
        // The whole string has to match the EXIF layout; trailing text is not cut off, so the tag
        // counts as absent and the modification time is shown.
        QTest::newRow("sub-seconds do not parse") << exif_block({}, {ascii(0x9003, "2023:08:05 09:41:17.25")})
                                                  << "";
        QTest::newRow("time zone does not parse") << exif_block({}, {ascii(0x9003, "2023:08:05 09:41:17+02:00")})
                                                  << "";
        QTest::newRow("other layout") << exif_block({ascii(0x0132, "2023-08-05 09:41:17")}, {}) << "";
        // The layout is right, but February has no 30th day, so the date is rejected.
        QTest::newRow("impossible date") << exif_block({ascii(0x0132, "2023:02:30 09:41:17")}, {}) << "";
        // Orientation 6: stored 60 x 40, shown (and sized) 40 x 60.
        QTest::newRow("no dates") << exif_block({fixtures::short_tag(0x0112, 6)}, {}) << "";
    }

    void exif_dates() {
        QFETCH(QByteArray, exif);
        QFETCH(QString, shown);
        const QString p = dir + "/dated.jpg";
        testenv::write_file(p, fixtures::with_exif(fixtures::jpeg(fixtures::gradient(60, 40, 3)), exif));
        const QDateTime mtime(QDate(2020, 1, 2), QTime(3, 4, 5));
        // Must follow the write, which would reset the time. The value differs from all the EXIF
        // dates in the table, so a fallback cannot be mistaken for one of them.
        QVERIFY(fixtures::set_mtime(p, mtime));
        const ImageFileInfo info = read_image_file_info(p);
        QCOMPARE(info.date_str, shown.isEmpty() ? QString("2020-01-02 03:04") : shown);
        QCOMPARE(info.pixels_str, QString(QByteArray(QTest::currentDataTag()) == "no dates" ? "40×60 px" : "60×40 px"));
    }

    // The size as the viewer shows the picture: a photo stored on its side
    // reads as the portrait it is.
    void size_as_shown_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("shown");
        // Orientations 5 to 8 involve a quarter turn and swap the sides; 1 to 4 only mirror or
        // turn by half, so 60 x 40 stays.
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("orientation %d", o) << o << QString(o >= 5 ? "40×60 px" : "60×40 px");
    }
    void size_as_shown() {
        QFETCH(int, orientation);
        const QString p = dir + "/turned.jpg";
        testenv::write_file(p, fixtures::oriented_jpeg(60, 40, orientation));
        QTEST(read_image_file_info(p).pixels_str, "shown");
    }

    // The size comes from the image library's one header probe: a FIFO
    // named like a photo is never opened (Qt's reader would wait in its
    // open for a writer that never comes), and shows no size.
    void fifo_is_never_opened() {
        const QString p = dir + "/pipe.jpg";
        // A pipe left by an aborted run would make creating it again fail.
        QFile::remove(p);
        QVERIFY(testenv::make_fifo(p));
        const ImageFileInfo info = read_image_file_info(p);
        // Clean-up comes before the comparisons because a failing QCOMPARE returns from the test
        // at once.
        testenv::release_fifo(p);
        QFile::remove(p);
        // The escapes spell the same dash and multiplication sign that the other tests write
        // directly.
        QCOMPARE(info.pixels_str, QString("\u2014\u00D7\u2014 px"));
        QCOMPARE(info.size_mb_str, QString("0.00 MB"));
    }

    // A megabyte is 1024 * 1024 bytes here: 1572864 / 1048576 = 1.50, and 4000 bytes come to about
    // 0.004, shown as 0.00.
    void megabytes_data() {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1.5 MB") << 1572864 << "1.50 MB";
        QTest::newRow("10 MB") << 10485760 << "10.00 MB";
        QTest::newRow("empty") << 0 << "0.00 MB";
        QTest::newRow("4000 bytes") << 4000 << "0.00 MB";
    }

    void megabytes() {
        QFETCH(int, bytes);
        QFETCH(QString, shown);
        const QString p = dir + "/blob.jpg";  // not an image: no size in pixels
        testenv::write_file(p, QByteArray(bytes, 'x'));
        const ImageFileInfo info = read_image_file_info(p);
        QCOMPARE(info.size_mb_str, shown);
        QCOMPARE(info.pixels_str, QString("—×— px"));
        // The write time is not fixed in this test, so the expected date is read back from the
        // file system.
        QCOMPARE(info.date_str, QFileInfo(p).lastModified().toString("yyyy-MM-dd HH:mm"));
        QCOMPARE(info.path, p);
    }

    // A missing file gets the current time as its date. The clock is read before and after the
    // call because the minute may change in between.
    void missing_file() {
        const QString before = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm");
        const ImageFileInfo info = read_image_file_info(dir + "/gone.png");
        const QString after = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm");
        QVERIFY(info.date_str == before || info.date_str == after);
        QCOMPARE(info.pixels_str, QString("—×— px"));
        // An unknown size shows a dash, unlike an empty file, which shows 0.00 MB.
        QCOMPARE(info.size_mb_str, QString("— MB"));
    }

    void png_without_exif_shows_mtime() {
        const QString p = dir + "/plain.png";
        testenv::write_file(p, fixtures::png(fixtures::gradient(7, 5, 3)));
        // With 59 seconds on the clock, this shows that seconds are cut off: rounding would move
        // the date into the next year.
        QVERIFY(fixtures::set_mtime(p, QDateTime(QDate(2019, 12, 31), QTime(23, 59, 59))));
        const ImageFileInfo info = read_image_file_info(p);
        QCOMPARE(info.date_str, QString("2019-12-31 23:59"));
        QCOMPARE(info.pixels_str, QString("7×5 px"));
    }
};

MOREL_TEST_MAIN(TestFileInfo)
#include "test_file_info.moc"
