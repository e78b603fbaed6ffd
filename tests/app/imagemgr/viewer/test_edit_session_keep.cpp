// A picture saved over its own file keeps what the photo carried: its EXIF
// (camera, date taken; orientation 1, no stale thumbnail), colour profile and
// XMP, at no lower JPEG quality, whatever edit was applied.
#include "app/imagemgr/viewer/edit_session.h"
#include "app/platform/file_identity.h"
#include "image/viewer_decode.h"
#include "support/carried_pictures.h"
#include "support/exif_fixtures.h"
#include "support/jpeg_coefficients.h"
#include "support/test_env.h"
#include "image/image_io.h"
#include "image/tiff_exif.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using vips::VImage;

namespace {

using Edit = std::function<void(EditSession&)>;

// The session as the viewer starts it: the file's strict, upright decode.
void load(EditSession& s, const QString& path) {
    // The damage text has to be empty because the session is loaded here without one; the damage
    // test passes it on explicitly instead. The helper returns void because QVERIFY2 leaves by a
    // bare return.
    const viewer_decode::Picture pic = viewer_decode::decode(path);
    QVERIFY2(pic.damaged.isEmpty() && !pic.rgb.isNull(), qPrintable(pic.error));
    s.load_from_pil(pic.rgb, path);
}

// The suffix picks the libvips saver, and turning strip off keeps the metadata blocks in the
// output. The buffer belongs to the caller and comes from GLib's allocator, so it is copied into
// the array and then released with g_free.
QByteArray saved_as(const VImage& img, const char* suffix) {
    void* data = nullptr;
    size_t len = 0;
    img.write_to_buffer(suffix, &data, &len, VImage::option()->set("strip", false));
    QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    return bytes;
}

}  // namespace

// Test columns are stored through Qt's meta-type system, which has to be told of a std::function
// type. The macro must stand outside any namespace and before the first use of the type in a
// column.
Q_DECLARE_METATYPE(Edit)

class TestEditSessionKeep : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot once before the others, so the image library is set up before any
    // test decodes or builds a picture.
    void initTestCase() { image_io::init_untrusted_blocked(); }

    void jpeg_save_keeps_what_it_carries_data() {
        // Each row carries its edit as a function on the session, and one test body serves them
        // all. The lambdas are wrapped in Edit because the type streamed into a row has to match
        // the column's type, which a bare lambda does not.
        QTest::addColumn<Edit>("edit");
        QTest::newRow("rotate right") << Edit([](EditSession& s) { s.apply_rotate_right(); });
        QTest::newRow("rotate left") << Edit([](EditSession& s) { s.apply_rotate_left(); });
        QTest::newRow("flip horizontal") << Edit([](EditSession& s) { s.apply_flip_h(); });
        QTest::newRow("flip vertical") << Edit([](EditSession& s) { s.apply_flip_v(); });
        QTest::newRow("crop") << Edit([](EditSession& s) { s.commit_crop(s.preview(), CropBox{5, 7, 41, 50}); });
        QTest::newRow("auto enhance") << Edit([](EditSession& s) { s.apply_auto_enhance(); });
        QTest::newRow("auto contrast") << Edit([](EditSession& s) { s.apply_auto_contrast(); });
        QTest::newRow("auto colour") << Edit([](EditSession& s) { s.apply_auto_color(); });
        QTest::newRow("sharpen") << Edit([](EditSession& s) { s.apply_sharpen_light(); });
        QTest::newRow("auto levels") << Edit([](EditSession& s) { s.do_auto_levels(); });
        QTest::newRow("white balance") << Edit([](EditSession& s) { s.do_auto_white_balance(); });
        QTest::newRow("fill light") << Edit([](EditSession& s) { s.commit_fill_light(s.preview(), 40); });
        QTest::newRow("highlights") << Edit([](EditSession& s) { s.commit_highlight_recovery(s.preview(), 0.5); });
        QTest::newRow("straighten") << Edit([](EditSession& s) { s.commit_rotate(s.preview(), 3.0); });
        QTest::newRow("tuning") << Edit([](EditSession& s) {
            s.commit_tuning(s.preview(), TuningValues{{"Exposure", 20}, {"Contrast", -10}});
        });
        QTest::newRow("black and white") << Edit([](EditSession& s) { s.apply_black_and_white(); });
        QTest::newRow("sepia") << Edit([](EditSession& s) { s.apply_sepia(); });
        QTest::newRow("denoise") << Edit([](EditSession& s) { s.apply_denoise_light(); });
        QTest::newRow("deblur") << Edit([](EditSession& s) { s.apply_deblur_light(); });
        QTest::newRow("upscale") << Edit([](EditSession& s) { s.apply_upscale_2x(); });
        QTest::newRow("text") << Edit([](EditSession& s) { s.apply_text_watermark("Lot 7"); });
    }

    // Stored turned (orientation 6), as cameras store a portrait photo.
    void jpeg_save_keeps_what_it_carries() {
        QFETCH(Edit, edit);
        QTemporaryDir dir;
        const QString path = dir.filePath("IMG_0001.jpg");
        // Stored as 64 x 48 with orientation 6, the photo is seen as 48 x 64. The session works on
        // the upright picture, so a save has to deal with both the pixels and the tag.
        const QByteArray src = testenv::camera_jpeg(64, 48, 6, 92);
        testenv::write_file(path, src);
        const testenv::CarriedFacts before = testenv::carried_facts(src);
        // The source's own facts are checked first: without a thumbnail in it, for example,
        // finding none after the save would prove nothing.
        QCOMPARE(before.quality, 92);
        QVERIFY(before.thumbnail);
        EditSession s;
        load(s, path);
        QCOMPARE(s.preview().size(), QSize(48, 64));  // upright
        edit(s);
        QVERIFY(s.dirty());
        const QImage edited = s.preview();
        const platform::Status r = s.save_overwrite();
        QVERIFY2(r.ok(), qPrintable(r.text()));

        const QByteArray out = testenv::read_file(path);
        const testenv::CarriedFacts after = testenv::carried_facts(out);
        QCOMPARE(after.make, QString("Morelcam"));
        QCOMPARE(after.model, QString("M-1 Pro"));
        QCOMPARE(after.date_taken, QString("2024:05:06 07:08:09"));
        // The pixels are stored upright: no reader may turn them again.
        QCOMPARE(after.orientation, 1);
        // The old thumbnail shows the photo before the edit, and file browsers that use it would
        // go on showing that.
        QVERIFY(!after.thumbnail);
        QCOMPARE(after.icc, before.icc);
        QCOMPARE(after.xmp, before.xmp);
        // The quality may rise but not fall below the source's 92, so repeated saves do not step
        // down to some lower default.
        QVERIFY2(after.quality >= before.quality, qPrintable(QString::number(after.quality)));
        QCOMPARE(QSize(after.width, after.height), edited.size());
        // What was saved is the edit, seen as it was seen.
        const VImage back = image_io::upright(VImage::new_from_buffer(out.constData(), size_t(out.size()), ""));
        // JPEG is lossy, so the pixels are compared by their signal-to-noise ratio. A wrong turn,
        // a missing edit or the wrong picture would generally fall well short of 25 dB.
        const double db = image_io::psnr(back, image_io::from_qimage(edited));
        QVERIFY2(db > 25, qPrintable(QString::number(db)));
    }

    void every_tag_byte_for_byte_data() {
        QTest::addColumn<Edit>("edit");
        // True builds the EXIF block in little-endian order, false in big-endian. Both occur in
        // camera files, and a save has to change the values in the order the block already uses.
        QTest::addColumn<bool>("little");
        QTest::newRow("rotate right") << Edit([](EditSession& s) { s.apply_rotate_right(); }) << true;
        QTest::newRow("rotate left, big-endian") << Edit([](EditSession& s) { s.apply_rotate_left(); }) << false;
        QTest::newRow("flip horizontal") << Edit([](EditSession& s) { s.apply_flip_h(); }) << true;
        QTest::newRow("flip vertical, big-endian") << Edit([](EditSession& s) { s.apply_flip_v(); }) << false;
        QTest::newRow("auto contrast") << Edit([](EditSession& s) { s.apply_auto_contrast(); }) << true;
        QTest::newRow("tuning, big-endian") << Edit([](EditSession& s) {
            s.commit_tuning(s.preview(), TuningValues{{"Exposure", 20}});
        }) << false;
        QTest::newRow("crop") << Edit([](EditSession& s) { s.commit_crop(s.preview(), CropBox{5, 7, 41, 50}); }) << true;
        QTest::newRow("crop, big-endian") << Edit([](EditSession& s) { s.commit_crop(s.preview(), CropBox{0, 0, 32, 48}); })
                                          << false;
    }

    // A camera block (a maker note pointing elsewhere in it, tags beyond the
    // usual ones, GPS, a thumbnail) through Apply: only the orientation, the
    // pixel size and the thumbnail differ, turned without loss or encoded anew.
    void every_tag_byte_for_byte() {
        QFETCH(Edit, edit);
        QFETCH(bool, little);
        testenv::ExifOptions o;
        o.little = little;
        const testenv::ExifBlock b = testenv::camera_exif(o);
        QTemporaryDir dir;
        const QString path = dir.filePath("IMG_0003.jpg");
        const QByteArray src = testenv::jpeg_with_block(testenv::photo_like(64, 48, 6.0), b.bytes, 92);
        testenv::write_file(path, src);
        EditSession s;
        load(s, path);
        QCOMPARE(s.preview().size(), QSize(48, 64));
        edit(s);
        // Taken after the edit, because the pixel size tags must describe the saved picture: the
        // upright 48 x 64 turned right becomes 64 x 48, while a flip leaves it at 48 x 64.
        const QSize size = s.preview().size();
        const platform::Status r = s.save_overwrite();
        QVERIFY2(r.ok(), qPrintable(r.text()));
        const QByteArray out = testenv::read_file(path);
        // The kept block has to take the place of one the encoder may write by itself. With two in
        // the file, readers could disagree about which one counts.
        QCOMPARE(testenv::jpeg_exif_count(out), 1);
        const QByteArray kept = testenv::jpeg_exif_payload(out);
        // The expected block is built from the source block and the new size, so any other byte
        // that moved or changed fails the comparison. Offsets inside a maker note would break if
        // its surroundings were laid out anew.
        const QByteArray expected = testenv::expected_after_save(b, size.width(), size.height());
        QVERIFY2(kept == expected, qPrintable(testenv::first_difference(kept, expected)));
        // A unitless 1:1 resolution stays unitless.
        QCOMPARE(testenv::jpeg_jfif_payload(out), testenv::jpeg_jfif_payload(src));
    }

    void turns_and_flips_are_saved_without_loss_data() {
        QTest::addColumn<Edit>("edit");
        // The expected move is a swap of rows and columns first, then the flips of the result.
        // Turning right is a swap and a horizontal flip, hence true, true, false.
        QTest::addColumn<bool>("swap");
        QTest::addColumn<bool>("flip_x");
        QTest::addColumn<bool>("flip_y");
        QTest::newRow("flip horizontal") << Edit([](EditSession& s) { s.apply_flip_h(); }) << false << true << false;
        QTest::newRow("flip vertical") << Edit([](EditSession& s) { s.apply_flip_v(); }) << false << false << true;
        QTest::newRow("rotate right") << Edit([](EditSession& s) { s.apply_rotate_right(); }) << true << true << false;
        // Two turns to the right make half a turn, which is both flips without a swap. The session
        // has to reduce a chain of edits to one such move.
        QTest::newRow("rotate right twice")
            << Edit([](EditSession& s) { s.apply_rotate_right(); s.apply_rotate_right(); }) << false << true << true;
        // Turning left is a swap and a vertical flip; the horizontal flip after it adds the other
        // one, so all three are true.
        QTest::newRow("rotate left, flip horizontal")
            << Edit([](EditSession& s) { s.apply_rotate_left(); s.apply_flip_h(); }) << true << true << true;
    }

    // A whole-block JPEG only turned or flipped is saved with its own
    // coefficients moved, not a single one re-encoded.
    void turns_and_flips_are_saved_without_loss() {
        QFETCH(Edit, edit);
        QFETCH(bool, swap);
        QFETCH(bool, flip_x);
        QFETCH(bool, flip_y);
        QTemporaryDir dir;
        const QString path = dir.filePath("IMG_0002.jpg");
        // Both 64 and 48 are multiples of 16, so no block at the edge is partly filled, whether
        // the blocks moved are 8 or 16 pixels wide. Partly filled edge blocks cannot be moved to
        // the opposite side without loss. Orientation 1 leaves the edit as the sole turn.
        const QByteArray src = testenv::camera_jpeg(64, 48, 1, 88);
        testenv::write_file(path, src);
        EditSession s;
        load(s, path);
        edit(s);
        const platform::Status r = s.save_overwrite();
        QVERIFY2(r.ok(), qPrintable(r.text()));
        const QByteArray out = testenv::read_file(path);
        // Comparing coefficients and not pixels shows that nothing was decoded and encoded again,
        // which even at high quality would change some of them.
        QVERIFY(testenv::same(testenv::coefficients(out),
                              testenv::moved(testenv::coefficients(src), swap, flip_x, flip_y)));
        const testenv::CarriedFacts after = testenv::carried_facts(out);
        QCOMPARE(after.date_taken, QString("2024:05:06 07:08:09"));
        QCOMPARE(after.orientation, 1);
        QVERIFY(!after.thumbnail);
        // The file's own steps, moved with the coefficients they scale.
        QVERIFY(testenv::quant_tables(out) == testenv::moved_tables(testenv::quant_tables(src), swap));
        QVERIFY(after.quality >= 88);
    }

    void other_formats_keep_their_blocks_data() {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("png") << ".png";
        QTest::newRow("webp") << ".webp";
        QTest::newRow("tiff") << ".tif";
    }

    void other_formats_keep_their_blocks() {
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString path = dir.filePath("photo" + suffix);
        // The camera file's blocks, carried into the format by libvips.
        const VImage cam = VImage::new_from_buffer(testenv::camera_jpeg(40, 30).constData(),
                                                   size_t(testenv::camera_jpeg(40, 30).size()), "")
                               .copy_memory();
        // libvips' TIFF saver writes no EXIF directory; the image layer's does.
        QByteArray file = saved_as(cam, suffix.toUtf8().constData());
        if (suffix == ".tif") file = *image_io::tiff_with_exif(file, testenv::blob_of(cam, VIPS_META_EXIF_NAME));
        testenv::write_file(path, file);
        const VImage src = VImage::new_from_file(path.toUtf8().constData());
        // libvips reads no EXIF from a TIFF: its tags are looked for in the bytes.
        const auto camera_of = [&](const QByteArray& bytes, const VImage& img) {
            if (suffix == ".tif")
                return bytes.contains("Morelcam") && bytes.contains("2024:05:06 07:08:09");
            return testenv::exif_text(img, "exif-ifd0-Make") == "Morelcam" &&
                   testenv::exif_text(img, "exif-ifd2-DateTimeOriginal") == "2024:05:06 07:08:09";
        };
        QVERIFY(camera_of(testenv::read_file(path), src));
        const QByteArray icc = testenv::blob_of(src, VIPS_META_ICC_NAME);
        const QByteArray xmp = testenv::blob_of(src, VIPS_META_XMP_NAME);
        // An empty profile would make the later comparison pass with nothing kept, so the source
        // must be seen to have one.
        QVERIFY(!icc.isEmpty());
        EditSession s;
        load(s, path);
        s.apply_flip_h();
        const platform::Status r = s.save_overwrite();
        QVERIFY2(r.ok(), qPrintable(r.text()));
        const QByteArray out = testenv::read_file(path);
        const VImage back = VImage::new_from_buffer(out.constData(), size_t(out.size()), "");
        QCOMPARE(testenv::blob_of(back, VIPS_META_ICC_NAME), icc);
        QCOMPARE(testenv::blob_of(back, VIPS_META_XMP_NAME), xmp);
        QVERIFY(camera_of(out, back));
    }

    // Only its first frame was edited: the rest must not go. Turns and
    // mirrors alone turn the file itself, every frame with them.
    void an_animation_is_not_saved_over_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("turned");
        QTest::newRow("sepia") << Edit([](EditSession& s) { s.apply_sepia(); }) << false;
        // The mirror alone could be done on the whole file, but the sepia after it changes pixels
        // of the first frame, so the chain as a whole has to be refused.
        QTest::newRow("a mirror, then sepia")
            << Edit([](EditSession& s) { s.apply_flip_h(); s.apply_sepia(); }) << false;
        QTest::newRow("a mirror") << Edit([](EditSession& s) { s.apply_flip_h(); }) << true;
    }
    void an_animation_is_not_saved_over() {
        QFETCH(Edit, edit);
        QFETCH(bool, turned);
        QTemporaryDir dir;
        const QString path = dir.filePath("anim.gif");
        // libvips holds an animation as one tall strip. This one is 20 x 30, and the page height
        // of 10 set below divides it into three frames.
        VImage frames = VImage::black(20, 30, VImage::option()->set("bands", 3)).copy(
            VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        // Adding the colour yields floating point values, so the strip is cast back to bytes. The
        // copy gives the image a header of its own, on which the page height can then be set.
        frames = (frames + std::vector<double>{10, 200, 30}).cast(VIPS_FORMAT_UCHAR).copy();
        frames.set(VIPS_META_PAGE_HEIGHT, 10);
        void* data = nullptr;
        size_t len = 0;
        frames.write_to_buffer(".gif", &data, &len, nullptr);
        const QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
        g_free(data);
        testenv::write_file(path, bytes);
        EditSession s;
        load(s, path);
        edit(s);
        const platform::Status r = s.save_overwrite();
        if (turned) {
            QVERIFY2(r.ok(), qPrintable(r.text()));
            // By default libvips reads just the first page; n of -1 asks for all of them. A height
            // of 30 with pages of 10 shows that the three frames are still there.
            const VImage back = VImage::new_from_file(path.toUtf8().constData(), VImage::option()->set("n", -1));
            QCOMPARE(back.get_int(VIPS_META_PAGE_HEIGHT), 10);
            QCOMPARE(back.height(), 30);
            return;
        }
        QVERIFY(!r.ok());
        // The message names the number of frames, so the user can see why this picture is refused
        // while a single-frame GIF can be saved.
        QVERIFY2(r.text().contains(path) && r.text().contains("3 frames"), qPrintable(r.text()));
        QCOMPARE(testenv::read_file(path), bytes);
    }

    // Damage libjpeg reports only at the end of the entropy data: the viewer
    // shows what Qt makes of it, and Apply refuses it with the damaged-file
    // message, for a plain turn as for any other edit.
    void end_of_scan_damage_is_never_saved_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<bool>("turn_only");
        QTest::newRow("whole blocks, turned") << 64 << true;
        // 70 is eight blocks of 8 pixels and 6 pixels over, so the edge blocks are partly filled
        // and the turn cannot be done by moving blocks alone. Together the rows check that damage
        // is refused whichever way the save would take.
        QTest::newRow("partial blocks, turned") << 70 << true;
        QTest::newRow("whole blocks, tuned") << 64 << false;
    }
    void end_of_scan_damage_is_never_saved() {
        QFETCH(int, w);
        QFETCH(bool, turn_only);
        QTemporaryDir dir;
        const QString path = dir.filePath("IMG_0003.jpg");
        QByteArray bytes = testenv::camera_jpeg(w, 48);
        // The last two bytes are the end marker FF D9. The 45 extra bytes go just before it, after
        // the picture data, so the decoder has all the pixels by the time it meets them.
        bytes.insert(bytes.size() - 2, QByteArray(45, 'A'));
        testenv::write_file(path, bytes);
        const viewer_decode::Picture pic = viewer_decode::decode(path);
        QVERIFY2(pic.damaged.contains("extraneous bytes before marker 0xd9"), qPrintable(pic.damaged));
        QVERIFY(!pic.rgb.isNull());
        EditSession s;
        // The session is loaded directly, as the load helper accepts no damaged picture. The
        // damage text goes in with the file's stamp, so the save can refuse although the pixels
        // themselves look complete.
        s.load(pic.rgb, path, platform::file_stamp(path), pic.damaged);
        if (turn_only) s.apply_rotate_right();
        else QVERIFY(s.commit_tuning(s.preview(), {{"Exposure", 20}}));
        const platform::Status r = s.save_overwrite();
        QVERIFY(!r.ok());
        QVERIFY2(r.text().contains("the picture is damaged (") && r.text().contains("the file is left as it is"),
                 qPrintable(r.text()));
        QCOMPARE(testenv::read_file(path), bytes);
        // The refusal has to come before the backup step, so not even the backup folder is left
        // beside the picture.
        QVERIFY(!QFileInfo::exists(dir.filePath(".morel_originals")));
    }
};

MOREL_TEST_MAIN(TestEditSessionKeep)
#include "test_edit_session_keep.moc"
