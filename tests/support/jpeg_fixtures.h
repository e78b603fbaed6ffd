#pragma once
// JPEGs made in the test for the viewer's decoders: one picture with hard
// edges, fine texture and smooth ramps, written by libvips with the layout a
// case asks for.
#include <QByteArray>
#include <QMetaType>
#include <QSize>

#include <vips/vips8>

namespace testenv {

inline const QSize kJpegSize(1000, 760);

struct JpegEncoding {
    int bands = 3;  // 1 grey, 3 colour, 4 CMYK
    bool subsample = true;
    QSize size = kJpegSize;  // MCUs at the right and bottom edges are partly padding
    int orientation = 1;
    bool optimize = false;
    int restart_interval = 0;
    bool progressive = false;
};

inline vips::VImage jpeg_picture(QSize size, int bands) {
    using vips::VImage;
    const VImage xy = VImage::xyz(size.width(), size.height());
    const VImage x = xy.extract_band(0), y = xy.extract_band(1);
    const VImage texture =
        VImage::perlin(size.width(), size.height(), VImage::option()->set("cell_size", 9)->set("seed", 3));
    VImage img = VImage::bandjoin({x / 4 + texture * 30, (x > y).ifthenelse(200, 40) + texture * 20, y / 3});
    img = img.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    if (bands == 1) img = img.colourspace(VIPS_INTERPRETATION_B_W);
    if (bands == 4) img = img.icc_transform("cmyk").cast(VIPS_FORMAT_UCHAR);
    return img.copy();
}

inline QByteArray jpeg(const JpegEncoding& e) {
    vips::VImage img = jpeg_picture(e.size, e.bands);
    img.set("orientation", e.orientation);
    VipsBlob* blob = img.jpegsave_buffer(
        vips::VImage::option()
            ->set("Q", 90)
            ->set("subsample_mode", e.subsample ? VIPS_FOREIGN_SUBSAMPLE_ON : VIPS_FOREIGN_SUBSAMPLE_OFF)
            ->set("optimize_coding", e.optimize)
            ->set("restart_interval", e.restart_interval)
            ->set("interlace", e.progressive));
    size_t length = 0;
    const void* data = vips_blob_get(blob, &length);
    QByteArray out(static_cast<const char*>(data), qsizetype(length));
    vips_area_unref(VIPS_AREA(blob));
    return out;
}

}  // namespace testenv

Q_DECLARE_METATYPE(testenv::JpegEncoding)
