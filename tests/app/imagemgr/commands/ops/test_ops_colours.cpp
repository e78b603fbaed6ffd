// Every batch command and target format keeps a photo's colours as a
// colour-managed viewer sees them: an output either keeps the source's
// profile with its pixels, or its pixels were converted to sRGB through that
// profile before it was dropped. Patches of known sRGB colours stored as
// Adobe RGB, ProPhoto, grey and CMYK, read back through lcms on its own.
#include "app/imagemgr/commands/ops/ops_compress.h"
#include "app/imagemgr/commands/ops/ops_convert.h"
#include "app/imagemgr/commands/ops/ops_resize.h"
#include "app/imagemgr/commands/ops/ops_resize_compress.h"
#include "image_fixtures.h"
#include "support/colour_patches.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>

using namespace imagemgr::ops;
using vips::VImage;

namespace {

constexpr int kSide = 48;  // a patch's side in the source

enum class Space { Adobe, ProPhoto, Grey, Cmyk, Srgb };

QByteArray profile_for(Space s) {
    switch (s) {
        case Space::Adobe: return patches::adobe_rgb();
        case Space::ProPhoto: return patches::prophoto_rgb();
        case Space::Grey: return patches::grey_18();
        case Space::Cmyk: return patches::cmyk_press();
        case Space::Srgb: return patches::srgb();
    }
    return {};
}

// CMYK inks of the patches, and what the press makes of them in sRGB.
const std::vector<unsigned char>& cmyk_inks() {
    static const std::vector<unsigned char> inks{20, 200, 180, 10, 200, 30, 190, 20, 190, 150, 10, 0, 10, 40,  190, 0,
                                                 0,  0,   0,   120, 150, 20, 40, 0, 30, 110, 140, 10, 0, 0, 0, 200};
    return inks;
}

// The sRGB colours a colour-managed viewer shows the source's patches in.
std::vector<patches::Rgb> expected_for(Space s) {
    std::vector<patches::Rgb> out;
    if (s == Space::Cmyk) {
        const auto rgb = patches::converted(cmyk_inks(), profile_for(s), TYPE_CMYK_8, {}, TYPE_RGB_8, 8);
        for (size_t i = 0; i < 8; ++i) out.push_back({rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]});
        return out;
    }
    if (s == Space::Grey) {
        // The grey numbers stored, as the grey profile shows them.
        const QByteArray icc = profile_for(s);
        const auto grey = patches::stored_numbers(icc, TYPE_GRAY_8);
        const auto rgb = patches::converted(grey, icc, TYPE_GRAY_8, {}, TYPE_RGB_8, 8);
        for (size_t i = 0; i < 8; ++i) out.push_back({rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]});
        return out;
    }
    return patches::colours();
}

VImage source_pixels(Space s) {
    const QByteArray icc = profile_for(s);
    if (s == Space::Cmyk) return patches::grid(cmyk_inks(), 4, kSide, VIPS_INTERPRETATION_CMYK, icc);
    if (s == Space::Grey)
        return patches::grid(patches::stored_numbers(icc, TYPE_GRAY_8), 1, kSide, VIPS_INTERPRETATION_B_W, icc);
    return patches::grid(patches::stored_numbers(icc, TYPE_RGB_8), 3, kSide, VIPS_INTERPRETATION_sRGB, icc);
}

// The source file's bytes: `suffix` with its profile embedded; a JPEG with an
// EXIF block beside it or with the profile alone.
QByteArray source_bytes(Space s, const QString& suffix, bool exif) {
    const VImage img = source_pixels(s);
    if (suffix == ".jpg") {
        if (exif) return patches::buffer(img, ".jpg", VImage::option()->set("Q", 97)->set("strip", false));
        return patches::with_icc_segments(patches::buffer(img, ".jpg", VImage::option()->set("Q", 97)->set("strip", true)),
                                          profile_for(s));
    }
    if (suffix == ".png") return patches::buffer(img, ".png", VImage::option()->set("strip", false));
    if (suffix == ".webp")
        return patches::buffer(img, ".webp", VImage::option()->set("lossless", true)->set("strip", false));
    return patches::buffer(img, ".tif", VImage::option()->set("strip", false));
}

enum class Command { Resize, Compress, CompressStripped, ResizeCompress, ResizeCompressStripped, Convert };

}  // namespace

class TestOpsColours : public QObject, fixtures::Scratch {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }
    void init() { QVERIFY(reset("colours")); }

    void every_command_keeps_the_colours_data() {
        QTest::addColumn<int>("space");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("exif");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("label");
        const QList<std::pair<Space, const char*>> spaces{{Space::Adobe, "Adobe RGB"}, {Space::ProPhoto, "ProPhoto"}, {Space::Srgb, "sRGB"}};
        const QList<std::pair<Command, const char*>> commands{
            {Command::Resize, "resize"},
            {Command::Compress, "compress"},
            {Command::CompressStripped, "compress stripped"},
            {Command::ResizeCompress, "resize & compress"},
            {Command::ResizeCompressStripped, "resize & compress stripped"}};
        for (const auto& [space, space_name] : spaces)
            for (const QString suffix : {".jpg", ".png", ".webp", ".tif"})
                for (bool exif : {true, false}) {
                    if (!exif && suffix != ".jpg") continue;
                    const QString source = QString("%1 %2%3").arg(space_name, suffix, exif ? "" : " without EXIF");
                    for (const auto& [command, command_name] : commands)
                        QTest::newRow(qPrintable(source + " " + command_name))
                            << int(space) << suffix << exif << int(command) << QString();
                    for (const QString label : {"JPEG", "PNG", "WebP", "TIFF", "BMP", "GIF"})
                        QTest::newRow(qPrintable(source + " to " + label))
                            << int(space) << suffix << exif << int(Command::Convert) << label;
                }
        // A grey picture with a grey profile of its own, and CMYK inks of a press profile.
        for (const auto& [command, command_name] : commands)
            QTest::newRow(qPrintable(QString("grey profile .jpg ") + command_name))
                << int(Space::Grey) << QString(".jpg") << true << int(command) << QString();
        for (const QString label : {"JPEG", "PNG", "WebP", "TIFF", "BMP", "GIF"})
            QTest::newRow(qPrintable("grey profile .jpg to " + label))
                << int(Space::Grey) << QString(".jpg") << true << int(Command::Convert) << label;
        for (const auto& [suffix, exif] : QList<std::pair<QString, bool>>{{".jpg", true}, {".jpg", false}, {".tif", true}}) {
            const QString source = "CMYK " + suffix + (exif ? "" : " without EXIF");
            for (const auto& [command, command_name] : commands)
                QTest::newRow(qPrintable(source + " " + command_name))
                    << int(Space::Cmyk) << suffix << exif << int(command) << QString();
            for (const QString label : {"JPEG", "PNG", "WebP", "TIFF", "BMP", "GIF"})
                QTest::newRow(qPrintable(source + " to " + label))
                    << int(Space::Cmyk) << suffix << exif << int(Command::Convert) << label;
        }
    }

    // Within ΔE 2 (CIEDE2000) of the colours the source shows in a
    // colour-managed viewer, each output read the same way.
    void every_command_keeps_the_colours() {
        QFETCH(int, space);
        QFETCH(QString, suffix);
        QFETCH(bool, exif);
        QFETCH(int, command);
        QFETCH(QString, label);
        const Space s = Space(space);
        const QString src = put("patches" + suffix, source_bytes(s, suffix, exif));
        QString out = src;
        BatchOutcome r;
        const auto halve = [] {
            ResizeSettings settings;
            settings.mode = ResizeMode::PERCENT;
            settings.percent = 50;
            return settings;
        };
        switch (Command(command)) {
            case Command::Resize: r = resize_images_to_subfolder({src}, halve()); break;
            case Command::Compress:
            case Command::CompressStripped: {
                CompressSettings c;
                c.quality = 92;
                c.strip_metadata = Command(command) == Command::CompressStripped;
                r = compress_images({src}, c);
                out = dir + "/compressed/" + QFileInfo(src).fileName();
                break;
            }
            case Command::ResizeCompress:
            case Command::ResizeCompressStripped: {
                ResizeCompressSettings rc;
                rc.resize = halve();
                rc.compress.quality = 92;
                rc.compress.strip_metadata = Command(command) == Command::ResizeCompressStripped;
                r = resize_compress_images({src}, rc);
                break;
            }
            case Command::Convert: {
                r = convert_images({src}, label);
                const TargetFormat* f = nullptr;
                for (const TargetFormat& t : FORMAT_MAP())
                    if (t.label == label) f = &t;
                QVERIFY(f);
                out = dir + "/" + _subfolder_name(label) + "/patches" + f->extension;
                break;
            }
        }
        QCOMPARE(r.fail, 0);
        QCOMPARE(r.ok, 1);
        // BMP through Qt's reader: libvips reads it only with a loader this program blocks.
        const VImage written = out.endsWith(".bmp") ? image_io::from_qimage(QImage(out))
                                                    : VImage::new_from_file(QFile::encodeName(out).constData());
        const double worst = patches::worst_delta_e(written, expected_for(s));
        if (worst > 2.0) {
            const QByteArray icc = patches::profile_of(written);
            qWarning("%s: ΔE %.2f, %d bands, interpretation %d, profile of %d bytes", qPrintable(out), worst,
                     written.bands(), int(written.interpretation()), int(icc.size()));
        }
        // A stripped WebP goes through two lossy encodes (the strip's JPEG at
        // quality 95, then WebP at its default quality): the sRGB source
        // itself lands at ΔE 1.7 there.
        const bool twice_lossy = suffix == ".webp" && (Command(command) == Command::CompressStripped ||
                                                       Command(command) == Command::ResizeCompressStripped);
        const double limit = twice_lossy ? 3.0 : 2.0;
        QVERIFY2(worst <= limit, qPrintable(QString("ΔE %1").arg(worst)));
    }

    // A CMYK JPEG converted to TIFF, and a CMYK TIFF resized in place, stay
    // CMYK, with their profile.
    void cmyk_stays_cmyk_in_tiff() {
        const QString src = put("press.jpg", source_bytes(Space::Cmyk, ".jpg", true));
        QCOMPARE(convert_images({src}, "TIFF").ok, 1);
        const VImage out = VImage::new_from_file(QFile::encodeName(dir + "/converted_tiff/press.tiff").constData());
        QCOMPARE(out.interpretation(), VIPS_INTERPRETATION_CMYK);
        QCOMPARE(patches::profile_of(out), profile_for(Space::Cmyk));
        const QString tif = put("press.tif", source_bytes(Space::Cmyk, ".tif", true));
        ResizeSettings half;
        half.mode = ResizeMode::PERCENT;
        QCOMPARE(resize_images_to_subfolder({tif}, half).ok, 1);
        const VImage resized = VImage::new_from_file(QFile::encodeName(tif).constData());
        QCOMPARE(resized.width(), patches::kCols * kSide / 2);
        QCOMPARE(resized.interpretation(), VIPS_INTERPRETATION_CMYK);
        QCOMPARE(patches::profile_of(resized), profile_for(Space::Cmyk));
    }

    // The outputs the rule converts carry no profile; those that keep one
    // keep the source's, byte for byte.
    void an_output_either_converts_or_keeps_the_profile() {
        const QByteArray adobe = patches::adobe_rgb();
        const QString with_exif = put("with.jpg", source_bytes(Space::Adobe, ".jpg", true));
        QCOMPARE(convert_images({with_exif}, "JPEG").ok, 1);
        QCOMPARE(patches::profile_of(VImage::new_from_file(QFile::encodeName(dir + "/converted_jpg/with.jpg").constData())),
                 adobe);
        QCOMPARE(convert_images({with_exif}, "PNG").ok, 1);
        QVERIFY(patches::profile_of(VImage::new_from_file(QFile::encodeName(dir + "/converted_png/with.png").constData()))
                    .isEmpty());
        CompressSettings c;
        c.strip_metadata = true;
        QCOMPARE(compress_images({with_exif}, c).ok, 1);
        QVERIFY(patches::profile_of(VImage::new_from_file(QFile::encodeName(dir + "/compressed/with.jpg").constData()))
                    .isEmpty());
    }
};

MOREL_TEST_MAIN(TestOpsColours)
#include "test_ops_colours.moc"
