#include "app/imagemgr/commands/ops/batch_runner.h"
#include "app/core/jobs.h"
#include "app/platform/file_kind.h"
#include "app/platform/machine_memory.h"
#include "image/image_io.h"
#include "app/core/memory_budget.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <numeric>

namespace imagemgr::ops {

jobs::Pool& batch_pool() {
    static jobs::Pool* pool = new jobs::Pool(QStringLiteral("batch"), image_io::worker_count(false));
    return *pool;
}

namespace {

int find_root(std::vector<int>& parent, int i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

}  // namespace

std::vector<double> held_per_item(const QStringList& paths, const HeldBytes& held) {
    std::vector<double> bytes(size_t(paths.size()), 0.0);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& p = paths[i];
        // Never opened: the item fails on its own with the cause (an open of
        // a FIFO would wait here for ever).
        if (!platform::is_regular_file(p)) continue;
        // Headers only: the sizes, not the pixels.
        const auto facts = image_io::header_facts(p);
        // A picture over the limit is refused before it is decoded.
        if (facts && image_io::exceeds_pixel_limit(facts->size.w, facts->size.h)) continue;
        bytes[size_t(i)] = held(p, facts ? &*facts : nullptr);
    }
    return bytes;
}

int workers_for_held(const QStringList& paths, const HeldBytes& held, int cap) {
    const std::vector<double> bytes = held_per_item(paths, held);
    return workers_for_held_bytes(bytes.empty() ? 0.0 : *std::max_element(bytes.begin(), bytes.end()), cap);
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
            return facts ? double(facts->size.w) * facts->size.h * (facts->streamed ? streamed : whole) : 0.0;
        },
        cap);
}

int workers_for_held_bytes(double largest_bytes, int cap) {
    if (cap <= 0) cap = image_io::worker_count(true);
    if (largest_bytes <= 0) return cap;
    return int(std::clamp(double(jobs::batch_budget_bytes()) / largest_bytes, 1.0, double(cap)));
}

namespace {

// Items that share a key joined into chains, in the order of their first
// item; items inside in list order.
std::vector<std::vector<int>> chains_of(const std::vector<QStringList>& keys) {
    const int n = int(keys.size());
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
            if (a != b) parent[std::max(a, b)] = std::min(a, b);
        }
    }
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
    return chains;
}

// What one run shares with the pool threads that join it. A thread that
// starts only after the run is over finds nothing left and touches nothing
// but this, which it keeps alive.
struct ChainRun {
    std::vector<std::vector<int>> chains;
    std::vector<double> need;  // empty: no budget
    double budget = 0;
    // The caller's; read only while a chain is taken, so while the run lasts.
    const std::function<void(int)>* job = nullptr;
    const BatchControl* control = nullptr;
    int items = 0;

    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;
    int running = 0;
    double in_use = 0;
    std::vector<char> started;
    std::atomic<int> done{0};

    bool over() const { return next >= int(chains.size()); }
    // The next chain may start: its need fits beside the chains running, or
    // none runs.
    bool fits() const { return over() || need.empty() || running == 0 || in_use + need[size_t(next)] <= budget; }

    void run_item(int i) {
        if (control && control->cancelled()) return;
        started[size_t(i)] = 1;
        (*job)(i);
        const int d = ++done;
        if (control && control->progress) control->progress(d, items);
    }

    // Takes chains until none is left; true when this thread ran any.
    bool take_chains() {
        bool ran = false;
        for (;;) {
            int c = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return fits(); });
                if (over()) break;
                c = next++;
                ++running;
                if (!need.empty()) in_use += need[size_t(c)];
            }
            changed.notify_all();
            ran = true;
            for (int i : chains[size_t(c)]) run_item(i);
            // What the chain held goes back to the system before its share
            // of the budget goes to the next: the budget counts real memory.
            if (!need.empty()) platform::release_free_memory();
            {
                std::lock_guard lock(mutex);
                --running;
                if (!need.empty()) in_use -= need[size_t(c)];
            }
            changed.notify_all();
        }
        return ran;
    }
};

// Runs `chains` in their order on up to `workers` threads, the calling one
// among them. With `need` (one figure a chain), a chain starts only when its
// need fits in `budget` beside the needs of the chains running, or when none
// runs.
std::vector<char> run_chains(std::vector<std::vector<int>> chains, int n, std::vector<double> need, double budget,
                             const std::function<void(int)>& job, int workers, const BatchControl* control) {
    const auto run = std::make_shared<ChainRun>();
    run->started.assign(size_t(n), 0);
    if (chains.empty()) return run->started;
    const int count = std::clamp(workers > 0 ? workers : image_io::worker_count(true), 1, int(chains.size()));
    run->chains = std::move(chains);
    run->need = std::move(need);
    run->budget = budget;
    run->job = &job;
    run->control = control;
    run->items = n;
    if (count == 1) {
        for (const auto& chain : run->chains)
            for (int i : chain) run->run_item(i);
        return run->started;
    }
    // Images run side by side, each on one libvips thread (image_io::init).
    // The helpers queue on the pool; one that starts while chains are left
    // takes its share.
    jobs::Pool& pool = control && control->pool ? *control->pool : batch_pool();
    // A thread of the pool takes its share: it would otherwise wait for a
    // thread it holds. Any other caller waits while the pool runs them.
    const bool on_pool = jobs::current_pool() == &pool;
    for (int t = on_pool ? 1 : 0; t < count; ++t)
        pool.start([run] {
            if (run->take_chains()) vips_thread_shutdown();  // the per-thread buffers libvips keeps
        });
    if (on_pool) run->take_chains();
    // The run ends when every chain is taken and the last one taken has ended.
    std::unique_lock lock(run->mutex);
    run->changed.wait(lock, [&] { return run->over() && run->running == 0; });
    return run->started;
}

}  // namespace

std::vector<char> run_in_chains(const std::vector<QStringList>& keys, const std::function<void(int)>& job,
                                int workers, const BatchControl* control) {
    return run_chains(chains_of(keys), int(keys.size()), {}, 0, job, workers, control);
}

std::vector<char> run_within_budget(const std::vector<QStringList>& keys, const std::vector<double>& held,
                                    double budget, const std::function<void(int)>& job, int workers,
                                    const BatchControl* control) {
    std::vector<std::vector<int>> chains = chains_of(keys);
    const auto need_of = [&](const std::vector<int>& chain) {
        double most = 0;
        for (int i : chain) most = std::max(most, size_t(i) < held.size() ? held[size_t(i)] : 0.0);
        return most;
    };
    // Largest first: the heaviest images are also the slowest, and the light
    // ones fill the room they leave.
    std::stable_sort(chains.begin(), chains.end(),
                     [&](const auto& a, const auto& b) { return need_of(a) > need_of(b); });
    std::vector<double> need;
    need.reserve(chains.size());
    for (const auto& chain : chains) need.push_back(need_of(chain));
    // No more threads than chains that can ever run at once: an idle worker
    // still holds the buffers of its last picture.
    std::vector<double> smallest = need;
    std::sort(smallest.begin(), smallest.end());
    int fit = 0;
    for (double total = 0; fit < int(smallest.size()) && total + smallest[size_t(fit)] <= budget; ++fit)
        total += smallest[size_t(fit)];
    if (workers <= 0) workers = image_io::worker_count(true);
    return run_chains(std::move(chains), int(keys.size()), std::move(need), budget, job, std::clamp(fit, 1, workers),
                      control);
}

}  // namespace imagemgr::ops
