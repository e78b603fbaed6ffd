#include "app/imagemgr/library/thumb_worker.h"
#include "../fixtures.h"
#include "support/hostile_files.h"
#include "support/test_env.h"
#include "image/image_io.h"
#include "image/jpeg_shrink.h"
#include "image/thumbnail_decode.h"
#include "support/vips_pictures.h"
#include "app/core/memory_budget.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

class TestThumbWorker : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

    QString path(const QString& name) const { return _dir.filePath(name); }

    // A small real PNG whose header then claims 60000 x 60000 pixels; with
    // `fix_crc` the header's checksum is made to match the lie.
    QByteArray lying_png(bool fix_crc) const {
        if (!imgfix::write_split(path("small.png"), 16, 16)) return {};
        QByteArray png = testenv::read_file(path("small.png"));
        for (int at : {16, 20}) {
            png[at] = 0;
            png[at + 1] = 0;
            png[at + 2] = char(60000 >> 8);
            png[at + 3] = char(60000 & 0xFF);
        }
        if (fix_crc) {
            // CRC-32 of the chunk type and data (bytes 12..28), stored after them.
            quint32 crc = 0xFFFFFFFFu;
            for (int i = 12; i < 29; ++i) {
                crc ^= quint8(png[i]);
                for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
            crc ^= 0xFFFFFFFFu;
            for (int k = 0; k < 4; ++k) png[29 + k] = char(crc >> (24 - 8 * k));
        }
        return png;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    void fit_size_data() {
        QTest::addColumn<QSize>("in");
        QTest::addColumn<int>("box");
        QTest::addColumn<QSize>("out");
        QTest::newRow("landscape") << QSize(4000, 3000) << 160 << QSize(160, 120);
        QTest::newRow("portrait") << QSize(3000, 4000) << 160 << QSize(120, 160);
        QTest::newRow("fraction dropped") << QSize(6000, 4000) << 160 << QSize(160, 106);
        QTest::newRow("just wider") << QSize(161, 160) << 160 << QSize(160, 159);
        QTest::newRow("square") << QSize(777, 777) << 160 << QSize(160, 160);
        QTest::newRow("small enlarged") << QSize(100, 50) << 160 << QSize(160, 80);
        QTest::newRow("elongated to zero") << QSize(1000, 3) << 160 << QSize(160, 0);
        QTest::newRow("other box") << QSize(4000, 3000) << 90 << QSize(90, 67);
    }
    void fit_size() {
        QFETCH(QSize, in);
        QFETCH(int, box);
        QFETCH(QSize, out);
        QCOMPARE(thumbs::fit_size(in, box), out);
    }

    void decode_sizes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("thumb");
        QTest::newRow("jpeg landscape") << "a.jpg" << QSize(400, 300) << QSize(160, 120);
        QTest::newRow("jpeg fraction") << "b.jpg" << QSize(600, 400) << QSize(160, 106);
        QTest::newRow("png enlarged") << "c.png" << QSize(100, 50) << QSize(160, 80);
        QTest::newRow("webp portrait") << "d.webp" << QSize(300, 400) << QSize(120, 160);
        QTest::newRow("bmp through Qt") << "e.bmp" << QSize(100, 50) << QSize(160, 80);
        QTest::newRow("tiff square") << "f.tif" << QSize(90, 90) << QSize(160, 160);
        // One side fits to 0: a line of one pixel, not a failure.
        QTest::newRow("png panorama") << "g.png" << QSize(4000, 3) << QSize(160, 1);
        QTest::newRow("jpeg tower") << "h.jpg" << QSize(2, 2000) << QSize(1, 160);
        QTest::newRow("bmp panorama through Qt") << "i.bmp" << QSize(4000, 3) << QSize(160, 1);
    }
    void decode_sizes() {
        QFETCH(QString, name);
        QFETCH(QSize, stored);
        QFETCH(QSize, thumb);
        QVERIFY(imgfix::write_split(path(name), stored.width(), stored.height()));
        const platform::Result<QImage> made = thumbs::make_thumbnail(path(name), 160);
        QVERIFY2(made.ok(), qPrintable(made.text()));
        const QImage img = made.value();
        QCOMPARE(img.size(), thumb);
        // Left half red, right half blue: not mirrored, not turned.
        if (thumb.width() < 8) return;  // one column: both halves meet in it
        const QColor l = img.pixelColor(img.width() / 8, img.height() / 2);
        const QColor r = img.pixelColor(img.width() * 7 / 8, img.height() / 2);
        QVERIFY2(l.red() > 200 && l.blue() < 60, qPrintable(l.name()));
        QVERIFY2(r.blue() > 200 && r.red() < 60, qPrintable(r.name()));
    }

    void exif_rotated_is_upright() {
        // Stored 300 × 200, left red and right blue, orientation 6 (turn 90° clockwise
        // to show): upright it is 200 × 300 with red on top.
        const QString plain = path("plain.jpg");
        QVERIFY(imgfix::write_split(plain, 300, 200));
        image_io::init(QString());
        vips::VImage img = image_io::load(plain, 1, false).copy();
        img.set("orientation", 6);
        const QString rotated = path("rotated.jpg");
        img.jpegsave(rotated.toUtf8().constData());
        const QImage thumb = thumbs::make_thumbnail(rotated, 160).value();
        QCOMPARE(thumb.size(), QSize(106, 160));
        const QColor top = thumb.pixelColor(53, 20);
        const QColor bottom = thumb.pixelColor(53, 140);
        QVERIFY2(top.red() > 200 && top.blue() < 60, qPrintable(top.name()));
        QVERIFY2(bottom.blue() > 200 && bottom.red() < 60, qPrintable(bottom.name()));
    }

    void failures_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << "empty.jpg" << QByteArray();
        QTest::newRow("text") << "notes.png" << QByteArray("just some words\n");
        QTest::newRow("unknown format") << "x.heic" << QByteArray(64, '\x5a');
        QTest::newRow("truncated jpeg") << "cut.jpg" << QByteArray();
        QTest::newRow("missing") << "none.jpg" << QByteArray("-");
        QTest::newRow("png header claims 60000 x 60000") << "lie.png" << QByteArray();
        QTest::newRow("png header claims 60000 x 60000, stale crc") << "lie_crc.png" << QByteArray();
    }
    void failures() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        if (name == "cut.jpg") {
            QVERIFY(imgfix::write_split(path("whole.jpg"), 200, 200));
            bytes = testenv::read_file(path("whole.jpg")).left(400);
        }
        if (name == "lie.png" || name == "lie_crc.png") bytes = lying_png(name == "lie.png");
        if (bytes != "-") testenv::write_file(path(name), bytes);
        auto* job = new ThumbWorker(path(name), 160);
        QSignalSpy done(job->signals, &ThumbSignals::done);
        QSignalSpy fail(job->signals, &ThumbSignals::fail);
        QPointer<ThumbSignals> carrier(job->signals);
        QThreadPool::globalInstance()->start(job);
        // The job may report before a wait could start: count, do not wait for a next one.
        QTRY_VERIFY_WITH_TIMEOUT(fail.count() > 0, 30000);
        QCOMPARE(fail.count(), 1);
        QCOMPARE(fail.at(0).at(0).toString(), path(name));
        QCOMPARE(done.count(), 0);
        // The carrier goes once the job is over.
        QTRY_VERIFY(carrier.isNull());
        if (name.startsWith("lie")) {
            const platform::Result<QImage> made = thumbs::make_thumbnail(path(name), 160);
            QVERIFY(!made.ok());
            QVERIFY2(made.text().contains(path(name)), qPrintable(made.text()));
        }
    }

    void done_reports_once_with_path() {
        QVERIFY(imgfix::write_split(path("ok.png"), 40, 20));
        auto* job = new ThumbWorker(path("ok.png"), 90);
        QSignalSpy done(job->signals, &ThumbSignals::done);
        QSignalSpy fail(job->signals, &ThumbSignals::fail);
        QThreadPool::globalInstance()->start(job);
        QTRY_VERIFY_WITH_TIMEOUT(done.count() > 0, 30000);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toString(), path("ok.png"));
        QCOMPARE(done.at(0).at(1).value<QImage>().size(), QSize(90, 45));
        QCOMPARE(fail.count(), 0);
    }

    // The queue's jobs take their next files themselves: with the interface
    // thread taking no events, a pool of two serves every request; the
    // results land once events run, each once, with its tag.
    void queue_serves_without_the_interface_thread() {
        QStringList files;
        for (int i = 0; i < 10; ++i) {
            files << path(QString("q%1.png").arg(i));
            QVERIFY(imgfix::write_split(files.last(), 40, 20));
        }
        jobs::Pool pool(QStringLiteral("test thumbnails"), 2);
        ThumbQueue queue(pool);
        QSignalSpy done(&queue, &ThumbQueue::done);
        std::vector<ThumbQueue::Request> requests;
        for (int i = 0; i < files.size(); ++i) requests.push_back({files[i], 90, i});
        queue.set_waiting(std::move(requests));
        QCOMPARE(queue.outstanding(), 10);
        const QDeadlineTimer deadline(10000);
        while ((queue.waiting() > 0 || queue.decoding() > 0) && !deadline.hasExpired()) QThread::msleep(5);
        QCOMPARE(queue.waiting(), 0);
        QCOMPARE(queue.decoding(), 0);
        QCOMPARE(done.count(), 0);
        QTRY_COMPARE(done.count(), 10);
        QCOMPARE(queue.outstanding(), 0);
        QStringList reported;
        for (const QList<QVariant>& d : done) {
            QCOMPARE(d.at(0).toString(), files.value(d.at(2).toInt()));
            reported << d.at(0).toString();
        }
        reported.sort();
        QCOMPARE(reported, files);
    }

    void oversized_headers_fail_with_the_cause_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("size");
        QTest::newRow("35-byte gif") << "huge.gif" << testenv::gif_claiming(65535, 65535) << "65535 x 65535";
        QTest::newRow("progressive jpeg") << "huge.jpg" << testenv::jpeg_claiming(65500, 65500, true)
                                          << "65500 x 65500";
        QTest::newRow("png") << "huge.png" << testenv::black_png(40000, 40000) << "40000 x 40000";
        // Qt's path (what libvips does not read): whole, 33 MB on disk.
        QTest::newRow("1-bit bmp through Qt") << "huge.bmp" << testenv::bmp_1bit(16200, 16200) << "16200 x 16200";
    }
    // What the folder view and the feed get for a header whose picture no
    // decode may hold: a failure with the pixel limit's cause, decided from
    // the header (the decode of such a file takes gigabytes).
    void oversized_headers_fail_with_the_cause() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, size);
        QVERIFY(!bytes.isEmpty());
        testenv::write_file(path(name), bytes);
        ThumbQueue queue(thumbs::pool());
        QSignalSpy done(&queue, &ThumbQueue::done);
        QSignalSpy fail(&queue, &ThumbQueue::fail);
        queue.set_waiting({{path(name), 160, 7}});
        QTRY_VERIFY_WITH_TIMEOUT(done.count() + fail.count() > 0, 30000);
        QCOMPARE(done.count(), 0);
        QCOMPARE(fail.count(), 1);
        QCOMPARE(fail.at(0).at(0).toString(), path(name));
        QCOMPARE(fail.at(0).at(1).toInt(), 7);
        const QString error = fail.at(0).at(2).toString();
        QCOMPARE(thumbs::failure_cause(path(name), error),
                 QStringLiteral("image too large (%1 pixels; at most 250 megapixels)").arg(size));
        QCOMPARE(error, path(name) + ": " + thumbs::failure_cause(path(name), error));
    }

    // A plain JPEG's tile is decoded without libvips' loader; its pixels are
    // still the loader's at the same DCT scale, scaled by Qt, whatever the
    // scale and whether it divides the size (where libjpeg's own size has
    // one column and row more than the loader keeps).
    void plain_jpeg_tile_is_the_loaders_picture_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("box");
        QTest::newRow("800 px, 1/4") << QSize(800, 533) << 160;
        QTest::newRow("1601 px, 1/8, odd sides") << QSize(1601, 1067) << 160;
        QTest::newRow("1600 px, 1/4 for a large tile") << QSize(1600, 1066) << 260;
        QTest::newRow("portrait, 1/2") << QSize(300, 451) << 160;
        QTest::newRow("smaller than the box: whole, enlarged") << QSize(120, 90) << 160;
    }
    void plain_jpeg_tile_is_the_loaders_picture() {
        QFETCH(QSize, size);
        QFETCH(int, box);
        const QString file = path(QString("plain_%1x%2.jpg").arg(size.width()).arg(size.height()));
        testenv::photo_like(size.width(), size.height())
            .jpegsave(QFile::encodeName(file).constData(), vips::VImage::option()->set("Q", 90));
        const platform::Result<QImage> made = thumbs::make_thumbnail(file, box);
        QVERIFY2(made.ok(), qPrintable(made.text()));
        const QSize target = thumbs::fit_size(size, box);
        const int shrink = jpeg_shrink::largest_covering(size, target, jpeg_shrink::Decoder::libvips);
        const vips::VImage loaded = vips::VImage::new_from_file(
            QFile::encodeName(file).constData(), vips::VImage::option()->set("shrink", shrink)->set("fail_on", VIPS_FAIL_ON_WARNING));
        QImage expected = image_io::to_qimage(loaded);
        if (expected.size() != target) expected = expected.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(made.value().size(), target);
        QCOMPARE(made.value().convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
    }

    // A baseline JPEG whose frame header claims 65500 x 65500 pixels over the
    // data of a tiny picture passes the pixel limit at its DCT scale; decoded
    // leniently it became a made-up 67 MP picture (714 MB) per tile. The
    // tile's decode is strict, as a row's is: each gives no picture, with the
    // decoder's cause, and a folder of them takes the process nowhere near a
    // gigabyte, with a decode on every core at once.
    void lying_baseline_jpegs_fail_within_memory() {
        const QByteArray lie = testenv::jpeg_claiming(65500, 65500, false);
        QVERIFY(!lie.isEmpty());
        QTemporaryDir folder;
        std::vector<ThumbQueue::Request> requests;
        for (int i = 0; i < 32; ++i) {
            const QString file = folder.filePath(QString("lie_%1.jpg").arg(i, 2, 10, QChar('0')));
            testenv::write_file(file, lie);
            requests.push_back({file, 160, i});
        }
        ThumbQueue queue(thumbs::pool());
        QSignalSpy done(&queue, &ThumbQueue::done);
        QSignalSpy fail(&queue, &ThumbQueue::fail);
        queue.set_waiting(std::move(requests));
        QTRY_VERIFY_WITH_TIMEOUT(done.count() + fail.count() == 32, 60000);
        QCOMPARE(done.count(), 0);
        for (const QList<QVariant>& f : fail) {
            const QString file = f.at(0).toString();
            const QString cause = thumbs::failure_cause(file, f.at(2).toString());
            QVERIFY2(!cause.contains("too large"), qPrintable(cause));
            QVERIFY2(cause.contains("damaged") || cause.contains("JPEG"), qPrintable(cause));
            // The lot renamer's row refuses the same file.
            QVERIFY(!thumbnail_decode::row(file, 150).ok());
        }
        const qint64 peak = testenv::peak_rss_bytes();
        QVERIFY2(peak < 1024LL * 1024 * 1024, qPrintable(QString::number(peak >> 20) + " MB"));
    }

    // The queue's decodes hold their memory on the budget they share, from
    // their header until their picture is made: with a budget of one byte
    // they run one at a time, whatever the pool's threads, and every one is
    // made; nothing stays held afterwards.
    void decodes_hold_the_shared_budget() {
        QStringList files;
        for (int i = 0; i < 12; ++i) {
            files << path(QString("b%1.jpg").arg(i));
            QVERIFY(imgfix::write_split(files.last(), 1200, 800));
        }
        jobs::MemoryBudget budget(1);
        jobs::Pool pool(QStringLiteral("test budget"), 4);
        ThumbQueue queue(pool, nullptr, &budget);
        QSignalSpy done(&queue, &ThumbQueue::done);
        std::vector<ThumbQueue::Request> requests;
        for (int i = 0; i < files.size(); ++i) requests.push_back({files[i], 160, i});
        queue.set_waiting(std::move(requests));
        qint64 most = 0;
        const QDeadlineTimer deadline(30000);
        while ((queue.waiting() > 0 || queue.decoding() > 0) && !deadline.hasExpired())
            most = std::max(most, budget.held());
        // One decode's worth at most: what 1200 x 800 decoded at 1/4 and a
        // 160 x 106 tile hold at 32 bits a pixel.
        QVERIFY2(most > 0, "no decode held the budget");
        QVERIFY2(most <= (300 * 200 + 160 * 106) * 4, qPrintable(QString::number(most)));
        QTRY_COMPARE(done.count(), 12);
        QCOMPARE(budget.held(), 0);
    }
};

MOREL_TEST_MAIN(TestThumbWorker)
#include "test_thumb_worker.moc"
