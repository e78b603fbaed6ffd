#pragma once
// A JPEG's DCT coefficients read with libjpeg, and where a lossless turn or
// flip must move them: what tells a lossless turn from a re-encode exactly
// (a decoder's rounding differs by a unit between a picture and its turn).
// A test including this links JPEG::JPEG.
#include <QByteArray>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace testenv {

// Every component's coefficients, dequantised (so tables moved with a turn
// compare as what they mean), in natural order, block by block.
struct Coefficients {
    struct Plane {
        int wb = 0, hb = 0;
        std::vector<std::array<int, 64>> blocks;
    };
    std::vector<Plane> planes;
};

// libjpeg's decompressor over `jpeg`, its header read; destroyed with it.
struct HeaderRead {
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    explicit HeaderRead(const QByteArray& jpeg) {
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&d, TRUE);
    }
    ~HeaderRead() { jpeg_destroy_decompress(&d); }
    HeaderRead(const HeaderRead&) = delete;
    HeaderRead& operator=(const HeaderRead&) = delete;
};

inline Coefficients coefficients(const QByteArray& jpeg) {
    HeaderRead read(jpeg);
    jpeg_decompress_struct& d = read.d;
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&d);
    Coefficients out;
    for (int c = 0; c < d.num_components; ++c) {
        const jpeg_component_info* comp = d.comp_info + c;
        Coefficients::Plane plane;
        plane.wb = int(comp->width_in_blocks);
        plane.hb = int(comp->height_in_blocks);
        for (int by = 0; by < plane.hb; ++by) {
            JBLOCKARRAY row = d.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&d), arrays[c], JDIMENSION(by), 1, FALSE);
            for (int bx = 0; bx < plane.wb; ++bx) {
                std::array<int, 64> b{};
                for (int k = 0; k < 64; ++k) b[size_t(k)] = row[0][bx][k] * comp->quant_table->quantval[k];
                plane.blocks.push_back(b);
            }
        }
        out.planes.push_back(std::move(plane));
    }
    jpeg_finish_decompress(&d);
    return out;
}

// Each component's quantisation table, in natural order (row by row).
inline std::vector<std::array<int, 64>> quant_tables(const QByteArray& jpeg) {
    HeaderRead read(jpeg);
    const jpeg_decompress_struct& d = read.d;
    std::vector<std::array<int, 64>> out;
    for (int c = 0; c < d.num_components; ++c) {
        const JQUANT_TBL* t = d.quant_tbl_ptrs[d.comp_info[c].quant_tbl_no];
        std::array<int, 64> table{};
        for (int k = 0; k < 64 && t; ++k) table[size_t(k)] = t->quantval[k];
        out.push_back(table);
    }
    return out;
}

// `tables` as a turn moves them: transposed when `swap`.
inline std::vector<std::array<int, 64>> moved_tables(std::vector<std::array<int, 64>> tables, bool swap) {
    if (!swap) return tables;
    for (std::array<int, 64>& t : tables) {
        const std::array<int, 64> was = t;
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) t[size_t(v * 8 + u)] = was[size_t(u * 8 + v)];
    }
    return tables;
}

// How a written file samples its three components: the luminance's factors
// and the two chrominances'.
struct Sampling {
    int yh = 2, yv = 2, ch = 1, cv = 1;
};

// `rgb` (w x h, three bytes a pixel) written by libjpeg itself with the
// sampling and, when given, quantisation tables (natural order, the same for
// both chrominances) that libvips' saver offers no way to ask for; else at
// `quality`.
inline QByteArray libjpeg_file(const QByteArray& rgb, int w, int h, Sampling sampling,
                               const std::array<unsigned int, 64>* luma = nullptr,
                               const std::array<unsigned int, 64>* chroma = nullptr, int quality = 90) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (luma) jpeg_add_quant_table(&c, 0, luma->data(), 100, TRUE);
    if (chroma) jpeg_add_quant_table(&c, 1, chroma->data(), 100, TRUE);
    c.comp_info[0].h_samp_factor = sampling.yh;
    c.comp_info[0].v_samp_factor = sampling.yv;
    for (int k = 1; k < 3; ++k) {
        c.comp_info[k].h_samp_factor = sampling.ch;
        c.comp_info[k].v_samp_factor = sampling.cv;
    }
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<char*>(rgb.constData())) + size_t(c.next_scanline) * size_t(w) * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    free(out);
    return bytes;
}

// `src`'s coefficients moved as a turn moves pixels: transposed first when
// `swap`, then mirrored left-right (`flip_x`) and top-bottom (`flip_y`). A
// mirror moves the blocks and flips the sign of the odd frequencies along it.
inline Coefficients moved(const Coefficients& src, bool swap, bool flip_x, bool flip_y) {
    Coefficients out;
    for (const Coefficients::Plane& p : src.planes) {
        Coefficients::Plane o;
        o.wb = swap ? p.hb : p.wb;
        o.hb = swap ? p.wb : p.hb;
        o.blocks.resize(p.blocks.size());
        for (int oy = 0; oy < o.hb; ++oy)
            for (int ox = 0; ox < o.wb; ++ox) {
                const int tx = flip_x ? o.wb - 1 - ox : ox, ty = flip_y ? o.hb - 1 - oy : oy;
                const int sx = swap ? ty : tx, sy = swap ? tx : ty;
                const std::array<int, 64>& s = p.blocks[size_t(sy * p.wb + sx)];
                std::array<int, 64>& b = o.blocks[size_t(oy * o.wb + ox)];
                for (int v = 0; v < 8; ++v)
                    for (int u = 0; u < 8; ++u) {
                        const int su = swap ? v : u, sv = swap ? u : v;
                        const int sign = ((flip_x && (u & 1)) ? -1 : 1) * ((flip_y && (v & 1)) ? -1 : 1);
                        b[size_t(v * 8 + u)] = sign * s[size_t(sv * 8 + su)];
                    }
            }
        out.planes.push_back(std::move(o));
    }
    return out;
}

inline bool same(const Coefficients& a, const Coefficients& b) {
    if (a.planes.size() != b.planes.size()) return false;
    for (size_t i = 0; i < a.planes.size(); ++i)
        if (a.planes[i].wb != b.planes[i].wb || a.planes[i].hb != b.planes[i].hb ||
            a.planes[i].blocks != b.planes[i].blocks)
            return false;
    return true;
}

}  // namespace testenv
