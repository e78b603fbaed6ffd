#pragma once
// Runs the items of a batch in parallel while every file sees its work in list
// order: items that share a key (a source or an output file) form one chain,
// run one after the other in list order; chains run side by side.
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

namespace imagemgr::ops {

// Optional watch over a running batch. `progress(done, total)` runs on a
// worker thread after each item; once `cancel` is raised no further item
// starts, and the items in flight finish.
struct BatchControl {
    std::function<void(int done, int total)> progress;
    const std::atomic<bool>* cancel = nullptr;
    bool cancelled() const { return cancel && cancel->load(); }
};

// `keys[i]` are the path keys item i reads or writes; `job(i)` must not throw.
// Returns when every started job has run, with a flag per item telling
// whether it started (all of them unless `control` was cancelled). `workers`
// <= 0 picks one per core, capped for camera-sized images.
std::vector<char> run_in_chains(const std::vector<QStringList>& keys, const std::function<void(int)>& job,
                                int workers = 0, const BatchControl* control = nullptr);

// What a batch that writes copies may hold per pixel of one image: the image
// decoded whole, its turned copy, the encoded bytes and the encoder's own
// buffers (WebP keeps the whole picture twice over).
inline constexpr double kHeldBytesPerPixel = 12.0;

// Workers for a batch that may hold `bytes_per_pixel` per pixel of its largest
// image at once: as many as keep the batch near 1.5 GB, at least one, at most
// `cap` (<= 0: the image layer's count for full-size images).
int workers_for_images(const QStringList& paths, double bytes_per_pixel = kHeldBytesPerPixel, int cap = 0);

}  // namespace imagemgr::ops
