/*
 * Draws images in memory, encodes them to bytes and, where a test needs it, splices in EXIF or
 * damages the bytes before they go to disk. The encoders strip metadata, so a JPEG carries EXIF
 * only if with_exif put it there. The image helpers need libvips started first, which the tests do
 * in initTestCase.
 */
#pragma once
// Small images made in the tests, written with libvips, and a hand-built EXIF
// block (so tests control exactly which directory holds which tag).
#include "support/test_env.h"
#include "image/image_io.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QtEndian>

namespace fixtures {

// A fresh folder under the test sandbox and files put into it.
struct Scratch {
    QString dir;
    // Call before put: while dir is empty, put would build a path at the file system root.
    bool reset(const QString& name) {
        dir = testenv::sandbox_root() + "/" + name;
        QDir(dir).removeRecursively();
        return QDir().mkpath(dir);
    }
    QString put(const QString& name, const QByteArray& bytes) const {
        const QString p = dir + "/" + name;
        testenv::write_file(p, bytes);
        return p;
    }
};

inline bool set_mtime(const QString& path, const QDateTime& t) {
    QFile f(path);
    // ReadWrite keeps the content; WriteOnly alone would truncate the file.
    return f.open(QIODevice::ReadWrite) && f.setFileTime(t, QFileDevice::FileModificationTime);
}

using vips::VImage;

// A gradient so that scaling and orientation show in the pixels.
inline VImage gradient(int w, int h, int bands) {
    VImage x = VImage::xyz(w, h);
    // Red runs from 0 at the left edge to 255 at the right; max keeps a one-pixel width from
    // dividing by zero.
    VImage r = (x.extract_band(0) * (255.0 / std::max(1, w - 1))).cast(VIPS_FORMAT_UCHAR);
    VImage g = (x.extract_band(1) * (255.0 / std::max(1, h - 1))).cast(VIPS_FORMAT_UCHAR);
    VImage b = VImage::black(w, h).new_from_image(std::vector<double>{90}).cast(VIPS_FORMAT_UCHAR);
    VImage out = bands <= 2 ? r : VImage::bandjoin({r, g, b});
    if (bands == 2 || bands == 4) out = out.bandjoin(g);  // alpha varying down the image
    return out.copy(VImage::option()->set("interpretation",
                                          bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB));
}

// Takes over the caller's reference: the bytes are copied before the unref, and the blob must not
// be used afterwards.
inline QByteArray blob_bytes(VipsBlob* blob) {
    size_t len = 0;
    const void* data = vips_blob_get(blob, &len);
    QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
    vips_area_unref(reinterpret_cast<VipsArea*>(blob));
    return bytes;
}

inline QByteArray jpeg(const VImage& img, int q = 90) {
    return blob_bytes(img.jpegsave_buffer(VImage::option()->set("Q", q)->set("strip", true)));
}
inline QByteArray png(const VImage& img, bool palette = false) {
    return blob_bytes(img.pngsave_buffer(VImage::option()->set("strip", true)->set("palette", palette)));
}

struct Tag {
    quint16 tag;
    quint16 type;  // 2 ASCII, 3 SHORT
    QByteArray value;
};
// The closing zero belongs to the value and its count: "abc" counts 4 and still fits inside the
// entry.
inline Tag ascii(quint16 tag, const QByteArray& text) { return {tag, 2, text + '\0'}; }
inline Tag short_tag(quint16 tag, quint16 v) {
    QByteArray b(2, 0);
    qToLittleEndian<quint16>(v, b.data());
    return {tag, 3, b};
}

// "Exif\0\0" + little-endian TIFF with IFD0 and, when given, an Exif IFD.
inline QByteArray exif_block(QList<Tag> ifd0, const QList<Tag>& exif_ifd) {
    // The pointer to the Exif IFD must be in the list before sizes are taken, as its entry moves
    // everything behind it. The four zeros only hold its place; write_ifd puts in exif_at.
    if (!exif_ifd.isEmpty()) ifd0.append({0x8769, 4, QByteArray(4, 0)});
    // TIFF wants entries in ascending tag order. The Exif IFD is written in the order given.
    std::sort(ifd0.begin(), ifd0.end(), [](const Tag& a, const Tag& b) { return a.tag < b.tag; });
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    // A count of 2 bytes, 12 per entry, and 4 for the offset of the next IFD.
    auto ifd_size = [](const QList<Tag>& t) { return 2 + 12 * int(t.size()) + 4; };
    auto data_size = [](const QList<Tag>& t) {
        int n = 0;
        for (const Tag& x : t)
            if (x.value.size() > 4) n += int(x.value.size());
        return n;
    };
    const int ifd0_at = 8;
    // Offsets count from the TIFF header, not from "Exif". With an orientation tag and the
    // pointer, IFD0 takes 2 + 24 + 4 = 30 bytes, so the Exif IFD starts at 38.
    const int exif_at = ifd0_at + ifd_size(ifd0) + data_size(ifd0);
    auto write_ifd = [&](const QList<Tag>& tags, int at) {
        QByteArray ifd;
        QByteArray extra;
        int data_at = at + ifd_size(tags);
        auto put16 = [](QByteArray& b, quint16 v) { char c[2]; qToLittleEndian(v, c); b.append(c, 2); };
        auto put32 = [](QByteArray& b, quint32 v) { char c[4]; qToLittleEndian(v, c); b.append(c, 4); };
        put16(ifd, quint16(tags.size()));
        for (const Tag& t : tags) {
            put16(ifd, t.tag);
            put16(ifd, t.type);
            // The count is in values, not bytes: characters for ASCII, one for a SHORT or the
            // pointer.
            put32(ifd, t.type == 2 ? quint32(t.value.size()) : 1);
            if (t.tag == 0x8769) {
                put32(ifd, quint32(exif_at));
            } else if (t.value.size() > 4) {
                // Values over four bytes go behind the directory, and the entry holds their
                // offset. data_size uses the same limit; if the two differed, exif_at would be
                // wrong.
                put32(ifd, quint32(data_at + extra.size()));
                extra.append(t.value);
            } else {
                ifd.append(t.value.leftJustified(4, '\0'));
            }
        }
        put32(ifd, 0);
        return ifd + extra;
    };
    tiff += write_ifd(ifd0, ifd0_at);
    if (!exif_ifd.isEmpty()) tiff += write_ifd(exif_ifd, exif_at);
    return QByteArray("Exif\0\0", 6) + tiff;
}

// The JPEG with an APP1 segment holding `exif` right after its start marker.
inline QByteArray with_exif(const QByteArray& jpeg_bytes, const QByteArray& exif) {
    QByteArray app1("\xFF\xE1", 2);
    // The segment length is big-endian, unlike the TIFF data, and counts its own two bytes but not
    // the marker: 32 bytes of EXIF give 34. EXIF over 65533 bytes would overflow it.
    const quint16 len = quint16(exif.size() + 2);
    app1.append(char(len >> 8)).append(char(len & 0xFF)).append(exif);
    return jpeg_bytes.left(2) + app1 + jpeg_bytes.mid(2);
}

inline QByteArray oriented_jpeg(int w, int h, int orientation) {
    return with_exif(jpeg(gradient(w, h, 3)), exif_block({short_tag(0x0112, quint16(orientation))}, {}));
}

// A 400 x 300 JPEG of noise, damaged: "truncated" keeps half of its bytes,
// "lying header" claims 65500 x 65500 pixels over the same data.
inline QByteArray damaged_jpeg(const QString& kind) {
    const VImage noise = VImage::gaussnoise(400, 300, VImage::option()->set("sigma", 60.0));
    const VImage rgb = VImage::bandjoin({noise, noise.rot180(), noise.fliphor()})
                           .cast(VIPS_FORMAT_UCHAR)
                           .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    QByteArray bytes = jpeg(rgb);
    if (kind == QLatin1String("truncated")) return bytes.left(bytes.size() / 2);
    const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0) return {};
    // Height sits 5 bytes after the frame marker and width 7, both big-endian: 65500 is written as
    // FF DC.
    for (const qsizetype at : {sof + 5, sof + 7}) {
        bytes[at] = char(65500 >> 8);
        bytes[at + 1] = char(65500 & 0xFF);
    }
    return bytes;
}

inline VImage load(const QString& path) {
    // copy_memory decodes everything now, so later pixel reads do not go back to the file.
    return VImage::new_from_file(QFile::encodeName(path).constData()).copy_memory();
}

inline bool has_exif(const VImage& img) { return !image_io::exif_of(img).isEmpty(); }

inline QString loader(const VImage& img) { return QString::fromUtf8(img.get_string("vips-loader")); }

}  // namespace fixtures
