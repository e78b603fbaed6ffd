#pragma once
// Runs the items of a batch in parallel while every file sees its work in list
// order: items that share a key (a source or an output file) form one chain,
// run one after the other in list order; chains run side by side.
#include <QStringList>

#include <functional>
#include <vector>

namespace imagemgr::ops {

// `keys[i]` are the path keys item i reads or writes; `job(i)` must not throw.
// Returns when every job has run. `workers` <= 0 picks one per core, capped
// for camera-sized images.
void run_in_chains(const std::vector<QStringList>& keys, const std::function<void(int)>& job, int workers = 0);

}  // namespace imagemgr::ops
