/*
 * Decodes image files into small pictures on pool threads and brings the results back by signals.
 * ThumbWorker does this for one file; ThumbQueue keeps its requests in a Shared block that its
 * jobs also own, so a job can outlive the queue. A job takes requests until both lists are empty,
 * and the ThumbReport carries each result to _on_reported, which passes it on as refreshed, done
 * or fail. The lists and counters are touched only under the Shared mutex, which is not held
 * during a decode or an emission.
 */
#include "app/imagemgr/library/thumb_worker.h"

#include "app/platform/error.h"
#include "image/image_io.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QPolygon>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <exception>
#include <mutex>

ThumbWorker::ThumbWorker(const QString& path_text, int box)
    : path(path_text), size_px(box), signals(new ThumbSignals) {
    setAutoDelete(true);
}

ThumbWorker::~ThumbWorker() {
    // Runs after run() returned (pool thread) or when the pool drops a job that
    // never started; either way nothing is emitted any more.
    signals->deleteLater();
}

void ThumbWorker::run() {
    // make_thumbnail returns every failure as its result.
    const QImage image = thumbs::make_thumbnail(path, size_px, &thumbs::budget()).value_or(QImage());
    // A failed decode and a null image look the same here, so one run emits exactly one signal.
    if (image.isNull())
        Q_EMIT signals->fail(path);
    else
        Q_EMIT signals->done(path, image);
}

// ---- queue -------------------------------------------------------------------

namespace {

// Carries a job's result to the queue's thread; lives there.
class ThumbReport : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // `error` is empty when the thumbnail was made.
    void reported(quint64 generation, bool first, const QString& path, const QImage& image, int tag,
                  const QString& error);
    void jobs_dropped();
};

}  // namespace

// Owned jointly by the queue and its jobs; the last of them to go destroys it.
struct ThumbQueue::Shared {
    Shared(ThumbReport* r, jobs::MemoryBudget* b) : report(r), budget(b) {}
    // This may run on a pool thread, when a job is the last owner, so the report is left to its
    // own thread to delete.
    ~Shared() { report->deleteLater(); }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    ThumbReport* const report;
    jobs::MemoryBudget* const budget;
    mutable std::mutex mutex;
    std::deque<Request> first;  // served before `waiting`
    std::deque<Request> waiting;
    quint64 generation = 0;
    int taken = 0;     // of this generation, taken and not yet reported
    // Unlike `taken`, this is not cleared by reset(): a decode under way still runs to its end.
    int decoding = 0;  // being decoded now
    int jobs = 0;      // jobs started and not ended
};

class ThumbQueue::Job : public QRunnable {
public:
    explicit Job(std::shared_ptr<Shared> shared) : _shared(std::move(shared)) { setAutoDelete(true); }
    ~Job() override {
        if (_ran) return;
        // Dropped by the pool unstarted: the queue starts another if work is left.
        {
            const std::lock_guard lock(_shared->mutex);
            --_shared->jobs;
        }
        Q_EMIT _shared->report->jobs_dropped();
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    void run() override {
        _ran = true;
        for (;;) {
            Request next;
            quint64 generation = 0;
            bool first = false;
            {
                const std::lock_guard lock(_shared->mutex);
                first = !_shared->first.empty();
                // The choice is made anew for each request, so one put first overtakes all that
                // still wait, even while jobs are busy.
                std::deque<Request>& from = first ? _shared->first : _shared->waiting;
                if (from.empty()) {
                    // Lowered under the same lock that found both lists empty. A request added
                    // later then sees the smaller count and _start_jobs starts a job for it;
                    // otherwise it could be left with nobody to serve it.
                    --_shared->jobs;
                    return;
                }
                next = std::move(from.front());
                from.pop_front();
                // Noted when the request is taken, so that a result finishing after a reset() can
                // be told from the new ones.
                generation = _shared->generation;
                // Counted under the lock that removed the request, so outstanding() does not dip
                // in between.
                ++_shared->taken;
                ++_shared->decoding;
            }
            // make_thumbnail returns every failure, a thrown one too, as its error.
            platform::Result<QImage> made = thumbs::make_thumbnail(next.path, next.size_px, _shared->budget);
            QImage image;
            QString error;
            if (made)
                image = std::move(made).value();
            else
                error = made.error().text();
            {
                const std::lock_guard lock(_shared->mutex);
                // Lowered before the report goes out, so the receiver of a result no longer finds
                // its own decode in decoding().
                --_shared->decoding;
            }
            // These two lines make `error` empty exactly when there is an image; _on_reported
            // chooses between done and fail by that alone.
            if (image.isNull() && error.isEmpty()) error = platform::Error(next.path, QStringLiteral("no thumbnail could be made")).text();
            if (!image.isNull()) error.clear();
            Q_EMIT _shared->report->reported(generation, first, next.path, image, next.tag, error);
        }
    }

private:
    std::shared_ptr<Shared> _shared;
    // Settles who lowers Shared::jobs: run() when it finds no work left, the destructor when run()
    // never began.
    bool _ran = false;
};

ThumbQueue::ThumbQueue(jobs::Pool& pool, QObject* parent, jobs::MemoryBudget* budget)
    : QObject(parent), _pool(pool), _shared(std::make_shared<Shared>(new ThumbReport, budget ? budget : &thumbs::budget())) {
    connect(_shared->report, &ThumbReport::reported, this, &ThumbQueue::_on_reported);
    // Queued explicitly, because a dropped job may be destroyed on this very thread, where an
    // automatic connection would call _start_jobs from inside the job's destructor.
    connect(_shared->report, &ThumbReport::jobs_dropped, this, &ThumbQueue::_start_jobs, Qt::QueuedConnection);
}

ThumbQueue::~ThumbQueue() {
    // Jobs still decoding end after their image; their reports reach nobody.
    reset();
}

void ThumbQueue::set_waiting(std::vector<Request> requests) {
    {
        const std::lock_guard lock(_shared->mutex);
        _shared->waiting.assign(std::make_move_iterator(requests.begin()), std::make_move_iterator(requests.end()));
    }
    // Called after the lock is released, since _start_jobs locks the same mutex, which is not
    // recursive.
    _start_jobs();
}

std::vector<ThumbQueue::Request> ThumbQueue::take_waiting() {
    const std::lock_guard lock(_shared->mutex);
    std::vector<Request> out(std::make_move_iterator(_shared->waiting.begin()),
                             std::make_move_iterator(_shared->waiting.end()));
    // Moving the elements out leaves hollow requests in the deque, which the jobs would still
    // take.
    _shared->waiting.clear();
    return out;
}

void ThumbQueue::put_first(Request request) {
    {
        const std::lock_guard lock(_shared->mutex);
        _shared->first.push_back(std::move(request));
    }
    _start_jobs();
}

void ThumbQueue::reset() {
    const std::lock_guard lock(_shared->mutex);
    _shared->first.clear();
    _shared->waiting.clear();
    ++_shared->generation;
    // Requests already taken report under the old generation and are not subtracted later, so
    // their count ends here.
    _shared->taken = 0;
}

int ThumbQueue::outstanding() const {
    const std::lock_guard lock(_shared->mutex);
    return static_cast<int>(_shared->first.size() + _shared->waiting.size()) + _shared->taken;
}

int ThumbQueue::waiting() const {
    const std::lock_guard lock(_shared->mutex);
    return static_cast<int>(_shared->first.size() + _shared->waiting.size());
}

int ThumbQueue::decoding() const {
    const std::lock_guard lock(_shared->mutex);
    return _shared->decoding;
}

void ThumbQueue::_start_jobs() {
    const int limit = std::max(1, _pool.threads()->maxThreadCount());
    int start = 0;
    {
        const std::lock_guard lock(_shared->mutex);
        // One job per request, up to the thread count, less the jobs that exist. With 8 threads,
        // 20 requests and 3 jobs, 5 more start; with 2 requests and 3 jobs the result is -1 and
        // none does.
        start = std::min(limit, static_cast<int>(_shared->first.size() + _shared->waiting.size())) - _shared->jobs;
        // Counted before the pool gets them, so that another call does not start the same jobs
        // again.
        if (start > 0) _shared->jobs += start;
    }
    for (int i = 0; i < start; ++i) _pool.threads()->start(new Job(_shared));
}

void ThumbQueue::_on_reported(quint64 generation, bool first, const QString& path, const QImage& image, int tag,
                              const QString& error) {
    {
        const std::lock_guard lock(_shared->mutex);
        // A result from before the last reset() leaves the count alone, but its signal still goes
        // out below.
        if (generation == _shared->generation) _shared->taken = std::max(0, _shared->taken - 1);
    }
    if (first)
        Q_EMIT refreshed(path, image, tag, error);
    else if (error.isEmpty())
        Q_EMIT done(path, image, tag);
    else
        Q_EMIT fail(path, tag, error);
}

// ---- thumbnails ----------------------------------------------------------------

namespace thumbs {

namespace {
// Written on the interface thread by init(), read by the decoding threads.
std::atomic<double> g_device_pixel_ratio{1.0};
}  // namespace

jobs::Pool& pool() {
    // One thread per core: the decodes are the panel's whole work, and a
    // core held back from them makes a folder's thumbnails come slower.
    static jobs::Pool shared(QStringLiteral("thumbnails"));
    return shared;
}

jobs::MemoryBudget& budget() {
    static jobs::MemoryBudget shared(jobs::batch_budget_bytes());
    return shared;
}

double device_pixel_ratio() {
    return g_device_pixel_ratio.load(std::memory_order_relaxed);
}

void init() {
    // Without a GUI application the ratio keeps its last value; a ratio below 1 is raised to 1.
    if (const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        g_device_pixel_ratio.store(std::max(1.0, app->devicePixelRatio()), std::memory_order_relaxed);
    static std::once_flag once;
    std::call_once(once, [] {
        // Many thumbnails decode at once on the pool; init gives each one
        // libvips thread.
        image_io::init(QCoreApplication::applicationFilePath());
    });
}

platform::Result<QImage> make_thumbnail(const QString& path, int size_px, jobs::MemoryBudget* budget) {
    // Device pixels for the tile's logical size, so that a scaled screen
    // shows the thumbnail sharp rather than enlarged.
    const double dpr = device_pixel_ratio();
    thumbnail_decode::Reserve reserve;
    // Without a budget `reserve` stays empty. With one, the decoder gets the Hold as an untyped
    // shared pointer, and the Hold is destroyed with its last copy.
    if (budget)
        reserve = [budget](qint64 bytes) -> std::shared_ptr<void> {
            return std::make_shared<jobs::MemoryBudget::Hold>(budget->take(bytes));
        };
    // An exception leaving a pool job's run() would end the program, so it becomes the returned
    // error here.
    try {
        init();
        // Rounded up, so a fraction does not make the box too small: 101 at a ratio of 1.5 is
        // 151.5 and asks for 152.
        platform::Result<QImage> img =
            thumbnail_decode::tile(path, dpr > 1.0 ? int(std::ceil(size_px * dpr)) : size_px, reserve);
        if (img) img.value().setDevicePixelRatio(dpr);
        return img;
    } catch (const std::exception& e) {
        return platform::Error::worded(QString::fromUtf8(e.what()), path);
    }
}

// For "/p/a.png", the text "/p/a.png: cut short" gives "cut short"; a text that does not begin
// with the path comes back whole.
QString failure_cause(const QString& path, const QString& error) {
    const QString named = path + QStringLiteral(": ");
    return error.startsWith(named) ? error.mid(named.size()) : error;
}

QIcon video_icon(const QPixmap& placeholder) {
    // A copy, so that the caller's placeholder stays without the triangle.
    QPixmap pix = placeholder.copy();
    {
        // The block ends the painter before the pixmap goes into the icon.
        QPainter painter(&pix);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(60, 60, 60, 150));
        // The painter draws in logical units, so the size is taken in them too. A 110 by 110 tile
        // gets the corners (46, 38), (46, 71) and (74, 55).
        const double w = pix.deviceIndependentSize().width();
        const double h = pix.deviceIndependentSize().height();
        const QPolygon triangle({QPoint(static_cast<int>(w * 0.42), static_cast<int>(h * 0.35)),
                                 QPoint(static_cast<int>(w * 0.42), static_cast<int>(h * 0.65)),
                                 QPoint(static_cast<int>(w * 0.68), static_cast<int>(h * 0.5))});
        painter.drawPolygon(triangle);
    }
    return QIcon(pix);
}

}  // namespace thumbs

#include "thumb_worker.moc"
