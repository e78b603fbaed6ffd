/*
 * Chooses how many workers a batch of pictures can afford and runs the batch on them. The sizing
 * functions estimate from the picture headers what the largest item holds in memory and divide a
 * fixed budget by it. run_in_chains() joins items that share a key into chains and hands each
 * chain to one thread, blocking the caller until the threads end. With several workers, `job` and
 * `progress` may run on different threads at the same time.
 */
#include "app/imagemgr/ops/batch_runner.h"

#include "app/platform/file_kind.h"
#include "tools/image_io.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>

namespace imagemgr::ops {

namespace {

// Links each visited item to its grandparent on the way up, which keeps later searches short.
int find_root(std::vector<int>& parent, int i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

}  // namespace

// Reckons as if every worker held the largest picture at once. `held` gets null when the header
// cannot be read; if no item counts, the largest stays 0 and only the cap applies.
int workers_for_held(const QStringList& paths, const HeldBytes& held, int cap) {
    double largest = 0;
    for (const QString& p : paths) {
        // Never opened: the item fails on its own with the cause (an open of
        // a FIFO would wait here for ever).
        if (!platform::is_regular_file(p)) continue;
        // Headers only: the sizes, not the pixels.
        const auto facts = image_io::header_facts(p);
        // A picture over the limit is refused before it is decoded.
        if (facts && image_io::exceeds_pixel_limit(facts->size.w, facts->size.h)) continue;
        largest = std::max(largest, held(p, facts ? &*facts : nullptr));
    }
    return workers_for_held_bytes(largest, cap);
}

int workers_for_images(const QStringList& paths, double bytes_per_pixel, int cap) {
    image_io::init_untrusted_blocked();
    return workers_for_held(
        paths,
        [&](const QString&, const image_io::HeaderFacts* facts) {
            return facts ? double(facts->size.w) * double(facts->size.h) * bytes_per_pixel : 0.0;
        },
        cap);
}

int workers_for_streamed(const QStringList& paths, double streamed, double whole, int cap) {
    return workers_for_held(
        paths,
        [&](const QString&, const image_io::HeaderFacts* facts) {
            // The width becomes a double first, so the product cannot overflow an int.
            return facts ? double(facts->size.w) * facts->size.h * (facts->streamed ? streamed : whole) : 0.0;
        },
        cap);
}

int workers_for_held_bytes(double largest_bytes, int cap) {
    if (cap <= 0) cap = image_io::worker_count(true);
    if (largest_bytes <= 0) return cap;
    constexpr double kBudgetBytes = 1.5 * 1024 * 1024 * 1024;
    // 50 million pixels at 12 bytes make 600,000,000 bytes, which fit the budget 2.68 times: 2
    // workers. An item larger than the budget gives 0, raised to 1.
    return std::clamp(int(kBudgetBytes / largest_bytes), 1, cap);
}

std::vector<char> run_in_chains(const std::vector<QStringList>& keys, const std::function<void(int)>& job,
                                int workers, const BatchControl* control) {
    const int n = int(keys.size());
    // Chars and not vector<bool>, whose packed bits would make threads writing neighbouring flags
    // race.
    std::vector<char> started(size_t(n), 0);
    if (n == 0) return started;
    std::atomic<int> done{0};
    auto run_item = [&](int i) {
        if (control && control->cancelled()) return;
        started[size_t(i)] = 1;
        job(i);
        // Counts finished items, not positions in the list; with several workers the calls may
        // arrive out of order.
        const int d = ++done;
        if (control && control->progress) control->progress(d, n);
    };
    std::vector<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    QHash<QString, int> owner;
    for (int i = 0; i < n; ++i) {
        for (const QString& key : keys[i]) {
            auto it = owner.find(key);
            if (it == owner.end()) {
                owner.insert(key, i);
                continue;
            }
            const int a = find_root(parent, it.value());
            const int b = find_root(parent, i);
            // The lower index becomes the root, so a root is its chain's first item. With keys
            // {a}, {b}, {a, b}, item 2 joins 0 through a, then 1 joins 0 through b: one chain 0,
            // 1, 2.
            if (a != b) parent[std::max(a, b)] = std::min(a, b);
        }
    }
    // Chains in the order of their first item; items inside in list order.
    std::vector<std::vector<int>> chains;
    QHash<int, int> chain_of_root;
    for (int i = 0; i < n; ++i) {
        const int root = find_root(parent, i);
        auto it = chain_of_root.find(root);
        if (it == chain_of_root.end()) {
            it = chain_of_root.insert(root, int(chains.size()));
            chains.emplace_back();
        }
        chains[it.value()].push_back(i);
    }

    // More threads than chains would find no work. n > 0 here, so there is at least one chain and
    // the clamp's bounds hold.
    const int count = std::clamp(workers > 0 ? workers : image_io::worker_count(true), 1, int(chains.size()));
    if (count == 1) {
        for (const auto& chain : chains)
            for (int i : chain) run_item(i);
        return started;
    }
    // Images run side by side, each on one libvips thread (image_io::init).
    std::atomic<int> next{0};
    // Each next++ hands out a different chain, so no two threads share one, and a thread that
    // finishes early takes the next.
    auto work = [&] {
        for (int c = next++; c < int(chains.size()); c = next++)
            for (int i : chains[c]) run_item(i);
        vips_thread_shutdown();  // the per-thread buffers libvips keeps
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(count));
    for (int t = 0; t < count; ++t) threads.emplace_back(work);
    // The threads use this function's locals by reference, so all must end before it returns.
    for (auto& t : threads) t.join();
    return started;
}

}  // namespace imagemgr::ops
