#pragma once
// A camera-like EXIF block built byte by byte, in either byte order: a main
// directory with tags beyond the usual ones (a unitless 1:1 resolution, a
// private opaque tag), an Exif directory with rationals, a one-value
// ComponentsConfiguration when asked, a maker note whose own directory
// points at data elsewhere in the block (as Canon's do, by offsets from the
// block's start), a GPS directory and a thumbnail directory with a JPEG.
// It records where every value a save may change stands, so a test can say
// which bytes may differ. And a JPEG file carrying it, with a unitless JFIF.
#include <QByteArray>
#include <QList>

#include <vips/vips8>

#include <optional>
#include <vector>

namespace testenv {

struct ExifBlock {
    QByteArray bytes;  // "Exif\0\0" and the TIFF structure
    // Offsets into `bytes` (header included) of values a save may change.
    qsizetype orientation = -1;  // the orientation's 2-byte value
    qsizetype pixel_x = -1, pixel_y = -1;  // PixelX/YDimension's 4-byte values (LONG); -1 when absent
    qsizetype next_ifd = -1;     // the main directory's 4-byte next-directory pointer
    qsizetype thumb = -1;        // the thumbnail JPEG's bytes
    qsizetype thumb_size = 0;
    bool little = true;
};

struct ExifOptions {
    bool little = true;
    int orientation = 6;
    int width = 64, height = 48;  // stored pixel size
    bool pixel_dimensions = true;
    bool one_value_components = false;
    // The maker note's data inside it (as Canon's), found by offsets from
    // the block's start; else outside it, before the directories.
    bool note_values_inside = false;
    qsizetype note_at = 0;  // where the note will stand (found by a first build)
};

namespace detail {

class TiffBuilder {
public:
    explicit TiffBuilder(bool little) : _little(little) {}
    QByteArray out;

    qsizetype size() const { return out.size(); }
    void u16(quint16 v) {
        if (_little) out.append(char(v & 0xFF)).append(char(v >> 8));
        else out.append(char(v >> 8)).append(char(v & 0xFF));
    }
    void u32(quint32 v) {
        for (int i = 0; i < 4; ++i) out.append(char(v >> (_little ? 8 * i : 8 * (3 - i))));
    }
    void put32(qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i) out[at + i] = char(v >> (_little ? 8 * i : 8 * (3 - i)));
    }
    QByteArray bytes16(quint16 v) const {
        QByteArray b;
        if (_little) b.append(char(v & 0xFF)).append(char(v >> 8));
        else b.append(char(v >> 8)).append(char(v & 0xFF));
        return b;
    }
    QByteArray bytes32(quint32 v) const {
        QByteArray b;
        for (int i = 0; i < 4; ++i) b.append(char(v >> (_little ? 8 * i : 8 * (3 - i))));
        return b;
    }
    QByteArray rationals(std::initializer_list<std::pair<quint32, quint32>> values) const {
        QByteArray b;
        for (const auto& [n, d] : values) b.append(bytes32(n)).append(bytes32(d));
        return b;
    }

    struct Field {
        quint16 tag, type;
        quint32 count;
        QByteArray value;           // bytes in the block's order
        qsizetype* inline_at = nullptr;  // set to where an inline value stands
        qsizetype* pointer_at = nullptr; // for pointers filled in later
    };
    // Writes a directory at the end with its out-of-line values after it;
    // returns its offset. `next_at` is set to where its next pointer stands.
    qsizetype ifd(const std::vector<Field>& fields, qsizetype* next_at = nullptr) {
        if (out.size() % 2) out.append('\0');
        const qsizetype at = out.size();
        u16(quint16(fields.size()));
        const qsizetype first = out.size();
        out.append(QByteArray(qsizetype(fields.size()) * 12, '\0'));
        if (next_at) *next_at = out.size();
        u32(0);
        for (size_t i = 0; i < fields.size(); ++i) {
            const Field& f = fields[i];
            const qsizetype e = first + qsizetype(i) * 12;
            const QByteArray tag = bytes16(f.tag), type = bytes16(f.type), count = bytes32(f.count);
            out.replace(e, 2, tag);
            out.replace(e + 2, 2, type);
            out.replace(e + 4, 4, count);
            if (f.value.size() <= 4) {
                out.replace(e + 8, f.value.size(), f.value);
                if (f.inline_at) *f.inline_at = e + 8;
                if (f.pointer_at) *f.pointer_at = e + 8;
            } else {
                if (out.size() % 2) out.append('\0');
                put32(e + 8, quint32(out.size()));
                out.append(f.value);
            }
        }
        return at;
    }

private:
    bool _little;
};

inline QByteArray ascii(const char* s) { return QByteArray(s) + '\0'; }

}  // namespace detail

// A small baseline JPEG to stand as the thumbnail.
inline QByteArray tiny_jpeg() {
    vips::VImage img = vips::VImage::black(8, 8, vips::VImage::option()->set("bands", 3)) + std::vector<double>{90, 120, 200};
    void* data = nullptr;
    size_t len = 0;
    img.cast(VIPS_FORMAT_UCHAR).write_to_buffer(".jpg", &data, &len, vips::VImage::option()->set("strip", true));
    QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    return bytes;
}

inline ExifBlock camera_exif(const ExifOptions& o = {}) {
    using detail::ascii;
    using F = detail::TiffBuilder::Field;
    detail::TiffBuilder t(o.little);
    ExifBlock b;
    b.little = o.little;
    t.out.append(o.little ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4));
    t.u32(8);
    // The maker note's data lies outside it, before the directories that
    // refer to it: moving or rebuilding the block breaks its offsets.
    const QByteArray lens_data("LENS-DATA:EF24-70mm f/2.8L II USM\0", 34);
    qsizetype ifd0_next = -1, exif_ptr = -1, gps_ptr = -1, orientation = -1, px = -1, py = -1;
    std::vector<F> main = {
        {0x010F, 2, 9, ascii("Morelcam"), nullptr, nullptr},
        {0x0110, 2, 8, ascii("M-1 Pro"), nullptr, nullptr},
        {0x0112, 3, 1, t.bytes16(quint16(o.orientation)) + QByteArray(2, '\0'), &orientation, nullptr},
        {0x011A, 5, 1, t.rationals({{1, 1}}), nullptr, nullptr},
        {0x011B, 5, 1, t.rationals({{1, 1}}), nullptr, nullptr},
        {0x0128, 3, 1, t.bytes16(1) + QByteArray(2, '\0'), nullptr, nullptr},  // ResolutionUnit: none
        {0x0132, 2, 20, ascii("2024:05:06 07:08:09"), nullptr, nullptr},
        {0x013B, 2, 11, ascii("Lot Keeper"), nullptr, nullptr},
        {0x4746, 3, 1, t.bytes16(4) + QByteArray(2, '\0'), nullptr, nullptr},  // Rating
        {0xC4A5, 7, 12, QByteArray("PrintIM\x00" "0300", 12), nullptr, nullptr},  // PrintIM, opaque
        {0x8769, 4, 1, t.bytes32(0), nullptr, &exif_ptr},
        {0x8825, 4, 1, t.bytes32(0), nullptr, &gps_ptr},
    };
    t.ifd(main, &ifd0_next);
    b.orientation = orientation;
    b.next_ifd = ifd0_next;
    // Data the maker note points at, outside its own bytes.
    if (t.size() % 2) t.out.append('\0');
    const qsizetype lens_at = t.size();
    t.out.append(lens_data);
    // The maker note: a directory of its own whose entry points at lens_at
    // (from the block's start), and one short value inline.
    detail::TiffBuilder mn(o.little);
    mn.u16(2);
    const qsizetype inside_at = o.note_at + 2 + 2 * 12 + 4;
    mn.u16(0x0001); mn.u16(7); mn.u32(quint32(lens_data.size()));
    mn.u32(quint32(o.note_values_inside ? inside_at : lens_at));
    mn.u16(0x0002); mn.u16(3); mn.u32(1); mn.u16(0x1234); mn.u16(0);
    mn.u32(0);
    if (o.note_values_inside) mn.out.append(lens_data);
    std::vector<F> exif = {
        {0x829A, 5, 1, t.rationals({{1, 250}}), nullptr, nullptr},   // ExposureTime
        {0x829D, 5, 1, t.rationals({{56, 10}}), nullptr, nullptr},   // FNumber
        {0x9003, 2, 20, ascii("2024:05:06 07:08:09"), nullptr, nullptr},
        {0x9101, 7, quint32(o.one_value_components ? 1 : 4),
         o.one_value_components ? QByteArray("\x01\0\0\0", 4) : QByteArray("\x01\x02\x03\0", 4), nullptr, nullptr},
        {0x927C, 7, quint32(mn.out.size()), mn.out, nullptr, nullptr},  // MakerNote
    };
    if (o.pixel_dimensions) {
        exif.push_back({0xA002, 4, 1, t.bytes32(quint32(o.width)), &px, nullptr});
        exif.push_back({0xA003, 4, 1, t.bytes32(quint32(o.height)), &py, nullptr});
    }
    const qsizetype exif_at = t.ifd(exif);
    t.put32(exif_ptr, quint32(exif_at));
    if (o.note_values_inside && o.note_at == 0) {
        // Built again, now that the note's place is known.
        ExifOptions again = o;
        for (int i = 0; i < int(exif.size()); ++i) {
            const qsizetype e = exif_at + 2 + i * 12;
            if (detail::TiffBuilder(o.little).bytes16(0x927C) == t.out.mid(e, 2)) {
                const QByteArray v = t.out.mid(e + 8, 4);
                quint32 at = 0;
                for (int k = 0; k < 4; ++k) at = at << 8 | uchar(v[o.little ? 3 - k : k]);
                again.note_at = at;
            }
        }
        return camera_exif(again);
    }
    const qsizetype gps_at = t.ifd({
        {0x0000, 1, 4, QByteArray("\x02\x03\0\0", 4), nullptr, nullptr},
        {0x0001, 2, 2, ascii("N"), nullptr, nullptr},
        {0x0002, 5, 3, t.rationals({{52, 1}, {22, 1}, {123456, 10000}}), nullptr, nullptr},
        {0x0003, 2, 2, ascii("E"), nullptr, nullptr},
        {0x0004, 5, 3, t.rationals({{4, 1}, {53, 1}, {987, 100}}), nullptr, nullptr},
    });
    t.put32(gps_ptr, quint32(gps_at));
    const QByteArray thumb = tiny_jpeg();
    qsizetype thumb_ptr = -1;
    const qsizetype ifd1 = t.ifd({
        {0x0103, 3, 1, t.bytes16(6) + QByteArray(2, '\0'), nullptr, nullptr},
        {0x0201, 4, 1, t.bytes32(0), nullptr, &thumb_ptr},
        {0x0202, 4, 1, t.bytes32(quint32(thumb.size())), nullptr, nullptr},
    });
    if (t.size() % 2) t.out.append('\0');
    const qsizetype thumb_at = t.size();
    t.out.append(thumb);
    t.put32(thumb_ptr, quint32(thumb_at));
    t.put32(ifd0_next, quint32(ifd1));
    b.bytes = QByteArray("Exif\0\0", 6) + t.out;
    const qsizetype h = 6;
    b.orientation += h;
    b.next_ifd += h;
    b.pixel_x = px >= 0 ? px + h : -1;
    b.pixel_y = py >= 0 ? py + h : -1;
    b.thumb = thumb_at + h;
    b.thumb_size = thumb.size();
    return b;
}

// What the block must be after a save of upright pixels at `w` x `h`: the
// orientation 1, the pixel size `w` x `h`, the thumbnail unlinked and its
// bytes cleared; every other byte as it was.
inline QByteArray expected_after_save(const ExifBlock& b, int w, int h) {
    QByteArray out = b.bytes;
    const auto put = [&](qsizetype at, quint32 v, int size) {
        for (int i = 0; i < size; ++i) out[at + i] = char(v >> (b.little ? 8 * i : 8 * (size - 1 - i)));
    };
    put(b.orientation, 1, 2);
    if (b.pixel_x >= 0) put(b.pixel_x, quint32(w), 4);
    if (b.pixel_y >= 0) put(b.pixel_y, quint32(h), 4);
    put(b.next_ifd, 0, 4);
    out.replace(b.thumb, b.thumb_size, QByteArray(b.thumb_size, '\0'));
    return out;
}

// The first differing offset of two blocks, for a failure's message.
inline QString first_difference(const QByteArray& a, const QByteArray& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i]) return QStringLiteral("offset %1: %2 vs %3").arg(i).arg(uchar(a[i])).arg(uchar(b[i]));
    return a.size() == b.size() ? QString() : QStringLiteral("sizes %1 vs %2").arg(a.size()).arg(b.size());
}

// A JPEG of `pixels` (no metadata) carrying `exif` as its APP1 segment and a
// JFIF segment with a unitless 1:1 density (none without `jfif_segment`, as
// cameras write them), at `quality`.
inline QByteArray jpeg_with_block(const vips::VImage& pixels, const QByteArray& exif, int quality = 90,
                                  bool jfif_segment = true) {
    void* data = nullptr;
    size_t len = 0;
    pixels.write_to_buffer(".jpg", &data, &len, vips::VImage::option()->set("strip", true)->set("Q", quality));
    QByteArray jpeg(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    // Drop the encoder's APP0, put a unitless JFIF and the EXIF segment after SOI.
    qsizetype at = 2;
    if (uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0) at = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    const QByteArray jfif = jfif_segment ? QByteArray("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18)
                                         : QByteArray();
    QByteArray app1("\xFF\xE1", 2);
    app1.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF)).append(exif);
    return jpeg.left(2) + jfif + app1 + jpeg.mid(at);
}

// The payload of the first APP1 "Exif" segment of `jpeg`; empty when none.
inline QByteArray jpeg_exif_payload(const QByteArray& jpeg) {
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        const uchar marker = uchar(jpeg[at + 1]);
        if (marker == 0xDA || marker == 0xD9) break;
        const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
        if (marker == 0xE1 && jpeg.mid(at + 4, 6) == QByteArray("Exif\0\0", 6)) return jpeg.mid(at + 4, length - 2);
        at += 2 + length;
    }
    return {};
}

// How many APP1 "Exif" segments `jpeg` holds, and its JFIF payload.
inline int jpeg_exif_count(const QByteArray& jpeg) {
    int n = 0;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        const uchar marker = uchar(jpeg[at + 1]);
        if (marker == 0xDA || marker == 0xD9) break;
        const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
        if (marker == 0xE1 && jpeg.mid(at + 4, 6) == QByteArray("Exif\0\0", 6)) ++n;
        at += 2 + length;
    }
    return n;
}
inline QByteArray jpeg_jfif_payload(const QByteArray& jpeg) {
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        const uchar marker = uchar(jpeg[at + 1]);
        if (marker == 0xDA || marker == 0xD9) break;
        const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
        if (marker == 0xE0 && jpeg.mid(at + 4, 5) == QByteArray("JFIF\0", 5)) return jpeg.mid(at + 4, length - 2);
        at += 2 + length;
    }
    return {};
}

// One entry of a classic TIFF structure (`tiff` starting at its header):
// the directory at `ifd`'s entry `tag`, its type, count and value bytes as
// stored; nothing when absent.
struct TiffValue {
    quint16 type = 0;
    quint32 count = 0;
    QByteArray value;
};
inline quint32 tiff_u(const QByteArray& tiff, qsizetype at, int size) {
    const bool little = tiff.startsWith("II");
    quint32 v = 0;
    for (int i = 0; i < size; ++i) v = v << 8 | uchar(tiff[at + (little ? size - 1 - i : i)]);
    return v;
}
inline std::optional<TiffValue> tiff_entry(const QByteArray& tiff, quint32 ifd, quint16 tag) {
    if (ifd < 8 || qsizetype(ifd) + 2 > tiff.size()) return std::nullopt;
    const int n = int(tiff_u(tiff, ifd, 2));
    static const int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    for (int i = 0; i < n; ++i) {
        const qsizetype e = qsizetype(ifd) + 2 + qsizetype(i) * 12;
        if (e + 12 > tiff.size()) return std::nullopt;
        if (tiff_u(tiff, e, 2) != tag) continue;
        TiffValue v;
        v.type = quint16(tiff_u(tiff, e + 2, 2));
        v.count = tiff_u(tiff, e + 4, 4);
        const qsizetype size = (v.type < 14 ? sizes[v.type] : 0) * qsizetype(v.count);
        const qsizetype at = size <= 4 ? e + 8 : qsizetype(tiff_u(tiff, e + 8, 4));
        v.value = tiff.mid(at, size);
        return v;
    }
    return std::nullopt;
}

}  // namespace testenv
