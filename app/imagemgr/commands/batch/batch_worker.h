#pragma once
// Runs a callable on the caller's thread. Holds no state.
#include <functional>

namespace imagemgr::batch {

class BatchWorker {
public:
    // Calls `func` once and returns after it; its result is dropped and what
    // it throws passes through unchanged.
    void run(const std::function<void()>& func) const;
};

}  // namespace imagemgr::batch
