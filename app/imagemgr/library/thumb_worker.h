#pragma once
// The shared thumbnail job of the folder view and the feed. A job decodes one
// image small, upright, on a pool thread and reports exactly once through its
// signal carrier: `done` (path, thumbnail) or `fail` (path). The carrier lives
// on the thread that made the job (the interface thread), so receivers there
// get the result by queued delivery; it deletes itself (deleteLater) once the
// job is over, after its last emission, also when the job never ran.
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QObject>
#include <QRunnable>
#include <QSize>
#include <QString>

#include "app/core/jobs.h"
#include "image/thumbnail_decode.h"
#include "app/core/memory_budget.h"

#include <memory>
#include <vector>

class ThumbSignals : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done(const QString& path, const QImage& image);
    void fail(const QString& path);
};

class ThumbWorker : public QRunnable {
public:
    explicit ThumbWorker(const QString& path, int size_px = 160);
    ~ThumbWorker() override;
    ThumbWorker(const ThumbWorker&) = delete;
    ThumbWorker& operator=(const ThumbWorker&) = delete;

    void run() override;

    const QString path;
    const int size_px;
    ThumbSignals* const signals;
};

// Thumbnail requests served by a few pool jobs, each of which takes the next
// waiting request itself when it is done with one: the pool stays busy
// however long the interface thread takes to handle results. At most one job
// per pool thread runs at once. The decodes running at once share one memory
// budget (by default the one of every thumbnail queue, thumbs::budget()): a
// decode waits until what its header says it will hold fits beside the
// others, so a folder of pictures whose headers claim huge sizes cannot add
// up. Results come back as queued signals on the queue's thread. Interface
// thread only.
class ThumbQueue : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString path;
        int size_px = 160;
        int tag = 0;  // the caller's own number for the request (a row, a tile)
    };

    // `budget` must outlive the queue's jobs (null: thumbs::budget()).
    explicit ThumbQueue(jobs::Pool& pool, QObject* parent = nullptr,
                        jobs::MemoryBudget* budget = nullptr);
    ~ThumbQueue() override;

    // The waiting requests become `requests`, served front first; requests a
    // job has already taken go on. Starts jobs as needed.
    void set_waiting(std::vector<Request> requests);
    // Takes the waiting requests out (to be reordered and set again).
    std::vector<Request> take_waiting();
    // One request served ahead of every waiting one (a file decoded again
    // after it changed); set_waiting and take_waiting leave it alone, reset
    // forgets it. Its result comes back on `refreshed`.
    void put_first(Request request);
    // Forgets the waiting requests and starts a new count; results of the
    // requests already taken still arrive, uncounted.
    void reset();

    // Requests set since the last reset that have not reported yet.
    int outstanding() const;
    // Requests not yet taken by a job.
    int waiting() const;
    // Requests a job is decoding right now.
    int decoding() const;

Q_SIGNALS:
    void done(const QString& path, const QImage& image, int tag);
    // `error` names the file and why it gave no thumbnail (see make_thumbnail).
    void fail(const QString& path, int tag, const QString& error);
    // The result of a request put first: `error` is empty when `image` was made.
    void refreshed(const QString& path, const QImage& image, int tag, const QString& error);

private:
    struct Shared;
    class Job;
    void _start_jobs();
    void _on_reported(quint64 generation, bool first, const QString& path, const QImage& image, int tag,
                      const QString& error);

    jobs::Pool& _pool;
    std::shared_ptr<Shared> _shared;
};

namespace thumbs {

// The pool the folder view's and the feed's thumbnail queues share: one
// thread per core. Lives until
// the process ends (a closing window drops its waiting work instead).
jobs::Pool& pool();

// The memory budget the thumbnail queues' decodes share, sized by the batch
// rule when first asked for. Lives until the process ends.
jobs::MemoryBudget& budget();

// Starts the image library for thumbnails (once; later calls return at once).
// Call it on the interface thread before the first job: its start-up loads
// modules under the dynamic loader's lock, which would otherwise hold up the
// interface thread's own thread creation for a few hundred milliseconds.
// Each call also takes the screens' device pixel ratio for the thumbnails
// decoded after it.
void init();

// The device pixel ratio thumbnails are decoded for (1 before init()).
double device_pixel_ratio();

// The size a w × h picture gets in a box × box square (the image library's
// thumbnail rule).
using thumbnail_decode::fit_size;

// Decodes `path` upright (thumbnail_decode::tile) for a box of `size_px`
// logical pixels: that many times device_pixel_ratio() device pixels, the
// image tagged with the ratio. An Error naming the file and the cause when it
// cannot be read. Safe to call from any thread. `budget`, when given, holds
// the decode's memory while it runs.
platform::Result<QImage> make_thumbnail(const QString& path, int size_px,
                                        jobs::MemoryBudget* budget = nullptr);

// The cause in make_thumbnail's error text for `path`, without the file name
// in front: what a tile's tooltip shows below the path.
QString failure_cause(const QString& path, const QString& error);

// A video tile's icon: `placeholder` with a translucent play triangle on it.
QIcon video_icon(const QPixmap& placeholder);

}  // namespace thumbs
