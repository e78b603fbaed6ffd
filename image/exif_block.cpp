#include "image/exif_block.h"

#include <libexif/exif-data.h>

#include <cstdlib>
#include <cstring>
#include <memory>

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

void set_number(ExifEntry* e, ExifByteOrder order, unsigned value) {
    if (!e || !e->data || e->components != 1) return;
    if (e->format == EXIF_FORMAT_SHORT && e->size >= 2) exif_set_short(e->data, order, ExifShort(value));
    else if (e->format == EXIF_FORMAT_LONG && e->size >= 4) exif_set_long(e->data, order, ExifLong(value));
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

QByteArray exif_for_upright(const QByteArray& exif, int w, int h) {
    const ExifPtr ed = load(exif);
    if (!ed) return {};
    const ExifByteOrder order = exif_data_get_byte_order(ed.get());
    set_number(exif_content_get_entry(ed->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION), order, 1);
    set_number(exif_content_get_entry(ed->ifd[EXIF_IFD_EXIF], EXIF_TAG_PIXEL_X_DIMENSION), order, unsigned(w));
    set_number(exif_content_get_entry(ed->ifd[EXIF_IFD_EXIF], EXIF_TAG_PIXEL_Y_DIMENSION), order, unsigned(h));
    // The thumbnail shows the picture as it was (unturned, uncropped, unedited).
    if (ed->data) {
        std::free(ed->data);  // libexif's default allocator, as libvips frees it
        ed->data = nullptr;
    }
    ed->size = 0;
    ExifContent* thumb = ed->ifd[EXIF_IFD_1];
    while (thumb && thumb->count > 0) exif_content_remove_entry(thumb, thumb->entries[0]);
    unsigned char* out = nullptr;
    unsigned int size = 0;
    exif_data_save_data(ed.get(), &out, &size);
    if (!out) return {};
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    // libexif writes the APP1 payload with its "Exif\0\0" header, as libvips keeps the block.
    if (!bytes.startsWith(kExifHeader)) return {};
    return bytes;
}

}  // namespace image_io
