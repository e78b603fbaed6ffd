// Saving, the one-time backup and revert, in temporary folders.
#include "app/imagemgr/viewer/edit_session.h"
#include "app/platform/backups.h"
#include "app/platform/safe_files.h"
#include "../image_fixtures.h"
#include "image/image_encode.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>

using fixtures::same_pixels;

namespace {

// Encodes the picture in memory through a QBuffer over the array, so a test can hold the exact
// bytes a file started with. PNG loses nothing, so pixels decoded from these bytes can be compared
// exactly.
QByteArray png_bytes(const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// An image file on disk and a session loaded from it.
struct Photo {
    QString path;
    // The file's first content. Backups and reverted files are compared with these bytes, which is
    // stricter than comparing pixels: a re-encoded copy of the same picture would fail.
    QByteArray bytes;
    EditSession session;
};

// The file is written before the session is loaded, because a session later compares the file with
// its state at loading and refuses to save over a changed one. Different seeds give different
// photos of the same 16 x 12 size.
Photo make_photo(const QString& path, int seed = 1) {
    Photo p;
    p.path = path;
    const QImage img = fixtures::pattern(16, 12, seed);
    p.bytes = png_bytes(img);
    testenv::write_file(path, p.bytes);
    p.session.load_from_pil(img, path);
    return p;
}

// The folder name is spelled out here instead of being taken from the session, so a changed backup
// location shows up as failing tests.
QString originals(const QString& dir) { return dir + "/.morel_originals"; }

}  // namespace

// The tests drive an EditSession through load, edit, save_overwrite and revert_overwrite, then
// read the picture and its backup back from disk. Qt Test runs each private slot as a test, except
// those ending in _data, which fill the rows for the slot they are named after. A test that
// touches the disk makes its own temporary folder, so no picture or backup passes from one row to
// the next.
class TestEditSessionFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void first_save_makes_backup() {
        QTemporaryDir dir;
        Photo p = make_photo(dir.filePath("photo.png"));
        p.session.apply_flip_h();
        QVERIFY(p.session.commit_tuning(p.session.preview(), {{"Exposure", 12}}));
        const platform::Status r = p.session.save_overwrite();
        QVERIFY2(r.ok(), qPrintable(r.text()));
        // The backup must hold the bytes that were on disk before the save, so it has to be copied
        // from the file before the new picture is written there.
        QCOMPARE(testenv::read_file(originals(dir.path()) + "/photo.png"), p.bytes);
        QVERIFY(same_pixels(QImage(p.path), p.session.preview()));
        // A save moves the session's starting point: the saved picture becomes the original, so
        // nothing counts as unsaved although edits were made since loading.
        QVERIFY(!p.session.dirty());
        QVERIFY(same_pixels(p.session.original(), p.session.preview()));
        QCOMPARE(p.session.tuning().value("Exposure"), 12.0);  // a save keeps the tuning
        // Revert rests on the backup on disk and not on unsaved edits, so it is offered even right
        // after a save, when the session is clean.
        QVERIFY(p.session.can_revert());
        // Later saves, in this session or a new one, keep the first state.
        p.session.apply_flip_v();
        QVERIFY(p.session.save_overwrite(true).ok());
        // A session that took no part in the first save must still recognise the backup as this
        // picture's, or it would replace it with the already flipped file.
        EditSession later;
        later.load_from_pil(QImage(p.path), p.path);
        later.apply_rotate_left();
        QVERIFY(later.save_overwrite().ok());
        QCOMPARE(testenv::read_file(later.get_original_path()), p.bytes);
    }

    void a_file_saved_anew_elsewhere_is_never_written_over_data() {
        QTest::addColumn<QString>("how");
        // A truncating write keeps the same file under the name, while a remove and rename puts a
        // different file there. Detection has to work for both, since programs save in either way.
        QTest::newRow("rewritten in place") << "rewrite";
        QTest::newRow("replaced by another file") << "replace";
    }

    void a_file_saved_anew_elsewhere_is_never_written_over() {
        // Another program saves the picture while the viewer holds it: the
        // viewer's save would put the older picture over the newer one.
        QFETCH(QString, how);
        QTemporaryDir dir;
        Photo p = make_photo(dir.filePath("photo.png"));
        // This save also renews what the session knows of the file. If it kept the state from
        // loading, its own write would look like a foreign change and the next save would be
        // refused.
        QVERIFY(p.session.save_overwrite().ok());  // its own saves are no change from outside
        const QByteArray newer = png_bytes(fixtures::pattern(20, 10, 7));
        if (how == "rewrite") {
            // The QFile is local to this block, so it is closed and its data flushed before the
            // session looks at the file again.
            QFile f(p.path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(newer);
        } else {
            testenv::write_file(dir.filePath("saved.tmp"), newer);
            // QFile::rename does not replace an existing file, so the old one has to be removed
            // first.
            QVERIFY(QFile::remove(p.path) && QFile::rename(dir.filePath("saved.tmp"), p.path));
        }
        p.session.apply_flip_h();
        const platform::Status r = p.session.save_overwrite();
        QVERIFY(!r.ok());
        // The whole text is compared, path included, because it has to tell the user which file
        // was refused and that it was not touched.
        QCOMPARE(r.text(), "Cannot save '" + p.path +
                              "': the file was changed on disk since it was opened; the file is left as it is");
        QCOMPARE(testenv::read_file(p.path), newer);
        // A refused save must not mark the edits as saved; the flip is still pending in the
        // session.
        QVERIFY(p.session.dirty());
        // Opened anew, it saves again.
        p.session.load_from_pil(QImage(p.path), p.path);
        p.session.apply_flip_h();
        QVERIFY(p.session.save_overwrite().ok());
    }

    void changed_since_opening_is_refused_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("backed_up");
        QTest::newRow("rewritten in place, no backup yet") << "rewrite" << false;
        QTest::newRow("rewritten in place, backup there") << "rewrite" << true;
        // The backup matters because a save that finds one has no copy to make, and the check for
        // a changed file must not depend on that step.
        QTest::newRow("replaced by another file, backup there") << "replace" << true;
    }

    void changed_since_opening_is_refused() {
        // The stamp is taken when the picture is opened: the very first save
        // of a session, with the backup from an earlier one, refuses too.
        QFETCH(QString, how);
        QFETCH(bool, backed_up);
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.png");
        testenv::write_file(path, png_bytes(fixtures::pattern(16, 12, 1)));
        // The earlier session saves once and goes out of scope, leaving an edited file with its
        // backup. The session under test then opens that file without having written to it itself.
        if (backed_up) {
            EditSession earlier;
            earlier.load_from_pil(QImage(path), path);
            earlier.apply_flip_h();
            QVERIFY(earlier.save_overwrite().ok());
        }
        // Read before the refused save and compared afterwards. In the row without a backup this
        // is what the helper returns for a missing file, so a backup made by the refused save
        // would show as a difference.
        const QByteArray backup_before = testenv::read_file(originals(dir.path()) + "/photo.png");
        EditSession s;
        s.load_from_pil(QImage(path), path);
        const QByteArray newer = png_bytes(fixtures::pattern(20, 10, 7));
        if (how == "rewrite") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(newer);
        } else {
            testenv::write_file(dir.filePath("saved.tmp"), newer);
            QVERIFY(QFile::remove(path) && QFile::rename(dir.filePath("saved.tmp"), path));
        }
        s.apply_rotate_right();
        const platform::Status r = s.save_overwrite();
        QVERIFY(!r.ok());
        QCOMPARE(r.text(), "Cannot save '" + path +
                              "': the file was changed on disk since it was opened; the file is left as it is");
        QCOMPARE(testenv::read_file(path), newer);
        QCOMPARE(testenv::read_file(originals(dir.path()) + "/photo.png"), backup_before);
        // Nor is it reverted over.
        if (backed_up) {
            // Revert writes over the picture just as a save does, so it has to make the same
            // check; otherwise the old backup would replace the newer file.
            QVERIFY(!s.revert_overwrite().ok());
            QCOMPARE(testenv::read_file(path), newer);
        }
    }

    void a_new_picture_under_an_old_name_gets_its_own_backup() {
        // A shoot copied over an edited one: Revert must bring back the new
        // photo's first state, never the old photo over it.
        QTemporaryDir dir;
        // Both photos are 16 x 12 and differ only in their seed, 1 against 9, so the session
        // cannot tell them apart by name or picture size.
        Photo old_photo = make_photo(dir.filePath("photo.png"), 1);
        old_photo.session.apply_flip_h();
        QVERIFY(old_photo.session.save_overwrite().ok());
        const QByteArray shoot = png_bytes(fixtures::pattern(16, 12, 9));
        testenv::write_file(dir.filePath("copied.tmp"), shoot);
        // Only the picture is exchanged. The old photo's backup stays in place under the name that
        // the new photo's backup will need.
        QVERIFY(QFile::remove(old_photo.path) && QFile::rename(dir.filePath("copied.tmp"), old_photo.path));

        EditSession s;
        s.load_from_pil(QImage(old_photo.path), old_photo.path);
        QVERIFY(!s.can_revert());  // the backup there is the old photo's
        s.apply_sepia();
        QVERIFY(s.save_overwrite().ok());
        // The save has to free the plain name first: the old photo's backup moves to
        // photo.older-1.png and the new photo's first state becomes photo.png. Neither may be
        // lost, as each is the one unedited copy of its picture.
        QCOMPARE(testenv::read_file(s.get_original_path()), shoot);
        QCOMPARE(testenv::read_file(originals(dir.path()) + "/photo.older-1.png"), old_photo.bytes);
        QVERIFY(s.can_revert());
        QVERIFY(s.revert_overwrite().ok());
        // Revert writes the backup's bytes back as they are, so the result equals the copied file
        // exactly and not just in its pixels.
        QCOMPARE(testenv::read_file(old_photo.path), shoot);
        // Reverted, it is still the picture its backup belongs to.
        s.load_from_pil(QImage(old_photo.path), old_photo.path);
        QVERIFY(s.can_revert());
        s.apply_flip_v();
        QVERIFY(s.save_overwrite().ok());
        QCOMPARE(testenv::read_file(s.get_original_path()), shoot);
        // A second set-aside copy would mean that the reverted file was taken for yet another new
        // photo. The backup has to stay tied to the picture through a revert, a reload and a
        // further save.
        QVERIFY(!QFileInfo::exists(originals(dir.path()) + "/photo.older-2.png"));
    }

    void older_backup_is_left_alone() {
        QTemporaryDir dir;
        Photo p = make_photo(dir.filePath("photo.png"));
        // The in-place resize kept its first state and recorded its own write.
        testenv::write_file(originals(dir.path()) + "/photo.png", "resize backup");
        // Tells the platform layer that the current bytes are a write of the program itself, so
        // the backup already there counts as this picture's. Without that record the save would
        // treat it as another photo's and move it aside, as happens with a new picture under an
        // old name.
        QVERIFY(platform::note_rewritten(p.path, ".morel_originals", p.bytes));
        p.session.apply_flip_h();
        QVERIFY(p.session.save_overwrite().ok());
        QCOMPARE(testenv::read_file(originals(dir.path()) + "/photo.png"), QByteArray("resize backup"));
    }

    void backups_per_folder_and_extension() {
        QTemporaryDir dir;
        Photo png = make_photo(dir.filePath("photo.png"), 1);
        Photo bmp;
        bmp.path = dir.filePath("photo.bmp");
        // These bytes are no real bitmap. It does not matter, because the session gets its pixels
        // separately and the backup is a plain copy of whatever the file holds.
        bmp.bytes = "BM fake bytes";
        testenv::write_file(bmp.path, bmp.bytes);
        bmp.session.load_from_pil(fixtures::pattern(5, 5), bmp.path);
        Photo other = make_photo(dir.filePath("sub/photo.png"), 2);
        // The loop goes over pointers so that the three sessions themselves are saved, not copies
        // of them. All saves come before the checks, so a backup overwritten by a later save would
        // be noticed. The names are close on purpose: photo.png and photo.bmp share a stem, and
        // the two photo.png files share a full name in different folders.
        for (Photo* p : {&png, &bmp, &other}) QVERIFY(p->session.save_overwrite().ok());
        QCOMPARE(testenv::read_file(originals(dir.path()) + "/photo.png"), png.bytes);
        QCOMPARE(testenv::read_file(originals(dir.path()) + "/photo.bmp"), bmp.bytes);
        QCOMPARE(testenv::read_file(originals(dir.filePath("sub")) + "/photo.png"), other.bytes);
    }

    void save_without_edits_still_writes() {
        QTemporaryDir dir;
        Photo p = make_photo(dir.filePath("photo.png"));
        // A PNG reader stops at the end chunk, so the picture still loads with bytes after it.
        // They mark the file: if they are gone after the save, it was really written again.
        testenv::write_file(p.path, p.bytes + "trailing");  // the re-encode drops this
        p.session.load_from_pil(QImage(p.path), p.path);     // opened as it now is
        // No edit is pending here, yet the save must not be skipped as needless. It makes the
        // backup as well, with the trailing bytes in it.
        QVERIFY(p.session.save_overwrite().ok());
        QCOMPARE(testenv::read_file(p.session.get_original_path()), p.bytes + "trailing");
        QVERIFY(testenv::read_file(p.path) != p.bytes + "trailing");
    }

    void not_ready_writes_nothing() {
        QTemporaryDir dir;
        Photo p = make_photo(dir.filePath("photo.png"));
        EditSession no_path;
        no_path.load_from_pil(fixtures::pattern(3, 3), QString());
        // Without a path there is nowhere to write, so the save fails although the session holds a
        // picture.
        QVERIFY(!no_path.save_overwrite().ok());
        EditSession empty;
        empty.load(QImage(), p.path, std::nullopt);  // a file but no picture
        const platform::Status r = empty.save_overwrite();
        QVERIFY(!r.ok());
        // This refusal carries no text, unlike a failed write, whose message names the file. A
        // caller can tell the two apart by that.
        QVERIFY(r.text().isEmpty());
        // The check for a picture has to come before the backup step, or a refused save would
        // leave an empty backup folder behind.
        QVERIFY(!QFileInfo::exists(originals(dir.path())));
        QCOMPARE(testenv::read_file(p.path), p.bytes);
    }

    void originals_folder_blocked_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain file") << "file";
        QTest::newRow("folder is a link") << "folder link";
        QTest::newRow("backup is a link") << "backup link";
    }
    void originals_folder_blocked() {
        // The save goes on without a backup; nothing is written through a link
        // and revert never reads foreign bytes through one.
        QFETCH(QString, kind);
        // The second folder stands for a place outside the picture's own, where a link could lead.
        // It lets the test see whether anything was written or read there.
        QTemporaryDir dir, elsewhere;
        Photo p = make_photo(dir.filePath("photo.png"));
        const QString foreign = elsewhere.filePath("photo.png");
        if (kind == "file") testenv::write_file(originals(dir.path()), "not a folder");
        if (kind == "folder link") QVERIFY(QFile::link(elsewhere.path(), originals(dir.path())));
        if (kind == "backup link") {
            QVERIFY(QDir().mkpath(originals(dir.path())));
            testenv::write_file(foreign, "foreign bytes");
            QVERIFY(QFile::link(foreign, originals(dir.path()) + "/photo.png"));
        }
        p.session.apply_flip_h();
        // A missing backup must not stop the user from saving, so the blocked folder is not
        // reported as an error here. The price is shown by the next checks: there is nothing to
        // revert to.
        QVERIFY(p.session.save_overwrite().ok());
        QVERIFY(same_pixels(QImage(p.path), p.session.preview()));
        QVERIFY(!p.session.can_revert());
        const QByteArray saved = testenv::read_file(p.path);
        // The call has to refuse by itself even though can_revert already said no. In the backup
        // link row, following the link would put the foreign bytes into the picture.
        QVERIFY(!p.session.revert_overwrite().ok());
        QCOMPARE(testenv::read_file(p.path), saved);
        // A failed revert keeps the picture loaded, whereas a successful one leaves the session
        // not ready.
        QVERIFY(p.session.ready());
        if (kind == "folder link") QVERIFY(!QFileInfo::exists(foreign));
        if (kind == "backup link") QCOMPARE(testenv::read_file(foreign), QByteArray("foreign bytes"));
    }

    void encoder_failure_keeps_file_and_edits_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown extension") << "photo.xyz";
        QTest::newRow("no extension") << "photo";
        // The first two names fail for want of a known format. This one names a good format and
        // fails on the disk instead, so both kinds of failure are covered.
        QTest::newRow("folder in the file's place") << "folder.png";
    }
    void encoder_failure_keeps_file_and_edits() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The inner folder gives the test something to look for afterwards: if it is still there,
        // the save neither removed nor replaced the folder.
        if (name == "folder.png") QVERIFY(QDir().mkpath(path + "/inside"));
        else testenv::write_file(path, "old bytes");
        EditSession s;
        s.load_from_pil(fixtures::pattern(6, 4), path);
        s.apply_rotate_right();
        const QImage edited = s.preview();
        const platform::Status r = s.save_overwrite();
        QVERIFY(!r.ok());
        QVERIFY2(r.text().contains(path), qPrintable(r.text()));
        // One rotation was made and one undo step must remain. The original must not move to the
        // edited picture either, since that would make the session look saved.
        QCOMPARE(int(s.undo_stack().size()), 1);
        QVERIFY(same_pixels(s.preview(), edited));
        QVERIFY(!same_pixels(s.original(), edited));
        if (name == "folder.png") QVERIFY(QFileInfo(path + "/inside").isDir());
        else QCOMPARE(testenv::read_file(path), QByteArray("old bytes"));
    }

    void permissions_are_kept() {
        QTemporaryDir dir;
        Photo p = make_photo(dir.filePath("photo.png"));
        // This is mode 0640: read and write for the owner, read for the group, nothing for others.
        // Qt reports the owner's rights a second time as the User flags when the owner asks, so
        // both sets are given or the comparison would fail.
        const QFileDevice::Permissions perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(p.path, perms));
        // The save brings in its new content by a rename, and a renamed file has its own
        // permissions. They must be set to those of the file it replaces.
        QVERIFY(p.session.save_overwrite().ok());
        QCOMPARE(QFile::permissions(p.path), perms);
    }

    void formats_by_extension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("jpg") << "a.jpg" << false;
        // The extension must be matched without regard to case, as many cameras write upper-case
        // names.
        QTest::newRow("upper-case JPEG") << "a.JPEG" << false;
        QTest::newRow("png") << "a.png" << true;
        QTest::newRow("tif") << "a.tif" << true;
        QTest::newRow("gif through libvips") << "a.gif" << false;
    }
    void formats_by_extension() {
        QFETCH(QString, name);
        QFETCH(bool, lossless);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The content is a placeholder that is no picture in any format. The encoder is chosen by
        // the path's extension, not by what the file holds.
        testenv::write_file(path, "x");
        EditSession s;
        s.load_from_pil(fixtures::solid(8, 6, 200, 40, 40), path);
        const platform::Status r = s.save_overwrite();
        QVERIFY2(r.ok(), qPrintable(r.text()));
        const QImage back(path);
        // This also proves that the file could be read, because a null QImage has the size 0 x 0.
        // Rows not marked lossless stop here, as their pixels need not match exactly.
        QCOMPARE(back.size(), QSize(8, 6));
        if (lossless) QVERIFY(same_pixels(back, s.preview()));
    }

    // One GIF saver: the viewer's save writes what the batch converter
    // writes for the same pixels.
    void gif_is_the_converters_file_data() {
        QTest::addColumn<QImage>("image");
        QTest::newRow("colour") << fixtures::pattern(40, 30, 3);
        QTest::newRow("grey") << fixtures::pattern(40, 30, 5).convertToFormat(QImage::Format_Grayscale8);
        QTest::newRow("with alpha") << fixtures::pattern(40, 30, 7).convertToFormat(QImage::Format_ARGB32);
    }
    void gif_is_the_converters_file() {
        QFETCH(QImage, image);
        // The path serves to pick the encoder by its extension; the folder need not exist, since
        // encoding returns the bytes and writes no file.
        const platform::Result<QByteArray> encoded = EditSession::encode_for_path(image, QStringLiteral("/nowhere/a.gif"));
        QVERIFY2(encoded.ok(), qPrintable(encoded.ok() ? QString() : encoded.error().text()));
        const QByteArray& ours = encoded.value();
        // The converter gets RGB888 pixels in all three rows, so the viewer's file must not change
        // because its picture came in as grey or with an alpha channel.
        const QByteArray converter =
            image_io::encode_gif(image_io::from_qimage(image.convertToFormat(QImage::Format_RGB888)));
        QVERIFY(ours == converter);
    }

    // A picture with transparency keeps it through every edit and the save:
    // a transparent corner stays transparent wherever the edit takes it.
    void alpha_is_kept_through_edits_and_saves_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("edit");
        // Where the transparent top-left corner of a 160 x 120 picture lies after the edit.
        QTest::addColumn<QPoint>("corner");
        // Four formats with nine edits each make 36 rows. Turned left, the 160 x 120 picture
        // becomes 120 x 160 and its top-left pixel lands at (0, 159); turned right, it lands at
        // (119, 0). The upscaled row looks at (2, 2), which is well inside the doubled transparent
        // block and away from blending at its edge.
        for (const char* name : {"photo.png", "photo.webp", "photo.tif", "photo.gif"}) {
            QTest::addRow("%s, turned left", name) << name << "left" << QPoint(0, 159);
            QTest::addRow("%s, turned right", name) << name << "right" << QPoint(119, 0);
            QTest::addRow("%s, flipped", name) << name << "flip" << QPoint(159, 0);
            QTest::addRow("%s, cropped", name) << name << "crop" << QPoint(0, 0);
            QTest::addRow("%s, upscaled", name) << name << "upscale" << QPoint(2, 2);
            QTest::addRow("%s, tuned", name) << name << "tuning" << QPoint(0, 0);
            QTest::addRow("%s, sepia", name) << name << "sepia" << QPoint(0, 0);
            QTest::addRow("%s, auto contrast", name) << name << "contrast" << QPoint(0, 0);
            QTest::addRow("%s, watermarked", name) << name << "text" << QPoint(0, 0);
        }
    }
    void alpha_is_kept_through_edits_and_saves() {
        QFETCH(QString, name);
        QFETCH(QString, edit);
        QFETCH(QPoint, corner);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QImage img = fixtures::pattern(160, 120, 3).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) img.setPixel(x, y, qRgba(10, 20, 30, 0));
        // One half-transparent pixel in the opposite corner, so that an encoder or edit that
        // reduces alpha to fully on or off is noticed.
        img.setPixel(159, 119, qRgba(200, 100, 50, 128));
        if (name.endsWith(".gif"))  // Qt writes no GIF: the image library's one saver
            testenv::write_file(path, image_io::encode_gif(image_io::from_qimage(img.convertToFormat(QImage::Format_RGBA8888))));
        else
            QVERIFY(img.save(path));
        EditSession s;
        s.load_from_pil(QImage(path), path);
        // Checked before the edit, so that a later loss of alpha can be blamed on the edit or the
        // save and not on the way the test file was made or read.
        QVERIFY(s.preview().hasAlphaChannel());
        if (edit == "left") s.apply_rotate_left();
        if (edit == "right") s.apply_rotate_right();
        if (edit == "flip") s.apply_flip_h();
        // The middle of this 100 x 80 crop is (50, 40), just outside the transparent block of 0 to
        // 39, so the later check for an opaque middle still holds.
        if (edit == "crop") QVERIFY(s.commit_crop(s.preview(), {0, 0, 100, 80}));
        if (edit == "upscale") s.apply_upscale_2x();
        if (edit == "tuning") QVERIFY(s.commit_tuning(s.preview(), {{"Exposure", 30}, {"Contrast", 20}}));
        if (edit == "sepia") s.apply_sepia();
        if (edit == "contrast") s.apply_auto_contrast();
        if (edit == "text") QVERIFY(s.apply_text_watermark("Lot 7"));
        QVERIFY(s.dirty());
        QVERIFY2(s.preview().hasAlphaChannel(), qPrintable(edit));
        const platform::Status r = s.save_overwrite();
        QVERIFY2(r.ok(), qPrintable(r.text()));
        const QImage read(path);
        QVERIFY(!read.isNull());
        QVERIFY2(read.hasAlphaChannel(), qPrintable(name));
        const QImage saved = read.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(saved.size(), s.preview().size());
        QCOMPARE(qAlpha(saved.pixel(corner)), 0);
        // The opaque middle stays opaque.
        QCOMPARE(qAlpha(saved.pixel(saved.width() / 2, saved.height() / 2)), 255);
        // The same as the session holds it, alpha for alpha.
        const QImage held = s.preview().convertToFormat(QImage::Format_ARGB32);
        // GIF knows pixels that are either transparent or opaque, so alpha 128 cannot come back
        // from it; that format is left out of the exact comparison.
        for (int y = 0; y < saved.height(); ++y)
            for (int x = 0; x < saved.width(); ++x)
                if (name != "photo.gif") QCOMPARE(qAlpha(saved.pixel(x, y)), qAlpha(held.pixel(x, y)));
    }

    // Through a symbolic link: the picture it leads to is saved and reverted,
    // its backup beside it, and the link stays a link.
    void a_link_is_written_through() {
        QTemporaryDir root;
        // Link and target lie in different folders, which shows beside which of them the backup is
        // made.
        QVERIFY(QDir(root.path()).mkpath("pictures") && QDir(root.path()).mkpath("album"));
        const QString target = root.filePath("pictures/photo.png");
        const QString link = root.filePath("album/photo.png");
        const QByteArray first = png_bytes(fixtures::pattern(16, 12, 4));
        testenv::write_file(target, first);
        QVERIFY(QFile::link(target, link));
        EditSession s;
        s.load_from_pil(QImage(link), link);
        s.apply_flip_h();
        const platform::Status r = s.save_overwrite();
        QVERIFY2(r.ok(), qPrintable(r.text()));
        // Replacing the file at the given path would turn the link into an ordinary file and leave
        // the target unedited. The path has to be resolved before the write.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(same_pixels(QImage(target), s.preview()));
        QCOMPARE(testenv::read_file(root.filePath("pictures/.morel_originals/photo.png")), first);
        QVERIFY(!QFileInfo::exists(root.filePath("album/.morel_originals")));
        // A second save sees its own write on the target, not a change by another program.
        s.apply_flip_v();
        const platform::Status again = s.save_overwrite();
        QVERIFY2(again.ok(), qPrintable(again.text()));
        QVERIFY(s.can_revert());
        const platform::Status reverted = s.revert_overwrite();
        QVERIFY2(reverted.ok(), qPrintable(reverted.text()));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(testenv::read_file(target), first);
    }

    // One BMP saver: the viewer's save writes what the batch converter
    // writes for the same pixels, alpha kept as it was, and no stray bytes
    // from a row's padding in the file.
    void bmp_is_the_converters_file_data() {
        QTest::addColumn<QImage>("image");
        QImage grey = fixtures::pattern(37, 30, 5).convertToFormat(QImage::Format_Grayscale8);
        // Rows of 37 bytes padded to 40: the padding holds what memory held.
        for (int y = 0; y < grey.height(); ++y)
            std::fill(grey.scanLine(y) + grey.width(), grey.scanLine(y) + grey.bytesPerLine(), uchar(0xAB));
        QTest::newRow("colour") << fixtures::pattern(40, 30, 3);
        QTest::newRow("grey, padded rows") << grey;
        QTest::newRow("with alpha") << fixtures::pattern(40, 30, 7).convertToFormat(QImage::Format_RGBA8888);
    }
    void bmp_is_the_converters_file() {
        QFETCH(QImage, image);
        if (image.format() == QImage::Format_Grayscale8) {
            const platform::Result<QByteArray> bmp = EditSession::encode_for_path(image, QStringLiteral("/nowhere/a.bmp"));
            QVERIFY(bmp.ok());
            // Eight bits a pixel, rows of 40 bytes from the offset at byte 10.
            const QByteArray& file = bmp.value();
            // Byte 28 of the file is the low byte of the bits per pixel. It confirms that grey is
            // stored in one byte a pixel, on which the row arithmetic below relies.
            QCOMPARE(quint8(file[28]), quint8(8));
            // The start of the pixel data is read as little-endian, the order BMP uses on any
            // machine. Row 2, for example, starts 80 bytes after it and has its padding at 117 to
            // 119. BMP may store rows bottom-up, but that makes no difference as all rows are
            // checked alike.
            const int data = qFromLittleEndian<qint32>(file.constData() + 10);
            for (int row = 0; row < image.height(); ++row)
                QVERIFY2(file.mid(data + row * 40 + 37, 3) == QByteArray(3, '\0'), "padding written as memory held it");
        }
        const platform::Result<QByteArray> encoded = EditSession::encode_for_path(image, QStringLiteral("/nowhere/a.bmp"));
        QVERIFY2(encoded.ok(), qPrintable(encoded.ok() ? QString() : encoded.error().text()));
        QVERIFY(encoded.value() == image_io::encode_bmp(image_io::from_qimage(image)));
        const QImage back = QImage::fromData(encoded.value(), "BMP");
        // With an alpha channel the comparison includes alpha; without one, both sides are reduced
        // to RGB, because a grey picture may be read back in another pixel format.
        const QImage::Format compared = image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
        QVERIFY(back.convertToFormat(compared) == image.convertToFormat(compared));
    }

    void revert_data() {
        QTest::addColumn<bool>("with_backup");
        QTest::newRow("no backup") << false;
        QTest::newRow("backup") << true;
    }
    void revert() {
        QFETCH(bool, with_backup);
        QTemporaryDir dir;
        Photo p = make_photo(dir.filePath("photo.png"));
        // The path is where a backup would be, whether or not there is one yet; can_revert tells
        // whether it can be used.
        QCOMPARE(p.session.get_original_path(), originals(dir.path()) + "/photo.png");
        QVERIFY(!p.session.can_revert());
        if (with_backup) {
            p.session.apply_flip_h();
            QVERIFY(p.session.save_overwrite().ok());
        }
        // Unsaved edits lie on top of the saved state in both rows. A refused revert has to keep
        // them, a successful one has to drop them.
        p.session.apply_sepia();
        QVERIFY(p.session.commit_tuning(p.session.preview(), {{"Tint", 4}}));
        const QByteArray before = testenv::read_file(p.path);
        const platform::Status r = p.session.revert_overwrite();
        QCOMPARE(r.ok(), with_backup);
        if (!with_backup) {
            QCOMPARE(testenv::read_file(p.path), before);
            QVERIFY(p.session.ready());
            QVERIFY(p.session.dirty());
            return;
        }
        QCOMPARE(testenv::read_file(p.path), p.bytes);
        // After a revert the session has let go of its picture, since its pixels no longer match
        // the file, but it keeps the path so that the file can be loaded again.
        QVERIFY(!p.session.ready());
        QVERIFY(!p.session.dirty());
        QVERIFY(p.session.tuning().isEmpty());
        QCOMPARE(p.session.path(), p.path);
        // The backup is copied and not moved back, so the picture can be edited and reverted
        // again.
        QVERIFY(p.session.can_revert());
        QCOMPARE(testenv::read_file(p.session.get_original_path()), p.bytes);
        // Not ready: edits and saves do nothing until the file is loaded again.
        QVERIFY(!p.session.save_overwrite().ok());
        QCOMPARE(testenv::read_file(p.path), p.bytes);
    }

    void revert_write_failure_changes_nothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the write fails before the rename") << "write";
        QTest::newRow("a folder now in the file's place") << "folder";
    }
    void revert_write_failure_changes_nothing() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        Photo p = make_photo(dir.filePath("photo.png"));
        // A save without edits is enough to make the backup. Without one, the revert would be
        // refused before it reached the write that has to fail here.
        QVERIFY(p.session.save_overwrite().ok());
        p.session.apply_flip_h();
        const QByteArray saved = testenv::read_file(p.path);
        if (how == "write") platform::testing::fail_before_rename(true);
        if (how == "folder") {
            QVERIFY(QFile::remove(p.path));
            QVERIFY(QDir().mkpath(p.path + "/inside"));
        }
        const platform::Status r = p.session.revert_overwrite();
        // The switch is turned off before any check, because a failed QVERIFY leaves the function
        // at once and the failure would then carry over into later tests.
        platform::testing::fail_before_rename(false);
        QVERIFY(!r.ok());
        QVERIFY2(r.text().contains(p.path), qPrintable(r.text()));
        QVERIFY(p.session.ready());
        // The session may be cleared only after the backup has been written over the file. If the
        // write fails, the picture and the one pending flip must still be there.
        QCOMPARE(int(p.session.undo_stack().size()), 1);
        if (how == "write") QCOMPARE(testenv::read_file(p.path), saved);
        if (how == "folder") QVERIFY(QFileInfo(p.path + "/inside").isDir());
    }
};

MOREL_TEST_MAIN(TestEditSessionFiles)
#include "test_edit_session_files.moc"
