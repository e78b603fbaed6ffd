#include "app/imagemgr/ai/scoring_pool.h"

#include "tools/image_io.h"

namespace imagemgr::ai {

int scoring_workers() {
    // Whole images are decoded: the full-size cap keeps camera files under 2 GB.
    return image_io::worker_count(true);
}

}  // namespace imagemgr::ai
