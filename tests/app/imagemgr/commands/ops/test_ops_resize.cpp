#include "app/imagemgr/commands/ops/ops_resize.h"
#include "app/platform/backups.h"
#include "app/platform/file_identity.h"
#include "app/platform/flushes.h"
#include "app/platform/rewrite_lock.h"
#include "app/platform/safe_files.h"
#include "image_fixtures.h"
#include "image/exif_block.h"
#include "support/hostile_files.h"
#include "image/image_encode.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <future>

using namespace imagemgr::ops;

// True while some process waits for a flock on the file of `inode`
// (/proc/locks lists the waiters with "->").
bool flock_waiter_on(quint64 inode) {
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly)) return false;
    const QByteArray tail = ':' + QByteArray::number(inode) + ' ';
    for (const QByteArray& line : locks.readAll().split('\n'))
        if (line.contains("-> FLOCK") && line.contains(tail)) return true;
    return false;
}

// The outcome, its errors copied into `errors` for the checks that follow.
BatchOutcome kept_errors(BatchOutcome outcome, QList<platform::Error>* errors) {
    *errors = outcome.errors;
    return outcome;
}
using fixtures::VImage;

Q_DECLARE_METATYPE(imagemgr::ops::ResizeMode)

class TestOpsResize : public QObject, fixtures::Scratch {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }

    void init() { QVERIFY(reset("resize")); }

    void size_rule_data() {
        QTest::addColumn<ResizeMode>("mode");
        QTest::addColumn<int>("a");  // longest side, percent, or exact width
        QTest::addColumn<int>("b");  // exact height
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QSize>("in");
        QTest::addColumn<QSize>("out");
        using M = ResizeMode;
        QTest::newRow("half 1001x1000") << M::PERCENT << 50 << 0 << true << QSize(1001, 1000) << QSize(500, 500);
        QTest::newRow("half 1003x1000") << M::PERCENT << 50 << 0 << true << QSize(1003, 1000) << QSize(502, 500);
        QTest::newRow("half 5x3") << M::PERCENT << 50 << 0 << true << QSize(5, 3) << QSize(2, 2);
        QTest::newRow("1% keeps a pixel") << M::PERCENT << 1 << 0 << true << QSize(3, 1) << QSize(1, 1);
        QTest::newRow("0% counts as 1") << M::PERCENT << 0 << 0 << true << QSize(1000, 800) << QSize(10, 8);
        QTest::newRow("250%") << M::PERCENT << 250 << 0 << true << QSize(1000, 800) << QSize(2500, 2000);
        QTest::newRow("longest enlarges") << M::LONGEST_SIDE << 1600 << 0 << true << QSize(1000, 750)
                                          << QSize(1600, 1200);
        QTest::newRow("longest portrait") << M::LONGEST_SIDE << 1600 << 0 << true << QSize(3000, 4000)
                                          << QSize(1200, 1600);
        QTest::newRow("longest 0 counts as 1") << M::LONGEST_SIDE << 0 << 0 << true << QSize(300, 100)
                                               << QSize(1, 1);
        QTest::newRow("longest of empty") << M::LONGEST_SIDE << 10 << 0 << true << QSize(0, 0) << QSize(0, 0);
        QTest::newRow("exact kept aspect") << M::EXACT << 1600 << 1200 << true << QSize(3000, 4000)
                                           << QSize(900, 1200);
        QTest::newRow("exact fit enlarges") << M::EXACT << 1600 << 1200 << true << QSize(800, 600)
                                            << QSize(1600, 1200);
        QTest::newRow("exact stretched") << M::EXACT << 1600 << 1200 << false << QSize(3000, 4000)
                                         << QSize(1600, 1200);
        QTest::newRow("exact zero sides") << M::EXACT << 0 << -5 << false << QSize(30, 40) << QSize(1, 1);
    }

    void size_rule() {
        QFETCH(ResizeMode, mode);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(bool, keep);
        QFETCH(QSize, in);
        QFETCH(QSize, out);
        ResizeSettings s;
        s.mode = mode;
        s.longest_side_px = a;
        s.percent = a;
        s.width_px = a;
        s.height_px = b;
        s.keep_aspect_in_exact = keep;
        const PixelSize got = _compute_new_size({in.width(), in.height()}, s);
        QCOMPARE(QSize(got.width, got.height), out);
    }

    // Upright, and its EXIF block kept but for orientation 1 and the new size.
    void upright_rewrite_keeps_exif_upright() {
        const QByteArray first = fixtures::oriented_jpeg(40, 30, 6);
        const QString p = put("IMG_0042.JPG", first);
        const QDateTime old = QFileInfo(p).lastModified().addSecs(-3600);
        {
            QFile f(p);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        ResizeSettings s;
        s.longest_side_px = 16;
        QCOMPARE(resize_images_to_subfolder({p}, s).counts(), (BatchOutcome::Counts{1, 0}));
        const VImage out = fixtures::load(p);
        QCOMPARE(QSize(out.width(), out.height()), QSize(12, 16));
        QCOMPARE(fixtures::loader(out), QString("jpegload"));
        const QByteArray kept = image_io::exif_of(out);
        QCOMPARE(kept, image_io::exif_for_upright(image_io::exif_of(fixtures::load(dir + "/.morel_originals/IMG_0042.JPG")), 12, 16));
        QCOMPARE(image_io::exif_orientation(kept), 1);
        const QString backup = dir + "/.morel_originals/IMG_0042.JPG";
        QCOMPARE(testenv::read_file(backup), first);
        QCOMPARE(QFileInfo(backup).lastModified(), old);
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"IMG_0042.JPG"});
    }

    // A killed run's hidden temporary in the folder goes with the next
    // batch there, once nothing touched it for a minute; a fresh one and
    // every other file stay.
    void a_batch_sweeps_its_folders_of_stale_temporaries() {
        const QString p = put("IMG_3.jpg", fixtures::jpeg(fixtures::gradient(80, 60, 3)));
        // This process has written there before: its once-per-folder sweep is spent.
        QVERIFY(platform::commit_file(dir + "/earlier.txt", "x", platform::CommitMode::Replace));
        QVERIFY(QFile::remove(dir + "/earlier.txt"));
        platform::testing::force_named_temporaries(true);
        const pid_t child = ::fork();
        if (child == 0) {
            platform::PendingFile old_one(dir + "/IMG_3.jpg");
            platform::PendingFile fresh_one(dir + "/IMG_4.jpg");
            (void)old_one.write("left by a killed run");
            (void)fresh_one.write("left by a killed run");
            ::raise(SIGKILL);
        }
        platform::testing::force_named_temporaries(false);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        const QStringList left = QDir(dir).entryList({"*.morel.tmp"}, QDir::Files | QDir::Hidden, QDir::Name);
        QCOMPARE(left.size(), 2);
        QVERIFY(fixtures::set_mtime(dir + "/" + left[0], QDateTime::currentDateTime().addSecs(-120)));
        testenv::write_file(dir + "/.notes", "someone else's");
        QVERIFY(fixtures::set_mtime(dir + "/.notes", QDateTime::currentDateTime().addSecs(-120)));
        ResizeSettings s;
        s.longest_side_px = 40;
        QCOMPARE(resize_images_to_subfolder({p}, s).counts(), (BatchOutcome::Counts{1, 0}));
        QStringList expected{".notes", left[1], "IMG_3.jpg"};
        expected.sort();
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }

    // Two processes resize one picture at once. The other process takes the
    // rewrite lock first and, while this one waits for it, backs the file up,
    // writes its own picture and records it: this run then finds the file
    // changed and refuses it, so the other picture stays and the backup keeps
    // the true first state (no ".older-1" beside it).
    void a_rewrite_by_another_process_is_refused_and_the_backup_stays_first() {
        const QByteArray first = fixtures::jpeg(fixtures::gradient(80, 60, 3));
        const QByteArray theirs = fixtures::jpeg(fixtures::gradient(40, 30, 3));
        const QString p = put("IMG_7.jpg", first);
        const auto inode = platform::file_stamp(p)->identity.inode;
        int locked[2];
        QVERIFY(::pipe(locked) == 0);
        const pid_t child = ::fork();
        if (child == 0) {
            // The other process: nothing here but the platform's rewrite steps.
            ::close(locked[0]);
            platform::RewriteLock lock(p);
            char byte = lock.held() ? 1 : 0;
            (void)!::write(locked[1], &byte, 1);
            // Waits (boundedly) until this test's resize waits for the lock.
            for (int i = 0; i < 2000 && !flock_waiter_on(inode); ++i) ::usleep(5000);
            if (!platform::backup_once_into(p, MOREL_ORIGINALS_DIRNAME)) ::_exit(3);
            if (!lock.commit(theirs)) ::_exit(4);
            (void)platform::note_rewritten(p, MOREL_ORIGINALS_DIRNAME, theirs);
            ::_exit(0);
        }
        ::close(locked[1]);
        char byte = 0;
        QCOMPARE(::read(locked[0], &byte, 1), ssize_t(1));
        ::close(locked[0]);
        QCOMPARE(byte, char(1));
        ResizeSettings s;
        s.longest_side_px = 20;
        const BatchOutcome r = resize_images_to_subfolder({p}, s);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(r.counts(), (BatchOutcome::Counts{0, 1}));
        QCOMPARE(r.errors.size(), 1);
        QVERIFY2(r.errors.first().text().contains("changed on disk"), qPrintable(r.errors.first().text()));
        QCOMPARE(testenv::read_file(p), theirs);
        QCOMPARE(testenv::read_file(dir + "/.morel_originals/IMG_7.jpg"), first);
        QCOMPARE(QDir(dir + "/.morel_originals").entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"IMG_7.jpg", "IMG_7.jpg.morel_stamp"}));
        // A later run takes the other picture as this program's own: resized,
        // with the first state still the backup.
        QCOMPARE(resize_images_to_subfolder({p}, s).counts(), (BatchOutcome::Counts{1, 0}));
        QCOMPARE(fixtures::load(p).width(), 20);
        QCOMPARE(testenv::read_file(dir + "/.morel_originals/IMG_7.jpg"), first);
    }

    // Through a link, the picture it leads to is resized and backed up
    // beside itself; the link stays a link, and a link listed beside its
    // target in one run is one picture, resized in list order.
    void through_a_link_the_target_is_resized() {
        const QByteArray first = fixtures::jpeg(fixtures::gradient(40, 30, 3));
        QVERIFY(QDir().mkpath(dir + "/real"));
        const QString target = put("real/IMG_1.jpg", first);
        const QString link = dir + "/IMG_1.jpg";
        QVERIFY(QFile::link(target, link));
        ResizeSettings s;
        s.mode = ResizeMode::PERCENT;
        s.percent = 50;
        QCOMPARE(resize_images_to_subfolder({link}, s).counts(), (BatchOutcome::Counts{1, 0}));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(fixtures::load(target).width(), 20);
        QCOMPARE(testenv::read_file(dir + "/real/.morel_originals/IMG_1.jpg"), first);
        QVERIFY(!QFileInfo::exists(dir + "/.morel_originals"));
        QCOMPARE(resize_images_to_subfolder({link, target}, s).counts(), (BatchOutcome::Counts{2, 0}));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(fixtures::load(target).width(), 5);
        QCOMPARE(testenv::read_file(dir + "/real/.morel_originals/IMG_1.jpg"), first);
    }

    void untouched_when_size_holds_data() {
        QTest::addColumn<ResizeMode>("mode");
        QTest::addColumn<int>("value");
        QTest::newRow("100 percent") << ResizeMode::PERCENT << 100;
        QTest::newRow("longest equal upright") << ResizeMode::LONGEST_SIDE << 40;
    }

    void untouched_when_size_holds() {
        QFETCH(ResizeMode, mode);
        QFETCH(int, value);
        const QByteArray bytes = fixtures::oriented_jpeg(40, 30, 6);
        const QString p = put("a.jpg", bytes);
        ResizeSettings s;
        s.mode = mode;
        s.percent = value;
        s.longest_side_px = value;
        QCOMPARE(resize_images_to_subfolder({p}, s).counts(), (BatchOutcome::Counts{1, 0}));
        QCOMPARE(testenv::read_file(p), bytes);
        QVERIFY(!QFileInfo::exists(dir + "/.morel_originals"));
    }

    void backup_kept_once_and_twice_listed_scales_twice() {
        const QByteArray first = fixtures::png(fixtures::gradient(40, 30, 4));
        const QString p = put("scan.final.png", first);
        QCOMPARE(fixtures::load(p).bands(), 4);
        ResizeSettings s;
        s.mode = ResizeMode::PERCENT;
        s.percent = 50;
        QCOMPARE(resize_images_to_subfolder({p, p}, s).counts(), (BatchOutcome::Counts{2, 0}));
        VImage out = fixtures::load(p);
        QCOMPARE(QSize(out.width(), out.height()), QSize(10, 8));  // 7.5 rounds to even
        QCOMPARE(out.bands(), 4);                                  // alpha kept in PNG
        QCOMPARE(resize_images_to_subfolder({p}, s).counts(), (BatchOutcome::Counts{1, 0}));
        QCOMPARE(testenv::read_file(dir + "/.morel_originals/scan.final.png"), first);
    }

    void a_picture_saved_anew_meanwhile_is_kept_data() {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("rewritten in place") << false;
        QTest::newRow("replaced by another file") << true;
    }

    void a_picture_saved_anew_meanwhile_is_kept() {
        // Another program saves the picture while it is scaled: the older
        // picture, scaled, must not go over the newer one.
        QFETCH(bool, replaced);
        const QByteArray first = fixtures::png(fixtures::gradient(40, 30, 3));
        const QByteArray newer = fixtures::png(fixtures::gradient(44, 32, 3));
        const QString p = put("a.png", first);
        bool saved = false;
        platform::testing::set_disk_step_hook([&](platform::testing::DiskStep step) {
            // The first file put in place is the backup; the picture is next.
            if (step != platform::testing::DiskStep::Place || saved) return;
            saved = true;
            if (replaced) {
                testenv::write_file(dir + "/saved.tmp", newer);
                QFile::remove(p);
                QFile::rename(dir + "/saved.tmp", p);
            } else {
                QFile f(p);
                if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(newer);
            }
        });
        ResizeSettings s;
        s.mode = ResizeMode::PERCENT;
        s.percent = 50;
        QList<platform::Error> errors;
        const BatchOutcome result = kept_errors(resize_images_to_subfolder({p}, s), &errors);
        platform::testing::set_disk_step_hook({});
        QVERIFY(saved);
        QCOMPARE(result.counts(), (BatchOutcome::Counts{0, 1}));
        QCOMPARE(testenv::read_file(p), newer);
        QCOMPARE(testenv::read_file(dir + "/.morel_originals/a.png"), first);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].text(),
                 p + ": the file was changed on disk while it was processed; it was left as it is");
    }

    void jpeg_loses_alpha() {
        // PNG content with alpha under a .jpg name: written as a three-band JPEG.
        const QString p = put("odd.jpg", fixtures::png(fixtures::gradient(20, 10, 4)));
        ResizeSettings s;
        s.longest_side_px = 10;
        QCOMPARE(resize_images_to_subfolder({p}, s).counts(), (BatchOutcome::Counts{1, 0}));
        const VImage out = fixtures::load(p);
        QCOMPARE(fixtures::loader(out), QString("jpegload"));
        QCOMPARE(out.bands(), 3);
    }

    void structural_failures_data() {
        QTest::addColumn<QString>("case_name");
        QTest::newRow("write fails before the rename") << "tmp";
        QTest::newRow("file in the backup folder's place") << "backup";
        QTest::newRow("damaged image among good ones") << "damaged";
    }

    void structural_failures() {
        QFETCH(QString, case_name);
        const QByteArray good = fixtures::jpeg(fixtures::gradient(40, 30, 3));
        const QString a = put("a.jpg", good);
        const QString b = put("b.jpg", good);
        const QString folder = dir + "/sub";
        QVERIFY(QDir().mkpath(folder));
        ResizeSettings s;
        s.longest_side_px = 20;
        const QStringList paths{a, folder, dir + "/missing.jpg", b};
        testenv::StderrCapture capture;
        QList<platform::Error> errors;
        if (case_name == "tmp") {
            // A folder named like a temporary file is no obstacle; a write that
            // fails before its rename leaves every image as it was.
            QVERIFY(QDir().mkpath(dir + "/b.morel_tmp.jpg"));
            platform::testing::fail_before_rename(true);
            const BatchOutcome r = kept_errors(resize_images_to_subfolder(paths, s), &errors);
            platform::testing::fail_before_rename(false);
            QCOMPARE(r.counts(), (BatchOutcome::Counts{0, 4}));
            QCOMPARE(testenv::read_file(a), good);
            QCOMPARE(testenv::read_file(b), good);
            QVERIFY(QFileInfo(dir + "/b.morel_tmp.jpg").isDir());
        } else if (case_name == "backup") {
            // No backup, no rewrite: both images fail untouched, with the cause.
            testenv::write_file(dir + "/.morel_originals", "not a folder");
            QCOMPARE(kept_errors(resize_images_to_subfolder(paths, s), &errors).counts(), (BatchOutcome::Counts{0, 4}));
            QCOMPARE(testenv::read_file(a), good);
            QCOMPARE(testenv::read_file(b), good);
            QCOMPARE(errors.size(), 4);
            QCOMPARE(errors[0].path(), a);
            QVERIFY2(errors[0].text().startsWith(a + ": could not back up: "), qPrintable(errors[0].text()));
            QVERIFY2(errors[0].text().contains(".morel_originals"), qPrintable(errors[0].text()));
            QVERIFY2(errors[3].text().startsWith(b + ": could not back up: "), qPrintable(errors[3].text()));
            QCOMPARE(capture.text(), QString());
        } else {
            testenv::write_file(a, good.left(good.size() / 2));
            QCOMPARE(kept_errors(resize_images_to_subfolder(paths, s), &errors).counts(), (BatchOutcome::Counts{1, 3}));
            QCOMPARE(testenv::read_file(a), good.left(good.size() / 2));
            QVERIFY(!QFileInfo::exists(dir + "/.morel_originals/a.jpg"));
            QCOMPARE(errors[0].path(), a);
        }
        // Every failure is named, the folder and the missing file included.
        QCOMPARE(errors.size(), case_name == "damaged" ? 3 : 4);
        const auto entry_of = [&](const QString& path) {
            for (const auto& e : errors)
                if (e.path() == path) return e.text();
            return QString();
        };
        QCOMPARE(entry_of(folder), folder + ": is a folder");
        QCOMPARE(entry_of(dir + "/missing.jpg"), dir + "/missing.jpg: No such file or directory");
        for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!platform::is_pending_temporary_name(name), qPrintable(name));
    }

    // A JPEG decoded at a reduced scale must stay within 40 dB of scaling the
    // full-size image with Lanczos3.
    void jpeg_shrink_on_load_keeps_quality_data() {
        QTest::addColumn<int>("longest");
        QTest::newRow("factor 8") << 150;
        QTest::newRow("factor 4") << 300;
        QTest::newRow("factor 3") << 400;
    }

    void jpeg_shrink_on_load_keeps_quality() {
        QFETCH(int, longest);
        VImage texture = fixtures::gradient(1200, 800, 3);
        texture = (texture + VImage::gaussnoise(1200, 800, VImage::option()->set("sigma", 25.0))
                                 .gaussblur(1.5))
                      .cast(VIPS_FORMAT_UCHAR)
                      .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        const QString p = put("t.jpg", fixtures::jpeg(texture, 95));
        const VImage full = fixtures::load(p);
        const PixelSize target = _compute_new_size({1200, 800}, ResizeSettings{ResizeMode::LONGEST_SIDE, longest});
        const VImage reference = image_io::resize_exact(full, {target.width, target.height});
        ResizeSettings s;
        s.longest_side_px = longest;
        QCOMPARE(resize_images_to_subfolder({p}, s).counts(), (BatchOutcome::Counts{1, 0}));
        // Compare what was scaled, before the final JPEG encode: decode both
        // through the same encoder at a high quality.
        const VImage written = fixtures::load(p);
        const QByteArray coded = image_io::encode_jpeg(reference, 92, true);
        const VImage ref_coded = VImage::new_from_buffer(coded.constData(), size_t(coded.size()), "").copy_memory();
        QVERIFY2(image_io::psnr(written, ref_coded) >= 40.0, qPrintable(QString::number(image_io::psnr(written, ref_coded))));
    }

    // The backup must exist before the image is rewritten; when it cannot be
    // made the image stays byte for byte as it was, counted as failed with the
    // cause.
    void failed_backup_leaves_the_original_data() {
        QTest::addColumn<QString>("case_name");
        QTest::addColumn<QString>("cause");
        QTest::newRow("backup entry is a link") << "entry_link" << "backup is a symbolic link";
        QTest::newRow("backup folder is a link") << "folder_link" << "backup folder is a symbolic link";
        QTest::newRow("disk nearly full") << "full" << "No space left on device";
        QTest::newRow("read-only file system") << "read_only" << "Read-only file system";
    }

    void failed_backup_leaves_the_original() {
        QFETCH(QString, case_name);
        QFETCH(QString, cause);
        QString folder = dir;
        std::unique_ptr<testenv::SmallFileSystem> small;
        if (case_name == "full" || case_name == "read_only") {
            folder = dir + "/small";
            small = std::make_unique<testenv::SmallFileSystem>(folder, 512 * 1024);
            if (!small->mounted()) {
                // Without a tmpfs, a write that fails inside the backup copy.
                QVERIFY(QDir().mkpath(folder));
                cause = "could not back up";
            }
        }
        // Noise keeps the original large and its 40-pixel copy small.
        VImage noisy = (fixtures::gradient(500, 400, 3) +
                        VImage::gaussnoise(500, 400, VImage::option()->set("sigma", 60.0)))
                           .cast(VIPS_FORMAT_UCHAR)
                           .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        const QByteArray original = fixtures::jpeg(noisy, 95);
        QVERIFY(original.size() > 100 * 1024);
        const QString p = folder + "/big.jpg";
        testenv::write_file(p, original);
        if (case_name == "entry_link") {
            testenv::write_file(dir + "/elsewhere.jpg", "other");
            QVERIFY(QDir().mkpath(dir + "/.morel_originals"));
            QVERIFY(QFile::link(dir + "/elsewhere.jpg", dir + "/.morel_originals/big.jpg"));
        } else if (case_name == "folder_link") {
            QVERIFY(QDir().mkpath(dir + "/elsewhere"));
            QVERIFY(QFile::link(dir + "/elsewhere", dir + "/.morel_originals"));
        } else if (case_name == "full" && small->mounted()) {
            // Room for the small new image, none for the full-size backup.
            QVERIFY(small->fill_leaving(48 * 1024));
        } else if (case_name == "read_only" && small->mounted()) {
            QVERIFY(small->make_read_only());
        }
        ResizeSettings s;
        s.longest_side_px = 40;
        QList<platform::Error> errors;
        if (small && !small->mounted()) platform::testing::fail_before_rename(true);
        const BatchOutcome r = kept_errors(resize_images_to_subfolder({p}, s), &errors);
        platform::testing::fail_before_rename(false);
        QCOMPARE(r.counts(), (BatchOutcome::Counts{0, 1}));
        QCOMPARE(testenv::read_file(p), original);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].text().startsWith(p + ": could not back up: "), qPrintable(errors[0].text()));
        QVERIFY2(errors[0].text().contains(cause), qPrintable(errors[0].text()));
        if (case_name == "entry_link") QCOMPARE(testenv::read_file(dir + "/elsewhere.jpg"), QByteArray("other"));
        if (case_name == "folder_link") QVERIFY(QDir(dir + "/elsewhere").isEmpty());
    }

    // A picture over the pixel limit is refused from its header: nothing is
    // decoded, backed up or written, and the others go on.
    void oversized_image_refused_from_its_header() {
        const QByteArray huge = testenv::black_png(40000, 40000);
        QVERIFY(huge.size() < 5 * 1024 * 1024);
        const QString big = put("big.png", huge);
        const QString small = put("small.jpg", fixtures::jpeg(fixtures::gradient(40, 30, 3)));
        ResizeSettings s;
        s.longest_side_px = 20;
        QList<platform::Error> errors;
        QCOMPARE(kept_errors(resize_images_to_subfolder({big, small}, s), &errors).counts(), (BatchOutcome::Counts{1, 1}));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].text(), big + ": image too large (40000 x 40000 pixels; at most 250 megapixels)");
        QCOMPARE(testenv::read_file(big), huge);
        QVERIFY(!QFileInfo::exists(dir + "/.morel_originals/big.png"));
        QCOMPARE(fixtures::load(small).width(), 20);
        const qint64 peak = testenv::peak_rss_bytes();
        QVERIFY2(peak < 500LL * 1024 * 1024, qPrintable(QString::number(peak >> 20) + " MB"));
    }

    // A FIFO named like an image is never opened (an open would wait for a
    // writer for ever): it fails with its cause and the batch goes on.
    void fifo_among_good_files() {
        const QByteArray good = fixtures::jpeg(fixtures::gradient(40, 30, 3));
        const QString a = put("a.jpg", good);
        const QString fifo = dir + "/x.jpg";
        QVERIFY(testenv::make_fifo(fifo));
        const QString b = put("b.jpg", good);
        ResizeSettings s;
        s.longest_side_px = 20;
        QList<platform::Error> errors;
        auto run = std::async(std::launch::async, [&] { return kept_errors(resize_images_to_subfolder({a, fifo, b}, s), &errors); });
        // A reader stuck on the FIFO is let go, so a regression fails here
        // instead of hanging the test.
        bool stuck = false;
        for (int i = 0; i < 120 && run.wait_for(std::chrono::milliseconds(500)) != std::future_status::ready; ++i) {
            stuck = i >= 60;
            if (stuck) testenv::release_fifo(fifo);
        }
        const BatchOutcome r = run.get();
        QVERIFY2(!stuck, "the batch waited on the FIFO");
        QCOMPARE(r.counts(), (BatchOutcome::Counts{2, 1}));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].path(), fifo);
        QCOMPARE(errors[0].text(), fifo + ": not a regular file");
        QCOMPARE(fixtures::load(a).width(), 20);
        QCOMPARE(fixtures::load(b).width(), 20);
    }

    void empty_list() {
        QCOMPARE(resize_images_to_subfolder({}, ResizeSettings{}).counts(), (BatchOutcome::Counts{0, 0}));
    }
};

MOREL_TEST_MAIN(TestOpsResize)
#include "test_ops_resize.moc"
