#pragma once
// Colours as a picture's embedded ICC profile describes them, brought into
// sRGB: for a saver about to drop the profile (the pixels are converted
// first, so the file without it shows the same colours), for CMYK pictures
// (through their own profile where they carry one), and for what the windows
// show (the stored file is never touched). A picture without a profile, or
// with an sRGB one, costs nothing: its pixels are sRGB already and are
// handed back as they are. Safe on any thread. Qt types only (libvips' image
// is declared, not included), so widgets may include it.
#include <QByteArray>
#include <QImage>

#include <memory>

namespace vips {
class VImage;
}

namespace colour {

// True when `icc` describes sRGB closely enough that pixels in it may be read
// as sRGB (every colour tried within two 8-bit levels): the sRGB profiles of
// cameras, phones and editors. An empty or unreadable profile counts too,
// since there is nothing to convert with; CMYK profiles never do. Answers
// are remembered per profile.
bool is_srgb_like(const QByteArray& icc);

// The ICC profile `img` carries; empty when it has none.
QByteArray profile_of(const vips::VImage& img);

// True when `img`'s numbers are not sRGB as they stand: CMYK, or colour or
// grey pixels whose embedded profile is not sRGB-like (and describes them).
bool needs_srgb(const vips::VImage& img);

// `img` in sRGB: converted from its embedded profile (a CMYK picture without
// one through libvips' generic CMYK profile), the profile then dropped;
// `img` itself when needs_srgb says no. Alpha is kept as it is, grey stays
// grey, 16 bits stay 16 bits, other metadata stays. Lazy like every libvips
// operation: nothing is converted until the pixels are pulled. Throws
// vips::VError as libvips does.
vips::VImage to_srgb(const vips::VImage& img);

// The embedded ICC profile of a JPEG file's bytes (its APP2 "ICC_PROFILE"
// segments joined in order); empty when it has none or they are incomplete.
QByteArray jpeg_profile(const QByteArray& jpeg);

// A conversion of what the windows show, from one embedded RGB (or grey)
// profile into sRGB, for QImages. Made once per profile and shared.
class DisplayTransform {
public:
    // Null when there is nothing to convert: no profile, an sRGB-like one, a
    // CMYK one (CMYK pictures are converted as they are decoded) or one that
    // cannot be read.
    static std::shared_ptr<const DisplayTransform> for_profile(const QByteArray& icc);

    ~DisplayTransform();
    DisplayTransform(const DisplayTransform&) = delete;
    DisplayTransform& operator=(const DisplayTransform&) = delete;

    // `img` with its colours converted, in the same format where it is an
    // 8-bit RGB, RGBA or 32-bit one (premultiplied alpha included); grey
    // pictures come back as RGB888 and other formats as RGB32 or ARGB32.
    // Alpha is kept as it is. The rows are converted on several cores. A null
    // image stays null.
    QImage applied(const QImage& img) const;

    struct Handles;  // the transforms of each pixel layout, made when first used

private:
    explicit DisplayTransform(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> _handles;
};

// `img` through `transform`, or `img` itself when there is none.
inline QImage for_display(const QImage& img, const DisplayTransform* transform) {
    return transform ? transform->applied(img) : img;
}

}  // namespace colour
