#pragma once
// One way off the interface thread. Work runs on a named pool and returns a
// value (what it made, its error as data); a QFutureWatcher lands that value
// on the thread that started the work, which is the interface thread. A
// `Generation` drops results made for what is no longer wanted: every token
// taken before `advance()` is stale, and a stale result never lands.
//
//   _gen.advance();
//   jobs::run(_pool, this, _gen, [path](const jobs::Control& c) { return decode(path, c); },
//             [this](Decoded d) { show(d); });
//
// Work must not throw (a failure belongs in the value) and must not touch
// widgets. Raw threads are for the image library's data-parallel kernels
// only (image/parallel_for.h).
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace jobs {

// A pool of worker threads with a name (seen in a debugger and in logs).
class Pool {
public:
    // `threads` <= 0: one per core.
    explicit Pool(const QString& name, int threads = 0);
    // Work not yet begun is dropped; work under way is waited for.
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    const QString& name() const { return _name; }
    QThreadPool* threads() { return &_pool; }
    // Runs `work()` on one of the pool's threads, marked as the pool's
    // (current_pool()). It must not throw.
    template <class Work>
    void start(Work work);
    // Drops work not yet begun.
    void clear() { _pool.clear(); }
    // Blocks until all work given has ended (closing, tests).
    void wait() { _pool.waitForDone(); }

private:
    QString _name;
    QThreadPool _pool;
};

// The pool whose work runs on the calling thread (set while jobs::run's work
// runs there, or work started with Pool::start); null on any other thread.
Pool* current_pool();

namespace detail {
// Marks the calling thread as running `pool`'s work while it lives.
class OnPool {
public:
    explicit OnPool(Pool* pool);
    ~OnPool();
    OnPool(const OnPool&) = delete;
    OnPool& operator=(const OnPool&) = delete;

private:
    Pool* _was;
};
}  // namespace detail

// Counts what is current. Copies share the count, so a worker may hold one
// and skip work that went stale while it waited.
class Generation {
public:
    using Token = quint64;
    Token token() const { return _count->load(); }
    // Every token taken before now is stale.
    void advance() { ++*_count; }
    bool current(Token t) const { return _count->load() == t; }

private:
    std::shared_ptr<std::atomic<Token>> _count = std::make_shared<std::atomic<Token>>(0);
};

// What running work is handed: whether it should stop early (its future was
// cancelled, or its generation moved on) and where its progress goes (the
// watcher's progressValueChanged, on the interface thread).
class Control {
public:
    template <class T>
    Control(QPromise<T>& promise, Generation generation, Generation::Token token)
        : _promise(&promise), _generation(std::move(generation)), _token(token),
          _is_canceled([](void* p) { return static_cast<QPromise<T>*>(p)->isCanceled(); }),
          _report([](void* p, int done, int total) {
              auto* promise = static_cast<QPromise<T>*>(p);
              promise->setProgressRange(0, total);
              promise->setProgressValue(done);
          }) {}
    bool cancelled() const { return _is_canceled(_promise) || !_generation.current(_token); }
    void progress(int done, int total) const { _report(_promise, done, total); }

private:
    void* _promise;
    Generation _generation;
    Generation::Token _token;
    bool (*_is_canceled)(void*);
    void (*_report)(void*, int, int);
};

// Runs `work(const Control&)` on `pool`. Its value is handed to `land` on
// the calling thread, unless the future was cancelled, the generation moved
// on since this call, or `context` (which owns the watcher) is gone. The
// returned future cancels (`cancel()`), and a synchronous caller may wait on
// it (`result()`), which runs no event loop.
template <class Work, class Land>
auto run(Pool& pool, QObject* context, Generation generation, Work work, Land land)
    -> QFuture<std::invoke_result_t<Work&, const Control&>> {
    using T = std::invoke_result_t<Work&, const Control&>;
    static_assert(!std::is_void_v<T>, "work returns its result as a value");
    const Generation::Token token = generation.token();
    QFuture<T> future = QtConcurrent::run(
        pool.threads(), [work = std::move(work), generation, token, on = &pool](QPromise<T>& promise) mutable {
            const detail::OnPool marked(on);
            // Work given for what went stale before it began does not run.
            if (!generation.current(token)) {
                promise.future().cancel();
                return;
            }
            const Control control(promise, generation, token);
            promise.addResult(work(control));
        });
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, generation, token, land = std::move(land)]() mutable {
                         watcher->deleteLater();
                         const QFuture<T> done = watcher->future();
                         if (done.isCanceled() || done.resultCount() == 0 || !generation.current(token)) return;
                         land(done.result());
                     });
    watcher->setFuture(future);
    return future;
}

template <class Work>
void Pool::start(Work work) {
    _pool.start([this, work = std::move(work)]() mutable {
        const detail::OnPool marked(this);
        work();
    });
}

// The same without a generation: only cancel and the context drop it.
template <class Work, class Land>
auto run(Pool& pool, QObject* context, Work work, Land land) {
    return run(pool, context, Generation(), std::move(work), std::move(land));
}

// The pool of the long workers (a pipeline run, a child process, a file
// job, a folder walk): each holds one of its threads for its whole run.
Pool& long_workers();

// A worker object whose run() goes to `long_workers()` on start(). Built and
// started on the interface thread; what run() emits reaches receivers there
// through queued connections, and `ended` fires there after run() returned
// and all it emitted has arrived. A worker deletes itself on `ended`
// (deleteLater) or is waited for: one destroyed early waits for its run, so
// none is destroyed while running. Stops go through atomic flags that run()
// polls.
class Task : public QObject {
    Q_OBJECT
public:
    explicit Task(QObject* parent = nullptr) : QObject(parent) {}
    ~Task() override;

    // Interface thread, once.
    void start();
    // From start() until run() has returned.
    bool isRunning() const;
    // Blocks until run() has returned (at most `ms` when not negative); true
    // when it has, or never started. Runs no event loop.
    bool wait(int ms = -1);
    // Any thread: a request run() reads through isInterruptionRequested().
    void requestInterruption() { _interrupt = true; }
    bool isInterruptionRequested() const { return _interrupt.load(); }

Q_SIGNALS:
    void ended();

protected:
    virtual void run() = 0;

private:
    mutable std::mutex _mutex;
    std::condition_variable _ran;
    bool _running = false;
    std::atomic<bool> _interrupt{false};
};

}  // namespace jobs
