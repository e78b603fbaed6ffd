#pragma once
// A camera-like JPEG that carries what photos carry (EXIF with a camera, a
// date taken, an orientation and a thumbnail; an ICC profile; XMP), made with
// libvips, and what a saved file still carries, read back the same way. For
// the tests of saves over a picture's own file.
#include "support/vips_pictures.h"
#include "image/jpeg_quality.h"

#include <QByteArray>
#include <QString>

#include <vips/vips8>

#include <vector>

namespace testenv {

inline const QByteArray kXmpPacket =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
    "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title>Lot 101 test</dc:title></rdf:Description>"
    "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>";

inline QByteArray blob_of(const vips::VImage& img, const char* name) {
    if (!vips_image_get_typeof(img.get_image(), name)) return {};
    size_t len = 0;
    const void* data = img.get_blob(name, &len);
    return QByteArray(static_cast<const char*>(data), qsizetype(len));
}

inline QByteArray srgb_profile() {
    VipsBlob* blob = nullptr;
    if (vips_profile_load("srgb", &blob, nullptr) || !blob) return {};
    size_t len = 0;
    const void* data = vips_blob_get(blob, &len);
    QByteArray out(static_cast<const char*>(data), qsizetype(len));
    vips_area_unref(VIPS_AREA(blob));
    return out;
}

// `w` x `h` stored pixels, EXIF orientation `orientation`, at `quality`.
inline QByteArray camera_jpeg(int w, int h, int orientation = 1, int quality = 90, bool chroma_420 = true,
                              const QByteArray& xmp = kXmpPacket) {
    using vips::VImage;
    VImage img = photo_like(w, h, 6.0).copy();
    img.set("exif-ifd0-Make", "Morelcam");
    img.set("exif-ifd0-Model", "M-1 Pro");
    img.set("exif-ifd2-DateTimeOriginal", "2024:05:06 07:08:09");
    img.set(VIPS_META_ORIENTATION, orientation);
    // A thumbnail as cameras embed one: a small JPEG of its own.
    void* thumb = nullptr;
    size_t thumb_len = 0;
    photo_like(16, 12).write_to_buffer(".jpg", &thumb, &thumb_len, VImage::option()->set("strip", true));
    vips_image_set_blob_copy(img.get_image(), "jpeg-thumbnail-data", thumb, thumb_len);
    g_free(thumb);
    const QByteArray icc = srgb_profile();
    vips_image_set_blob_copy(img.get_image(), VIPS_META_ICC_NAME, icc.constData(), size_t(icc.size()));
    vips_image_set_blob_copy(img.get_image(), VIPS_META_XMP_NAME, xmp.constData(), size_t(xmp.size()));
    void* data = nullptr;
    size_t len = 0;
    img.write_to_buffer(".jpg", &data, &len,
                        VImage::option()->set("Q", quality)->set("strip", false)->set(
                            "subsample_mode", chroma_420 ? VIPS_FOREIGN_SUBSAMPLE_ON : VIPS_FOREIGN_SUBSAMPLE_OFF));
    QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    return bytes;
}

// What a file carries, as libvips reads it back.
struct CarriedFacts {
    int width = 0, height = 0;
    QString make, model, date_taken;  // the tags' values as libvips shows them
    int orientation = 1;
    bool thumbnail = false;
    QByteArray icc, xmp;
    int quality = 0;  // estimated from the tables; 0 for no JPEG
};

inline QString exif_text(const vips::VImage& img, const char* field) {
    if (!vips_image_get_typeof(img.get_image(), field)) return {};
    const QString s = QString::fromUtf8(img.get_string(field));
    return s.left(s.indexOf(QLatin1String(" (")));
}

inline CarriedFacts carried_facts(const QByteArray& bytes) {
    using vips::VImage;
    const VImage img = VImage::new_from_buffer(bytes.constData(), size_t(bytes.size()), "");
    CarriedFacts f;
    f.width = img.width();
    f.height = img.height();
    f.make = exif_text(img, "exif-ifd0-Make");
    f.model = exif_text(img, "exif-ifd0-Model");
    f.date_taken = exif_text(img, "exif-ifd2-DateTimeOriginal");
    if (vips_image_get_typeof(img.get_image(), VIPS_META_ORIENTATION)) f.orientation = img.get_int(VIPS_META_ORIENTATION);
    f.thumbnail = vips_image_get_typeof(img.get_image(), "jpeg-thumbnail-data") != 0;
    f.icc = blob_of(img, VIPS_META_ICC_NAME);
    f.xmp = blob_of(img, VIPS_META_XMP_NAME);
    f.quality = jpeg_quality::estimate(bytes).value_or(0);
    return f;
}

// Frames of `w` x `h`, each one colour, with a white 4 x 4 mark at the top left.
inline QByteArray animated_gif(int w, int h, int frames) {
    std::vector<vips::VImage> list;
    for (int i = 0; i < frames; ++i) {
        vips::VImage f = vips::VImage::black(w, h, vips::VImage::option()->set("bands", 3)) + std::vector<double>{40.0 * i, 200.0 - 50 * i, 90};
        f = f.insert(vips::VImage::black(4, 4, vips::VImage::option()->set("bands", 3)) + 255, 0, 0);
        list.push_back(f.cast(VIPS_FORMAT_UCHAR));
    }
    vips::VImage all = vips::VImage::arrayjoin(list, vips::VImage::option()->set("across", 1))
                     .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    all.set(VIPS_META_PAGE_HEIGHT, h);
    all.set("delay", std::vector<int>(size_t(frames), 120));
    all.set("loop", 0);
    void* data = nullptr;
    size_t len = 0;
    all.write_to_buffer(".gif", &data, &len, nullptr);
    QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    return bytes;
}

}  // namespace testenv
