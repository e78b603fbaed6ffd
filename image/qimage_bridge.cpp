/*
 * Moves pixels between libvips images and QImages, where the recurring problem is row length:
 * libvips takes and gives packed rows, while Qt may pad each row. Towards Qt, a picture is first
 * brought to 8-bit bands, then rendered into memory the returned QImage holds. Towards libvips,
 * the QImage's format gives the band count, the rows are packed if need be, and the result is
 * tagged with an interpretation. Failures to get memory come back as an Error or as a null QImage,
 * depending on the function.
 */
#include "image/qimage_bridge.h"

#include "app/platform/memory_pages.h"
#include "image/image_io.h"

#include <cstring>

using vips::VImage;

namespace image_io {

namespace {

// Zero marks a format with no packed 8-bit layout here; view_of turns it into an Error, and
// from_qimage converts first so that it never meets it.
int bands_of(QImage::Format format) {
    switch (format) {
        case QImage::Format_Grayscale8: return 1;
        case QImage::Format_RGB888: return 3;
        case QImage::Format_RGBA8888: return 4;
        default: return 0;
    }
}

// The rows of `image` with `bands` bytes a pixel, packed: its own bits where
// Qt did not pad them, else a copy made in `packed`.
const uchar* packed_rows(const QImage& image, int bands, QByteArray& packed) {
    const qsizetype row = qsizetype(image.width()) * bands;
    // An RGB888 picture 5 pixels wide has 15 bytes of pixels a row but 16 with Qt's padding, so it
    // is copied; at 4 pixels wide both are 12 and its own bits serve. The pointer returned is good
    // only while `image` and `packed` live unchanged.
    if (image.bytesPerLine() == row) return image.constBits();
    packed.resize(row * image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(packed.data() + row * y, image.constScanLine(y), size_t(row));
    return reinterpret_cast<const uchar*>(packed.constData());
}

// Raw memory carries no colour meaning, so the band count decides it: one or two bands are grey,
// more are sRGB.
VImage interpreted(const VImage& img) {
    return img.copy(VImage::option()->set(
        "interpretation", img.bands() <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB));
}

}  // namespace

QImage to_qimage(const VImage& img) {
    VImage src = img;
    // Alpha is not counted, so grey with alpha is grey here too, but it fails both tests below and
    // goes to to_rgba8.
    const bool grey = src.bands() - (src.has_alpha() ? 1 : 0) == 1 && src.interpretation() != VIPS_INTERPRETATION_CMYK;
    if (grey && !src.has_alpha() && src.format() == VIPS_FORMAT_UCHAR) {
        // already 8-bit grey
    } else if (grey && !src.has_alpha()) {
        // The colourspace step comes first because it rescales: a bare cast would clip 16-bit grey
        // at 255 and turn most tones white.
        src = src.colourspace(VIPS_INTERPRETATION_B_W).cast(VIPS_FORMAT_UCHAR);
    } else {
        src = src.has_alpha() ? to_rgba8(src) : to_rgb8(src);
    }
    const int bands = src.bands();
    const QImage::Format format = bands == 1   ? QImage::Format_Grayscale8
                                  : bands == 3 ? QImage::Format_RGB888
                                               : QImage::Format_RGBA8888;
    // The pixels are written once, straight into the buffer the QImage keeps:
    // with a decode on every core, each extra copy is megabytes per thread.
    const int w = src.width(), h = src.height();
    const qsizetype row = qsizetype(w) * bands;
    size_t len = 0;
    void* data = src.write_to_memory(&len);
    QImage q;
    // The row length is passed because these rows are packed, not padded as Qt would by default.
    // From here the QImage owns the buffer and frees it through g_free; if none was made, the
    // buffer is still ours to free.
    if (len >= size_t(row) * size_t(h)) q = QImage(static_cast<uchar*>(data), w, h, row, format, g_free, data);
    if (q.isNull()) {
        g_free(data);
        throw Error(QStringLiteral("out of memory for a %1 x %2 image").arg(w).arg(h));
    }
    return q;
}

QImage to_qimage_rgb32(const VImage& picture) {
    const bool alpha = picture.has_alpha();
    const VImage img = alpha ? to_rgba8(picture) : to_rgb8(picture);
    // Qt's 32-bit formats hold blue, green, red, alpha in memory on this
    // byte order, so the picture needs no conversion on its way to a pixmap.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    VImage ordered = VImage::bandjoin({img.extract_band(2), img.extract_band(1), img.extract_band(0)});
    // An opaque picture gets a constant fourth byte of 255, since the 32-bit format needs four
    // bytes a pixel.
    ordered = alpha ? ordered.bandjoin(img.extract_band(3)) : ordered.bandjoin_const({255});
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
#else
    VImage ordered = alpha ? img : img.bandjoin_const({255});
    const QImage::Format format = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888;
#endif
    QImage image(ordered.width(), ordered.height(), format);
    // libvips will write rows of exactly width * 4 bytes, so any other stride would shear the
    // picture.
    if (image.isNull() || image.bytesPerLine() != qsizetype(image.width()) * 4) return {};
    platform::PageMapper pages(image.bits(), std::size_t(image.sizeInBytes()));
    // `target` only wraps the QImage's memory, so writing to it fills `image` directly.
    VImage target = VImage::new_from_memory(image.bits(), std::size_t(image.sizeInBytes()), image.width(),
                                            image.height(), 4, VIPS_FORMAT_UCHAR);
    ordered.write(target);
    return image;
}

VImage from_qimage(const QImage& image) {
    QImage q;
    // Alpha is asked first, so a grey palette with transparent entries becomes RGBA and keeps its
    // transparency.
    if (image.hasAlphaChannel()) {
        q = image.convertToFormat(QImage::Format_RGBA8888);
    } else if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16 ||
               (image.format() == QImage::Format_Indexed8 && image.isGrayscale())) {
        q = image.convertToFormat(QImage::Format_Grayscale8);
    } else {
        q = image.convertToFormat(QImage::Format_RGB888);
    }
    const int bands = bands_of(q.format());
    QByteArray packed;
    const uchar* data = packed_rows(q, bands, packed);
    // A copy: libvips would otherwise keep pointing into the QImage.
    VipsImage* copy = vips_image_new_from_memory_copy(data, size_t(q.width()) * bands * size_t(q.height()), q.width(),
                                                      q.height(), bands, VIPS_FORMAT_UCHAR);
    if (!copy) throw Error(QStringLiteral("out of memory for a %1 x %2 image").arg(q.width()).arg(q.height()));
    // The VImage takes over the one reference to `copy` and releases it.
    return interpreted(VImage(copy));
}

VImage view_of(const QImage& image, QByteArray& packed) {
    const int bands = bands_of(image.format());
    if (bands == 0) throw Error(QStringLiteral("no libvips view of QImage format %1").arg(int(image.format())));
    const uchar* data = packed_rows(image, bands, packed);
    return interpreted(VImage::new_from_memory(const_cast<uchar*>(data),
                                               size_t(image.width()) * bands * size_t(image.height()), image.width(),
                                               image.height(), bands, VIPS_FORMAT_UCHAR));
}

QImage qimage_of_packed(const QByteArray& bytes, int w, int h, QImage::Format format) {
    QImage img(w, h, format);
    if (img.isNull()) return {};
    // For RGB888 at width 5 this is 5 * 24 / 8 = 15 bytes, while the QImage's rows are 16 apart,
    // hence the copy row by row.
    const qsizetype row = qsizetype(w) * img.depth() / 8;
    if (bytes.size() < row * h) return {};
    for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), bytes.constData() + row * y, size_t(row));
    return img;
}

}  // namespace image_io
