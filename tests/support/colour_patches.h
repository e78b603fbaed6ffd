#pragma once
// Patches of known sRGB colours stored in other colour spaces, and how far a
// picture's colours lie from them when both are read colour-managed: the
// profiles (Adobe RGB, ProPhoto, a made-up CMYK press) are made here with
// lcms from their published primaries and curves, and every reading goes
// through lcms on its own, never through the code under test.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <lcms2.h>
#include <vips/vips8>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace patches {

using vips::VImage;

struct Rgb {
    int r, g, b;
};

// Colours well inside sRGB: skin, foliage, sky, a saturated red and blue, greys.
inline const std::vector<Rgb>& colours() {
    static const std::vector<Rgb> c{{200, 40, 40}, {40, 160, 60}, {50, 70, 190}, {230, 200, 60},
                                    {128, 128, 128}, {90, 200, 210}, {210, 150, 120}, {30, 30, 30}};
    return c;
}

constexpr int kCols = 4;
constexpr int kRows = 2;

inline QByteArray saved(cmsHPROFILE p) {
    cmsUInt32Number len = 0;
    cmsSaveProfileToMem(p, nullptr, &len);
    QByteArray bytes(qsizetype(len), '\0');
    cmsSaveProfileToMem(p, bytes.data(), &len);
    cmsCloseProfile(p);
    // The header's creation time (bytes 24 to 35) left out, so one profile
    // made twice is the same bytes even across a second's turn.
    if (bytes.size() >= 36) std::fill(bytes.begin() + 24, bytes.begin() + 36, '\0');
    return bytes;
}

// A matrix profile from a white point, primaries (xy) and one gamma.
inline QByteArray rgb_profile(cmsCIExyY white, cmsCIExyYTRIPLE primaries, double gamma, const char* name) {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsMLU* desc = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(desc, "en", "US", name);
    cmsWriteTag(p, cmsSigProfileDescriptionTag, desc);
    cmsMLUfree(desc);
    return saved(p);
}

inline QByteArray adobe_rgb() {
    return rgb_profile({0.3127, 0.3290, 1.0}, {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}}, 563.0 / 256.0,
                       "Adobe RGB (1998) test");
}

inline QByteArray prophoto_rgb() {
    return rgb_profile({0.3457, 0.3585, 1.0}, {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}},
                       1.8, "ProPhoto RGB test");
}

inline QByteArray srgb() { return saved(cmsCreate_sRGBProfile()); }

// A grey profile of gamma 1.8 (darker mid-tones read as sRGB).
inline QByteArray grey_18() {
    cmsCIExyY white{0.3457, 0.3585, 1.0};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
    cmsHPROFILE p = cmsCreateGrayProfile(&white, curve);
    cmsFreeToneCurve(curve);
    return saved(p);
}

// A CMYK press of its own: each ink takes away its share of one sRGB
// primary and black darkens all (nothing like libvips' generic press).
inline QByteArray cmyk_press() {
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 4.3);
    cmsSetDeviceClass(p, cmsSigOutputClass);
    cmsSetColorSpace(p, cmsSigCmykData);
    cmsSetPCS(p, cmsSigLabData);
    cmsHPROFILE srgb_p = cmsCreate_sRGBProfile();
    cmsHPROFILE lab_p = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM to_lab = cmsCreateTransform(srgb_p, TYPE_RGB_DBL, lab_p, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsPipeline* pipe = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    const auto sampler = [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
        const double rgb[3] = {(1 - c) * (1 - k * 0.9), (1 - m * 0.95) * (1 - k * 0.9), (1 - y * 0.9) * (1 - k * 0.9)};
        cmsCIELab lab;
        cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, &lab, 1);
        cmsFloat2LabEncoded(out, &lab);
        return TRUE;
    };
    cmsStageSampleCLut16bit(clut, sampler, to_lab, 0);
    // Stored as A curves, CLUT, B curves: the layout a v4 A-to-B table takes.
    cmsPipelineInsertStage(pipe, cmsAT_BEGIN, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(pipe, cmsAT_END, clut);
    cmsPipelineInsertStage(pipe, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(p, cmsSigAToB0Tag, pipe);
    cmsPipelineFree(pipe);
    cmsDeleteTransform(to_lab);
    cmsCloseProfile(srgb_p);
    cmsCloseProfile(lab_p);
    cmsMLU* desc = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(desc, "en", "US", "Test press CMYK");
    cmsWriteTag(p, cmsSigProfileDescriptionTag, desc);
    cmsMLUfree(desc);
    cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    return saved(p);
}

inline cmsHPROFILE open(const QByteArray& icc) {
    return icc.isEmpty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
}

// `values` (pixels of `format`) converted from `from` to `to` (empty: sRGB).
inline std::vector<unsigned char> converted(const std::vector<unsigned char>& values, const QByteArray& from,
                                            cmsUInt32Number from_format, const QByteArray& to,
                                            cmsUInt32Number to_format, int count) {
    cmsHPROFILE a = open(from), b = open(to);
    const int intent = cmsIsIntentSupported(a, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT) ? INTENT_PERCEPTUAL
                                                                                    : INTENT_RELATIVE_COLORIMETRIC;
    cmsHTRANSFORM t = cmsCreateTransform(a, from_format, b, to_format, intent, 0);
    std::vector<unsigned char> out(size_t(count) * T_CHANNELS(to_format) * T_BYTES(to_format), 0);
    if (t) cmsDoTransform(t, values.data(), out.data(), cmsUInt32Number(count));
    if (t) cmsDeleteTransform(t);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    return out;
}

// The sRGB patches as 8-bit numbers of `icc` (3 bands RGB, 1 band grey; sRGB when empty).
inline std::vector<unsigned char> stored_numbers(const QByteArray& icc, cmsUInt32Number format) {
    std::vector<unsigned char> rgb;
    for (const Rgb& c : colours()) rgb.insert(rgb.end(), {uchar(c.r), uchar(c.g), uchar(c.b)});
    return converted(rgb, {}, TYPE_RGB_8, icc, format, int(colours().size()));
}

// A kCols x kRows grid of `side`-pixel patches of the given 8-bit numbers
// (`bands` a patch), interpreted as `interp`, with `icc` attached.
inline VImage grid(const std::vector<unsigned char>& numbers, int bands, int side, VipsInterpretation interp,
                   const QByteArray& icc) {
    std::vector<unsigned char> px(size_t(kCols * side) * kRows * side * bands);
    for (int y = 0; y < kRows * side; ++y)
        for (int x = 0; x < kCols * side; ++x) {
            const int patch = (y / side) * kCols + x / side;
            for (int b = 0; b < bands; ++b)
                px[(size_t(y) * kCols * side + x) * bands + b] = numbers[size_t(patch) * bands + b];
        }
    VImage img = VImage(vips_image_new_from_memory_copy(px.data(), px.size(), kCols * side, kRows * side, bands,
                                                        VIPS_FORMAT_UCHAR))
                     .copy(VImage::option()->set("interpretation", interp))
                     .copy_memory();
    if (!icc.isEmpty()) vips_image_set_blob_copy(img.get_image(), VIPS_META_ICC_NAME, icc.constData(), size_t(icc.size()));
    return img;
}

// The mean of each patch's middle half as doubles (`bands` a patch).
inline std::vector<double> patch_means(const VImage& img, int bands) {
    std::vector<double> means;
    const int pw = img.width() / kCols, ph = img.height() / kRows;
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col) {
            const VImage middle = img.extract_area(col * pw + pw / 4, row * ph + ph / 4, std::max(1, pw / 2),
                                                   std::max(1, ph / 2));
            for (int b = 0; b < bands; ++b) means.push_back(middle.extract_band(b).avg());
        }
    return means;
}

// CIEDE2000 distance of two sRGB colours (8-bit scale).
inline double delta_e(const double a[3], const Rgb& b) {
    cmsHPROFILE s = cmsCreate_sRGBProfile(), lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(s, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const double x[3] = {a[0] / 255.0, a[1] / 255.0, a[2] / 255.0};
    const double y[3] = {b.r / 255.0, b.g / 255.0, b.b / 255.0};
    cmsCIELab la, lb;
    cmsDoTransform(t, x, &la, 1);
    cmsDoTransform(t, y, &lb, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(s);
    cmsCloseProfile(lab);
    return cmsCIE2000DeltaE(&la, &lb, 1, 1, 1);
}

// The embedded profile of a decoded file (empty when none).
inline QByteArray profile_of(const VImage& img) {
    if (!vips_image_get_typeof(img.get_image(), VIPS_META_ICC_NAME)) return {};
    size_t len = 0;
    const void* data = img.get_blob(VIPS_META_ICC_NAME, &len);
    return QByteArray(static_cast<const char*>(data), qsizetype(len));
}

// The largest distance of `img`'s patches, read colour-managed (through the
// profile it carries, or as sRGB without one), from `expected`.
inline double worst_delta_e(const VImage& decoded, const std::vector<Rgb>& expected) {
    VImage img = decoded;
    if (img.format() != VIPS_FORMAT_UCHAR) img = img.cast(VIPS_FORMAT_UCHAR);
    const QByteArray icc = profile_of(decoded);
    const bool cmyk = img.interpretation() == VIPS_INTERPRETATION_CMYK;
    const int colour_bands = img.bands() - (img.has_alpha() ? 1 : 0);
    const int bands = cmyk ? 4 : colour_bands;
    const std::vector<double> means = patch_means(img, bands);
    std::vector<unsigned char> numbers;
    for (double m : means) numbers.push_back(uchar(std::clamp(int(std::lround(m)), 0, 255)));
    const int n = int(expected.size());
    std::vector<unsigned char> rgb;
    if (cmyk) {
        rgb = converted(numbers, icc, TYPE_CMYK_8, {}, TYPE_RGB_8, n);
    } else if (bands == 1 && icc.isEmpty()) {
        for (unsigned char v : numbers) rgb.insert(rgb.end(), {v, v, v});
    } else {
        rgb = converted(numbers, icc, bands == 1 ? TYPE_GRAY_8 : TYPE_RGB_8, {}, TYPE_RGB_8, n);
    }
    double worst = 0;
    for (int i = 0; i < n; ++i) {
        const double got[3] = {double(rgb[size_t(i) * 3]), double(rgb[size_t(i) * 3 + 1]), double(rgb[size_t(i) * 3 + 2])};
        worst = std::max(worst, delta_e(got, expected[size_t(i)]));
    }
    return worst;
}

// A JPEG's bytes with `icc` put after its start as APP2 segments, and no
// other metadata (libvips writes an EXIF block whenever it keeps a profile).
inline QByteArray with_icc_segments(const QByteArray& jpeg, const QByteArray& icc, int kChunk = 65519) {
    const int count = int((icc.size() + kChunk - 1) / kChunk);
    QByteArray segments;
    for (int i = 0; i < count; ++i) {
        const QByteArray part = icc.mid(qsizetype(i) * kChunk, kChunk);
        const int len = 2 + 14 + int(part.size());
        segments += char(0xFF);
        segments += char(0xE2);
        segments += char(len >> 8);
        segments += char(len & 0xFF);
        segments += QByteArray("ICC_PROFILE\0", 12);
        segments += char(i + 1);
        segments += char(count);
        segments += part;
    }
    return jpeg.left(2) + segments + jpeg.mid(2);
}

inline QByteArray buffer(const VImage& img, const char* suffix, vips::VOption* options) {
    void* data = nullptr;
    size_t len = 0;
    img.write_to_buffer(suffix, &data, &len, options);
    QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    return bytes;
}

inline bool write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace patches
