/*
 * Finds the sharpest of several images by filtering each for edges and taking the variance of the
 * result. pick_best scores the paths through compute_in_order, so score i belongs to path i, and
 * ranks indices instead of moving paths.
 */
#include "app/imagemgr/ai/best_shot.h"

#include "app/imagemgr/ai/grey.h"
#include "app/imagemgr/ai/scoring_pool.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace imagemgr::ai {

double sharpness_of_grey(const QByteArray& grey, int w, int h) {
    if (w <= 0 || h <= 0) return 0.0;
    // Coordinates outside the image are pulled to the nearest border pixel, so corners have nine
    // neighbours to read too.
    const auto at = [&](int x, int y) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return int(static_cast<unsigned char>(grey[qsizetype(y) * w + x]));
    };
    std::vector<unsigned char> edge(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The loop also subtracts the centre, which leaves eight times the centre minus its
            // neighbours. A flat area gives 0; 100 among 90s gives 900 - 820 = 80.
            int sum = 9 * at(x, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) sum -= at(x + dx, y + dy);
            edge[size_t(y) * size_t(w) + size_t(x)] = static_cast<unsigned char>(std::clamp(sum, 0, 255));
        }
    }
    const double count = double(edge.size());
    const double mean = std::accumulate(edge.begin(), edge.end(), 0.0) / count;
    double squares = 0.0;
    for (unsigned char v : edge) squares += (v - mean) * (v - mean);
    return squares / count;
}

double sharpness_score(const QString& path) {
    const GreyImage g = load_grey(path);
    return sharpness_of_grey(g.levels, g.width, g.height);
}

QString pick_best(const QStringList& paths) {
    if (paths.isEmpty()) throw std::invalid_argument("pick_best: no paths given");
    const std::vector<double> scores = compute_in_order<double>(paths, sharpness_score);
    std::vector<int> order(scores.size());
    std::iota(order.begin(), order.end(), 0);
    // Being stable, the sort lets the earlier path win a tie.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return scores[size_t(a)] > scores[size_t(b)]; });
    return paths[order.front()];
}

}  // namespace imagemgr::ai
