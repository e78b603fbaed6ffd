#pragma once
// Computes one value per path on a few worker threads and hands the values
// back in input order. The first path in input order whose computation fails
// decides the error, which is rethrown on the caller's thread; nothing partial
// is returned. A few decodes per core are in flight at most.
#include "image/image_io.h"
#include "app/core/ordered_jobs.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <vector>

namespace imagemgr::ai {

// Workers for scoring `paths`: one image decoded whole plus its grey copy
// each, as many as keep the batch within the machine's batch budget.
int scoring_workers(const QStringList& paths);

template <typename T>
std::vector<T> compute_in_order(const QStringList& paths, const std::function<T(const QString&)>& compute) {
    const int n = int(paths.size());
    std::vector<T> values(static_cast<size_t>(n));
    std::vector<std::exception_ptr> failures(static_cast<size_t>(n));
    const int workers = std::min(scoring_workers(paths), std::max(1, n));
    jobs::OrderedJobs jobs(n, workers, 2 * workers, [&](int i) {
        // `compute` is the caller's (it decodes through libvips and may throw
        // anything); the failure is rethrown in order below.
        try {
            values[size_t(i)] = compute(paths[i]);
            return QString();
        } catch (...) {
            failures[size_t(i)] = std::current_exception();
            return QStringLiteral("failed");
        }
    }, vips_thread_shutdown);
    for (int i = 0; i < n; ++i) {
        if (jobs.take(i).isEmpty()) continue;
        jobs.stop();
        std::rethrow_exception(failures[size_t(i)]);
    }
    return values;
}

}  // namespace imagemgr::ai
