#include "image/qt_read.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <bit>
#include <optional>

namespace qt_read {

namespace {

quint32 le32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
int le16(const uchar* p) { return p[0] | p[1] << 8; }
void put_le32(QByteArray& b, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}
void put_le16(QByteArray& b, qsizetype at, int v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

const QString kCutHeader = QStringLiteral("damaged image data (the BMP header is cut short)");

bool is_bmp(const QByteArray& bytes) { return bytes.startsWith("BM"); }

// An OS/2 BMP of the first version (a 12-byte header) keeps its palette in
// three-byte entries, which Qt's reader takes for four-byte ones. The same
// picture with the Windows header and palette, or nothing when the file is
// no such BMP with a palette.
std::optional<QByteArray> os2_as_windows_bmp(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    if (bytes.size() < 26 || le32(p + 14) != 12) return std::nullopt;
    const int bits = le16(p + 24);
    if (bits > 8) return std::nullopt;
    const qint64 offset = le32(p + 10);
    const qint64 entries = std::min<qint64>((offset - 26) / 3, qint64(1) << bits);
    if (entries <= 0 || offset > bytes.size()) return std::nullopt;
    QByteArray out(14 + 40, '\0');
    out[0] = 'B';
    out[1] = 'M';
    put_le32(out, 14, 40);
    put_le32(out, 18, quint32(le16(p + 18)));
    put_le32(out, 22, quint32(le16(p + 20)));
    put_le16(out, 26, 1);
    put_le16(out, 28, bits);
    put_le32(out, 46, quint32(entries));
    for (qint64 i = 0; i < entries; ++i) out += QByteArray(bytes.constData() + 26 + 3 * i, 3) + '\0';
    put_le32(out, 10, quint32(out.size()));
    out += bytes.mid(offset);
    put_le32(out, 2, quint32(out.size()));
    return out;
}

// One colour mask of a BMP: where its bits lie and how many there are.
struct Mask {
    quint32 bits = 0;
    int shift = 0;
    quint32 max = 0;
    explicit Mask(quint32 m) : bits(m), shift(m ? std::countr_zero(m) : 0), max(m ? m >> shift : 0) {}
    int wide() const { return std::popcount(bits); }
    int value(quint32 pixel) const {
        if (!max) return 0;
        const quint64 v = (pixel & bits) >> shift;
        return int((v * 255 + max / 2) / max);
    }
};

// A 16- or 32-bit BMP with colour masks, any of them wider than eight bits
// (10-bit or 11-11-10 pictures), which Qt's reader shows black: decoded
// here. Nothing when the file is no such BMP (Qt reads it right); the caller
// has checked that the rows are all in the file.
std::optional<QImage> wide_mask_bmp(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 n = bytes.size();
    if (n < 54) return std::nullopt;
    const qint64 dib = le32(p + 14);
    if (dib < 40) return std::nullopt;
    const int bits = le16(p + 28);
    const quint32 compression = le32(p + 30);
    if ((compression != 3 && compression != 6) || (bits != 16 && bits != 32)) return std::nullopt;
    // The masks follow a 40-byte header and stand inside any longer one.
    const qint64 masks_end = 14 + 40 + (compression == 6 || dib >= 56 ? 16 : 12);
    if (masks_end > n) return std::nullopt;
    const Mask r(le32(p + 54)), g(le32(p + 58)), b(le32(p + 62));
    const Mask a((compression == 6 || dib >= 56) ? le32(p + 66) : 0);
    if (r.wide() <= 8 && g.wide() <= 8 && b.wide() <= 8 && a.wide() <= 8) return std::nullopt;
    const qint64 w = qint32(le32(p + 18));
    const qint64 stored_h = qint32(le32(p + 22));
    const bool top_down = stored_h < 0;
    const qint64 h = top_down ? -stored_h : stored_h;
    const qint64 offset = le32(p + 10);
    const qint64 row = (qint64(bits) * w + 31) / 32 * 4;
    if (w <= 0 || h <= 0 || offset + row * h > n) return std::nullopt;
    QImage out(int(w), int(h), a.max ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull()) return QImage();
    for (qint64 y = 0; y < h; ++y) {
        const uchar* src = p + offset + row * y;
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(int(top_down ? y : h - 1 - y)));
        for (qint64 x = 0; x < w; ++x) {
            const quint32 v = bits == 32 ? le32(src + 4 * x) : quint32(le16(src + 2 * x));
            dst[x] = qRgba(r.value(v), g.value(v), b.value(v), a.max ? a.value(v) : 255);
        }
    }
    return out;
}

// A TGA's header, as far as the mending below needs it.
struct TgaHeader {
    int id_length = 0;
    int bits = 0;
};

std::optional<TgaHeader> tga_header(const QString& path, const QByteArray& head) {
    // A TGA has no signature at its start: known by its name, as Qt knows it.
    if (QFileInfo(path).suffix().compare(QLatin1String("tga"), Qt::CaseInsensitive) != 0) return std::nullopt;
    if (head.size() < 18) return std::nullopt;
    return TgaHeader{quint8(head[0]), quint8(head[16])};
}

// Qt's TGA reader leaves a 16-bit picture's five-bit channels at 0 to 31:
// scaled to 0 to 255 here (a reader that scales them itself is left alone).
void widen_five_bit_channels(QImage& img) {
    if (img.isNull()) return;
    img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qRed(line[x]) > 31 || qGreen(line[x]) > 31 || qBlue(line[x]) > 31) return;
    }
    const auto widen = [](int v) { return (v << 3) | (v >> 2); };
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = qRgba(widen(qRed(line[x])), widen(qGreen(line[x])), widen(qBlue(line[x])), qAlpha(line[x]));
    }
}

QImage scaled_to(const QImage& img, QSize scaled) {
    if (img.isNull() || !scaled.isValid() || img.size() == scaled) return img;
    return img.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The largest picture of a file holding several sizes of one icon.
QImage largest_member(QImageReader& reader) {
    QImage best;
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i)) break;
        const QImage img = reader.read();
        if (!img.isNull() && qint64(img.width()) * img.height() > qint64(best.width()) * best.height()) best = img;
    }
    return best;
}

Picture from_reader(QImageReader& reader, QSize scaled, bool widen) {
    Picture out;
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if ((format == "icns" || format == "ico" || format == "cur") && reader.imageCount() > 1) {
        out.image = scaled_to(largest_member(reader), scaled);
    } else if (widen) {
        out.image = reader.read();
        widen_five_bit_channels(out.image);
        out.image = scaled_to(out.image, scaled);
    } else {
        if (scaled.isValid()) reader.setScaledSize(scaled);
        out.image = reader.read();
    }
    if (out.image.isNull()) out.error = reader.errorString();
    return out;
}

}  // namespace

namespace {

// bmp_damage of a file of `n` bytes whose first bytes are `bytes` (all of
// them for run-length data, whose codes are walked).
QString bmp_damage_of(const QByteArray& bytes, qint64 n) {
    if (!is_bmp(bytes)) return {};
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 have = bytes.size();
    if (have < 26) return kCutHeader;
    const qint64 offset = le32(p + 10);
    const qint64 dib = le32(p + 14);
    if (dib < 12 || 14 + std::min<qint64>(dib, 40) > have || 14 + dib > n) return kCutHeader;
    qint64 w = 0, h = 0;
    int bits = 0;
    quint32 compression = 0;
    if (dib == 12) {
        w = le16(p + 18);
        h = le16(p + 20);
        bits = le16(p + 24);
    } else {
        w = qint32(le32(p + 18));
        h = qint32(le32(p + 22));
        bits = le16(p + 28);
        compression = le32(p + 30);
    }
    if (h < 0) h = -h;
    if (w <= 0 || h <= 0) return QStringLiteral("damaged image data (the BMP names no size)");
    if (offset < 14 + dib || offset > n) return QStringLiteral("damaged image data (the BMP's pixel data is missing)");
    if (compression == 0 || compression == 3 || compression == 6) {
        // Every row is padded to a whole number of four-byte words.
        const qint64 row = (qint64(bits) * w + 31) / 32 * 4;
        if (offset + row * h > n)
            return QStringLiteral("damaged image data (the file ends %1 bytes before its last row)")
                .arg(offset + row * h - n);
        return {};
    }
    if (compression == 1 || compression == 2) {
        // Run-length codes: pairs, escapes after a zero count; the picture
        // must end with its end-of-picture mark inside the file.
        qint64 i = offset;
        while (i + 2 <= std::min(n, have)) {
            const int count = p[i], code = p[i + 1];
            i += 2;
            if (count > 0) continue;
            if (code == 1) return {};
            if (code == 0) continue;
            if (code == 2) {
                i += 2;
                continue;
            }
            const qint64 data = compression == 1 ? code : (code + 1) / 2;
            i += data + (data & 1);
        }
        return QStringLiteral("damaged image data (the run-length data ends before its end-of-picture mark)");
    }
    return {};  // JPEG or PNG inside: their own readers tell
}

// Whether the BMP whose first bytes are `head` is read whole into memory
// here: its run-length codes are walked, or it is mended (an OS/2 palette,
// masks that may be wider than eight bits).
bool bmp_read_whole(const QByteArray& head) {
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    if (head.size() < 30) return true;
    const qint64 dib = le32(p + 14);
    if (dib == 12) return le16(p + 24) <= 8;
    if (head.size() < 34) return true;
    const quint32 compression = le32(p + 30);
    return compression == 1 || compression == 2 || compression == 3 || compression == 6;
}

}  // namespace

QString bmp_damage(const QByteArray& bytes) { return bmp_damage_of(bytes, bytes.size()); }

Picture read(const QString& path, QSize scaled) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {QImage(), file.errorString(), {}};
    const QByteArray head = file.peek(256);
    const std::optional<TgaHeader> tga = is_bmp(head) ? std::nullopt : tga_header(path, head);
    const int tga_id_length = tga ? tga->id_length : 0;
    const bool tga_five_bit = tga && (tga->bits == 15 || tga->bits == 16);
    if (is_bmp(head) && !bmp_read_whole(head)) {
        // Rows of a fixed length: the header and the file's size tell
        // whether they are all there, and Qt reads the file itself.
        const QString damaged = bmp_damage_of(head, file.size());
        file.close();
        QImageReader reader(path, "bmp");
        Picture out = from_reader(reader, scaled, false);
        out.damaged = damaged;
        return out;
    }
    if (!is_bmp(head) && tga_id_length == 0 && !tga_five_bit) {
        // Nothing to mend: Qt reads the file as it is.
        file.close();
        QImageReader reader(path);
        return from_reader(reader, scaled, false);
    }
    QByteArray bytes = file.readAll();
    file.close();
    QString damaged;
    if (is_bmp(bytes)) {
        damaged = bmp_damage(bytes);
        if (damaged.isEmpty()) {
            if (std::optional<QImage> own = wide_mask_bmp(bytes)) {
                Picture out{scaled_to(*own, scaled), {}, {}};
                if (out.image.isNull()) out.error = QStringLiteral("not enough memory to decode the image");
                return out;
            }
        }
        if (std::optional<QByteArray> windows = os2_as_windows_bmp(bytes)) bytes = std::move(*windows);
    } else if (tga_id_length > 0) {
        // Qt's reader takes the picture to start right after the header.
        bytes.remove(18, tga_id_length);
        bytes[0] = '\0';
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, is_bmp(bytes) ? QByteArray("bmp") : QByteArray("tga"));
    Picture out = from_reader(reader, scaled, tga_five_bit);
    out.damaged = damaged;
    return out;
}

}  // namespace qt_read
