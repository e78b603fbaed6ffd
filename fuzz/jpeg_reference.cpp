#include "jpeg_reference.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

namespace fuzz {

namespace {

struct Errors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void on_error(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Errors*>(cinfo->err)->jump, 1); }

// Level -1 is a warning. Those about the entropy-coded data mean a damaged
// picture and fail the decode; the rest (markers beside the picture) do not.
void on_message(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    switch (cinfo->err->msg_code) {
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_BOGUS_ICC: return;
    default: std::longjmp(reinterpret_cast<Errors*>(cinfo->err)->jump, 1);
    }
}

// A header claiming a huge picture is no finding of the reference's.
constexpr qint64 most_samples = 64LL * 1024 * 1024;

// Runs `read` between the header and the end of the decode, with every
// failure of the library ending in false. `setup` may change the decode's
// settings after the header and refuse the file by returning false.
bool run_decode(const QByteArray& jpeg, const std::function<bool(jpeg_decompress_struct&)>& setup,
                const std::function<void(jpeg_decompress_struct&)>& read) {
    jpeg_decompress_struct cinfo;
    Errors errors;
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = on_error;
    errors.mgr.emit_message = on_message;
    // What lives across the jump is held outside this frame (the callers'
    // results) or here as plain values, so nothing is left half-made.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (!setup(cinfo)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    if (qint64(cinfo.output_width) * cinfo.output_height * cinfo.output_components > most_samples) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    read(cinfo);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

QImage libjpeg_decode(const QByteArray& jpeg, int scale, bool replicate_chroma) {
    // Held outside the decode's frame, so that a jump out of it frees it.
    const auto out = std::make_unique<QImage>();
    const bool ok = run_decode(
        jpeg,
        [&](jpeg_decompress_struct& cinfo) {
            if (cinfo.num_components != 1 && cinfo.num_components != 3) return false;
            cinfo.out_color_space = JCS_RGB;
            cinfo.scale_num = 1;
            cinfo.scale_denom = unsigned(scale);
            cinfo.dct_method = JDCT_ISLOW;
            if (replicate_chroma) cinfo.do_fancy_upsampling = FALSE;
            return true;
        },
        [&](jpeg_decompress_struct& cinfo) {
            *out = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
            while (cinfo.output_scanline < cinfo.output_height) {
                JSAMPROW row = out->scanLine(int(cinfo.output_scanline));
                jpeg_read_scanlines(&cinfo, &row, 1);
            }
        });
    return ok ? *out : QImage();
}

std::optional<Samples> libjpeg_samples(const QByteArray& jpeg) {
    const auto out = std::make_unique<Samples>();
    const bool ok = run_decode(
        jpeg,
        [](jpeg_decompress_struct& cinfo) {
            // The stored components as they are: the library's null conversion.
            cinfo.out_color_space = cinfo.jpeg_color_space;
            cinfo.dct_method = JDCT_ISLOW;
            return true;
        },
        [&](jpeg_decompress_struct& cinfo) {
            out->width = int(cinfo.output_width);
            out->height = int(cinfo.output_height);
            out->components = cinfo.output_components;
            const qsizetype stride = qsizetype(out->width) * out->components;
            out->bytes = QByteArray(stride * out->height, '\0');
            while (cinfo.output_scanline < cinfo.output_height) {
                JSAMPROW row = reinterpret_cast<JSAMPROW>(out->bytes.data() + stride * cinfo.output_scanline);
                jpeg_read_scanlines(&cinfo, &row, 1);
            }
        });
    if (!ok) return std::nullopt;
    return std::move(*out);
}

Difference difference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
    const int w = std::min(x.width(), y.width()), h = std::min(x.height(), y.height());
    Difference d;
    qint64 sum = 0;
    for (int r = 0; r < h; ++r) {
        const uchar *p = x.constScanLine(r), *q = y.constScanLine(r);
        for (int i = 0; i < 3 * w; ++i) {
            const int e = std::abs(int(p[i]) - int(q[i]));
            sum += e;
            d.max = std::max(d.max, e);
        }
    }
    d.mean = w * h > 0 ? double(sum) / (3.0 * w * h) : 0;
    return d;
}

}  // namespace fuzz
