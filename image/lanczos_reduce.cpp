#include "image/lanczos_reduce.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

using vips::VError;
using vips::VImage;

namespace lanczos_reduce {

namespace {

// libvips' fixed-point weights: a sum of weight x pixel, rounded by this shift.
constexpr int kShift = 12;

VImage vips_scaled(const VImage& img, double hscale, double vscale) {
    return img.resize(hscale, VImage::option()
                                  ->set("vscale", vscale)
                                  ->set("kernel", VIPS_KERNEL_LANCZOS3)
                                  ->set("gap", 0.0));
}

inline int fixed_round(int sum) { return (sum + (1 << (kShift - 1))) >> kShift; }
inline unsigned char to_u8(int sum) { return static_cast<unsigned char>(std::clamp(fixed_round(sum), 0, 255)); }

// Integer weights of one direction: output i sums weights[offset[i] ..
// offset[i + 1]) times the inputs from first[i] on.
struct Axis {
    std::vector<int> first;
    std::vector<int> offset;
    std::vector<int> weights;
    int outputs() const { return int(first.size()); }
};

// Reads the weights libvips uses to scale a line of `n` pixels by `scale`.
// Column k of a 16-bit probe holds full white at the rows r = k (mod K) on
// mid grey, a last column plain mid grey, so each output's sum shows the one
// weight that meets a white row, and the grey column the sum of all weights.
std::unique_ptr<Axis> probe(int n, double scale, bool vertical) {
    constexpr int kBase = 32768, kPeak = 65535;
    const int support = 2 * int(std::ceil(3.0 / scale)) + 1;
    const int K = std::min(n, support + 16);
    const int columns = K + 1;
    std::vector<unsigned short> buf(size_t(n) * size_t(columns));
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < columns; ++k) {
            const unsigned short v = (k < K && r % K == k) ? kPeak : kBase;
            buf[vertical ? size_t(r) * columns + k : size_t(k) * n + r] = v;
        }
    const VImage in = vertical ? VImage::new_from_memory(buf.data(), buf.size() * 2, columns, n, 1, VIPS_FORMAT_USHORT)
                               : VImage::new_from_memory(buf.data(), buf.size() * 2, n, columns, 1, VIPS_FORMAT_USHORT);
    const VImage scaled = vertical ? vips_scaled(in, 1.0, scale) : vips_scaled(in, scale, 1.0);
    size_t len = 0;
    auto* raw = static_cast<unsigned short*>(scaled.write_to_memory(&len));
    const std::unique_ptr<unsigned short, decltype(&g_free)> out(raw, &g_free);
    const int m = vertical ? scaled.height() : scaled.width();
    const auto at = [&](int i, int k) { return int(vertical ? raw[size_t(i) * columns + k] : raw[size_t(k) * m + i]); };

    auto axis = std::make_unique<Axis>();
    std::vector<int> w(static_cast<size_t>(K), 0);
    for (int i = 0; i < m; ++i) {
        const double centre = (i + 0.5) / scale - 0.5;
        const int lo = std::clamp(int(std::floor(centre)) - K / 2 + 1, 0, n - K);
        const int sum = at(i, K) / 8;  // (2^15 x sum + 2^11) >> 12
        for (int k = 0; k < K; ++k) {
            const int v = at(i, k);
            const int r = lo + ((k - lo) % K + K) % K;
            const long estimate = std::lround((v - 8.0 * sum) * 4096.0 / (kPeak - kBase));
            bool found = false;
            for (long c = estimate - 4; c <= estimate + 4 && !found; ++c) {
                const long total = long(kBase) * sum + long(kPeak - kBase) * c + (1 << (kShift - 1));
                if (std::clamp(total >> kShift, 0L, long(kPeak)) == v) {
                    w[size_t(r - lo)] = int(c);
                    found = true;
                }
            }
            if (!found) return nullptr;
        }
        int a = 0, b = K - 1;
        while (a < b && w[size_t(a)] == 0) ++a;
        while (b > a && w[size_t(b)] == 0) --b;
        axis->first.push_back(lo + a);
        axis->offset.push_back(int(axis->weights.size()));
        axis->weights.insert(axis->weights.end(), w.begin() + a, w.begin() + b + 1);
    }
    axis->offset.push_back(int(axis->weights.size()));
    return axis;
}

// ---- the loops ----

// acc[x] += weight * row[x] for x < n (acc[x] = ... for the `first` row):
// eight pixels a step where the processor has AVX2, one at a time elsewhere.
__attribute__((target("avx2"))) void add_row_avx2(int* acc, const unsigned char* row, int weight, int n, bool first) {
    const __m256i w = _mm256_set1_epi32(weight);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i pixels = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x)));
        __m256i* a = reinterpret_cast<__m256i*>(acc + x);
        const __m256i product = _mm256_mullo_epi32(pixels, w);
        _mm256_storeu_si256(a, first ? product : _mm256_add_epi32(_mm256_loadu_si256(a), product));
    }
    for (; x < n; ++x) acc[x] = (first ? 0 : acc[x]) + weight * row[x];
}

void add_row_plain(int* acc, const unsigned char* row, int weight, int n, bool first) {
    for (int x = 0; x < n; ++x) acc[x] = (first ? 0 : acc[x]) + weight * row[x];
}

// Sixteen-tap dot products of 8-bit pixels with 16-bit weights, eight
// outputs a step: sums[i] = the sum over t < 16 of weights[16 i + t] x
// plane[first[i] + t], for i < count (a multiple of eight).
__attribute__((target("avx2"))) void dot16_avx2(const unsigned char* plane, const int* first, const short* weights,
                                                int count, int* sums) {
    for (int i = 0; i < count; i += 8) {
        __m256i m[8];
        for (int k = 0; k < 8; ++k) {
            const __m256i pixels =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + first[i + k])));
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + size_t(i + k) * 16));
            m[k] = _mm256_madd_epi16(pixels, w);
        }
        const __m256i h0123 = _mm256_hadd_epi32(_mm256_hadd_epi32(m[0], m[1]), _mm256_hadd_epi32(m[2], m[3]));
        const __m256i h4567 = _mm256_hadd_epi32(_mm256_hadd_epi32(m[4], m[5]), _mm256_hadd_epi32(m[6], m[7]));
        const __m256i total = _mm256_add_epi32(_mm256_permute2x128_si256(h0123, h4567, 0x20),
                                               _mm256_permute2x128_si256(h0123, h4567, 0x31));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i), total);
    }
}

// True when every weight of `axis` fits 16 bits, for the paired loops below.
bool weights_fit_16(const Axis& axis) {
    for (const int w : axis.weights)
        if (w < -32768 || w > 32767) return false;
    return true;
}

// One output row of the vertical pass, straight to 8 bits: out[x] = the
// rounded, clamped sum over t < taps of c[t] x rows[t][x], for x < n. Two
// input rows a step (16-bit pairs into 32-bit sums), sixteen pixels held in
// registers over every tap: the same integer sums as add_row, without an
// accumulator row in memory.
__attribute__((target("avx2"))) void vertical_row_avx2(unsigned char* out, const unsigned char* const* rows,
                                                       const int* c, int taps, int n) {
    int pairs[256];
    const int pair_count = (taps + 1) / 2;
    for (int k = 0; k < pair_count; ++k) {
        const int low = c[2 * k], high = 2 * k + 1 < taps ? c[2 * k + 1] : 0;
        pairs[k] = int((unsigned(low) & 0xffffu) | (unsigned(high) << 16));
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi32(1 << (kShift - 1));
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        __m256i lo = zero, hi = zero;
        int t = 0;
        for (; t + 1 < taps; t += 2) {
            const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + x)));
            const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t + 1] + x)));
            const __m256i w = _mm256_set1_epi32(pairs[t / 2]);
            lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
            hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
        }
        if (t < taps) {
            const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + x)));
            const __m256i w = _mm256_set1_epi32(pairs[t / 2]);
            lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, zero), w));
            hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, zero), w));
        }
        // lo holds pixels 0-3 and 8-11, hi 4-7 and 12-15.
        lo = _mm256_srai_epi32(_mm256_add_epi32(lo, half), kShift);
        hi = _mm256_srai_epi32(_mm256_add_epi32(hi, half), kShift);
        const __m256i words = _mm256_packs_epi32(lo, hi);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
    }
    for (; x < n; ++x) {
        int sum = 0;
        for (int t = 0; t < taps; ++t) sum += c[t] * rows[t][x];
        out[x] = to_u8(sum);
    }
}

// Byte shuffles between three interleaved bands (48 bytes) and three planes
// (16 bytes each): split[b][k] picks band b's bytes out of the k-th 16 bytes,
// merge[k][b] puts them back.
struct BandShuffles {
    alignas(16) unsigned char split[3][3][16];
    alignas(16) unsigned char merge[3][3][16];
    BandShuffles() {
        for (int b = 0; b < 3; ++b)
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 16; ++i) {
                    const int p = 3 * i + b;  // where pixel i's band b lies
                    split[b][k][i] = p / 16 == k ? static_cast<unsigned char>(p % 16) : 0x80;
                    const int q = 16 * k + i;  // byte i of block k holds band q % 3 of pixel q / 3
                    merge[k][b][i] = q % 3 == b ? static_cast<unsigned char>(q / 3) : 0x80;
                }
    }
};

const BandShuffles& band_shuffles() {
    static const BandShuffles shuffles;
    return shuffles;
}

// planes[b][x] = rgb[3 x + b] for x < width.
__attribute__((target("avx2"))) void split_bands_avx2(const unsigned char* rgb, int width, unsigned char* const* planes) {
    const BandShuffles& s = band_shuffles();
    __m128i m[3][3];
    for (int b = 0; b < 3; ++b)
        for (int k = 0; k < 3; ++k) m[b][k] = _mm_load_si128(reinterpret_cast<const __m128i*>(s.split[b][k]));
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const unsigned char* p = rgb + size_t(x) * 3;
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        for (int b = 0; b < 3; ++b) {
            const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a0, m[b][0]), _mm_shuffle_epi8(a1, m[b][1])),
                                           _mm_shuffle_epi8(a2, m[b][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[b] + x), v);
        }
    }
    for (; x < width; ++x)
        for (int b = 0; b < 3; ++b) planes[b][x] = rgb[size_t(x) * 3 + size_t(b)];
}

// rgb[3 x + b] = planes[b][x] for x < width.
__attribute__((target("avx2"))) void merge_bands_avx2(const unsigned char* const* planes, int width, unsigned char* rgb) {
    const BandShuffles& s = band_shuffles();
    __m128i m[3][3];
    for (int k = 0; k < 3; ++k)
        for (int b = 0; b < 3; ++b) m[k][b] = _mm_load_si128(reinterpret_cast<const __m128i*>(s.merge[k][b]));
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[0] + x));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[1] + x));
        const __m128i bl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[2] + x));
        unsigned char* q = rgb + size_t(x) * 3;
        for (int k = 0; k < 3; ++k) {
            const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, m[k][0]), _mm_shuffle_epi8(g, m[k][1])),
                                           _mm_shuffle_epi8(bl, m[k][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 16 * k), v);
        }
    }
    for (; x < width; ++x)
        for (int b = 0; b < 3; ++b) rgb[size_t(x) * 3 + size_t(b)] = planes[b][x];
}

using AddRow = void (*)(int*, const unsigned char*, int, int, bool);

AddRow pick_add_row() {
    static const AddRow chosen = __builtin_cpu_supports("avx2") ? add_row_avx2 : add_row_plain;
    return chosen;
}

void store_row(unsigned char* out, const int* acc, int n) {
    for (int x = 0; x < n; ++x) out[x] = to_u8(acc[x]);
}

__attribute__((target("avx2"))) inline __m256i rounded8(const int* acc) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc));
    return _mm256_srai_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(1 << (kShift - 1))), kShift);
}

// store_row, thirty-two values a step.
__attribute__((target("avx2"))) void store_row_avx2(unsigned char* out, const int* acc, int n) {
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + 32 <= n; x += 32) {
        const __m256i lo = _mm256_packs_epi32(rounded8(acc + x), rounded8(acc + x + 8));
        const __m256i hi = _mm256_packs_epi32(rounded8(acc + x + 16), rounded8(acc + x + 24));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(lo, hi), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), bytes);
    }
    for (; x < n; ++x) out[x] = to_u8(acc[x]);
}

// True when every output across takes at most sixteen inputs, with weights
// that fit 16 bits.
bool fits_sixteen(const Axis& h, int width) {
    for (int x = 0; x < h.outputs(); ++x) {
        if (h.offset[size_t(x) + 1] - h.offset[size_t(x)] > 16 || h.first[size_t(x)] > width) return false;
        for (int t = h.offset[size_t(x)]; t < h.offset[size_t(x) + 1]; ++t)
            if (h.weights[size_t(t)] < -32768 || h.weights[size_t(t)] > 32767) return false;
    }
    return true;
}

template <int B>
void reduce_line(const Axis& axis, const unsigned char* in, unsigned char* out, int bands) {
    const int nb = B > 0 ? B : bands;
    const int* weights = axis.weights.data();
    for (int x = 0; x < axis.outputs(); ++x) {
        const int* c = weights + axis.offset[size_t(x)];
        const int taps = axis.offset[size_t(x) + 1] - axis.offset[size_t(x)];
        const unsigned char* p = in + size_t(axis.first[size_t(x)]) * nb;
        unsigned char* q = out + size_t(x) * nb;
        if constexpr (B == 3) {
            int s0 = 0, s1 = 0, s2 = 0;
            for (int t = 0; t < taps; ++t, p += 3) {
                s0 += c[t] * p[0];
                s1 += c[t] * p[1];
                s2 += c[t] * p[2];
            }
            q[0] = to_u8(s0);
            q[1] = to_u8(s1);
            q[2] = to_u8(s2);
        } else {
            for (int b = 0; b < nb; ++b) {
                int s = 0;
                for (int t = 0; t < taps; ++t) s += c[t] * p[t * nb + b];
                q[b] = to_u8(s);
            }
        }
    }
}

// Applies both axes to `img`, vertical first as libvips does, each row
// rounded to 8 bits in between, and hands the output rows to `emit` top to
// bottom. The input is pulled here, on the calling thread, strip by strip
// from the top and once, into a ring of the rows the current outputs need: a
// lazily decoded file is never held whole, and a decoder failure fails this
// call (after the last output row, since the rest of the input is read too).
// The picture scale_rows() reads: its size and bands, and the image its
// pixels are pulled from where no row reader is given.
struct Input {
    int width = 0;
    int height = 0;
    int bands = 0;
    VipsImage* image = nullptr;
};

void scale_rows(const Input& in, const Axis& v, const Axis& h, const Rows& rows, const RowSink& emit) {
    const int width = in.width, height = in.height, bands = in.bands;
    const int n = width * bands;
    // Strips from a row reader are as tall as the decoder gives at once, so
    // the ring stays small; libvips regions come in taller ones, each
    // prepared at a cost of its own.
    const int kStrip = rows ? 16 : 64;
    int most_taps = 1;
    for (int y = 0; y < v.outputs(); ++y)
        most_taps = std::max(most_taps, v.offset[size_t(y) + 1] - v.offset[size_t(y)]);
    const int ring_rows = most_taps + kStrip;
    // Every row is written before it is read: no need to clear it first.
    const auto ring = std::make_unique_for_overwrite<unsigned char[]>(size_t(ring_rows) * size_t(n));
    const auto ring_row = [&](int r) { return ring.get() + size_t(r % ring_rows) * size_t(n); };

    const std::unique_ptr<VipsRegion, decltype(&g_object_unref)> region(rows ? nullptr : vips_region_new(in.image),
                                                                        &g_object_unref);
    int loaded = 0;  // rows [0, loaded) have been pulled
    std::vector<unsigned char*> targets(static_cast<size_t>(kStrip));
    const auto load_to = [&](int end) {
        while (loaded < end) {
            const int count = std::min(kStrip, height - loaded);
            if (rows) {
                // Straight into the ring, no copy.
                for (int r = 0; r < count; ++r) targets[size_t(r)] = ring_row(loaded + r);
                rows(targets.data(), count);
                loaded += count;
                continue;
            }
            VipsRect strip{0, loaded, width, count};
            if (vips_region_prepare(region.get(), &strip)) throw VError();
            for (int r = loaded; r < loaded + strip.height; ++r)
                std::memcpy(ring_row(r), VIPS_REGION_ADDR(region.get(), 0, r), size_t(n));
            loaded += strip.height;
        }
    };
    std::vector<int> acc(static_cast<size_t>(n));
    std::vector<unsigned char> mid(static_cast<size_t>(n));
    std::vector<unsigned char> line(size_t(h.outputs()) * size_t(bands));
    const AddRow add_row = pick_add_row();
    // The sixteen-tap form across, for three bands where AVX2 is at hand:
    // weights as 16-bit, each output's padded with zeros to sixteen.
    const int outputs_padded = (h.outputs() + 7) / 8 * 8;
    const bool wide = bands == 3 && add_row == add_row_avx2 && fits_sixteen(h, width);
    // Two rows a step down, where AVX2 is at hand and the weights fit 16 bits.
    const bool paired = add_row == add_row_avx2 && most_taps <= 512 && weights_fit_16(v);
    std::vector<const unsigned char*> tap_rows(static_cast<size_t>(most_taps));
    std::vector<short> wide_weights;
    std::vector<int> first_padded;
    std::vector<unsigned char> planes;
    std::vector<int> sums;
    const int plane_size = width + 32;
    if (wide) {
        wide_weights.assign(size_t(outputs_padded) * 16, 0);
        for (int x = 0; x < h.outputs(); ++x)
            for (int t = h.offset[size_t(x)]; t < h.offset[size_t(x) + 1]; ++t)
                wide_weights[size_t(x) * 16 + size_t(t - h.offset[size_t(x)])] = short(h.weights[size_t(t)]);
        first_padded = h.first;
        first_padded.resize(size_t(outputs_padded), 0);
        planes.assign(size_t(plane_size) * 3, 0);
        sums.assign(size_t(outputs_padded) * 3, 0);
    }
    for (int y = 0; y < v.outputs(); ++y) {
        const int* c = v.weights.data() + v.offset[size_t(y)];
        const int first = v.first[size_t(y)];
        const int taps = v.offset[size_t(y) + 1] - v.offset[size_t(y)];
        load_to(first + taps);
        if (paired) {
            for (int t = 0; t < taps; ++t) tap_rows[size_t(t)] = ring_row(first + t);
            vertical_row_avx2(mid.data(), tap_rows.data(), c, taps, n);
        } else {
            for (int t = 0; t < taps; ++t) add_row(acc.data(), ring_row(first + t), c[t], n, t == 0);
            if (wide) store_row_avx2(mid.data(), acc.data(), n);
            else store_row(mid.data(), acc.data(), n);
        }
        if (wide) {
            // Bands apart, each scaled across in sixteen-tap steps.
            unsigned char* plane[3];
            for (int b = 0; b < 3; ++b) plane[b] = planes.data() + size_t(b) * size_t(plane_size);
            split_bands_avx2(mid.data(), width, plane);
            for (int b = 0; b < 3; ++b) {
                int* band_sums = sums.data() + size_t(b) * size_t(outputs_padded);
                dot16_avx2(plane[b], first_padded.data(), wide_weights.data(), outputs_padded, band_sums);
                store_row_avx2(plane[b], band_sums, h.outputs());
            }
            merge_bands_avx2(plane, h.outputs(), line.data());
            emit(y, line.data());
            continue;
        }
        if (bands == 3) reduce_line<3>(h, mid.data(), line.data(), bands);
        else reduce_line<0>(h, mid.data(), line.data(), bands);
        emit(y, line.data());
    }
    // The rest of the input is read too, so damage below the last row used
    // still fails.
    load_to(height);
}

// scale_rows() into a new memory image with the metadata of `img`.
VImage apply(const VImage& img, const Axis& v, const Axis& h, const Rows& rows = {}) {
    std::unique_ptr<VipsImage, decltype(&g_object_unref)> out(vips_image_new_memory(), &g_object_unref);
    if (vips_image_pipelinev(out.get(), VIPS_DEMAND_STYLE_THINSTRIP, img.get_image(), nullptr)) throw VError();
    out->Xsize = h.outputs();
    out->Ysize = v.outputs();
    if (vips_image_write_prepare(out.get())) throw VError();
    VipsImage* in = img.get_image();
    scale_rows({in->Xsize, in->Ysize, in->Bands, in}, v, h, rows, [&](int y, const unsigned char* line) {
        if (vips_image_write_line(out.get(), y, const_cast<unsigned char*>(line))) throw VError();
    });
    return VImage(out.release());
}

// A few lines of noise scaled here and by libvips must agree exactly before
// an axis is trusted.
bool agrees(const Axis& axis, int n, double scale, bool vertical) {
    const int across = 5;
    std::vector<unsigned char> noise(size_t(n) * across);
    unsigned seed = 12345u + unsigned(n);
    for (unsigned char& p : noise) {
        seed = seed * 1103515245u + 12345u;
        p = static_cast<unsigned char>(seed >> 23);
    }
    const VImage in = vertical ? VImage::new_from_memory(noise.data(), noise.size(), across, n, 1, VIPS_FORMAT_UCHAR)
                               : VImage::new_from_memory(noise.data(), noise.size(), n, across, 1, VIPS_FORMAT_UCHAR);
    const VImage theirs = vertical ? vips_scaled(in, 1.0, scale) : vips_scaled(in, scale, 1.0);
    Axis identity;
    identity.offset.push_back(0);
    for (int i = 0; i < across; ++i) {
        identity.first.push_back(i);
        identity.weights.push_back(1 << kShift);
        identity.offset.push_back(int(identity.weights.size()));
    }
    const VImage ours = vertical ? apply(in, axis, identity) : apply(in, identity, axis);
    size_t a = 0, b = 0;
    void* x = theirs.write_to_memory(&a);
    void* y = ours.write_to_memory(&b);
    const bool same = a == b && std::memcmp(x, y, a) == 0;
    g_free(x);
    g_free(y);
    return same;
}

// The checked weights for a geometry, read once per process by the first
// thread that needs them while others wait (a run of photos has one or two
// geometries); null where libvips must do it.
std::shared_ptr<const Axis> axis_for(int n, double scale, bool vertical) {
    struct Entry {
        std::once_flag once;
        std::shared_ptr<const Axis> axis;
    };
    using Key = std::tuple<int, double, bool>;
    static std::mutex mutex;
    static std::map<Key, std::shared_ptr<Entry>> known;
    std::shared_ptr<Entry> entry;
    {
        const std::lock_guard lock(mutex);
        if (known.size() >= 64) known.clear();
        std::shared_ptr<Entry>& slot = known[Key{n, scale, vertical}];
        if (!slot) slot = std::make_shared<Entry>();
        entry = slot;
    }
    std::call_once(entry->once, [&] {
        std::shared_ptr<const Axis> axis = probe(n, scale, vertical);
        if (axis && agrees(*axis, n, scale, vertical)) entry->axis = std::move(axis);
    });
    return entry->axis;
}

}  // namespace

bool applies(const VImage& img, int w, int h) {
    return img.format() == VIPS_FORMAT_UCHAR && !img.has_alpha() && img.bands() <= 4 && w > 0 && h > 0 &&
           w < img.width() && h < img.height();
}

VImage resize(const VImage& img, int w, int h, bool* own_loops) { return resize(img, w, h, Rows{}, own_loops); }

bool resize_into(int in_w, int in_h, int bands, int w, int h, const Rows& rows, const RowSink& sink) {
    if (bands < 1 || bands > 4 || w <= 0 || h <= 0 || w >= in_w || h >= in_h) return false;
    const auto v = axis_for(in_h, double(h) / in_h, true);
    const auto hx = axis_for(in_w, double(w) / in_w, false);
    if (!v || !hx || v->outputs() != h || hx->outputs() != w) return false;
    scale_rows({in_w, in_h, bands, nullptr}, *v, *hx, rows, sink);
    return true;
}

VImage resize(const VImage& img, int w, int h, const Rows& rows, bool* own_loops) {
    const double hscale = double(w) / img.width();
    const double vscale = double(h) / img.height();
    const auto v = axis_for(img.height(), vscale, true);
    const auto hx = axis_for(img.width(), hscale, false);
    if (own_loops) *own_loops = v && hx;
    if (!v || !hx) return vips_scaled(img, hscale, vscale);
    return apply(img, *v, *hx, rows);
}

}  // namespace lanczos_reduce
