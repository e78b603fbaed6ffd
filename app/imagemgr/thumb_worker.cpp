/*
 * Makes thumbnails, either as pool jobs that report through signals or by direct call. Files that
 * libvips can load go through it, and the others go through Qt's image reader; both routes fit the
 * picture into a square box and turn it upright. A failure comes back as a null image, with an
 * optional error text. ThumbWorker turns that result into a done or a fail signal.
 */
#include "app/imagemgr/thumb_worker.h"

#include "tools/image_io.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPolygon>

#include <exception>
#include <mutex>

ThumbWorker::ThumbWorker(const QString& path_text, int box)
    : path(path_text), size_px(box), signals(new ThumbSignals) {
    setAutoDelete(true);
}

// deleteLater leaves the deletion to the thread the signals object belongs to, since this
// destructor may run on a pool thread.
ThumbWorker::~ThumbWorker() {
    // Runs after run() returned (pool thread) or when the pool drops a job that
    // never started; either way nothing is emitted any more.
    signals->deleteLater();
}

void ThumbWorker::run() {
    QImage image;
    try {
        // An exception leaving run() would end the program, so a failure becomes a null image, and
        // each run emits either done or fail.
        image = thumbs::make_thumbnail(path, size_px);
    } catch (...) {
        image = QImage();
    }
    if (image.isNull())
        Q_EMIT signals->fail(path);
    else
        Q_EMIT signals->done(path, image);
}

namespace thumbs {

// A 4000x3000 picture in a 160 box gives r = 213, too wide, so the result is 160x120; 3000x4000
// gives r = 120 and the result 120x160. Small pictures are enlarged. A very long one can round to
// a side of 0, as 10000x10 does, and callers see that as an empty size.
QSize fit_size(QSize size, int box) {
    const qint64 w = size.width();
    const qint64 h = size.height();
    if (w <= 0 || h <= 0 || box <= 0) return {};
    const qint64 r = box * w / h;
    if (r <= box) return QSize(static_cast<int>(r), box);
    return QSize(box, static_cast<int>(box * h / w));
}

void init() {
    static std::once_flag once;
    // Pool threads that arrive together wait here until the first one has finished the setup.
    std::call_once(once, [] {
        // Many thumbnails decode at once on the pool; init gives each one
        // libvips thread.
        image_io::init(QCoreApplication::applicationFilePath());
    });
}

namespace {

// Files libvips opens with a loader of its own (the ImageMagick loader is not
// allowed here: BMP and the like go through Qt).
bool vips_can_load(const QString& path) {
    const char* loader = vips_foreign_find_load(QFile::encodeName(path).constData());
    if (!loader) {
        // Drops the message left by the failed lookup, so it does not turn up in a later error
        // text.
        vips_error_clear();
        return false;
    }
    return !QByteArray(loader).toLower().contains("magick");
}

QImage to_qimage(const vips::VImage& img) {
    const bool alpha = img.has_alpha();
    const vips::VImage rgb = alpha ? image_io::to_rgba8(img) : image_io::to_rgb8(img);
    const QByteArray bytes = image_io::pixels(rgb);
    const int w = rgb.width();
    const int h = rgb.height();
    const int stride = w * (alpha ? 4 : 3);
    // A buffer shorter than the picture needs gives a null image instead of a read past its end.
    if (bytes.size() < qsizetype(stride) * h) return {};
    // The stride is given because these rows are packed: three RGB pixels take 9 bytes, where
    // QImage would assume 12. The wrapped image does not own the bytes, so copy() has to run
    // before they are released.
    return QImage(reinterpret_cast<const uchar*>(bytes.constData()), w, h, stride,
                  alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888)
        .copy();
}

QImage vips_thumbnail(const QString& path, int box, QString* error) {
    try {
        // The header alone: load() now decodes the whole picture.
        const vips::VImage head = image_io::open_header(path);
        // thumbnail() turns the picture by its orientation tag, so the target has to be worked out
        // from the upright size.
        const image_io::Size up = image_io::upright_size(head);
        const QSize target = fit_size(QSize(up.w, up.h), box);
        if (target.isEmpty()) {
            if (error) *error = QStringLiteral("no picture fits a %1 pixel box").arg(box);
            return {};
        }
        // The size is forced because fit_size has already kept the proportions. A truncated file
        // raises an error instead of giving half a picture.
        vips::VImage thumb = vips::VImage::thumbnail(QFile::encodeName(path).constData(), target.width(),
                                                     vips::VImage::option()
                                                         ->set("height", target.height())
                                                         ->set("size", VIPS_SIZE_FORCE)
                                                         ->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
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
    if (size.isValid() && size.width() > 0 && size.height() > 0) {
        // size() is the size before the turn, and so is the scaled size. For a 4000x3000 photo
        // stored on its side the reader scales to 160x120 and then turns it to 120x160, which
        // still fits the square box.
        const QSize target = fit_size(size, box);
        if (target.isEmpty()) return {};
        reader.setScaledSize(target);
        QImage img = reader.read();
        if (img.isNull() && error) *error = reader.errorString();
        return img;
    }
    // Some formats do not tell their size in advance; those are decoded whole and scaled
    // afterwards.
    const QImage img = reader.read();
    if (img.isNull()) {
        if (error) *error = reader.errorString();
        return {};
    }
    return img.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QImage make_thumbnail(const QString& path, int size_px, QString* error) {
    try {
        init();
        // A file libvips accepts is not tried again through Qt when its decoding fails.
        if (vips_can_load(path)) return vips_thumbnail(path, size_px, error);
        return qt_thumbnail(path, size_px, error);
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
    }
    return {};
}

// Creates a QPixmap, so it belongs on the interface thread, while make_thumbnail gives a QImage
// that pool threads can build too.
QIcon thumbnail_icon(const QString& path, int size_px) {
    // Tile size and upright, as the jobs decode: a full-size read costs the
    // whole picture per tile and shows portraits on their side.
    const QImage img = make_thumbnail(path, size_px);
    return QIcon(img.isNull() ? QPixmap() : QPixmap::fromImage(img));
}

QIcon video_icon(const QPixmap& placeholder) {
    QPixmap pix = placeholder.copy();
    {
        // The inner block ends the painter before the pixmap is used for the icon. On a 100x100
        // placeholder the triangle's corners are (42,35), (42,65) and (68,50).
        QPainter painter(&pix);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(60, 60, 60, 150));
        const double w = pix.width();
        const double h = pix.height();
        const QPolygon triangle({QPoint(static_cast<int>(w * 0.42), static_cast<int>(h * 0.35)),
                                 QPoint(static_cast<int>(w * 0.42), static_cast<int>(h * 0.65)),
                                 QPoint(static_cast<int>(w * 0.68), static_cast<int>(h * 0.5))});
        painter.drawPolygon(triangle);
    }
    return QIcon(pix);
}

}  // namespace thumbs
