// Animations and pictures of several pages through the batch commands: every
// frame resized, compressed or converted with its delays and loop, or the
// file refused by name; never cut to its first frame.
#include "app/imagemgr/commands/ops/ops_compress.h"
#include "app/imagemgr/commands/ops/ops_convert.h"
#include "app/imagemgr/commands/ops/ops_resize.h"
#include "app/imagemgr/commands/ops/ops_resize_compress.h"
#include "image_fixtures.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

using namespace imagemgr::ops;
using fixtures::VImage;

namespace {

// `frames` frames of 40 x 30, each of its own colour, with a white mark at
// the top left, as `suffix` (".gif", ".webp" or ".tif").
QByteArray frames_file(const QString& suffix, int frames) {
    std::vector<VImage> list;
    for (int i = 0; i < frames; ++i) {
        VImage f = VImage::black(40, 30, VImage::option()->set("bands", 3)) + std::vector<double>{60.0 * i, 200.0 - 60 * i, 90};
        f = f.insert(VImage::black(8, 8, VImage::option()->set("bands", 3)) + 255, 0, 0);
        list.push_back(f.cast(VIPS_FORMAT_UCHAR));
    }
    VImage all = VImage::arrayjoin(list, VImage::option()->set("across", 1))
                     .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    all.set(VIPS_META_PAGE_HEIGHT, 30);
    all.set("delay", std::vector<int>(size_t(frames), 150));
    all.set("loop", 3);
    void* data = nullptr;
    size_t len = 0;
    vips::VOption* options = VImage::option();
    if (suffix == ".webp") options->set("lossless", true);
    all.write_to_buffer(suffix.toUtf8().constData(), &data, &len, options);
    QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    return bytes;
}

struct Frames {
    int pages = 0, page_height = 0, width = 0;
    std::vector<int> delays;
    int loop = -1;
    VImage all;
};

Frames frames_of(const QString& path) {
    Frames f;
    f.all = VImage::new_from_file(QFile::encodeName(path).constData(), VImage::option()->set("n", -1)).copy_memory();
    f.width = f.all.width();
    f.pages = vips_image_get_typeof(f.all.get_image(), VIPS_META_N_PAGES) ? f.all.get_int(VIPS_META_N_PAGES) : 1;
    f.page_height = vips_image_get_typeof(f.all.get_image(), VIPS_META_PAGE_HEIGHT) ? f.all.get_int(VIPS_META_PAGE_HEIGHT)
                                                                                     : f.all.height();
    if (vips_image_get_typeof(f.all.get_image(), "delay")) f.delays = f.all.get_array_int("delay");
    if (vips_image_get_typeof(f.all.get_image(), "loop")) f.loop = f.all.get_int("loop");
    return f;
}

}  // namespace

class TestOpsFrames : public QObject, fixtures::Scratch {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(reset(QStringLiteral("frames"))); }

    void every_frame_goes_through_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("source");  // the file's suffix
        QTest::addColumn<QString>("target");  // what the output's suffix is, "" for in place
        QTest::addColumn<int>("width");       // of a frame in the output
        for (const char* source : {".gif", ".webp", ".tif"}) {
            QTest::addRow("resize in place, %s", source) << "resize" << source << "" << 20;
            QTest::addRow("convert to GIF, %s", source) << "convert GIF" << source << ".gif" << 40;
            QTest::addRow("convert to WebP, %s", source) << "convert WebP" << source << ".webp" << 40;
            QTest::addRow("convert to TIFF, %s", source) << "convert TIFF" << source << ".tiff" << 40;
        }
        for (const char* source : {".webp", ".tif"}) {
            QTest::addRow("compress, capped, %s", source) << "compress" << source << source << 20;
            QTest::addRow("resize and compress, %s", source) << "resize compress" << source << "" << 20;
        }
    }
    void every_frame_goes_through() {
        QFETCH(QString, command);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(int, width);
        const QString path = put("anim" + source, frames_file(source, 3));
        BatchOutcome out;
        QString written = path;
        if (command == "resize") {
            ResizeSettings s;
            s.mode = ResizeMode::LONGEST_SIDE;
            s.longest_side_px = 20;
            out = resize_images_to_subfolder({path}, s);
        } else if (command.startsWith("convert")) {
            out = convert_images({path}, command.mid(8));
            written = dir + "/converted_" + target.mid(1) + "/anim" + target;
        } else if (command == "compress") {
            CompressSettings s;
            s.limit_longest_side = 20;
            out = compress_images({path}, s);
            written = dir + "/compressed/anim" + target;
        } else {
            ResizeCompressSettings s;
            s.resize.mode = ResizeMode::LONGEST_SIDE;
            s.resize.longest_side_px = 20;
            out = resize_compress_images({path}, s);
        }
        QVERIFY2(out.ok == 1 && out.fail == 0, qPrintable(out.errors.isEmpty() ? QString() : out.errors.first().text()));
        const Frames f = frames_of(written);
        QCOMPARE(f.pages, 3);
        QCOMPARE(f.width, width);
        QCOMPARE(f.page_height, width * 3 / 4);
        // A TIFF's pages have no delays to keep.
        if (source != ".tif" && !written.endsWith(".tif") && !written.endsWith(".tiff")) {
            QCOMPARE(f.delays, std::vector<int>(3, 150));
            QCOMPARE(f.loop, 3);
        }
        // An opaque GIF's frames gain no alpha band on the way.
        if (source == ".gif" && !written.endsWith(".gif")) QCOMPARE(f.all.bands(), 3);
        // Each frame keeps its own colour, in order.
        for (int i = 0; i < 3; ++i) {
            const std::vector<double> body = f.all.getpoint(width - 2, i * f.page_height + f.page_height - 2);
            QVERIFY2(std::abs(body[0] - 60.0 * i) < 12 && std::abs(body[1] - (200.0 - 60 * i)) < 12,
                     qPrintable(QStringLiteral("frame %1: %2, %3").arg(i).arg(body[0]).arg(body[1])));
        }
    }

    // A format that holds one picture keeps what it can: the first frame, as
    // a still of the animation (JPEG, PNG, BMP).
    void a_still_format_takes_the_first_frame() {
        const QString path = put("anim.gif", frames_file(".gif", 3));
        const BatchOutcome out = convert_images({path}, "PNG");
        QCOMPARE(out.ok, 1);
        const Frames f = frames_of(dir + "/converted_png/anim.png");
        QCOMPARE(f.pages, 1);
        QCOMPARE(f.all.height(), 30);
    }
};

MOREL_TEST_MAIN(TestOpsFrames)
#include "test_ops_frames.moc"
