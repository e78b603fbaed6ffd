#include "app/imagemgr/commands/ai/dupe_finder.h"

#include "app/imagemgr/commands/ai/grey.h"
#include "app/imagemgr/commands/ai/scoring_pool.h"
#include "image/image_io.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace imagemgr::ai {

namespace {

constexpr int kSide = 32;
constexpr int kBlock = 8;

// cos(pi * k * (2n + 1) / 2N), the DCT-II basis, for the 8 lowest k.
const std::array<std::array<double, kSide>, kBlock>& basis() {
    static const auto table = [] {
        std::array<std::array<double, kSide>, kBlock> t{};
        for (int k = 0; k < kBlock; ++k)
            for (int n = 0; n < kSide; ++n)
                t[size_t(k)][size_t(n)] = std::cos(std::numbers::pi * k * (2 * n + 1) / (2.0 * kSide));
        return t;
    }();
    return table;
}

}  // namespace

ImageHash hash_from_grey32(const std::array<double, kSide * kSide>& grey) {
    const auto& c = basis();
    // Along the columns: cols[u][x] = 2 * sum_y c[u][y] * grey[y][x].
    std::array<std::array<double, kSide>, kBlock> cols{};
    for (int u = 0; u < kBlock; ++u)
        for (int x = 0; x < kSide; ++x) {
            double sum = 0.0;
            for (int y = 0; y < kSide; ++y) sum += c[size_t(u)][size_t(y)] * grey[size_t(y * kSide + x)];
            cols[size_t(u)][size_t(x)] = 2.0 * sum;
        }
    // Then along the rows, keeping the 8 lowest frequencies.
    std::array<double, kBlock * kBlock> low{};
    for (int u = 0; u < kBlock; ++u)
        for (int v = 0; v < kBlock; ++v) {
            double sum = 0.0;
            for (int x = 0; x < kSide; ++x) sum += c[size_t(v)][size_t(x)] * cols[size_t(u)][size_t(x)];
            low[size_t(u * kBlock + v)] = 2.0 * sum;
        }
    std::array<double, kBlock * kBlock> sorted = low;
    std::sort(sorted.begin(), sorted.end());
    const double median = (sorted[31] + sorted[32]) / 2.0;
    ImageHash hash = 0;
    for (int i = 0; i < kBlock * kBlock; ++i)
        if (low[size_t(i)] > median) hash |= ImageHash(1) << (63 - i);
    return hash;
}

ImageHash compute_hash(const QString& path) {
    const GreyImage g = load_grey(path);
    std::array<double, kSide * kSide> levels{};
    try {
        // `g` outlives the image, which only reads its levels.
        const vips::VImage img = vips::VImage::new_from_memory(const_cast<char*>(g.levels.constData()),
                                                               size_t(g.levels.size()), g.width, g.height, 1,
                                                               VIPS_FORMAT_UCHAR);
        // Lanczos3 over every pixel (no box pre-shrink), so the hash does not
        // depend on how the file was decoded.
        const QByteArray small = image_io::pixels(image_io::resize_exact(img, {kSide, kSide}));
        for (int i = 0; i < kSide * kSide; ++i) levels[size_t(i)] = static_cast<unsigned char>(small[i]);
    } catch (const vips::VError& e) {
        image_io::fail(path, e);
    }
    return hash_from_grey32(levels);
}

QList<QStringList> group_duplicates(const QStringList& paths, int threshold, const HashFunction& hash) {
    const HashFunction fn = hash ? hash : HashFunction(compute_hash);
    const std::vector<ImageHash> hashes = compute_in_order<ImageHash>(paths, fn);
    QList<QStringList> groups;
    QSet<QString> used;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& anchor = paths[i];
        if (used.contains(anchor)) continue;
        QStringList group{anchor};
        for (qsizetype j = 0; j < paths.size(); ++j) {
            if (paths[j] == anchor) continue;
            if (hash_distance(hashes[size_t(i)], hashes[size_t(j)]) <= threshold) {
                group << paths[j];
                used.insert(paths[j]);
            }
        }
        if (group.size() > 1) groups << group;
    }
    return groups;
}

}  // namespace imagemgr::ai
