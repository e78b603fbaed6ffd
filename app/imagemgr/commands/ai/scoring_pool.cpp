#include "app/imagemgr/commands/ai/scoring_pool.h"

#include "app/imagemgr/commands/ops/batch_runner.h"

namespace imagemgr::ai {

int scoring_workers(const QStringList& paths) {
    // Decoded RGB, its grey levels and the library's own buffers.
    return ops::workers_for_images(paths, 6.0);
}

}  // namespace imagemgr::ai
