#include "image/exif_block.h"

#include "image/tiff_ifd.h"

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

// Read as libvips reads it: unknown tags and the tags' layout kept as stored.
// A PNG's block comes without the "Exif\0\0" header libexif looks for.
ExifPtr load(const QByteArray& block) {
    const QByteArray exif = exif_block::with_prefix(block);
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

// A TIFF structure as an EXIF block holds it, read through the shared
// directory reader and patched in place: no entry is added, removed or
// moved, so every offset into the block (a maker note's among them) stays
// true.
class TiffPatch {
public:
    explicit TiffPatch(QByteArray& bytes) : _b(bytes), _r(bytes) {}
    bool ok() const { return _r.ok(); }
    const tiff_ifd::Reader& read() const { return _r; }

    void put16(qsizetype at, quint16 v) {
        _b[at] = char(_r.little() ? v & 0xFF : v >> 8);
        _b[at + 1] = char(_r.little() ? v >> 8 : v & 0xFF);
    }
    void put32(qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i) _b[at + i] = char(v >> (_r.little() ? 8 * i : 8 * (3 - i)));
    }

    // The entries of the directory at `ifd` (offset of each 12-byte entry);
    // empty when it, with its link to the next, does not lie inside the block.
    std::vector<qsizetype> entries(quint32 ifd) const {
        const std::optional<tiff_ifd::Directory> d = _r.directory(ifd);
        if (!d || d->next < 0) return {};
        std::vector<qsizetype> out;
        for (int i = 0; i < d->count; ++i) out.push_back(d->entry(i));
        return out;
    }
    quint16 tag(qsizetype e) const { return _r.tag(e); }
    quint16 type(qsizetype e) const { return _r.type(e); }
    quint32 count(qsizetype e) const { return _r.count(e); }

    // A single SHORT or LONG value set to `v`; a SHORT too narrow for it
    // becomes a LONG in the same four bytes.
    void set_number(qsizetype e, quint32 v) {
        if (count(e) != 1) return;
        if (type(e) == kShort && v <= 0xFFFF) {
            if (_r.u16(e + 8) != v) put16(e + 8, quint16(v));
        } else if (type(e) == kLong || type(e) == kShort) {
            if (type(e) == kLong && _r.u32(e + 8) == v) return;
            put16(e + 2, kLong);
            put32(e + 8, v);
        }
    }
    void zero(qsizetype at, qsizetype n) {
        if (_r.fits(at, n)) std::fill(_b.begin() + at, _b.begin() + at + n, '\0');
    }

    static constexpr quint16 kShort = tiff_ifd::kShort;
    static constexpr quint16 kLong = tiff_ifd::kLong;

private:
    QByteArray& _b;
    tiff_ifd::Reader _r;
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
        const qsizetype at = t.read().value_at(e, size * qsizetype(n));
        if (at < 0) return out;
        for (quint32 i = 0; i < n; ++i)
            out.push_back(size == 2 ? t.read().u16(at + i * 2) : qsizetype(t.read().u32(at + i * 4)));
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
    QByteArray tiff = exif_block::without_prefix(exif);
    TiffPatch t(tiff);
    if (!t.ok()) return {};
    const quint32 ifd0 = t.read().first();
    const std::vector<qsizetype> main = t.entries(ifd0);
    if (main.empty()) return {};
    for (const qsizetype e : main) {
        switch (t.tag(e)) {
        case 0x0112: if (t.type(e) == TiffPatch::kShort) t.set_number(e, 1); break;  // Orientation
        case 0x0100: if (w > 0) t.set_number(e, quint32(w)); break;                  // ImageWidth
        case 0x0101: if (h > 0) t.set_number(e, quint32(h)); break;                  // ImageLength
        case 0x8769:                                                                  // the Exif directory
            if (t.count(e) == 1 && (t.type(e) == TiffPatch::kLong || t.type(e) == 13))
                for (const qsizetype x : t.entries(t.read().u32(e + 8))) {
                    if (t.tag(x) == 0xA002 && w > 0) t.set_number(x, quint32(w));  // PixelXDimension
                    if (t.tag(x) == 0xA003 && h > 0) t.set_number(x, quint32(h));  // PixelYDimension
                }
            break;
        default: break;
        }
    }
    // The thumbnail shows the picture as it was (unturned, uncropped,
    // unedited): its directory is unlinked and its pixels cleared.
    const qsizetype next = t.read().directory(ifd0)->next;
    if (const quint32 ifd1 = t.read().u32(next); ifd1 != 0) {
        clear_thumbnail(t, ifd1);
        t.put32(next, 0);
    }
    return exif_block::kPrefix + tiff;
}

}  // namespace image_io
