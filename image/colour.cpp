#include "image/colour.h"

#include "image/jpeg_markers.h"
#include "image/parallel_for.h"

#include <QHash>
#include <QThread>

#include <lcms2.h>
#include <vips/vips8>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

using vips::VImage;

namespace colour {

namespace {

// What one profile is, worked out once.
struct Facts {
    cmsColorSpaceSignature space = cmsSigRgbData;
    bool readable = false;   // lcms opens it, and it is an RGB, grey or CMYK input profile
    bool srgb_like = true;   // nothing to convert (also when unreadable)
    int intent = INTENT_PERCEPTUAL;  // the intent it is converted with
};

// The intent a colour-managed viewer takes from such a profile: perceptual
// where the profile has it (a matrix profile has every intent, all alike),
// else relative colorimetric.
int input_intent(cmsHPROFILE p) {
    if (cmsIsIntentSupported(p, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT)) return INTENT_PERCEPTUAL;
    return INTENT_RELATIVE_COLORIMETRIC;
}

struct ProfileCloser {
    void operator()(void* p) const {
        if (p) cmsCloseProfile(p);
    }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* t) const {
        if (t) cmsDeleteTransform(t);
    }
};
using Transform = std::unique_ptr<void, TransformDeleter>;

Profile open_profile(const QByteArray& icc) {
    if (icc.size() < 132) return Profile();
    return Profile(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
}

// A grey profile as an RGB one with the same tone curve on sRGB's primaries:
// grey pixels come out as the grey profile makes them, and a picture that was
// grey when opened and coloured by an edit is shown by the same rule.
Profile rgb_equivalent_of_grey(cmsHPROFILE grey) {
    auto* trc = static_cast<cmsToneCurve*>(cmsReadTag(grey, cmsSigGrayTRCTag));
    if (!trc) return Profile();
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curves[3] = {trc, trc, trc};
    return Profile(cmsCreateRGBProfile(&white, &primaries, curves));
}

// True when every colour tried comes through `to_srgb` within two levels.
bool near_identity(cmsHTRANSFORM t, bool grey) {
    if (grey) {
        std::array<cmsUInt8Number, 256> in{};
        std::array<cmsUInt8Number, 256 * 3> out{};
        for (int v = 0; v < 256; ++v) in[size_t(v)] = cmsUInt8Number(v);
        cmsDoTransform(t, in.data(), out.data(), 256);
        for (int v = 0; v < 256; ++v)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(out[size_t(v * 3 + c)]) - v) > 2) return false;
        return true;
    }
    constexpr int kSteps = 6;  // 0, 51, ..., 255 on each channel
    std::array<cmsUInt8Number, kSteps * kSteps * kSteps * 3> in{}, out{};
    size_t i = 0;
    for (int r = 0; r < kSteps; ++r)
        for (int g = 0; g < kSteps; ++g)
            for (int b = 0; b < kSteps; ++b) {
                in[i++] = cmsUInt8Number(r * 51);
                in[i++] = cmsUInt8Number(g * 51);
                in[i++] = cmsUInt8Number(b * 51);
            }
    cmsDoTransform(t, in.data(), out.data(), kSteps * kSteps * kSteps);
    for (size_t k = 0; k < in.size(); ++k)
        if (std::abs(int(in[k]) - int(out[k])) > 2) return false;
    return true;
}

Facts work_out(const QByteArray& icc) {
    Facts f;
    const Profile p = open_profile(icc);
    if (!p) return f;
    const cmsColorSpaceSignature space = cmsGetColorSpace(p.get());
    if (space != cmsSigRgbData && space != cmsSigGrayData && space != cmsSigCmykData) return f;
    f.space = space;
    f.intent = input_intent(p.get());
    if (!cmsIsIntentSupported(p.get(), f.intent, LCMS_USED_AS_INPUT)) return f;
    f.readable = true;
    if (space == cmsSigCmykData) {
        f.srgb_like = false;
        return f;
    }
    const Profile srgb(cmsCreate_sRGBProfile());
    const bool grey = space == cmsSigGrayData;
    const Transform t(cmsCreateTransform(p.get(), grey ? TYPE_GRAY_8 : TYPE_RGB_8, srgb.get(), TYPE_RGB_8, f.intent,
                                         cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
    if (!t) {
        f.readable = false;
        return f;
    }
    f.srgb_like = near_identity(t.get(), grey);
    return f;
}

// Folders of photos share a handful of profiles; a few dozen remembered
// cover them.
constexpr int kRemembered = 64;

Facts facts_of(const QByteArray& icc) {
    static std::mutex mutex;
    static QHash<QByteArray, Facts> known;
    {
        const std::lock_guard lock(mutex);
        if (const auto it = known.constFind(icc); it != known.constEnd()) return *it;
    }
    const Facts f = work_out(icc);
    const std::lock_guard lock(mutex);
    if (known.size() >= kRemembered) known.clear();
    known.insert(icc, f);
    return f;
}

bool fits(const Facts& f, const VImage& img) {
    const int colours = img.bands() - (img.has_alpha() ? 1 : 0);
    const bool cmyk = img.interpretation() == VIPS_INTERPRETATION_CMYK;
    if (f.space == cmsSigRgbData) return !cmyk && colours == 3;
    if (f.space == cmsSigGrayData) return colours == 1;
    return cmyk && colours == 4;
}

}  // namespace

bool is_srgb_like(const QByteArray& icc) {
    if (icc.isEmpty()) return true;
    const Facts f = facts_of(icc);
    return !f.readable || f.srgb_like;
}

QByteArray profile_of(const VImage& img) {
    if (!vips_image_get_typeof(img.get_image(), VIPS_META_ICC_NAME)) return {};
    size_t len = 0;
    const void* data = img.get_blob(VIPS_META_ICC_NAME, &len);
    return QByteArray(static_cast<const char*>(data), qsizetype(len));
}

namespace {

// The embedded profile to convert `img` through; empty for none (a CMYK
// picture then goes through the generic one).
bool usable_profile(const VImage& img, QByteArray* icc, Facts* facts) {
    *icc = profile_of(img);
    if (icc->isEmpty()) return false;
    *facts = facts_of(*icc);
    return facts->readable && fits(*facts, img);
}

}  // namespace

bool needs_srgb(const VImage& img) {
    if (img.interpretation() == VIPS_INTERPRETATION_CMYK) return true;
    if (!vips_image_get_typeof(img.get_image(), VIPS_META_ICC_NAME)) return false;
    QByteArray icc;
    Facts facts;
    return usable_profile(img, &icc, &facts) && !facts.srgb_like;
}

VImage to_srgb(const VImage& img) {
    const bool cmyk = img.interpretation() == VIPS_INTERPRETATION_CMYK;
    if (!cmyk && !vips_image_get_typeof(img.get_image(), VIPS_META_ICC_NAME)) return img;
    QByteArray icc;
    Facts facts;
    const bool embedded = usable_profile(img, &icc, &facts);
    if (!cmyk && (!embedded || facts.srgb_like)) return img;
    if (img.format() != VIPS_FORMAT_UCHAR && img.format() != VIPS_FORMAT_USHORT) return img;
    const bool alpha = img.has_alpha();
    const int colours = img.bands() - (alpha ? 1 : 0);
    if (cmyk && colours != 4) return img;
    VImage in = alpha ? img.extract_band(0, VImage::option()->set("n", colours)) : img;
    // Without a profile of its own, CMYK takes libvips' own conversion (its
    // generic CMYK profile), as it always has here.
    VImage out = embedded ? in.icc_transform("srgb", VImage::option()
                                                         ->set("depth", img.format() == VIPS_FORMAT_USHORT ? 16 : 8)
                                                         ->set("embedded", true)
                                                         ->set("intent", VipsIntent(facts.intent)))
                          : in.colourspace(img.format() == VIPS_FORMAT_USHORT ? VIPS_INTERPRETATION_RGB16
                                                                              : VIPS_INTERPRETATION_sRGB);
    // Grey stays one band: a neutral comes out neutral.
    if (colours == 1) out = out.extract_band(0);
    if (alpha) out = out.bandjoin(img.extract_band(img.bands() - 1));
    out = out.copy(VImage::option()->set(
        "interpretation", colours == 1 ? (img.format() == VIPS_FORMAT_USHORT ? VIPS_INTERPRETATION_GREY16
                                                                             : VIPS_INTERPRETATION_B_W)
                                       : (img.format() == VIPS_FORMAT_USHORT ? VIPS_INTERPRETATION_RGB16
                                                                             : VIPS_INTERPRETATION_sRGB)));
    if (vips_image_get_typeof(out.get_image(), VIPS_META_ICC_NAME)) out.remove(VIPS_META_ICC_NAME);
    return out;
}

QByteArray jpeg_profile(const QByteArray& jpeg) {
    const std::optional<jpeg_markers::Markers> m = jpeg_markers::walk(jpeg);
    if (!m) return {};
    static const QByteArray kTag("ICC_PROFILE\0", 12);
    std::map<int, QByteArray> chunks;
    int count = 0;
    for (const jpeg_markers::Segment& s : m->segments) {
        if (s.marker != 0xE2 || s.length < 2 + 14) continue;
        const QByteArray data = jpeg.mid(s.offset + 4, s.length - 2);
        if (!data.startsWith(kTag)) continue;
        const int seq = uchar(data[12]);
        count = uchar(data[13]);
        chunks[seq] = data.mid(14);
    }
    if (count == 0 || int(chunks.size()) != count) return {};
    QByteArray icc;
    for (int seq = 1; seq <= count; ++seq) {
        const auto it = chunks.find(seq);
        if (it == chunks.end()) return {};
        icc += it->second;
    }
    return icc;
}

// --- What the windows show ---

struct DisplayTransform::Handles {
    Profile source;  // an RGB profile (a grey one's RGB equivalent)
    int intent = INTENT_PERCEPTUAL;
    std::mutex mutex;  // lcms makes transforms from one profile one at a time
    std::map<cmsUInt32Number, Transform> by_layout;

    // The transform of one pixel layout, made when first asked for.
    cmsHTRANSFORM transform(cmsUInt32Number layout) {
        const std::lock_guard lock(mutex);
        Transform& t = by_layout[layout];
        if (!t) {
            const Profile srgb(cmsCreate_sRGBProfile());
            // No cache of the last colour: the rows go through it on several threads at once.
            t.reset(cmsCreateTransform(source.get(), layout, srgb.get(), layout, intent,
                                       cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA));
        }
        return t.get();
    }
};

DisplayTransform::DisplayTransform(std::unique_ptr<Handles> handles) : _handles(std::move(handles)) {}
DisplayTransform::~DisplayTransform() = default;

std::shared_ptr<const DisplayTransform> DisplayTransform::for_profile(const QByteArray& icc) {
    if (icc.isEmpty()) return nullptr;
    const Facts f = facts_of(icc);
    if (!f.readable || f.srgb_like || f.space == cmsSigCmykData) return nullptr;
    static std::mutex mutex;
    static QHash<QByteArray, std::shared_ptr<const DisplayTransform>> made;
    const std::lock_guard lock(mutex);
    if (const auto it = made.constFind(icc); it != made.constEnd()) return *it;
    Profile p = open_profile(icc);
    if (p && f.space == cmsSigGrayData) p = rgb_equivalent_of_grey(p.get());
    if (!p) return nullptr;
    auto handles = std::make_unique<Handles>();
    handles->source = std::move(p);
    handles->intent = f.intent;
    std::shared_ptr<const DisplayTransform> t(new DisplayTransform(std::move(handles)));
    // Each holds a few hundred kilobytes of tables: a handful kept.
    constexpr int kTransformsKept = 8;
    if (made.size() >= kTransformsKept) made.clear();
    made.insert(icc, t);
    return t;
}

QImage DisplayTransform::applied(const QImage& img) const {
    if (img.isNull()) return img;
    QImage src;
    cmsUInt32Number layout = 0;
    switch (img.format()) {
        case QImage::Format_RGB888:
            src = img;
            layout = TYPE_RGB_8;
            break;
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBX8888:
            src = img;
            layout = TYPE_RGBA_8;
            break;
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
            src = img;
            break;
        case QImage::Format_Grayscale8:
        case QImage::Format_Indexed8:
            if (!img.hasAlphaChannel()) {
                src = img.convertToFormat(QImage::Format_RGB888);
                layout = TYPE_RGB_8;
                break;
            }
            [[fallthrough]];
        default:
            src = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            break;
    }
    if (layout == 0) {
        // Qt's 32-bit formats are one word a pixel: blue first in memory on
        // this byte order.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        layout = TYPE_BGRA_8;
#else
        layout = TYPE_ARGB_8;
#endif
    }
    cmsHTRANSFORM t = _handles->transform(layout);
    if (!t) return img;
    QImage out(src.size(), src.format());
    if (out.isNull()) return img;
    const int w = src.width();
    const int h = src.height();
    constexpr int kRowsPerJob = 64;
    const int jobs = (h + kRowsPerJob - 1) / kRowsPerJob;
    image_parallel::parallel_for(jobs, std::max(1, QThread::idealThreadCount()), [&](int j) {
        const int end = std::min(h, (j + 1) * kRowsPerJob);
        for (int y = j * kRowsPerJob; y < end; ++y) cmsDoTransform(t, src.constScanLine(y), out.scanLine(y), cmsUInt32Number(w));
    });
    out.setDotsPerMeterX(src.dotsPerMeterX());
    out.setDotsPerMeterY(src.dotsPerMeterY());
    out.setDevicePixelRatio(src.devicePixelRatio());
    if (img.format() == QImage::Format_ARGB32_Premultiplied) return out.convertToFormat(img.format());
    return out;
}

}  // namespace colour
