/*
 * Runs resize_compress_images on small generated pictures in a scratch folder and checks the ok
 * and fail counts, the bytes on disk, the backups and the error list. A typical test writes a
 * picture, keeps its bytes in memory, runs the operation once and compares both the picture and
 * its backup with what was kept. Pictures of different widths show which source a result came
 * from. Tests that inject disk trouble through platform::testing switch it off straight after the
 * run, ahead of their checks.
 */
#include "app/imagemgr/commands/ops/ops_resize_compress.h"
#include "app/platform/flushes.h"
#include "app/platform/safe_files.h"
#include "image_fixtures.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace imagemgr::ops;
using fixtures::VImage;

// QObject has to stay the first base, because moc requires it under multiple inheritance. Scratch
// is a private base and supplies dir, put() and reset(). Backups sit in a hidden folder beside the
// picture, under the picture's own file name, which is the path backup() builds.
class TestOpsResizeCompress : public QObject, fixtures::Scratch {
    Q_OBJECT
    QString backup(const QString& name) const { return dir + "/.morel_orig_compress/" + name; }

private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }

    // QtTest runs this before each test function and each data row, so no row sees files of the
    // row before. If the reset fails, the test body is skipped.
    void init() { QVERIFY(reset("rc")); }

    // Resize, then cap, then write: the cap bounds an enlargement.
    void order_of_steps_data() {
        // A cap of 0 means no limit: the rows that use it expect the resized dimensions unchanged.
        QTest::addColumn<bool>("resize_on");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("cap");
        QTest::addColumn<QSize>("out");
        // 40x30 at 200 percent is 80x60; the cap then brings 80 down to 50, and 60 * 50 / 80 =
        // 37.5 is rounded to 38. Capping first would leave 40x30 alone and end at 80x60.
        QTest::newRow("resize then cap") << true << 200 << 50 << QSize(50, 38);
        QTest::newRow("resize only") << true << 50 << 0 << QSize(20, 15);
        QTest::newRow("same size still rewritten") << true << 100 << 0 << QSize(40, 30);
        // The 50 percent must be ignored here; if it were applied, the result would be 20x15.
        QTest::newRow("resize off") << false << 50 << 0 << QSize(40, 30);
    }

    void order_of_steps() {
        QFETCH(bool, resize_on);
        QFETCH(int, percent);
        QFETCH(int, cap);
        QFETCH(QSize, out);
        // Encoded at quality 100 while the run uses 60, so the bytes differ after the run even in
        // the rows where the dimensions stay the same.
        const QByteArray first = fixtures::jpeg(fixtures::gradient(40, 30, 3), 100);
        const QString p = put("IMG_7.JPG", first);
        ResizeCompressSettings s;
        s.resize_enabled = resize_on;
        s.resize.mode = ResizeMode::PERCENT;
        s.resize.percent = percent;
        s.compress.limit_longest_side = cap;
        s.compress.quality = 60;
        QCOMPARE(resize_compress_images({p}, s), (OkFail{1, 0}));
        const VImage img = fixtures::load(p);
        QCOMPARE(QSize(img.width(), img.height()), out);
        QVERIFY(testenv::read_file(p) != first);  // re-encoded every time
        // The backup is compared byte for byte: it has to be the original file, not a picture
        // encoded again.
        QCOMPARE(testenv::read_file(backup("IMG_7.JPG")), first);
        // Lists files only, hidden ones included. The backup folder therefore does not appear, but
        // a leftover temporary file would.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"IMG_7.JPG"});
    }

    void a_picture_saved_anew_meanwhile_is_kept() {
        // Saved anew by another program after its backup was made: kept.
        const QByteArray first = fixtures::jpeg(fixtures::gradient(40, 30, 3), 100);
        const QByteArray newer = fixtures::jpeg(fixtures::gradient(44, 32, 3), 100);
        const QString p = put("IMG_7.JPG", first);
        bool saved = false;
        // Plays the other program: at the first Place step it overwrites the picture with
        // different bytes. The `saved` flag limits this to one write and later proves that the
        // step was reached.
        platform::testing::set_disk_step_hook([&](platform::testing::DiskStep step) {
            if (step != platform::testing::DiskStep::Place || saved) return;
            saved = true;
            QFile f(p);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(newer);
        });
        const OkFail result = resize_compress_images({p}, ResizeCompressSettings{});
        // Cleared before the checks, since a failing check returns from the function at once and
        // would leave a hook that refers to dead locals.
        platform::testing::set_disk_step_hook({});
        QVERIFY(saved);
        // The picture counts as failed, the newer bytes stay in place, and the backup still holds
        // the older ones.
        QCOMPARE(result, (OkFail{0, 1}));
        QCOMPARE(testenv::read_file(p), newer);
        QCOMPARE(testenv::read_file(backup("IMG_7.JPG")), first);
    }

    // The JPEG goes beside the PNG, which itself stays as it was. A shot.jpg that is not in the
    // run's list is replaced, but only with a backup of it kept.
    void png_gives_a_jpeg_sibling() {
        const QByteArray png = fixtures::png(fixtures::gradient(20, 10, 4));
        const QByteArray old_jpg = fixtures::jpeg(fixtures::gradient(8, 8, 3));
        const QString shot = put("shot.png", png);
        put("shot.jpg", old_jpg);
        ResizeCompressSettings s;
        s.resize_enabled = false;
        s.compress.convert_png_to_jpeg = true;
        QCOMPARE(resize_compress_images({shot}, s), (OkFail{1, 0}));
        QCOMPARE(testenv::read_file(shot), png);
        // Width 20 comes from the PNG; the old shot.jpg was 8 wide.
        QCOMPARE(fixtures::load(dir + "/shot.jpg").width(), 20);
        QCOMPARE(testenv::read_file(backup("shot.png")), png);
        QCOMPARE(testenv::read_file(backup("shot.jpg")), old_jpg);
        // Twice: both backups keep the first state.
        QCOMPARE(resize_compress_images({shot}, s), (OkFail{1, 0}));
        // By now shot.jpg holds the output of the first run. Backing it up again would overwrite
        // the only copy of the old 8x8 picture.
        QCOMPARE(testenv::read_file(backup("shot.jpg")), old_jpg);
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), (QStringList{"shot.jpg", "shot.png"}));
    }

    // a.png converted beside a.jpg of the same run: a.jpg is compressed in
    // place as itself, and the PNG's JPEG takes the first name free on disk.
    void png_sibling_never_lands_on_a_file_of_the_run() {
        const QString png = put("a.png", fixtures::png(fixtures::gradient(20, 10, 3)));
        const QString jpg = put("a.jpg", fixtures::jpeg(fixtures::gradient(30, 10, 3), 100));
        const QByteArray other = fixtures::jpeg(fixtures::gradient(8, 8, 3));
        // Occupies the first numbered name, so the JPEG made from a.png has to move on to "a
        // (3).jpg".
        put("a (2).jpg", other);  // not in the run: left alone
        ResizeCompressSettings s;
        s.resize_enabled = false;
        s.compress.convert_png_to_jpeg = true;
        // The PNG comes first, so names must be checked against the whole list and not just
        // against the paths already handled.
        QCOMPARE(resize_compress_images({png, jpg}, s), (OkFail{2, 0}));
        QCOMPARE(fixtures::load(jpg).width(), 30);
        QCOMPARE(fixtures::load(dir + "/a (3).jpg").width(), 20);
        QCOMPARE(testenv::read_file(dir + "/a (2).jpg"), other);
        QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name),
                 (QStringList{"a (2).jpg", "a (3).jpg", "a.jpg", "a.png"}));
    }

    // Through a link, the picture it leads to is rewritten and backed up
    // beside itself; the link stays a link.
    void through_a_link_the_target_is_rewritten() {
        const QByteArray first = fixtures::jpeg(fixtures::gradient(40, 30, 3), 100);
        // The target gets a folder of its own, so the place of the backup shows whether the link's
        // path or the target's path was used.
        QVERIFY(QDir().mkpath(dir + "/real"));
        const QString target = put("real/IMG_1.jpg", first);
        const QString link = dir + "/IMG_1.jpg";
        QVERIFY(QFile::link(target, link));
        ResizeCompressSettings s;
        s.resize.mode = ResizeMode::PERCENT;
        // resize_enabled is left at its default; the width of 20 checked below, half of 40, shows
        // that resizing is on by default.
        s.resize.percent = 50;
        QCOMPARE(resize_compress_images({link}, s), (OkFail{1, 0}));
        // Renaming a finished file onto the link's own path would replace the link with a plain
        // file, which this check would catch.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(fixtures::load(target).width(), 20);
        QCOMPARE(testenv::read_file(dir + "/real/.morel_orig_compress/IMG_1.jpg"), first);
        QVERIFY(!QFileInfo::exists(dir + "/.morel_orig_compress"));
    }

    void failures_leave_no_trace_data() {
        QTest::addColumn<QString>("case_name");
        // A plain file under the backup folder's name keeps that folder from being created.
        QTest::newRow("file in the backup folder's place") << "backup";
        QTest::newRow("write fails before the rename") << "tmp";
        QTest::newRow("damaged image") << "damaged";
    }

    // Five paths go in: a.jpg, c.gif, a missing file, a folder and b.jpg. The middle three fail in
    // every row; the rows differ in what happens to a.jpg and b.jpg.
    void failures_leave_no_trace() {
        QFETCH(QString, case_name);
        const QByteArray good = fixtures::jpeg(fixtures::gradient(40, 30, 3));
        const QString a = put("a.jpg", good);
        const QString b = put("b.jpg", good);
        // The content is a valid PNG, so the expected "not a supported image type" comes from the
        // file name.
        const QString gif = put("c.gif", fixtures::png(fixtures::gradient(4, 4, 3)));
        ResizeCompressSettings s;
        s.resize_enabled = false;
        if (case_name == "backup") testenv::write_file(dir + "/.morel_orig_compress", "x");
        if (case_name == "damaged") testenv::write_file(a, good.left(300));
        // Read after the fault is set up, so in the "damaged" row this holds the 300 remaining
        // bytes and not the good picture.
        const QByteArray a_before = testenv::read_file(a);
        platform::testing::fail_before_rename(case_name == "tmp");
        PathErrors errors;
        const OkFail r = resize_compress_images({a, gif, dir + "/gone.jpg", dir, b}, s, nullptr, &errors);
        // Switched off before any check can return early; otherwise the writes of later tests
        // would fail too.
        platform::testing::fail_before_rename(false);
        // Every failure is named in list order, with its cause.
        QCOMPARE(errors.size(), r.fail);
        // a.jpg is first in the list and fails in each row, which fixes indexes 0 to 3. A failure
        // of b.jpg would come last, at index 4.
        QCOMPARE(errors[0].first, a);
        QCOMPARE(errors[1], (QPair<QString, QString>{gif, gif + ": not a supported image type"}));
        QCOMPARE(errors[2], (QPair<QString, QString>{dir + "/gone.jpg", dir + "/gone.jpg: No such file or directory"}));
        QCOMPARE(errors[3], (QPair<QString, QString>{dir, dir + ": is a folder"}));
        if (case_name == "backup")
            for (const QString& p : {a, b}) {
                const auto it = std::find_if(errors.begin(), errors.end(), [&](const auto& e) { return e.first == p; });
                QVERIFY(it != errors.end());
                // Only the start of the message is compared, which leaves the wording of the cause
                // open.
                QVERIFY2(it->second.startsWith(p + ": could not back up: "), qPrintable(it->second));
            }
        QCOMPARE(r.ok + r.fail, 5);
        QCOMPARE(testenv::read_file(a), a_before);
        QCOMPARE(testenv::read_file(gif), fixtures::png(fixtures::gradient(4, 4, 3)));
        // These two faults stop every write, so b.jpg fails as well: 0 ok, 5 failed. Damage
        // touches a.jpg alone, so b.jpg succeeds and the count is 1 and 4.
        if (case_name == "backup" || case_name == "tmp") {
            QCOMPARE(r, (OkFail{0, 5}));
            QCOMPARE(testenv::read_file(b), good);
        } else {
            QCOMPARE(r, (OkFail{1, 4}));
            QCOMPARE(fixtures::load(b).width(), 40);
        }
        // A picture that cannot be decoded must not leave a backup, so decoding has to come before
        // the backup step.
        if (case_name == "damaged") QVERIFY(!QFileInfo::exists(backup("a.jpg")));
        for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!platform::is_pending_temporary_name(name), qPrintable(name));
    }

    // The same backup rule as the in-place resize: an entry that is a link is
    // no backup, and the image stays untouched.
    void backup_entry_link_fails_untouched() {
        const QByteArray good = fixtures::jpeg(fixtures::gradient(40, 30, 3));
        const QString a = put("a.jpg", good);
        testenv::write_file(dir + "/other.jpg", "other");
        QVERIFY(QDir().mkpath(dir + "/.morel_orig_compress"));
        // The link stands exactly where the backup of a.jpg would go. Taking it for an existing
        // backup would let the run rewrite a.jpg with no copy of the original.
        QVERIFY(QFile::link(dir + "/other.jpg", backup("a.jpg")));
        PathErrors errors;
        QCOMPARE(resize_compress_images({a}, ResizeCompressSettings{}, nullptr, &errors), (OkFail{0, 1}));
        QCOMPARE(testenv::read_file(a), good);
        // Unchanged content shows that the backup was not written through the link either.
        QCOMPARE(testenv::read_file(dir + "/other.jpg"), QByteArray("other"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].second.startsWith(a + ": could not back up: backup is a symbolic link"),
                 qPrintable(errors[0].second));
    }

    void empty_list() {
        QCOMPARE(resize_compress_images({}, ResizeCompressSettings{}), (OkFail{0, 0}));
        // Hidden entries are listed as well, so this also shows that no backup folder is made for
        // an empty list.
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included after it.
MOREL_TEST_MAIN(TestOpsResizeCompress)
#include "test_ops_resize_compress.moc"
