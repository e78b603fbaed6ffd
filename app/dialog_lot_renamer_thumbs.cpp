// Lot renamer: row thumbnails, made on one background load per listing.
#include "app/dialog_lot_renamer.h"

#include "tools/image_io.h"
#include "tools/ordered_jobs.h"

#include <QFile>
#include <QPixmap>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------- worker

ThumbnailWorker::ThumbnailWorker(const QStringList& files, int thumb_size)
    : _files(files), _thumb_size(thumb_size) {}

// Tries libvips first and Qt only when libvips has no loader for the file. A null image means no
// picture; a file that libvips recognises but cannot decode ends there and is not tried again with
// Qt.
QImage ThumbnailWorker::make_thumbnail(const QString& path, int box) {
    image_io::init(QString());
    const QByteArray name = QFile::encodeName(path);
    if (vips_foreign_find_load(name.constData())) {
        // Decoded small by the image library; a damaged file gives no picture.
        try {
            const image_io::Thumbnail t = image_io::thumbnail(path, box);
            QImage img(t.size.w, t.size.h, QImage::Format_RGBA8888);
            if (img.isNull()) return {};
            // Four bytes per pixel: at width 160 a row is 640 bytes and row 3 starts at byte 1920.
            // The wide type keeps the offset from overflowing an int.
            const qsizetype row_bytes = qsizetype(t.size.w) * 4;
            for (int y = 0; y < t.size.h; ++y)
                std::memcpy(img.scanLine(y), t.rgba.constData() + y * row_bytes, size_t(row_bytes));
            return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        } catch (const image_io::Error&) {
            return {};
        }
    }
    // A format only Qt reads.
    const QImage full(path);
    if (full.isNull()) return {};
    return full.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Decodes on several threads but emits strictly in row order. `finished` is emitted for an empty
// or cancelled load too, because stopping the thread and deleting the worker both hang on it.
void ThumbnailWorker::run() {
    const int count = int(_files.size());
    if (count > 0) {
        // Declared outside the block below, so the slots still exist while the jobs are being
        // joined. Each job writes only its own slot.
        std::vector<QImage> results(static_cast<size_t>(count));
        const int workers = std::clamp(QThread::idealThreadCount(), 1, 16);
        const std::shared_ptr<std::atomic<bool>> cancelled = _cancelled;
        {
            script_support::OrderedJobs jobs(count, workers, workers * 2, [&](int i) {
                if (cancelled->load()) return QStringLiteral("cancelled");
                results[size_t(i)] = make_thumbnail(_files.at(i), _thumb_size);
                return QString();
            });
            for (int i = 0; i < count; ++i) {
                if (cancelled->load()) break;
                // The slot is read only after take(i) has returned for that row.
                jobs.take(i);
                if (cancelled->load()) break;
                Q_EMIT thumbnail_ready(i, results[size_t(i)]);
                // Drops this copy once it has been handed on, so a long listing does not keep
                // every picture in memory.
                results[size_t(i)] = QImage();
            }
        }  // joins the workers: none outlives the load
    }
    Q_EMIT finished();
}

// ---------------------------------------------------------------- dialog side

void LotRenamerDialog::_apply_thumb_layout() {
    table->setIconSize(QSize(thumb_size, thumb_size));
    table->setColumnWidth(2, thumb_size + 8);
}

// The new size must be set first, since the layout and the cache keys are both built from it.
void LotRenamerDialog::_on_thumb_size_changed(int value) {
    thumb_size = value;
    _thumb_cache.clear();
    _apply_thumb_layout();
    load_files(true);
}

// Keys join size and path, as in "96|/p/a.jpg". A path without an entry gives an empty icon.
QIcon LotRenamerDialog::_thumb_icon_for(const QString& path) const {
    return _thumb_cache.value(QString::number(thumb_size) + u'|' + path, QIcon());
}

// The flag comes first: quit() only takes effect once run() has returned to the thread's event
// loop, and the flag is what makes run() leave early. The wait blocks the interface for at most
// two seconds.
void LotRenamerDialog::_stop_thumb_thread() {
    if (_thumb_cancel) _thumb_cancel->store(true);
    if (QThread* thread = _thumb_thread.data(); thread && thread->isRunning()) {
        thread->quit();
        if (!thread->wait(2000)) {
            // Given up: it ends after its current image and deletes itself
            // (finished -> deleteLater); without a parent the dialog never
            // destroys a running thread.
            thread->setParent(nullptr);
        }
    }
    _thumb_thread = nullptr;
    _thumb_worker = nullptr;
    _thumb_cancel.reset();
    ++_thumb_load;  // whatever the stopped load still delivers is dropped
}

void LotRenamerDialog::_start_thumb_thread() {
    _stop_thumb_thread();
    // Marks this load's signals. With _thumb_load at 4, the stop above makes it 5 and this load
    // becomes 6, so a late delivery still carrying 4 is ignored.
    const quint64 load = ++_thumb_load;
    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread.
    auto* worker = new ThumbnailWorker(files, thumb_size);
    auto* thread = new QThread(this);
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &ThumbnailWorker::run);
    connect(worker, &ThumbnailWorker::thumbnail_ready, this,
            [this, load](int row, const QImage& image) { _on_thumbnail_ready(row, image, load); });
    connect(worker, &ThumbnailWorker::finished, thread, &QThread::quit);
    connect(worker, &ThumbnailWorker::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, load] { _on_thumb_thread_done(load); });
    _thumb_cancel = worker->cancel_flag();
    _thumb_worker = worker;
    _thumb_thread = thread;
    thread->start();
}

void LotRenamerDialog::_on_thumbnail_ready(int row, const QImage& image, quint64 load) {
    if (load != _thumb_load) return;  // a stopped load
    QTableWidgetItem* item = table->item(row, 2);
    if (!item) return;
    // The pixmap is made here, on the interface thread, which is why the worker sends a QImage.
    const QIcon icon = image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    item->setIcon(icon);
    if (row < files.size()) _thumb_cache.insert(QString::number(thumb_size) + u'|' + files.at(row), icon);
}

// Without the test, an old thread ending late would clear the pointers of the load that replaced
// it.
void LotRenamerDialog::_on_thumb_thread_done(quint64 load) {
    if (load != _thumb_load) return;
    _thumb_thread = nullptr;
    _thumb_worker = nullptr;
    _thumb_cancel.reset();
}
