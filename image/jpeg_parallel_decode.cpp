#include "image/jpeg_parallel_decode.h"
#include "image/parallel_for.h"

#include "image/jpeg_entropy.h"
#include "image/jpeg_headers.h"
#include "image/jpeg_shrink.h"
#include "image/jpeg_stripes.h"
#include "image/image_io.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <numbers>
#include <system_error>
#include <vector>

namespace jpeg_parallel {

namespace {

using jpeg_headers::Component;
using jpeg_headers::Frame;
using jpeg_headers::Huffman;
using jpeg_headers::kFastBits;
using jpeg_headers::kZigzag;
using jpeg_entropy::extend;
using jpeg_entropy::peek;
using jpeg_entropy::symbol;

// Chunks per thread, so that a slow chunk does not hold up the others.
constexpr int kChunksPerThread = 4;
// No chunk is cut smaller: falling into step takes a few blocks.
constexpr qsizetype kMinChunkBytes = 64;

constexpr uint64_t kBad = ~uint64_t(0);

// Runs `job(0 .. tasks - 1)` on up to `threads` threads, all joined on
// return; false when memory ran out in one of them.
template <class Job>
bool on_threads(int tasks, int threads, const Job& job) {
    std::atomic<bool> ok{true};
    image_parallel::parallel_for(tasks, threads, [&](int i) {
        try {
            job(i);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    });
    return ok;
}


// Where the scan's data ended (`end`, a marker's 0xFF or the file's end):
// one scan without restarts, so the picture ends right after it (fill bytes
// allowed). Anything else is a file the JPEG library refuses or warns about.
bool ends_the_picture(const QByteArray& data, qsizetype end) {
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype n = data.size();
    if (end + 1 < n && jpeg_entropy::is_restart(p[end + 1])) return false;
    qsizetype marker = end;
    while (marker + 1 < n && p[marker + 1] == 0xFF) ++marker;
    return marker + 1 < n && p[marker + 1] == 0xD9;
}

// Inverse DCT onto n x n pixels: the 8-point transform averaged over the
// (8/n)^2 samples of each pixel, which is how the JPEG library scales.
struct Basis {
    std::array<std::array<double, 8>, 8> m{};  // m[x][u]: coefficient u's weight in pixel x
    explicit Basis(int n) {
        const int group = 8 / n;
        for (int x = 0; x < n; ++x)
            for (int u = 0; u < 8; ++u) {
                for (int i = x * group; i < (x + 1) * group; ++i)
                    m[size_t(x)][size_t(u)] +=
                        0.5 * (u ? 1.0 : std::sqrt(0.5)) * std::cos((2 * i + 1) * u * std::numbers::pi / 16);
                m[size_t(x)][size_t(u)] /= group;
            }
    }
};

// Everything a block's decode needs.
struct Scan {
    const uint8_t* data = nullptr;
    uint64_t bits = 0;
    int per_mcu = 1;                  // blocks in an MCU
    std::array<uint8_t, 10> comp{};   // component of each block of an MCU
    std::array<uint8_t, 10> bx{}, by{};  // its place in the component's part of the MCU
    std::array<const Huffman*, 3> dc{}, ac{};
    std::array<int, 3> side{};        // of a decoded block
    std::array<int, 3> q0{};          // the DC quantiser
    // Each coefficient's quantiser, in coding order: a dequantised value
    // beyond what 8-bit samples can make is damage, whose pixels the JPEG
    // library leaves to its IDCT's overflow.
    std::array<std::array<int, 64>, 3> q{};
    // Each coded AC coefficient's share (dequantised, in sixteenths) of each
    // pixel of the block, by place in coding order; `useful` is false for
    // those that average out at the scale.
    std::array<std::vector<float>, 3> weight;
    std::array<std::array<bool, 64>, 3> useful{};
};

// 8-bit samples make DCT coefficients of at most 1024 either way; a
// quantised one may round past that by half its quantiser. Twice that is
// no picture's.
inline bool out_of_range(int64_t coefficient, int quantiser) {
    return std::abs(coefficient) * quantiser > 2048 + quantiser;
}

// Decodes the block of component `c` at bit `pos`, adding what its AC
// coefficients make of its P pixels to `acc` (zeroed); its DC difference
// goes to `dc`, and `ac` tells whether any AC coefficient counted. The bit
// after the block, or kBad when the data cannot be a block there.
template <int P>
uint64_t decode_block(const Scan& s, int c, uint64_t pos, float* acc, int* dc, bool* ac) {
    const Huffman& dct = *s.dc[size_t(c)];
    const Huffman& act = *s.ac[size_t(c)];
    const auto& useful = s.useful[size_t(c)];
    const float* weight = s.weight[size_t(c)].data();
    uint64_t w = peek(s.data, pos);
    int len = 0;
    const int t = symbol(dct, w, &len);
    if (t < 0 || t > 11) return kBad;
    *dc = t ? extend((w << len) >> (64 - t), t) : 0;
    pos += uint64_t(len + t);
    for (int k = 1; k < 64;) {
        if (pos > s.bits) return kBad;
        w = peek(s.data, pos);
        if (const int32_t e = act.ac[size_t(w >> (64 - kFastBits))]) {
            const int value = e >> 16, run = (e >> 8) & 0xFF;
            pos += uint64_t(e & 0xFF);
            if (value == 0) {
                if (run != 15) break;  // end of block
                k += 16;
                continue;
            }
            k += run;
            if (k > 63 || out_of_range(value, s.q[size_t(c)][size_t(k)])) return kBad;
            if (useful[size_t(k)]) {
                const float* wk = weight + k * P;
                for (int i = 0; i < P; ++i) acc[i] += float(value) * wk[i];
                *ac = true;
            }
            ++k;
            continue;
        }
        const int rs = symbol(act, w, &len);
        if (rs < 0) return kBad;
        const int r = rs >> 4, z = rs & 15;
        if (z == 0) {
            pos += uint64_t(len);
            if (r != 15) break;  // end of block
            k += 16;
            continue;
        }
        k += r;
        if (k > 63 || z > 10) return kBad;
        const int coefficient = extend((w << len) >> (64 - z), z);
        if (out_of_range(coefficient, s.q[size_t(c)][size_t(k)])) return kBad;
        if (useful[size_t(k)]) {
            const auto v = float(coefficient);
            const float* wk = weight + k * P;
            for (int i = 0; i < P; ++i) acc[i] += v * wk[i];
            *ac = true;
        }
        pos += uint64_t(len + z);
        ++k;
    }
    return pos > s.bits ? kBad : pos;
}

// A block whose pixels are all alike (no AC part).
constexpr uint32_t kFlat = ~uint32_t(0);

struct Record {
    uint64_t pos;   // first bit of the block
    uint32_t ac;    // its AC part in the chunk's store, or kFlat
    int16_t dc;     // DC difference
    uint8_t b;      // place in the MCU
};

struct Chunk {
    uint64_t start = 0, end = 0;  // bits
    std::vector<Record> recs;
    std::vector<Record> tail;  // decoded on past the end while the next chunk's records are read
    std::vector<int16_t> ac;  // the blocks' AC parts
    std::vector<uint32_t> restarts;  // records after which a block failed and decoding started afresh
    // Where decoding on from the end stands.
    uint64_t pos = 0;
    int b = 0;
    bool failed = false;
    int target = 0;    // the chunk decoding on has reached
    int64_t sync = -1;  // its record where both decodes met
    // The DC differences summed from `sum_from` over `sum_count` records.
    size_t sum_from = 0;
    int64_t sum_count = -1;
    std::array<int64_t, 3> sum{};
    // Blocks of the picture: records [first, first + used), the first being block `base`.
    size_t first = 0;
    int64_t used = 0, base = 0;
    std::array<int64_t, 3> pred{};  // DC predictors before `first`
};

template <int P>
bool step_with(const Scan& s, Chunk& c, std::vector<Record>& recs, int comp) {
    float acc[P] = {};
    int dc = 0;
    bool ac = false;
    const uint64_t next = decode_block<P>(s, comp, c.pos, acc, &dc, &ac);
    if (next == kBad) return false;
    uint32_t at = kFlat;
    if (ac) {
        at = uint32_t(c.ac.size());
        c.ac.resize(c.ac.size() + P);
        int16_t* out = c.ac.data() + at;
        // Beyond +-2047 the pixel is black or white whatever the DC.
        for (int i = 0; i < P; ++i) out[i] = int16_t(std::clamp(int(std::lrint(acc[i])), -32767, 32767));
    }
    recs.push_back({c.pos, at, int16_t(dc), uint8_t(c.b)});
    c.pos = next;
    c.b = c.b + 1 == s.per_mcu ? 0 : c.b + 1;
    return true;
}

// Decodes the block at the chunk's position and records it in `recs`; false when it fails.
bool step(const Scan& s, Chunk& c, std::vector<Record>& recs) {
    const int comp = s.comp[size_t(c.b)];
    switch (s.side[size_t(comp)]) {
    case 1: return step_with<1>(s, c, recs, comp);
    case 2: return step_with<4>(s, c, recs, comp);
    case 4: return step_with<16>(s, c, recs, comp);
    default: return step_with<64>(s, c, recs, comp);
    }
}

// Where the block starting at `pos` ends, or kBad.
uint64_t block_end(const Scan& s, int b, uint64_t pos) {
    const int comp = s.comp[size_t(b)];
    int dc = 0;
    bool ac = false;
    switch (s.side[size_t(comp)]) {
    case 1: {
        float acc[1];
        return decode_block<1>(s, comp, pos, acc, &dc, &ac);
    }
    case 2: {
        float acc[4];
        return decode_block<4>(s, comp, pos, acc, &dc, &ac);
    }
    case 4: {
        float acc[16];
        return decode_block<16>(s, comp, pos, acc, &dc, &ac);
    }
    default: {
        float acc[64];
        return decode_block<64>(s, comp, pos, acc, &dc, &ac);
    }
    }
}

// Decodes the chunk's own bits, starting as if a block started at its first.
void decode_chunk(const Scan& s, Chunk& c) {
    c.pos = c.start;
    c.b = 0;
    while (c.pos < c.end) {
        if (step(s, c, c.recs)) continue;
        if (c.restarts.empty() || c.restarts.back() != c.recs.size()) c.restarts.push_back(uint32_t(c.recs.size()));
        ++c.pos;
        c.b = 0;
    }
}

// Decodes on from where `c` stands into chunk `t` until a block starts where
// one of `t`'s did, in the same place of the MCU: that record, or -1 when `t`
// ends first or a block fails (then `c.failed`). The blocks go to `recs`.
int64_t follow(const Scan& s, Chunk& c, const Chunk& t, std::vector<Record>& recs) {
    size_t k = 0;
    while (c.pos < t.end) {
        while (k < t.recs.size() && t.recs[k].pos < c.pos) ++k;
        if (k < t.recs.size() && t.recs[k].pos == c.pos && t.recs[k].b == c.b) return int64_t(k);
        if (!step(s, c, recs)) {
            c.failed = true;
            return -1;
        }
    }
    return -1;
}

// One past the last record of an unbroken run from `first`, and whether a
// block after the run failed. The first chunk's run starts at its first bit,
// so a block failing before its first record breaks it too.
size_t run_end(const Chunk& c, size_t first, bool* broken) {
    const auto r = c.start == 0 ? std::lower_bound(c.restarts.begin(), c.restarts.end(), uint32_t(first))
                                : std::upper_bound(c.restarts.begin(), c.restarts.end(), uint32_t(first));
    *broken = r != c.restarts.end() || c.failed;
    return r != c.restarts.end() ? *r : c.recs.size();
}

void sum_dc(const Scan& s, Chunk& c, size_t first, int64_t count) {
    c.sum = {};
    for (size_t r = first; r < first + size_t(count); ++r) c.sum[s.comp[c.recs[r].b]] += c.recs[r].dc;
    c.sum_from = first;
    c.sum_count = count;
}

// A component's decoded samples.
struct Plane {
    int n = 1;           // side of a decoded block
    int ux = 1, uy = 1;  // upsampling factors to the output
    int blocks_w = 0, blocks_h = 0;
    std::unique_ptr<uint8_t[]> px;  // every sample is written
    ptrdiff_t stride = 0;
};

inline uint8_t clamp8(int v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

QImage decode(const QByteArray& data, int scale, int orientation, int threads) try {
    if (scale != 2 && scale != 4 && scale != 8) return {};
    Frame f;
    if (!jpeg_headers::parse(data, &f) || f.rgb) return {};
    if (qint64(f.width) * f.height > image_io::kMaxPixels) return {};
    const int k = 8 / scale;  // side of a decoded block of the largest sampling
    const int mcus_x = (f.width + 8 * f.hmax - 1) / (8 * f.hmax);
    const int mcus_y = (f.height + 8 * f.vmax - 1) / (8 * f.vmax);
    const Basis b1(1), b2(2), b4(4), b8(8);
    const std::array<const Basis*, 9> bases = {nullptr, &b1, &b2, nullptr, &b4, nullptr, nullptr, nullptr, &b8};
    Scan s;
    s.per_mcu = 0;
    std::array<Plane, 3> planes;
    for (int c = 0; c < f.count; ++c) {
        const Component& comp = f.comp[size_t(c)];
        Plane& plane = planes[size_t(c)];
        // Fractional upsampling: the JPEG library does not do it either.
        if (f.hmax % comp.h || f.vmax % comp.v) return {};
        // A subsampled component is decoded larger rather than upsampled,
        // as far as the scale allows (as the JPEG library does).
        plane.n = k;
        while (plane.n < 8 && (f.hmax * k) % (comp.h * plane.n * 2) == 0 &&
               (f.vmax * k) % (comp.v * plane.n * 2) == 0)
            plane.n *= 2;
        plane.ux = f.hmax * k / (comp.h * plane.n);
        plane.uy = f.vmax * k / (comp.v * plane.n);
        plane.blocks_w = mcus_x * comp.h;
        plane.blocks_h = mcus_y * comp.v;
        for (int y = 0; y < comp.v; ++y)
            for (int x = 0; x < comp.h; ++x) {
                if (s.per_mcu == 10) return {};  // more blocks in an MCU than JPEG allows
                s.comp[size_t(s.per_mcu)] = uint8_t(c);
                s.bx[size_t(s.per_mcu)] = uint8_t(x);
                s.by[size_t(s.per_mcu)] = uint8_t(y);
                ++s.per_mcu;
            }
        s.dc[size_t(c)] = &f.dc[size_t(comp.td)];
        s.ac[size_t(c)] = &f.ac[size_t(comp.ta)];
        const Basis& basis = *bases[size_t(plane.n)];
        const int n = plane.n;
        s.side[size_t(c)] = n;
        s.q0[size_t(c)] = f.quant[size_t(comp.tq)][0];
        for (int z = 0; z < 64; ++z) s.q[size_t(c)][size_t(z)] = f.quant[size_t(comp.tq)][size_t(kZigzag[size_t(z)])];
        std::vector<float>& weight = s.weight[size_t(c)];
        weight.assign(size_t(64 * n * n), 0.0f);
        for (int z = 1; z < 64; ++z) {
            const int at = kZigzag[size_t(z)];
            const double q = 16.0 * f.quant[size_t(comp.tq)][size_t(at)];
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const double w = q * basis.m[size_t(y)][size_t(at / 8)] * basis.m[size_t(x)][size_t(at % 8)];
                    if (std::abs(w) < 1e-9) continue;
                    weight[size_t(z * n * n + y * n + x)] = float(w);
                    s.useful[size_t(c)][size_t(z)] = true;
                }
        }
    }
    const int64_t total = int64_t(mcus_x) * mcus_y * s.per_mcu;

    threads = std::max(threads, 1);
    jpeg_entropy::Unstuffed bytes;
    jpeg_entropy::unstuff(data, f.scan, &bytes, threads,
                          [&](int n, const std::function<void(int)>& job) { on_threads(n, threads, job); });
    if (!ends_the_picture(data, bytes.marker)) return {};
    s.data = bytes.bytes.get();
    s.bits = bytes.bits;
    const qsizetype length = qsizetype(s.bits / 8);
    const int count = int(std::clamp<qsizetype>(length / kMinChunkBytes, 1, qsizetype(threads) * kChunksPerThread));
    std::vector<Chunk> chunks(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        chunks[size_t(i)].start = uint64_t(length * i / count) * 8;
        chunks[size_t(i)].end = i + 1 == count ? s.bits : uint64_t(length * (i + 1) / count) * 8;
        chunks[size_t(i)].target = i;
    }

    // Each chunk on its own, then each decoded on into the next until the two meet.
    if (!on_threads(count, threads, [&](int i) { decode_chunk(s, chunks[size_t(i)]); })) return {};
    if (!on_threads(count - 1, threads, [&](int i) {
            Chunk& c = chunks[size_t(i)];
            c.target = i + 1;
            c.sync = follow(s, c, chunks[size_t(i) + 1], c.tail);
        }))
        return {};
    // The DC sums of each chunk from where the one before met it.
    const bool summed = on_threads(count, threads, [&](int i) {
        Chunk& c = chunks[size_t(i)];
        c.recs.insert(c.recs.end(), c.tail.begin(), c.tail.end());
        c.tail = {};
        if (i > 0) {
            const Chunk& before = chunks[size_t(i) - 1];
            if (before.sync < 0) return;
            c.first = size_t(before.sync);
        }
        bool broken = false;
        const size_t stop = run_end(c, c.first, &broken);
        sum_dc(s, c, c.first, int64_t(stop - c.first));
    });
    if (!summed) return {};

    // Serially, one step per chunk: the index of each chunk's first block
    // and the DC predictors there.
    {
        int64_t have = 0;
        std::array<int64_t, 3> pred{};
        size_t j = 0, first = 0;
        for (;;) {
            Chunk& c = chunks[j];
            bool broken = false;
            size_t stop = run_end(c, first, &broken);
            // The next chunk was not met within it: decode on, never guess.
            while (!broken && c.sync < 0 && c.target + 1 < count) {
                c.target += 1;
                c.sync = follow(s, c, chunks[size_t(c.target)], c.recs);
                stop = run_end(c, first, &broken);
            }
            c.first = first;
            c.base = have;
            c.used = std::min(int64_t(stop - first), total - have);
            c.pred = pred;
            if (c.sum_from != first || c.sum_count != c.used) sum_dc(s, c, first, c.used);
            for (int i = 0; i < 3; ++i) pred[size_t(i)] += c.sum[size_t(i)];
            have += c.used;
            if (have == total) break;
            if (broken || c.sync < 0) return {};  // damaged or cut short
            first = size_t(c.sync);
            j = size_t(c.target);
        }
        for (size_t i = j + 1; i < chunks.size(); ++i) chunks[i].used = 0;
        // The last block ends the data, but for the bits that fill its byte:
        // whole bytes more are data the JPEG library would warn about.
        const Chunk* last = nullptr;
        for (size_t i = 0; i <= j; ++i)
            if (chunks[i].used > 0) last = &chunks[i];
        if (!last) return {};
        const Record& rec = last->recs[last->first + size_t(last->used) - 1];
        const uint64_t data_end = block_end(s, rec.b, rec.pos);
        if (data_end == kBad || s.bits - data_end >= 8) return {};
    }

    // Each chunk's blocks into the planes, their DC parts added.
    for (int c = 0; c < f.count; ++c) {
        Plane& plane = planes[size_t(c)];
        plane.stride = ptrdiff_t(plane.blocks_w) * plane.n;
        plane.px.reset(new uint8_t[size_t(plane.stride) * size_t(plane.blocks_h) * size_t(plane.n)]);
    }
    std::atomic<bool> out_of_step{false};
    on_threads(count, threads, [&](int i) {
        const Chunk& c = chunks[size_t(i)];
        std::array<int64_t, 3> pred = c.pred;
        for (int64_t r = 0; r < c.used; ++r) {
            const Record& rec = c.recs[c.first + size_t(r)];
            const int64_t block = c.base + r;
            const int64_t mcu = block / s.per_mcu;
            if (block - mcu * s.per_mcu != rec.b) {
                out_of_step = true;
                return;
            }
            const int ci = s.comp[rec.b];
            const Component& comp = f.comp[size_t(ci)];
            const int64_t bx = (mcu % mcus_x) * comp.h + s.bx[rec.b];
            const int64_t by = (mcu / mcus_x) * comp.v + s.by[rec.b];
            pred[size_t(ci)] += rec.dc;
            if (out_of_range(pred[size_t(ci)], s.q0[size_t(ci)])) {
                out_of_step = true;
                return;
            }
            Plane& p = planes[size_t(ci)];
            const int n = p.n;
            uint8_t* out = p.px.get() + by * n * p.stride + bx * n;
            // The DC part, in sixteenths, with the level shift and rounding
            // (kept where adding the AC part cannot overflow: far beyond
            // black or white).
            const int64_t level = pred[size_t(ci)] * s.q0[size_t(ci)] * 2 + 128 * 16 + 8;
            const int dc = int(std::clamp<int64_t>(level, -(1 << 20), 1 << 20));
            if (rec.ac == kFlat) {
                const uint8_t v = clamp8(dc >> 4);
                for (int y = 0; y < n; ++y) std::memset(out + y * p.stride, v, size_t(n));
                continue;
            }
            const int16_t* ac = c.ac.data() + rec.ac;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) out[y * p.stride + x] = clamp8((ac[y * n + x] + dc) >> 4);
        }
    });
    if (out_of_step) return {};
    chunks.clear();
    chunks.shrink_to_fit();

    // Upsampled and converted, in bands of rows.
    const int out_w = jpeg_shrink::scaled_side(f.width, scale, jpeg_shrink::Decoder::libjpeg), out_h = jpeg_shrink::scaled_side(f.height, scale, jpeg_shrink::Decoder::libjpeg);
    QImage out(out_w, out_h, f.count == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (out.isNull()) return {};
    std::array<std::vector<int>, 3> column;  // sample of each output column
    for (int c = 0; c < f.count; ++c)
        for (int x = 0; x < out_w; ++x) column[size_t(c)].push_back(x / planes[size_t(c)].ux);
    const int bands = std::min(out_h, threads * kChunksPerThread);
    on_threads(bands, threads, [&](int band) {
        const int y0 = int(int64_t(out_h) * band / bands), y1 = int(int64_t(out_h) * (band + 1) / bands);
        for (int y = y0; y < y1; ++y) {
            const auto row = [&](int c) {
                return planes[size_t(c)].px.get() + ptrdiff_t(y / planes[size_t(c)].uy) * planes[size_t(c)].stride;
            };
            if (f.count == 1) {
                std::memcpy(out.scanLine(y), row(0), size_t(out_w));
                continue;
            }
            const uint8_t *py = row(0), *pb = row(1), *pr = row(2);
            const int *cy = column[0].data(), *cb = column[1].data(), *cr = column[2].data();
            auto* d = reinterpret_cast<uint32_t*>(out.scanLine(y));
            for (int x = 0; x < out_w; ++x) {
                // The JPEG library's fixed-point YCbCr to RGB.
                const int l = py[cy[x]], u = pb[cb[x]] - 128, v = pr[cr[x]] - 128;
                const int r = l + ((91881 * v + 32768) >> 16);
                const int g = l + ((-22554 * u - 46802 * v + 32768) >> 16);
                const int b = l + ((116130 * u + 32768) >> 16);
                d[x] = 0xFF000000u | (uint32_t(clamp8(r)) << 16) | (uint32_t(clamp8(g)) << 8) | clamp8(b);
            }
        }
    });
    return jpeg_stripes::upright(std::move(out), orientation);
} catch (const std::bad_alloc&) {
    return {};
}

}  // namespace jpeg_parallel
