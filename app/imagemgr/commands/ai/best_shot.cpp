#include "app/imagemgr/commands/ai/best_shot.h"

#include "app/imagemgr/commands/ai/grey.h"
#include "app/imagemgr/commands/ai/scoring_pool.h"

#include <algorithm>
#include <numeric>
#include <vector>
#include <stdexcept>

namespace imagemgr::ai {

double sharpness_of_grey(const QByteArray& grey, int w, int h) {
    if (w <= 0 || h <= 0) return 0.0;
    const auto* g = reinterpret_cast<const unsigned char*>(grey.constData());
    const auto at = [&](int x, int y) {
        return int(g[qsizetype(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)]);
    };
    // Sums of the edge values and of their squares are exact in integers, so
    // the variance needs no second pass and no copy of the edge image.
    unsigned __int128 sum = 0;
    unsigned __int128 squares = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int v = 9 * at(x, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) v -= at(x + dx, y + dy);
            v = std::clamp(v, 0, 255);
            sum += unsigned(v);
            squares += unsigned(v * v);
        }
    }
    const unsigned __int128 n = unsigned(w) * (unsigned __int128)unsigned(h);
    // n * squares - sum^2 is n^2 times the population variance, never negative.
    const unsigned __int128 scaled = n * squares - sum * sum;
    return double(scaled) / (double(n) * double(n));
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
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return scores[size_t(a)] > scores[size_t(b)]; });
    return paths[order.front()];
}

}  // namespace imagemgr::ai
