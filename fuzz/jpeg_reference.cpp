#include "jpeg_reference.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace fuzz {

namespace {

struct Errors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void on_error(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Errors*>(cinfo->err)->jump, 1); }

// Level -1 is a warning about the data; those fail the decode too.
void on_message(j_common_ptr cinfo, int level) {
    if (level < 0) std::longjmp(reinterpret_cast<Errors*>(cinfo->err)->jump, 1);
}

}  // namespace

QImage libjpeg_decode(const QByteArray& jpeg, int scale) {
    jpeg_decompress_struct cinfo;
    Errors errors;
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = on_error;
    errors.mgr.emit_message = on_message;
    // Declared before the jump point so that it holds after one.
    QImage* volatile out = new QImage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete out;
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.num_components != 1 && cinfo.num_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        delete out;
        return {};
    }
    cinfo.out_color_space = JCS_RGB;
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(scale);
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    // A header claiming a huge picture is no finding of the reference's.
    if (qint64(cinfo.output_width) * cinfo.output_height > 64LL * 1024 * 1024) {
        jpeg_destroy_decompress(&cinfo);
        delete out;
        return {};
    }
    *out = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    QImage result = *out;
    delete out;
    return result;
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
