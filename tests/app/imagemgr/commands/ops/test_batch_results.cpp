#include "app/imagemgr/commands/ops/batch_results.h"
#include "app/imagemgr/commands/ops/ops_convert.h"
#include "image_fixtures.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>

using namespace imagemgr::ops;

// What one item of a batch is told: its own cause, worded from its own file.
class TestBatchResults : public QObject, fixtures::Scratch {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }

    void init() { QVERIFY(reset("batch_results")); }

    // The encoder fails ("unable to write to target") because the source was
    // saved anew while it was read: that is the cause given.
    void a_source_changed_during_the_read_is_the_cause() {
        const QString p = put("a.jpg", fixtures::jpeg(fixtures::gradient(40, 30, 3)));
        ItemResult r;
        guard_item(r, p, [&] {
            testenv::write_file(p, fixtures::jpeg(fixtures::gradient(20, 10, 3)));
            throw vips::VError("vips_target_write: unable to write to target\n");
        });
        QVERIFY(!r.ok);
        QVERIFY(r.error);
        QCOMPARE(r.error->text(), p + ": the file was changed on disk while it was read");
    }

    void a_cause_from_the_shared_buffer_is_worded_again_data() {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("a damaged file: its own decode's cause") << true;
        QTest::newRow("a file that reads well: the cause it had") << false;
    }

    // Another file's cause in the shared error buffer is not this item's:
    // the file read again alone names its own.
    void a_cause_from_the_shared_buffer_is_worded_again() {
        QFETCH(bool, damaged);
        const QString p = put("a.jpg", damaged ? fixtures::damaged_jpeg("truncated")
                                               : fixtures::jpeg(fixtures::gradient(40, 30, 3)));
        ItemResult r;
        guard_item(r, p, [] { throw vips::VError("other.png: some other file's damage\n"); });
        QVERIFY(r.cause_from_shared_buffer);
        const BatchOutcome out = gather({p}, {r}, false);
        QCOMPARE(out.errors.size(), 1);
        const QString text = out.errors.first().text();
        QCOMPARE(text.contains("some other file's damage"), !damaged);
        QVERIFY2(text.startsWith(p + ": "), qPrintable(text));
    }

    // The image library's own Error, its cause lost in the shared buffer
    // (another thread's failure cleared it first): the file read again alone
    // names its own cause, as a race-free run would have.
    void a_cause_lost_in_the_shared_buffer_is_worded_again() {
        const QString p = put("a.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(300, 'x'));
        const platform::Result<image_io::Image> alone = image_io::try_open(p);
        QVERIFY(!alone.ok());
        ItemResult r;
        guard_item(r, p, [&] {
            image_io::Error lost(p, QStringLiteral("damaged or unreadable image data"));
            lost.set_cause_lost();
            throw lost;
        });
        QVERIFY(r.cause_from_shared_buffer);
        const BatchOutcome out = gather({p}, {r}, false);
        QCOMPARE(out.errors.size(), 1);
        QCOMPARE(out.errors.first().text(), alone.text());
        QVERIFY2(!alone.text().contains("damaged or unreadable"), qPrintable(alone.text()));
    }

    // The folder the outputs go to is moved away after the first item: the
    // items left fail with that cause, and nothing is made at its old place.
    void a_folder_moved_under_a_batch_is_not_made_again() {
        const QString source_folder = dir + "/shoot";
        QVERIFY(QDir().mkpath(source_folder));
        const QString p = source_folder + "/a.jpg";
        testenv::write_file(p, fixtures::jpeg(fixtures::gradient(40, 30, 3)));
        // One source listed four times: one chain, run in list order.
        const QStringList paths{p, p, p, p};
        std::atomic<bool> moved{false};
        BatchControl control;
        control.progress = [&](int done, int) {
            if (done == 1 && !moved.exchange(true)) QVERIFY(QDir().rename(source_folder, dir + "/renamed"));
        };
        const BatchOutcome r = convert_images(paths, "PNG", &control);
        QVERIFY(moved);
        QCOMPARE(r.counts(), (BatchOutcome::Counts{1, 3, 0}));
        QCOMPARE(r.errors.size(), 3);
        for (const platform::Error& e : r.errors)
            QCOMPARE(e.text(), source_folder + "/converted_png: the folder was moved or renamed");
        QVERIFY(!QFileInfo::exists(source_folder));
        QVERIFY(QFileInfo::exists(dir + "/renamed/converted_png/a.png"));
    }
};

QTEST_GUILESS_MAIN(TestBatchResults)
#include "test_batch_results.moc"
