/*
 * Calls the function in place; an empty one throws std::bad_function_call.
 */
#include "app/imagemgr/commands/batch/batch_worker.h"

namespace imagemgr::batch {

void BatchWorker::run(const std::function<void()>& func) const { func(); }

}  // namespace imagemgr::batch
