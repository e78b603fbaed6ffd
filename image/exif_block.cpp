#include "image/exif_block.h"

#include <libexif/exif-data.h>

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace image_io {

namespace {

struct ExifDataFree {
    void operator()(ExifData* d) const { exif_data_unref(d); }
};
using ExifPtr = std::unique_ptr<ExifData, ExifDataFree>;

const QByteArray kExifHeader("Exif\0\0", 6);

// Read as libvips reads it: unknown tags and the tags' layout kept as stored.
// A PNG's block comes without the "Exif\0\0" header libexif looks for.
ExifPtr load(const QByteArray& block) {
    const QByteArray exif = block.startsWith(kExifHeader) ? block : kExifHeader + block;
    if (exif.size() < 14) return nullptr;
    ExifPtr ed(exif_data_new());
    if (!ed) return nullptr;
    exif_data_unset_option(ed.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_unset_option(ed.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(ed.get(), reinterpret_cast<const unsigned char*>(exif.constData()),
                        static_cast<unsigned int>(exif.size()));
    if (!ed->ifd[EXIF_IFD_0] || ed->ifd[EXIF_IFD_0]->count == 0) return nullptr;
    return ed;
}

}  // namespace

int exif_orientation(const QByteArray& exif) {
    const ExifPtr ed = load(exif);
    if (!ed) return 1;
    ExifEntry* e = exif_content_get_entry(ed->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!e || !e->data || e->format != EXIF_FORMAT_SHORT || e->size < 2) return 1;
    const int o = exif_get_short(e->data, exif_data_get_byte_order(ed.get()));
    return o >= 1 && o <= 8 ? o : 1;
}

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The offset of the orientation digit of the tag whose name starts at `at`,
// or -1 when what follows is not one of its two plain forms.
qsizetype orientation_digit(const QByteArray& xmp, qsizetype at, qsizetype name_size) {
    const qsizetype n = xmp.size();
    qsizetype i = at + name_size;
    if (at > 0 && xmp[at - 1] == '<') {
        // <tiff:Orientation>6</tiff:Orientation>
        if (i >= n || xmp[i] != '>') return -1;
        ++i;
        while (i < n && is_space(xmp[i])) ++i;
        const qsizetype digit = i++;
        while (i < n && is_space(xmp[i])) ++i;
        return digit < n && xmp.mid(i, 2) == "</" ? digit : -1;
    }
    // tiff:Orientation="6", or with single quotes
    if (at == 0 || !is_space(xmp[at - 1])) return -1;
    while (i < n && is_space(xmp[i])) ++i;
    if (i >= n || xmp[i] != '=') return -1;
    ++i;
    while (i < n && is_space(xmp[i])) ++i;
    if (i + 2 >= n || (xmp[i] != '"' && xmp[i] != '\'') || xmp[i + 2] != xmp[i]) return -1;
    return i + 1;
}

}  // namespace

QByteArray xmp_for_upright(QByteArray xmp) {
    static const QByteArray name("tiff:Orientation");
    for (qsizetype at = xmp.indexOf(name); at >= 0; at = xmp.indexOf(name, at + name.size())) {
        const qsizetype digit = orientation_digit(xmp, at, name.size());
        if (digit >= 0 && xmp[digit] >= '2' && xmp[digit] <= '8') xmp[digit] = '1';
    }
    return xmp;
}

namespace {

// A TIFF structure as an EXIF block holds it, read and patched in place: no
// entry is added, removed or moved, so every offset into the block (a maker
// note's among them) stays true.
class TiffPatch {
public:
    explicit TiffPatch(QByteArray& bytes) : _b(bytes) {
        if (_b.size() < 8) return;
        if (_b.startsWith("II*\0")) _little = true;
        else if (!_b.startsWith(QByteArray("MM\0*", 4))) return;
        _ok = true;
    }
    bool ok() const { return _ok; }

    quint32 u32(qsizetype at) const {
        const auto* p = reinterpret_cast<const uchar*>(_b.constData()) + at;
        return _little ? quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24
                       : quint32(p[3]) | quint32(p[2]) << 8 | quint32(p[1]) << 16 | quint32(p[0]) << 24;
    }
    quint16 u16(qsizetype at) const {
        const auto* p = reinterpret_cast<const uchar*>(_b.constData()) + at;
        return _little ? quint16(p[0] | p[1] << 8) : quint16(p[1] | p[0] << 8);
    }
    void put16(qsizetype at, quint16 v) {
        _b[at] = char(_little ? v & 0xFF : v >> 8);
        _b[at + 1] = char(_little ? v >> 8 : v & 0xFF);
    }
    void put32(qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i) _b[at + i] = char(v >> (_little ? 8 * i : 8 * (3 - i)));
    }
    bool fits(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at <= _b.size() - n; }

    // The entries of the directory at `ifd` (offset of each 12-byte entry);
    // empty when it does not lie inside the block.
    std::vector<qsizetype> entries(quint32 ifd) const {
        if (ifd < 8 || !fits(ifd, 2)) return {};
        const int n = u16(ifd);
        if (!fits(qsizetype(ifd) + 2, qsizetype(n) * 12 + 4)) return {};
        std::vector<qsizetype> out;
        for (int i = 0; i < n; ++i) out.push_back(qsizetype(ifd) + 2 + qsizetype(i) * 12);
        return out;
    }
    qsizetype next_pointer(quint32 ifd) const { return qsizetype(ifd) + 2 + qsizetype(u16(ifd)) * 12; }
    quint16 tag(qsizetype e) const { return u16(e); }
    quint16 type(qsizetype e) const { return u16(e + 2); }
    quint32 count(qsizetype e) const { return u32(e + 4); }

    // A single SHORT or LONG value set to `v`; a SHORT too narrow for it
    // becomes a LONG in the same four bytes.
    void set_number(qsizetype e, quint32 v) {
        if (count(e) != 1) return;
        if (type(e) == kShort && v <= 0xFFFF) {
            if (u16(e + 8) != v) put16(e + 8, quint16(v));
        } else if (type(e) == kLong || type(e) == kShort) {
            if (type(e) == kLong && u32(e + 8) == v) return;
            put16(e + 2, kLong);
            put32(e + 8, v);
        }
    }
    // The bytes a value stands in, inline or out of line; -1 when outside.
    qsizetype value_at(qsizetype e, qsizetype size) const {
        if (size <= 4) return e + 8;
        const qsizetype at = u32(e + 8);
        return fits(at, size) ? at : -1;
    }
    void zero(qsizetype at, qsizetype n) {
        if (fits(at, n)) std::fill(_b.begin() + at, _b.begin() + at + n, '\0');
    }

    static constexpr quint16 kShort = 3;
    static constexpr quint16 kLong = 4;

private:
    QByteArray& _b;
    bool _little = false;
    bool _ok = false;
};

// The thumbnail's own pixels (a JPEG, or strips) overwritten with zeros:
// once its directory is unlinked no reader shows it, and the old picture
// (uncropped, unedited) must not stay readable in the file.
void clear_thumbnail(TiffPatch& t, quint32 ifd1) {
    qsizetype jpeg_at = -1, jpeg_len = 0;
    std::vector<qsizetype> strips, strip_lengths;
    const auto numbers = [&](qsizetype e) {
        std::vector<qsizetype> out;
        const quint32 n = t.count(e);
        const qsizetype size = t.type(e) == TiffPatch::kShort ? 2 : t.type(e) == TiffPatch::kLong ? 4 : 0;
        if (size == 0 || n == 0 || n > 65535) return out;
        const qsizetype at = t.value_at(e, size * qsizetype(n));
        if (at < 0) return out;
        for (quint32 i = 0; i < n; ++i) out.push_back(size == 2 ? t.u16(at + i * 2) : qsizetype(t.u32(at + i * 4)));
        return out;
    };
    for (const qsizetype e : t.entries(ifd1)) {
        switch (t.tag(e)) {
        case 0x0201: if (!numbers(e).empty()) jpeg_at = numbers(e).front(); break;  // JPEGInterchangeFormat
        case 0x0202: if (!numbers(e).empty()) jpeg_len = numbers(e).front(); break;  // ...Length
        case 0x0111: strips = numbers(e); break;                                     // StripOffsets
        case 0x0117: strip_lengths = numbers(e); break;                              // StripByteCounts
        default: break;
        }
    }
    if (jpeg_at > 0) t.zero(jpeg_at, jpeg_len);
    for (size_t i = 0; i < strips.size() && i < strip_lengths.size(); ++i)
        if (strips[i] > 0) t.zero(strips[i], strip_lengths[i]);
}

}  // namespace

QByteArray exif_for_upright(const QByteArray& exif, int w, int h) {
    QByteArray tiff = exif.startsWith(kExifHeader) ? exif.mid(kExifHeader.size()) : exif;
    TiffPatch t(tiff);
    if (!t.ok()) return {};
    const quint32 ifd0 = t.u32(4);
    const std::vector<qsizetype> main = t.entries(ifd0);
    if (main.empty()) return {};
    for (const qsizetype e : main) {
        switch (t.tag(e)) {
        case 0x0112: if (t.type(e) == TiffPatch::kShort) t.set_number(e, 1); break;  // Orientation
        case 0x0100: if (w > 0) t.set_number(e, quint32(w)); break;                  // ImageWidth
        case 0x0101: if (h > 0) t.set_number(e, quint32(h)); break;                  // ImageLength
        case 0x8769:                                                                  // the Exif directory
            if (t.count(e) == 1 && (t.type(e) == TiffPatch::kLong || t.type(e) == 13))
                for (const qsizetype x : t.entries(t.u32(e + 8))) {
                    if (t.tag(x) == 0xA002 && w > 0) t.set_number(x, quint32(w));  // PixelXDimension
                    if (t.tag(x) == 0xA003 && h > 0) t.set_number(x, quint32(h));  // PixelYDimension
                }
            break;
        default: break;
        }
    }
    // The thumbnail shows the picture as it was (unturned, uncropped,
    // unedited): its directory is unlinked and its pixels cleared.
    const qsizetype next = t.next_pointer(ifd0);
    if (const quint32 ifd1 = t.u32(next); ifd1 != 0) {
        clear_thumbnail(t, ifd1);
        t.put32(next, 0);
    }
    return kExifHeader + tiff;
}

}  // namespace image_io
