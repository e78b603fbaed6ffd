/*
 * Makes the input images for the batch-script tests, starts a program and collects what it
 * printed, and reads results back as pixels or folder listings. The image writers and open() each
 * initialise image_io before their first libvips call, so a test may begin with any of them. The
 * writers also create the parent folder of the target. Helpers that use QVERIFY return void and
 * leave only themselves on failure, so the calling test goes on.
 */
#pragma once
// Small images and script runs shared by the batch-script tests (header only:
// each test file is one executable).
#include "image/image_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace fixtures {

using vips::VImage;

// The status stays -1 when the program did not start or ran out of time, is -2 after a crash, and
// otherwise is the exit code.
struct Run {
    int status = -1;
    QStringList out;  // standard output lines
    QString err;
};


// A w x h RGB image, left half `left`, right half `right`; PNG for a .png name,
// else JPEG with `orientation` (2..8) as its EXIF tag.
inline void write_image(const QString& path, int w, int h, const QList<int>& left = {200, 30, 30},
                        const QList<int>& right = {30, 30, 200}, int orientation = 0) {
    image_io::init(QStringLiteral("test"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The left part is never empty: width 5 splits into 2 and 3, width 1 gives a left part of 1
    // and no right part, which the check below then skips.
    const int half = std::max(1, w / 2);
    VImage a = VImage::black(half, h).new_from_image(std::vector<double>(left.begin(), left.end()));
    VImage img = a;
    if (w - half > 0) {
        VImage b = VImage::black(w - half, h).new_from_image(std::vector<double>(right.begin(), right.end()));
        img = a.join(b, VIPS_DIRECTION_HORIZONTAL);
    }
    img = img.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const QByteArray name = QFile::encodeName(path);
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        img.pngsave(name.constData());
    } else {
        if (orientation > 0) {
            // Metadata is changed in place, and libvips images may be shared, so the tag is set on
            // a copy of its own.
            img = img.copy();
            img.set(VIPS_META_ORIENTATION, orientation);
        }
        img.jpegsave(name.constData(), VImage::option()->set("Q", 95));
    }
}

inline void write_png(const QString& path, const VImage& img) {
    image_io::init(QStringLiteral("test"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    img.pngsave(QFile::encodeName(path).constData());
}

inline void write_truncated_jpeg(const QString& path) {
    const QString full = path + QStringLiteral(".full.jpg");
    write_image(full, 64, 64, {10, 200, 10}, {250, 250, 10});
    QFile in(full);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    in.close();
    QFile::remove(full);
    QFile outf(path);
    QVERIFY(outf.open(QIODevice::WriteOnly));
    outf.write(bytes.left(bytes.size() / 2));
}

// A 400x300 JPEG of noise, damaged: "truncated" keeps half of its bytes,
// "lying header" claims 65500x65500 pixels over the same data.
inline void write_damaged_jpeg(const QString& path, const QString& kind) {
    image_io::init(QStringLiteral("test"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    const VImage noise = VImage::gaussnoise(400, 300, VImage::option()->set("sigma", 60.0));
    // Three variants of one noise image serve as the bands, so they differ from one another.
    // Turning by 180 degrees and mirroring both keep 400x300, which joining the bands needs.
    const VImage rgb = VImage::bandjoin({noise, noise.rot180(), noise.fliphor()})
                           .cast(VIPS_FORMAT_UCHAR)
                           .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    void* buf = nullptr;
    size_t len = 0;
    rgb.write_to_buffer(".jpg", &buf, &len, VImage::option()->set("Q", 90));
    QByteArray bytes(static_cast<const char*>(buf), qsizetype(len));
    // libvips allocated the buffer, so it is released with g_free, and only after QByteArray has
    // copied it.
    g_free(buf);
    if (kind == QLatin1String("truncated")) {
        bytes = bytes.left(bytes.size() / 2);
    } else {
        // FF C0 starts the frame header of a baseline JPEG. After the marker come two length bytes
        // and one precision byte, so the height lies at offset 5 and the width at 7, high byte
        // first: 65500 is written as FF DC.
        const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
        QVERIFY(sof > 0);
        for (const qsizetype at : {sof + 5, sof + 7}) {
            bytes[at] = char(65500 >> 8);
            bytes[at + 1] = char(65500 & 0xFF);
        }
    }
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

inline VImage open(const QString& path) {
    image_io::init(QStringLiteral("test"));
    return image_io::load(path, 1, false);
}

inline QList<int> pixel(const VImage& img, int x, int y) {
    QList<int> out;
    for (double v : img.getpoint(x, y)) out << int(v);
    return out;
}

inline Run run(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
               const QString& working_dir = QString()) {
    QProcess p;
    p.setProcessEnvironment(env);
    if (!working_dir.isEmpty()) p.setWorkingDirectory(working_dir);
    p.start(program, args);
    Run r;
    // Waits at most 120 seconds. Failing to start and timing out both return the untouched Run,
    // with status -1 and no output.
    if (!p.waitForFinished(120000)) return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Output ending in a newline splits into one empty string too many: "a\nb\n" gives "a", "b"
    // and "". Dropping it also turns empty output into an empty list.
    if (!r.out.isEmpty() && r.out.last().isEmpty()) r.out.removeLast();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline QStringList entries(const QString& folder) {
    // Hidden and system entries are included so that leftover temporary files and dangling links
    // show up in a comparison.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

}  // namespace fixtures
