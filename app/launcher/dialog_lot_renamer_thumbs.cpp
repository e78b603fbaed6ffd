// Lot renamer: row thumbnails, made on one background load per listing.
#include "app/launcher/dialog_lot_renamer.h"

#include "image/image_io.h"
#include "image/thumbnail_decode.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QSpinBox>
#include <QTableWidget>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

// ---------------------------------------------------------------- worker

ThumbnailWorker::ThumbnailWorker(const QStringList& files, int thumb_size, QThreadPool* pool)
    : _files(files), _thumb_size(thumb_size), _pool(pool) {
    if (const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        _device_pixel_ratio = std::max(1.0, app->devicePixelRatio());
}

platform::Result<QImage> ThumbnailWorker::make_thumbnail(const QString& path, int box) {
    return thumbnail_decode::row(path, box);
}

namespace {

// What the decoding tasks of one load share with it. The tasks hold it too,
// so a cancelled load returns without waiting for the images in progress.
struct LoadState {
    QStringList files;
    int box = 0;
    double dpr = 1.0;  // decoded at box x dpr device pixels, tagged with it
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<QImage> results;
    std::vector<QString> errors;
    std::vector<char> done;
};

void decode_until_done(const std::shared_ptr<LoadState>& state) {
    for (;;) {
        if (state->cancelled->load()) return;
        const int i = state->next.fetch_add(1);
        if (i >= state->files.size()) return;
        QString error;
        platform::Result<QImage> made = ThumbnailWorker::make_thumbnail(
            state->files.at(i), state->dpr > 1.0 ? int(std::ceil(state->box * state->dpr)) : state->box);
        QImage image;
        if (made) {
            image = std::move(made).value();
            image.setDevicePixelRatio(state->dpr);
        } else {
            error = made.error().cause();
        }
        {
            const std::lock_guard lock(state->mutex);
            state->results[size_t(i)] = std::move(image);
            state->errors[size_t(i)] = std::move(error);
            state->done[size_t(i)] = 1;
        }
        state->ready.notify_all();
    }
}

}  // namespace

void ThumbnailWorker::run() {
    const int count = int(_files.size());
    if (count > 0) {
        auto state = std::make_shared<LoadState>();
        state->files = _files;
        state->box = _thumb_size;
        state->dpr = _device_pixel_ratio;
        state->cancelled = _cancelled;
        state->results.resize(size_t(count));
        state->errors.resize(size_t(count));
        state->done.assign(size_t(count), 0);
        // Many small images at once: each decodes on its own task, with one
        // libvips thread (image_io::init).
        image_io::init(QString());
        const int tasks = std::min(count, std::max(1, _pool->maxThreadCount()));
        for (int t = 0; t < tasks; ++t) _pool->start([state] { decode_until_done(state); });

        // Results go out in row order; the cancel flag is looked at while waiting.
        for (int i = 0; i < count && !_cancelled->load(); ++i) {
            QImage image;
            QString error;
            {
                std::unique_lock lock(state->mutex);
                while (!state->done[size_t(i)] && !_cancelled->load())
                    state->ready.wait_for(lock, std::chrono::milliseconds(20));
                if (!state->done[size_t(i)]) break;
                image = std::move(state->results[size_t(i)]);
                error = std::move(state->errors[size_t(i)]);
            }
            if (_cancelled->load()) break;
            Q_EMIT thumbnail_ready(i, image, error);
        }
    }
    Q_EMIT finished();
}

// ---------------------------------------------------------------- dialog side

void LotRenamerDialog::_apply_thumb_layout() {
    table->setIconSize(QSize(thumb_size, thumb_size));
    table->setColumnWidth(2, thumb_size + 8);
}

void LotRenamerDialog::_on_thumb_size_changed(int value) {
    thumb_size = value;
    _thumb_cache.clear();
    _apply_thumb_layout();
    load_files(true);
}

QIcon LotRenamerDialog::_thumb_icon_for(const QString& path) const {
    return _thumb_cache.value(QString::number(thumb_size) + u'|' + path, QIcon());
}

void LotRenamerDialog::_stop_thumb_thread() {
    if (_thumb_cancel) _thumb_cancel->store(true);
    // Past the wait it is left to end after its current image; it has no
    // parent and deletes itself once ended.
    if (ThumbnailWorker* worker = _thumb_worker.data(); worker && worker->isRunning()) worker->wait(2000);
    _thumb_worker = nullptr;
    _thumb_cancel.reset();
    ++_thumb_load;  // whatever the stopped load still delivers is dropped
}

void LotRenamerDialog::_start_thumb_thread() {
    _stop_thumb_thread();
    const quint64 load = ++_thumb_load;
    auto* worker = new ThumbnailWorker(files, thumb_size, thumb_pool);
    connect(worker, &ThumbnailWorker::thumbnail_ready, this,
            [this, load](int row, const QImage& image, const QString& error) {
                _on_thumbnail_ready(row, image, load, error);
            });
    connect(worker, &jobs::Task::ended, worker, &QObject::deleteLater);
    connect(worker, &jobs::Task::ended, this, [this, load] { _on_thumb_thread_done(load); });
    _thumb_cancel = worker->cancel_flag();
    _thumb_worker = worker;
    worker->start();
}

void LotRenamerDialog::_on_thumbnail_ready(int row, const QImage& image, quint64 load, const QString& error) {
    if (load != _thumb_load) return;  // a stopped load
    QTableWidgetItem* item = table->item(row, 2);
    if (!item) return;
    const QIcon icon = image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    item->setIcon(icon);
    item->setToolTip(image.isNull() ? error : QString());
    if (row < files.size()) _thumb_cache.insert(QString::number(thumb_size) + u'|' + files.at(row), icon);
}

void LotRenamerDialog::_on_thumb_thread_done(quint64 load) {
    if (load != _thumb_load) return;
    _thumb_worker = nullptr;
    _thumb_cancel.reset();
}
