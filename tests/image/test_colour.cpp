// Colours through a picture's own profile: which profiles count as sRGB, the
// conversion of libvips images (RGB, 16 bits, alpha, grey, CMYK) and of the
// QImages the windows show, and every display decode (viewer, first look,
// tiles, lot renamer rows) showing a wide-gamut or CMYK photo in its true
// colours while the viewer's copy for editing keeps the file's numbers.
#include "image/colour.h"
#include "image/image_encode.h"
#include "image/image_io.h"
#include "image/thumbnail_decode.h"
#include "image/viewer_decode.h"
#include "support/colour_patches.h"
#include "support/test_env.h"

#include <QColorSpace>
#include <QTemporaryDir>
#include <QTest>

using vips::VImage;

namespace {

// Checks colour conversion by painting eight known patches in the numbers of some profile, sending
// them through the code and measuring the worst ΔE against the expected sRGB colours. The tests go
// from recognising profiles, through converting libvips images and QImages, to whole decodes of
// files on disk and encoded upload output. Several of them also require the unconverted numbers to
// miss by a clear margin, so a conversion that did nothing could not pass. RGB pictures are
// compared with patches::colours(), while grey and CMYK ones get expectations computed from their
// own numbers.
constexpr int kSide = 48;

// The profile is used twice: to work out the numbers that stand for the patch colours, and as the
// profile attached to the picture. Read as sRGB, those same numbers show the wrong colours.
VImage adobe_grid() {
    const QByteArray icc = patches::adobe_rgb();
    return patches::grid(patches::stored_numbers(icc, TYPE_RGB_8), 3, kSide, VIPS_INTERPRETATION_sRGB, icc);
}

// Eight patches of four bytes each, in the order cyan, magenta, yellow, black: the first is 20,
// 200, 180, 10 and the last is black ink alone at 200.
const std::vector<unsigned char> kInks{20, 200, 180, 10, 200, 30, 190, 20, 190, 150, 10, 0,   10, 40, 190, 0,
                                       0,  0,   0,   120, 150, 20, 40, 0, 30,  110, 140, 10, 0,  0,  0,   200};

// The CMYK patches start from ink amounts, not from patches::colours(), so what they should look
// like is computed through the press profile. The result is packed three bytes to a patch: patch 1
// is rgb[3] to rgb[5].
std::vector<patches::Rgb> press_colours() {
    const auto rgb = patches::converted(kInks, patches::cmyk_press(), TYPE_CMYK_8, {}, TYPE_RGB_8, 8);
    std::vector<patches::Rgb> out;
    for (size_t i = 0; i < 8; ++i) out.push_back({rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]});
    return out;
}

// A QImage's colours read as sRGB (it carries no profile).
double worst_on_screen(const QImage& shown, const std::vector<patches::Rgb>& expected) {
    // One common format lets QImages of any layout be measured alike; the conversion also drops
    // alpha and undoes premultiplication.
    const VImage img = image_io::from_qimage(shown.convertToFormat(QImage::Format_RGB888));
    return patches::worst_delta_e(img, expected);
}

}  // namespace

// Qt Test runs a slot once for each row its matching _data slot adds, so a row name in a failure
// tells which case broke.
class TestColour : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }

    void srgb_like_profiles_data() {
        QTest::addColumn<QByteArray>("icc");
        QTest::addColumn<bool>("srgb_like");
        QTest::newRow("sRGB") << patches::srgb() << true;
        QTest::newRow("no profile") << QByteArray() << true;
        // A profile that cannot be parsed is treated like none at all: the picture counts as sRGB
        // and is shown unconverted.
        QTest::newRow("unreadable bytes") << QByteArray(600, 'x') << true;
        QTest::newRow("Adobe RGB") << patches::adobe_rgb() << false;
        QTest::newRow("ProPhoto") << patches::prophoto_rgb() << false;
        // Grey and CMYK profiles must also answer false, although they do not describe RGB at all.
        QTest::newRow("grey of gamma 1.8") << patches::grey_18() << false;
        QTest::newRow("CMYK press") << patches::cmyk_press() << false;
        // Profiles written by another tool: Qt's own.
        QTest::newRow("Qt's sRGB") << QColorSpace(QColorSpace::SRgb).iccProfile() << true;
        QTest::newRow("Qt's Adobe RGB") << QColorSpace(QColorSpace::AdobeRgb).iccProfile() << false;
        QTest::newRow("Qt's ProPhoto") << QColorSpace(QColorSpace::ProPhotoRgb).iccProfile() << false;
        // Display P3 shares sRGB's tone curve and differs in its primaries, so comparing curves
        // alone would wrongly accept it.
        QTest::newRow("Qt's Display P3") << QColorSpace(QColorSpace::DisplayP3).iccProfile() << false;
    }
    void srgb_like_profiles() {
        QFETCH(QByteArray, icc);
        QFETCH(bool, srgb_like);
        QCOMPARE(colour::is_srgb_like(icc), srgb_like);
        // Asked again, the remembered answer.
        QCOMPARE(colour::is_srgb_like(icc), srgb_like);
    }

    // What needs nothing is handed back as it is: no operation added.
    void srgb_pictures_are_left_alone() {
        const VImage plain = patches::grid(patches::stored_numbers({}, TYPE_RGB_8), 3, 8, VIPS_INTERPRETATION_sRGB, {});
        // Compares the underlying VipsImage pointers, not pixels: equal pointers prove that the
        // very same image came back.
        QCOMPARE(colour::to_srgb(plain).get_image(), plain.get_image());
        const VImage tagged =
            patches::grid(patches::stored_numbers({}, TYPE_RGB_8), 3, 8, VIPS_INTERPRETATION_sRGB, patches::srgb());
        // Having a profile is not enough to need conversion; this one is attached but already
        // describes sRGB.
        QVERIFY(!colour::needs_srgb(tagged));
        QCOMPARE(colour::to_srgb(tagged).get_image(), tagged.get_image());
        // A null transform means there is nothing to convert, so callers have to accept null as a
        // normal answer.
        QVERIFY(colour::DisplayTransform::for_profile(patches::srgb()) == nullptr);
        QVERIFY(colour::DisplayTransform::for_profile(QByteArray()) == nullptr);
    }

    void libvips_pictures_into_srgb_data() {
        // The number picks the branches in the test below, and the expected band count there
        // depends on it too, so a new row needs both.
        QTest::addColumn<int>("kind");
        QTest::newRow("Adobe RGB, 8 bits") << 0;
        QTest::newRow("ProPhoto, 16 bits") << 1;
        QTest::newRow("Adobe RGB with alpha") << 2;
        QTest::newRow("grey of gamma 1.8") << 3;
        QTest::newRow("CMYK with its press profile") << 4;
    }
    // Builds one picture per kind, converts it and checks four things: the profile is gone, the
    // band count fits, the sample format is unchanged and the colours are close. Kinds 0 to 2 keep
    // the default expectation; grey and CMYK replace it.
    void libvips_pictures_into_srgb() {
        QFETCH(int, kind);
        VImage img;
        std::vector<patches::Rgb> expected = patches::colours();
        if (kind == 0) img = adobe_grid();
        if (kind == 1 || kind == 2) {
            const QByteArray icc = kind == 1 ? patches::prophoto_rgb() : patches::adobe_rgb();
            img = patches::grid(patches::stored_numbers(icc, TYPE_RGB_8), 3, kSide, VIPS_INTERPRETATION_sRGB, icc);
            // Multiplying by 257 spreads 8 bits exactly over 16: 255 becomes 65535 and 128 becomes
            // 32896. The arithmetic yields floats, hence the second cast, and the interpretation
            // has to be set because the pixels are still labelled as 8-bit sRGB.
            if (kind == 1) img = (img.cast(VIPS_FORMAT_USHORT) * 257).cast(VIPS_FORMAT_USHORT).copy(
                                VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
            // A constant alpha that is neither 0 nor 255 shows whether the conversion treats the
            // fourth band as colour.
            if (kind == 2) img = img.bandjoin_const({77});
        }
        if (kind == 3) {
            const QByteArray icc = patches::grey_18();
            const auto grey = patches::stored_numbers(icc, TYPE_GRAY_8);
            img = patches::grid(grey, 1, kSide, VIPS_INTERPRETATION_B_W, icc);
            // One grey band cannot hold the coloured patches, so the expectation is the grey
            // numbers themselves taken through their profile.
            const auto rgb = patches::converted(grey, icc, TYPE_GRAY_8, {}, TYPE_RGB_8, 8);
            expected.clear();
            for (size_t i = 0; i < 8; ++i) expected.push_back({rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]});
        }
        if (kind == 4) {
            img = patches::grid(kInks, 4, kSide, VIPS_INTERPRETATION_CMYK, patches::cmyk_press());
            expected = press_colours();
        }
        QVERIFY(colour::needs_srgb(img));
        const VImage out = colour::to_srgb(img);
        QVERIFY(patches::profile_of(out).isEmpty());
        // Grey stays one band and alpha is kept as a fourth; the others end with three, so CMYK
        // drops from four.
        QCOMPARE(out.bands(), kind == 3 ? 1 : kind == 2 ? 4 : 3);
        QCOMPARE(out.format(), img.format());
        if (kind == 2) QCOMPARE(out.extract_band(3).min(), 77.0);
        // Undoes the factor of 257, since 65535 / 257 = 255, to compare 16-bit results on the
        // 8-bit scale.
        const VImage eight = out.format() == VIPS_FORMAT_USHORT ? (out / 257).cast(VIPS_FORMAT_UCHAR) : out;
        const double worst = patches::worst_delta_e(eight, expected);
        QVERIFY2(worst <= 1.5, qPrintable(QString("ΔE %1").arg(worst)));
    }

    // Libvips' generic CMYK profile is not the press's: through it the
    // patches land far from where their own profile puts them.
    void cmyk_goes_through_its_own_profile() {
        const VImage img = patches::grid(kInks, 4, kSide, VIPS_INTERPRETATION_CMYK, patches::cmyk_press());
        // With embedded off, libvips ignores the attached press profile and uses its built-in CMYK
        // one.
        const VImage generic = img.icc_transform("srgb", VImage::option()->set("input_profile", "cmyk")->set("embedded", false));
        // Shows that the patches can tell the two profiles apart; without this gap, the limit on
        // the next line would prove little.
        QVERIFY(patches::worst_delta_e(generic, press_colours()) > 5.0);
        QVERIFY(patches::worst_delta_e(image_io::to_rgb8(img), press_colours()) <= 1.5);
    }

    void display_transform_formats_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("RGB888") << int(QImage::Format_RGB888);
        QTest::newRow("RGBA8888") << int(QImage::Format_RGBA8888);
        QTest::newRow("RGB32") << int(QImage::Format_RGB32);
        QTest::newRow("ARGB32") << int(QImage::Format_ARGB32);
        QTest::newRow("ARGB32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
    }
    // Starts from the same Adobe RGB picture in each pixel layout and expects the transform to
    // change colours only, keeping format and size. Channel order and the unused or premultiplied
    // alpha byte differ between these layouts, so each needs its own row.
    void display_transform_formats() {
        QFETCH(int, format);
        const QImage stored = image_io::to_qimage(adobe_grid()).convertToFormat(QImage::Format(format));
        const auto t = colour::DisplayTransform::for_profile(patches::adobe_rgb());
        QVERIFY(t);
        const QImage shown = t->applied(stored);
        QCOMPARE(shown.format(), stored.format());
        QCOMPARE(shown.size(), stored.size());
        const double worst = worst_on_screen(shown, patches::colours());
        QVERIFY2(worst <= 1.5, qPrintable(QString("ΔE %1").arg(worst)));
        // The untouched picture has to be clearly wrong, or the limit above would pass without any
        // conversion.
        QVERIFY(worst_on_screen(stored, patches::colours()) > 3.0);
        // One profile, one transform.
        QCOMPARE(colour::DisplayTransform::for_profile(patches::adobe_rgb()).get(), t.get());
    }

    void profile_of_jpeg_bytes() {
        const QByteArray icc = patches::prophoto_rgb();
        // Stripping leaves a JPEG without a profile, so the segments added below are the only
        // source of one.
        const QByteArray plain = patches::buffer(adobe_grid(), ".jpg", VImage::option()->set("strip", true));
        QVERIFY(colour::jpeg_profile(plain).isEmpty());
        // The profile must come back byte for byte, not merely describe the same colours.
        QCOMPARE(colour::jpeg_profile(patches::with_icc_segments(plain, icc)), icc);
        // In three segments, as long profiles are stored.
        QCOMPARE(colour::jpeg_profile(patches::with_icc_segments(plain, icc, int(icc.size() / 3 + 1))), icc);
    }

    // What every window shows of an Adobe RGB and a CMYK JPEG, within ΔE 2
    // of what a colour-managed viewer shows; the viewer's copy for editing
    // keeps the file's own numbers, and the file is left as it was.
    void display_decodes_data() {
        QTest::addColumn<QString>("decode");
        QTest::addColumn<bool>("cmyk");
        QTest::addColumn<bool>("png");
        for (const bool cmyk : {false, true})
            for (const char* d : {"viewer", "viewer at 1/2", "viewer first look", "tile", "lot renamer row"}) {
                // The row is left out for CMYK only; the other four decodes run for both kinds of
                // JPEG.
                if (cmyk && QByteArray(d) == "viewer first look") continue;  // the whole decode follows it
                QTest::addRow("%s %s", cmyk ? "CMYK" : "Adobe RGB", d) << QString(d) << cmyk << false;
            }
        // Through libvips' own thumbnail and the whole decode of other formats.
        for (const char* d : {"viewer", "tile", "lot renamer row"})
            QTest::addRow("Adobe RGB PNG %s", d) << QString(d) << false << true;
    }
    // Writes one photo, decodes it the way the row names and measures what would be shown. Each
    // branch only fills in shown, so the colour limit and the check of the file at the end hold
    // for every decode.
    void display_decodes() {
        QFETCH(QString, decode);
        QFETCH(bool, cmyk);
        QFETCH(bool, png);
        QTemporaryDir dir;
        const QString path = dir.filePath(png ? "photo.png" : "photo.jpg");
        const VImage src = cmyk ? patches::grid(kInks, 4, kSide, VIPS_INTERPRETATION_CMYK, patches::cmyk_press())
                                : adobe_grid();
        // PNG gets its profile from libvips by not stripping. JPEG is stripped and its profile put
        // in by hand, so the file holds exactly the profile chosen here. Quality 97 keeps
        // compression loss small against the limit of 2.
        const QByteArray bytes =
            png ? patches::buffer(src, ".png", VImage::option()->set("strip", false))
                : patches::with_icc_segments(patches::buffer(src, ".jpg", VImage::option()->set("Q", 97)->set("strip", true)),
                                             cmyk ? patches::cmyk_press() : patches::adobe_rgb());
        testenv::write_file(path, bytes);
        const std::vector<patches::Rgb> expected = cmyk ? press_colours() : patches::colours();
        QImage shown;
        if (decode == "viewer") {
            const viewer_decode::Picture p = viewer_decode::decode(path);
            QVERIFY2(p.ok(), qPrintable(p.error));
            shown = p.display;
            // The editing copy is examined for the Adobe RGB rows only; CMYK rows check just the
            // displayed picture.
            if (!cmyk) {
                // The edit session's copy: the stored numbers, shown through the same transform.
                QVERIFY(p.colours);
                // Being far off when read as sRGB shows that rgb still holds the stored numbers
                // and was not converted early.
                QVERIFY(worst_on_screen(p.rgb, expected) > 3.0);
                // The same copy put through the returned transform must match, so edits can be
                // shown in true colours without altering the numbers.
                QVERIFY(worst_on_screen(viewer_decode::display_form(p.rgb, p.colours.get()), expected) <= 2.0);
            }
        } else if (decode == "viewer at 1/2") {
            const viewer_decode::Picture p = viewer_decode::decode(path, 2);
            QVERIFY2(p.ok(), qPrintable(p.error));
            shown = p.display;
        } else if (decode == "viewer first look") {
            const viewer_decode::Picture p = viewer_decode::first_look(path, 2, QSize(src.width(), src.height()));
            QVERIFY2(p.ok(), qPrintable(p.error));
            shown = p.display;
        } else if (decode == "tile") {
            const platform::Result<QImage> t = thumbnail_decode::tile(path, 160);
            QVERIFY(t.ok());
            shown = t.value();
        } else {
            const platform::Result<QImage> t = thumbnail_decode::row(path, 150);
            QVERIFY(t.ok());
            shown = t.value();
        }
        // The comparison goes patch by patch, so it also works for decodes that return a smaller
        // picture than the file.
        const double worst = worst_on_screen(shown, expected);
        QVERIFY2(worst <= 2.0, qPrintable(QString("ΔE %1").arg(worst)));
        // Decoding for display must never write to the photo.
        QCOMPARE(testenv::read_file(path), bytes);
    }

    // The scripts' outputs (meant for upload, no profile kept) in sRGB.
    void upload_outputs_are_converted() {
        QTemporaryDir dir;
        const QString path = dir.filePath("photo.jpg");
        testenv::write_file(path, patches::with_icc_segments(
                                      patches::buffer(adobe_grid(), ".jpg", VImage::option()->set("Q", 97)->set("strip", true)),
                                      patches::adobe_rgb()));
        // Covers both paths: 96 asks for a resize to that side, while 0 turns the resize off.
        for (const int side : {96, 0}) {
            const VImage out = image_io::load_output_image(path, side > 0, side, true);
            const QByteArray jpeg = image_io::encode_jpeg(out, 92);
            // libvips reads from this memory without copying it, so jpeg has to outlive back.
            const VImage back = VImage::new_from_buffer(jpeg.constData(), size_t(jpeg.size()), "");
            // With no profile in the output, a viewer takes its numbers as sRGB, so they must
            // already have been converted.
            QVERIFY(patches::profile_of(back).isEmpty());
            const double worst = patches::worst_delta_e(back, patches::colours());
            QVERIFY2(worst <= 2.0, qPrintable(QString("side %1: ΔE %2").arg(side).arg(worst)));
        }
    }
};

MOREL_TEST_MAIN(TestColour)
#include "test_colour.moc"
