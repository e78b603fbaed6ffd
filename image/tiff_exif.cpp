#include "image/tiff_exif.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <libexif/exif-data.h>
#include <tiffio.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace image_io {

namespace {

struct ExifDataFree {
    void operator()(ExifData* d) const { exif_data_unref(d); }
};
struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

// Text tags of the main directory worth keeping; sizes, resolution and the
// orientation belong to the new image and stay as libvips wrote them.
constexpr ExifTag kMainTextTags[] = {EXIF_TAG_IMAGE_DESCRIPTION, EXIF_TAG_MAKE, EXIF_TAG_MODEL,
                                     EXIF_TAG_SOFTWARE, EXIF_TAG_DATE_TIME, EXIF_TAG_ARTIST,
                                     EXIF_TAG_COPYRIGHT};

double number_at(const ExifEntry* e, unsigned i, ExifByteOrder order) {
    const unsigned char* p = e->data + i * exif_format_get_size(e->format);
    switch (e->format) {
    case EXIF_FORMAT_BYTE:
    case EXIF_FORMAT_UNDEFINED: return p[0];
    case EXIF_FORMAT_SBYTE: return static_cast<signed char>(p[0]);
    case EXIF_FORMAT_SHORT: return exif_get_short(p, order);
    case EXIF_FORMAT_SSHORT: return exif_get_sshort(p, order);
    case EXIF_FORMAT_LONG: return exif_get_long(p, order);
    case EXIF_FORMAT_SLONG: return exif_get_slong(p, order);
    case EXIF_FORMAT_RATIONAL: {
        const ExifRational r = exif_get_rational(p, order);
        return r.denominator ? double(r.numerator) / r.denominator : 0.0;
    }
    case EXIF_FORMAT_SRATIONAL: {
        const ExifSRational r = exif_get_srational(p, order);
        return r.denominator ? double(r.numerator) / r.denominator : 0.0;
    }
    default: return 0.0;
    }
}

// Sets one entry on the current directory in the form libtiff stores the tag.
bool set_entry(TIFF* tif, const ExifEntry* e, ExifByteOrder order) {
    const TIFFField* field = TIFFFindField(tif, e->tag, TIFF_ANY);
    if (!field || !e->data || e->components == 0) return false;
    const TIFFDataType type = TIFFFieldDataType(field);
    const unsigned n = unsigned(e->components);
    if (type == TIFF_ASCII) {
        if (e->format != EXIF_FORMAT_ASCII) return false;
        const std::string text(reinterpret_cast<const char*>(e->data), strnlen(reinterpret_cast<const char*>(e->data), e->size));
        if (TIFFFieldPassCount(field)) return TIFFSetField(tif, e->tag, uint32_t(text.size() + 1), text.c_str()) == 1;
        return TIFFSetField(tif, e->tag, text.c_str()) == 1;
    }
    if (e->format == EXIF_FORMAT_ASCII) return false;
    const bool real = type == TIFF_RATIONAL || type == TIFF_SRATIONAL || type == TIFF_FLOAT || type == TIFF_DOUBLE;
    const int size = TIFFFieldSetGetSize(field);
    const bool pass_count = TIFFFieldPassCount(field);
    if (!pass_count && n == 1) {
        const double v = number_at(e, 0, order);
        if (real) return TIFFSetField(tif, e->tag, v) == 1;
        if (size == 8) return TIFFSetField(tif, e->tag, uint64_t(v)) == 1;
        return TIFFSetField(tif, e->tag, int(v)) == 1;  // narrower integers travel as int
    }
    if (!pass_count && TIFFFieldWriteCount(field) != int(n)) return false;
    if (size != 1 && size != 2 && size != 4 && size != 8) return false;
    std::vector<unsigned char> values(size_t(n) * size_t(size));
    for (unsigned i = 0; i < n; ++i) {
        const double v = number_at(e, i, order);
        unsigned char* out = values.data() + size_t(i) * size_t(size);
        if (real && size == 4) { const float f = float(v); std::memcpy(out, &f, 4); }
        else if (real && size == 8) std::memcpy(out, &v, 8);
        else if (size == 1) { const uint8_t x = uint8_t(v); std::memcpy(out, &x, 1); }
        else if (size == 2) { const uint16_t x = uint16_t(int(v)); std::memcpy(out, &x, 2); }
        else if (size == 4) { const uint32_t x = uint32_t(int64_t(v)); std::memcpy(out, &x, 4); }
        else { const uint64_t x = uint64_t(v); std::memcpy(out, &x, 8); }
    }
    if (!pass_count) return TIFFSetField(tif, e->tag, values.data()) == 1;
    if (TIFFFieldSetGetCountSize(field) == 4) return TIFFSetField(tif, e->tag, uint32_t(n), values.data()) == 1;
    return TIFFSetField(tif, e->tag, int(n), values.data()) == 1;
}

void quiet(const char*, const char*, va_list) {}

}  // namespace

std::optional<QByteArray> tiff_with_exif(const QByteArray& tiff, const QByteArray& exif) {
    static std::once_flag once;
    // libtiff reports through process-wide handlers; a failure here is
    // handled by keeping the TIFF without EXIF, so its messages are noise.
    std::call_once(once, [] {
        TIFFSetWarningHandler(quiet);
        TIFFSetErrorHandler(quiet);
    });
    std::unique_ptr<ExifData, ExifDataFree> data(
        exif_data_new_from_data(reinterpret_cast<const unsigned char*>(exif.constData()), unsigned(exif.size())));
    if (!data) return std::nullopt;
    const ExifByteOrder order = exif_data_get_byte_order(data.get());
    ExifContent* exif_dir = data->ifd[EXIF_IFD_EXIF];
    if (!exif_dir || exif_dir->count == 0) return std::nullopt;

    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/morel_tiff_exif-XXXXXX.tif"));
    if (!file.open() || file.write(tiff) != tiff.size() || !file.flush()) return std::nullopt;
    file.close();
    {
        std::unique_ptr<TIFF, TiffClose> tif(TIFFOpen(QFile::encodeName(file.fileName()).constData(), "r+"));
        // TIFFCreateEXIFDirectory returns 0 on success.
        if (!tif || TIFFCreateEXIFDirectory(tif.get()) != 0) return std::nullopt;
        int set = 0;
        for (unsigned i = 0; i < exif_dir->count; ++i) {
            const ExifEntry* e = exif_dir->entries[i];
            if (e->tag == EXIF_TAG_INTEROPERABILITY_IFD_POINTER) continue;
            set += set_entry(tif.get(), e, order) ? 1 : 0;
        }
        uint64_t exif_offset = 0;
        if (set == 0 || !TIFFWriteCustomDirectory(tif.get(), &exif_offset)) return std::nullopt;
        if (!TIFFSetDirectory(tif.get(), 0) || !TIFFSetField(tif.get(), TIFFTAG_EXIFIFD, exif_offset))
            return std::nullopt;
        if (ExifContent* main_dir = data->ifd[EXIF_IFD_0]) {
            for (ExifTag tag : kMainTextTags)
                if (const ExifEntry* e = exif_content_get_entry(main_dir, tag)) set_entry(tif.get(), e, order);
        }
        if (!TIFFRewriteDirectory(tif.get())) return std::nullopt;
    }
    if (!file.open()) return std::nullopt;
    return file.readAll();
}

}  // namespace image_io
