#pragma once
// Runs the items of a batch in parallel while every file sees its work in list
// order: items that share a key (a source or an output file) form one chain,
// run one after the other in list order; chains run side by side, on one
// pool: the calling thread runs chains itself and the pool's threads that
// are free join it, so a batch started from a thread of that pool never
// waits for a thread it holds.
#include "image/convert.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

namespace image_io {
struct HeaderFacts;
}
namespace jobs {
class Pool;
}

namespace imagemgr::ops {

// The process's pool for batch work: the batch commands' jobs run on it, and
// their items spread over it. One thread per core; never destroyed, so that
// leaving the program does not wait for a batch left to finish on its own.
jobs::Pool& batch_pool();

// Optional watch over a running batch. `progress(done, total)` runs on a
// worker thread after each item; once `cancel` is raised no further item
// starts, and the items in flight finish. `pool` is where the items run
// beside the calling thread (none: batch_pool()).
struct BatchControl {
    std::function<void(int done, int total)> progress;
    const std::atomic<bool>* cancel = nullptr;
    jobs::Pool* pool = nullptr;
    bool cancelled() const { return cancel && cancel->load(); }
};

// `keys[i]` are the path keys item i reads or writes; `job(i)` must not throw.
// Returns when every started job has run, with a flag per item telling
// whether it started (all of them unless `control` was cancelled). `workers`
// <= 0 picks one per core, capped for camera-sized images; the calling thread
// is one of them, and the others are taken from the pool as it frees them
// (a pool that is all busy leaves every chain to the calling thread).
std::vector<char> run_in_chains(const std::vector<QStringList>& keys, const std::function<void(int)>& job,
                                int workers = 0, const BatchControl* control = nullptr);

// The same for items that each hold much memory while they run: item i holds
// `held[i]` bytes. Chains start largest first, each as soon as it fits in
// `budget` beside the chains running (at once when none runs), on at most
// `workers` threads.
std::vector<char> run_within_budget(const std::vector<QStringList>& keys, const std::vector<double>& held,
                                    double budget, const std::function<void(int)>& job, int workers,
                                    const BatchControl* control = nullptr);

// What an image holds per pixel while a batch writes its copy: the image
// library's rules (image/convert.h), one for every batch.
using image_io::kHeldBytesPerPixel;
using image_io::kJpegHeldBytesPerPixel;
using image_io::kStreamedHeldBytesPerPixel;

// Workers for a batch that may hold `bytes_per_pixel` per pixel of its largest
// image at once: as many as keep the batch within the machine's batch budget
// (jobs::batch_budget_bytes, read now), at least one, at most `cap`
// (<= 0: the image layer's count for full-size images).
int workers_for_images(const QStringList& paths, double bytes_per_pixel = kHeldBytesPerPixel, int cap = 0);
// The same for a batch whose largest image holds `largest_bytes` at once.
int workers_for_held_bytes(double largest_bytes, int cap = 0);
// The same for a batch whose images hold `held(path, facts)` bytes at once,
// `facts` read from each header (null when no decoder reads it). Files that
// are not regular or are over the pixel limit count nothing: they fail on
// their own, unopened.
using HeldBytes = std::function<double(const QString& path, const image_io::HeaderFacts* facts)>;
int workers_for_held(const QStringList& paths, const HeldBytes& held, int cap = 0);
// `held(path, facts)` of each path by the same rules, 0 where it counts nothing.
std::vector<double> held_per_item(const QStringList& paths, const HeldBytes& held);
// The same for a batch whose images are opened with
// image_io::open_upright_streamed: `streamed` bytes a pixel for the images that
// stream, `whole` for the others (read from each header).
int workers_for_streamed(const QStringList& paths, double streamed, double whole, int cap = 0);

}  // namespace imagemgr::ops
