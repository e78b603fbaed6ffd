#include "app/imagemgr/library/thumb_worker.h"

#include "app/platform/file_kind.h"
#include "image/image_io.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QPolygon>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>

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
    QImage image;
    try {
        image = thumbs::make_thumbnail(path, size_px);
    } catch (...) {
        image = QImage();
    }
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
    void reported(quint64 generation, const QString& path, const QImage& image, int tag, const QString& error);
    void jobs_dropped();
};

}  // namespace

struct ThumbQueue::Shared {
    explicit Shared(ThumbReport* r) : report(r) {}
    ~Shared() { report->deleteLater(); }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    ThumbReport* const report;
    mutable std::mutex mutex;
    std::deque<Request> waiting;
    quint64 generation = 0;
    int taken = 0;     // of this generation, taken and not yet reported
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
            {
                const std::lock_guard lock(_shared->mutex);
                if (_shared->waiting.empty()) {
                    --_shared->jobs;
                    return;
                }
                next = std::move(_shared->waiting.front());
                _shared->waiting.pop_front();
                generation = _shared->generation;
                ++_shared->taken;
                ++_shared->decoding;
            }
            QImage image;
            QString error;
            try {
                image = thumbs::make_thumbnail(next.path, next.size_px, &error);
            } catch (const std::exception& e) {
                qWarning("thumbnail of %s: %s", qPrintable(next.path), e.what());
                image = QImage();
                error = next.path + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
            }
            {
                const std::lock_guard lock(_shared->mutex);
                --_shared->decoding;
            }
            if (image.isNull() && error.isEmpty()) error = next.path + QStringLiteral(": no thumbnail could be made");
            if (!image.isNull()) error.clear();
            Q_EMIT _shared->report->reported(generation, next.path, image, next.tag, error);
        }
    }

private:
    std::shared_ptr<Shared> _shared;
    bool _ran = false;
};

ThumbQueue::ThumbQueue(QThreadPool* pool, QObject* parent)
    : QObject(parent), _pool(pool), _shared(std::make_shared<Shared>(new ThumbReport)) {
    connect(_shared->report, &ThumbReport::reported, this, &ThumbQueue::_on_reported);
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
    _start_jobs();
}

std::vector<ThumbQueue::Request> ThumbQueue::take_waiting() {
    const std::lock_guard lock(_shared->mutex);
    std::vector<Request> out(std::make_move_iterator(_shared->waiting.begin()),
                             std::make_move_iterator(_shared->waiting.end()));
    _shared->waiting.clear();
    return out;
}

void ThumbQueue::reset() {
    const std::lock_guard lock(_shared->mutex);
    _shared->waiting.clear();
    ++_shared->generation;
    _shared->taken = 0;
}

int ThumbQueue::outstanding() const {
    const std::lock_guard lock(_shared->mutex);
    return static_cast<int>(_shared->waiting.size()) + _shared->taken;
}

int ThumbQueue::waiting() const {
    const std::lock_guard lock(_shared->mutex);
    return static_cast<int>(_shared->waiting.size());
}

int ThumbQueue::decoding() const {
    const std::lock_guard lock(_shared->mutex);
    return _shared->decoding;
}

void ThumbQueue::_start_jobs() {
    // One pool thread stays free: Qt's own image conversions and scaling on
    // the interface thread split their work over this same pool and wait for it.
    const int limit = std::max(2, _pool->maxThreadCount() - 1);
    int start = 0;
    {
        const std::lock_guard lock(_shared->mutex);
        start = std::min(limit, static_cast<int>(_shared->waiting.size())) - _shared->jobs;
        if (start > 0) _shared->jobs += start;
    }
    for (int i = 0; i < start; ++i) _pool->start(new Job(_shared));
}

void ThumbQueue::_on_reported(quint64 generation, const QString& path, const QImage& image, int tag,
                              const QString& error) {
    {
        const std::lock_guard lock(_shared->mutex);
        if (generation == _shared->generation) _shared->taken = std::max(0, _shared->taken - 1);
    }
    if (error.isEmpty())
        Q_EMIT done(path, image, tag);
    else
        Q_EMIT fail(path, tag, error);
}

// ---- thumbnails ----------------------------------------------------------------

namespace thumbs {

QSize fit_size(QSize size, int box) {
    const qint64 w = size.width();
    const qint64 h = size.height();
    if (w <= 0 || h <= 0 || box <= 0) return {};
    const qint64 r = box * w / h;
    if (r <= box) return QSize(static_cast<int>(r), box);
    return QSize(box, static_cast<int>(box * h / w));
}

namespace {
// Written on the interface thread by init(), read by the decoding threads.
std::atomic<double> g_device_pixel_ratio{1.0};
}  // namespace

double device_pixel_ratio() {
    return g_device_pixel_ratio.load(std::memory_order_relaxed);
}

void init() {
    if (const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        g_device_pixel_ratio.store(std::max(1.0, app->devicePixelRatio()), std::memory_order_relaxed);
    static std::once_flag once;
    std::call_once(once, [] {
        // Many thumbnails decode at once on the pool; init gives each one
        // libvips thread.
        image_io::init(QCoreApplication::applicationFilePath());
    });
}

namespace {

// A picture so elongated that one side fits to 0 still gets a tile of one
// pixel's line rather than the placeholder of a file that cannot be read.
QSize at_least_one_pixel(QSize fitted) {
    return fitted.isValid() && fitted != QSize(0, 0) ? fitted.expandedTo(QSize(1, 1)) : fitted;
}

// Whether libvips opens the source with a loader of its own (the
// ImageMagick loader is not allowed here: BMP and the like go through Qt).
bool vips_can_load(const vips::VSource& source) {
    const char* loader = vips_foreign_find_load_source(source.get_source());
    if (!loader) {
        vips_error_clear();
        return false;
    }
    return !QByteArray(loader).toLower().contains("magick");
}

// RGB, or RGBA when the picture has alpha (grey pictures too).
QImage to_qimage(const vips::VImage& img) {
    return image_io::to_qimage(img.has_alpha() ? image_io::to_rgba8(img) : image_io::to_rgb8(img));
}

int exif_orientation(const vips::VImage& img) {
    if (img.get_typeof(VIPS_META_ORIENTATION) == 0) return 1;
    const int o = img.get_int(VIPS_META_ORIENTATION);
    return o >= 1 && o <= 8 ? o : 1;
}

// A JPEG decoded at the largest DCT scale (1/8, 1/4, 1/2) that still covers
// `target`, turned upright, then scaled smoothly by Qt: the same result as
// Qt's own scaled read, at a fraction of a full decode. libvips' resampling
// runs without its vector code in this program, which made it the slower part.
QImage jpeg_thumbnail(const vips::VSource& source, const QString& path, const vips::VImage& head, QSize target) {
    const image_io::Size up = image_io::upright_size(head);
    const bool turned = up.w != head.width();
    const int need_w = turned ? target.height() : target.width();
    const int need_h = turned ? target.width() : target.height();
    int shrink = 8;
    // The loader's reduced size rounds down; a side that rounds to 0 is no picture.
    while (shrink > 1 && (head.width() / shrink < need_w || head.height() / shrink < need_h)) shrink /= 2;
    image_io::require_decodable(path, head, shrink);
    // A picture stored upright streams from the decoder into the one buffer;
    // one to turn is decoded whole first.
    const bool stored_upright = exif_orientation(head) == 1;
    vips::VImage small = vips::VImage::new_from_source(
        source, "",
        vips::VImage::option()
            ->set("shrink", shrink)
            ->set("fail_on", VIPS_FAIL_ON_TRUNCATED)
            ->set("access", stored_upright ? VIPS_ACCESS_SEQUENTIAL : VIPS_ACCESS_RANDOM));
    const QImage upright = to_qimage(image_io::upright(small));
    if (upright.isNull() || upright.size() == target) return upright;
    return upright.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage vips_thumbnail(const vips::VSource& source, const QString& path, int box, QString* error) {
    try {
        // The header alone, from the source already open.
        const vips::VImage head = vips::VImage::new_from_source(
            source, "", vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        const image_io::Size up = image_io::upright_size(head);
        const QSize target = at_least_one_pixel(fit_size(QSize(up.w, up.h), box));
        if (target.isEmpty()) {
            if (error) *error = QStringLiteral("no picture fits a %1 pixel box").arg(box);
            return {};
        }
        if (image_io::is_jpeg(head)) return jpeg_thumbnail(source, path, head, target);
        // Whole: no other loader here decodes at a reduced scale that bounds
        // what it holds (a GIF's frame, a PNG's rows at their full width).
        image_io::require_decodable(path, head);
        // Any decoder warning fails the thumbnail, as it fails the viewer: a
        // header that claims more than the file holds would otherwise decode
        // to a made-up black picture. From a source, only the option string
        // reaches the loader.
        vips::VImage thumb = vips::VImage::thumbnail_source(source, target.width(),
                                                            vips::VImage::option()
                                                                ->set("height", target.height())
                                                                ->set("size", VIPS_SIZE_FORCE)
                                                                ->set("option_string", "fail_on=warning")
                                                                ->set("fail_on", VIPS_FAIL_ON_WARNING));
        if (thumb.width() != target.width() || thumb.height() != target.height())
            thumb = image_io::resize_exact(thumb, {target.width(), target.height()});
        return to_qimage(thumb);
    } catch (const vips::VError& e) {
        if (error) *error = image_io::describe(path, e);
    } catch (const image_io::Error& e) {
        if (error) *error = e.text();
    }
    return {};
}

QImage qt_thumbnail(const QString& path, int box, QString* error) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        if (error) *error = reader.errorString();
        return {};
    }
    const QSize size = reader.size();
    // Qt's readers here decode whole before they scale.
    if (size.isValid() && image_io::exceeds_pixel_limit(size.width(), size.height())) {
        if (error) *error = path + QStringLiteral(": ") + image_io::too_large_cause(size.width(), size.height());
        return {};
    }
    if (size.isValid() && size.width() > 0 && size.height() > 0) {
        const QSize target = at_least_one_pixel(fit_size(size, box));
        if (target.isEmpty()) return {};
        reader.setScaledSize(target);
        QImage img = reader.read();
        if (img.isNull() && error) *error = reader.errorString();
        return img;
    }
    const QImage img = reader.read();
    if (img.isNull()) {
        if (error) *error = reader.errorString();
        return {};
    }
    return img.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

namespace {

QImage decode_thumbnail(const QString& path, int size_px, QString* error) {
    try {
        init();
        // A FIFO or a device would block the open (or never end).
        if (!platform::is_regular_file(path)) {
            if (error) *error = path + QStringLiteral(": ") + platform::not_regular_cause(path);
            return {};
        }
        // The file is opened once: the loader test, the header and the
        // reduced-scale decode all read the same source.
        std::optional<vips::VSource> source;
        try {
            source = vips::VSource::new_from_file(QFile::encodeName(path).constData());
        } catch (const vips::VError& e) {
            if (error) *error = image_io::describe(path, e);
            return {};
        }
        if (vips_can_load(*source)) return vips_thumbnail(*source, path, size_px, error);
        source.reset();
        return qt_thumbnail(path, size_px, error);
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace

QImage make_thumbnail(const QString& path, int size_px, QString* error) {
    // Device pixels for the tile's logical size, so that a scaled screen
    // shows the thumbnail sharp rather than enlarged.
    const double dpr = device_pixel_ratio();
    QImage img = decode_thumbnail(path, dpr > 1.0 ? int(std::ceil(size_px * dpr)) : size_px, error);
    if (!img.isNull()) img.setDevicePixelRatio(dpr);
    return img;
}

QString failure_cause(const QString& path, const QString& error) {
    const QString named = path + QStringLiteral(": ");
    return error.startsWith(named) ? error.mid(named.size()) : error;
}

QIcon thumbnail_icon(const QString& path, int size_px) {
    // Tile size and upright, as the jobs decode: a full-size read costs the
    // whole picture per tile and shows portraits on their side.
    const QImage img = make_thumbnail(path, size_px);
    return QIcon(img.isNull() ? QPixmap() : QPixmap::fromImage(img));
}

QIcon video_icon(const QPixmap& placeholder) {
    QPixmap pix = placeholder.copy();
    {
        QPainter painter(&pix);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(60, 60, 60, 150));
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
