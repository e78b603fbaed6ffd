/*
 * Covers rewriting image files in place through an edit callback, and the worker that runs
 * callables for the batch code. The batch cases write files to the scratch directory, run
 * `batch_apply` over their paths and then read the files back to judge format, bands and exact
 * bytes. Files are handled in list order and the first failure stops the run, so earlier results
 * stay on disk and later files are not reached.
 */
#include "app/imagemgr/commands/batch/batch_apply.h"
#include "app/imagemgr/commands/batch/batch_worker.h"
#include "../ops/image_fixtures.h"

#include <QDir>

#include <stdexcept>

using namespace imagemgr::batch;
using fixtures::VImage;

class TestBatchApply : public QObject, fixtures::Scratch {
    Q_OBJECT

    QStringList leftovers() const {
        // Hidden files are listed too, since a temporary file may start with a dot. The filter
        // looks for common temporary name parts, which none of the test's own file names contain.
        QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        return names.filter(QRegularExpression("tmp|~|\\.new"));
    }

private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }
    void init() { QVERIFY(reset("batch")); }

    void png_content_named_jpg_becomes_jpeg() {
        const QString p = put("photo.jpg", fixtures::png(fixtures::gradient(20, 10, 1)));
        // Starts as invalid, so an edit that is never called fails the comparison below.
        QImage::Format seen = QImage::Format_Invalid;
        batch_apply({p}, [&](const QImage& img) {
            seen = img.format();
            return img;
        });
        QCOMPARE(seen, QImage::Format_Grayscale8);
        const VImage out = fixtures::load(p);
        // The extension decides the output format, not the content that was read: PNG bytes under
        // a .jpg name come back as JPEG.
        QCOMPARE(fixtures::loader(out), QString("jpegload"));
        QCOMPARE(out.bands(), 1);
        QCOMPARE(QSize(out.width(), out.height()), QSize(20, 10));
    }

    void failures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("alpha for a jpg") << "alpha" << "alpha channel";
        QTest::newRow("no image") << "none" << "no image";
        QTest::newRow("edit throws") << "throw" << "edit failed";
        // Here the failure comes from the library side, so the test asks only that the message
        // names the file.
        QTest::newRow("unreadable file") << "unreadable" << "b.jpg";
        QTest::newRow("extension without a writer") << "writer" << "b.jpg";
    }

    // The middle file fails: the first stays written, the middle and the last
    // untouched, no temporary file left.
    void failures() {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        const QString a = put("a.png", fixtures::png(fixtures::gradient(12, 8, 3)));
        const QByteArray b_bytes = kind == "unreadable" ? QByteArray("no image") : fixtures::jpeg(fixtures::gradient(12, 8, 3));
        // The writer case holds valid JPEG bytes under an extension nobody writes, so reading
        // succeeds and saving fails. Its path still contains "b.jpg", the expected cause.
        const QString b = put(kind == "writer" ? "b.jpg.unknownext" : "b.jpg", b_bytes);
        const QByteArray c_bytes = fixtures::png(fixtures::gradient(12, 8, 3));
        const QString c = put("c.png", c_bytes);
        int calls = 0;
        const EditFunction edit = [&](const QImage& img) -> QImage {
            ++calls;
            QImage out = img.mirrored(true, false);
            // Call 2 belongs to the middle file because the first file used call 1. Returning
            // alpha for a .jpg target must be refused, not flattened.
            if (calls == 2 && kind == "alpha") return out.convertToFormat(QImage::Format_ARGB32);
            if (calls == 2 && kind == "none") return QImage();
            if (calls == 2 && kind == "throw") throw std::runtime_error("edit failed");
            return out;
        };
        const QByteArray a_before = testenv::read_file(a);
        try {
            batch_apply({a, b, c}, edit);
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromStdString(e.what()).contains(cause), e.what());
        }
        // The mirrored gradient differs from the original, so changed bytes prove that the first
        // file was really written.
        QVERIFY(testenv::read_file(a) != a_before);
        QCOMPARE(fixtures::loader(fixtures::load(a)), QString("pngload"));
        QCOMPARE(testenv::read_file(b), b_bytes);
        QCOMPARE(testenv::read_file(c), c_bytes);
        // The last file must never reach the edit. The bound is not an exact count because an
        // unreadable middle file has no image to hand over.
        QVERIFY(calls <= 2);
        QCOMPARE(leftovers(), QStringList{});
    }

    void rgba_kept_in_png() {
        const QString p = put("a.png", fixtures::png(fixtures::gradient(12, 8, 4)));
        batch_apply({p}, [](const QImage& img) { return img; });
        QCOMPARE(fixtures::load(p).bands(), 4);
        // With an empty list the edit must not run; if it did, its exception would escape and fail
        // the test.
        batch_apply({}, [](const QImage&) -> QImage { throw std::runtime_error("never called"); });
    }

    void worker_runs_and_passes_failures() {
        BatchWorker worker;
        int n = 0;
        worker.run([&] { ++n; });
        // `run` accepts callables with and without a return value. It must finish before
        // returning, because `n` is a local captured by reference and is read right after.
        worker.run([&] { return ++n; });
        QCOMPARE(n, 2);
        // The exception reaches the caller with its own type, not wrapped in another one.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, worker.run([] { throw std::logic_error("x"); }));
    }
};

MOREL_TEST_MAIN(TestBatchApply)
#include "test_batch_apply.moc"
