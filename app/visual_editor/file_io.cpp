#include "app/visual_editor/file_io.h"

#include "app/platform/file_names.h"
#include "app/platform/memory_pages.h"
#include "app/platform/safe_files.h"
#include "app/ui/ui_seam.h"
#include "app/visual_editor/constants.h"
#include "app/visual_editor/jpeg_strips.h"
#include "app/visual_editor/utils.h"
#include "tools/image_io.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <glib.h>

namespace visual_editor {

namespace {

// The quality Qt's JPEG writer uses when given none.
constexpr int JPEG_QUALITY = 75;

// libvips for what Qt has no reader for; orientation applied.
QImage read_with_vips(const QString& path) {
    try {
        image_io::init(QCoreApplication::applicationFilePath());
        vips::VImage img = image_io::upright(image_io::load(path, 1, false));
        img = img.colourspace(VIPS_INTERPRETATION_sRGB).cast(VIPS_FORMAT_UCHAR);
        if (img.bands() == 3) img = img.bandjoin_const({255});
        if (img.bands() != 4) return {};
        size_t length = 0;
        void* pixels = img.write_to_memory(&length);
        const int w = img.width();
        const int h = img.height();
        QImage wrapped(static_cast<uchar*>(pixels), w, h, w * 4, QImage::Format_RGBA8888, g_free, pixels);
        return wrapped;
    } catch (const std::exception&) {
        return {};
    }
}

void warn_open(QWidget* parent) {
    platform::ui().warning(parent, QStringLiteral("Open Image"), QStringLiteral("Could not open the selected image."));
}

}  // namespace

QImage read_image_upright(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // A camera-sized picture: the decoder fills a buffer made here, whose
    // pages are mapped ahead on other threads while it decodes. The readers
    // keep a buffer of the size and format they would make themselves.
    QImage image;
    std::optional<platform::PageMapper> pages;
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    if (size.isValid() && format != QImage::Format_Invalid) {
        const qint64 bytes = qint64(size.width()) * size.height() * QImage::toPixelFormat(format).bitsPerPixel() / 8;
        const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
        if (limit <= 0 || bytes <= limit) {
            image = QImage(size, format);
            if (!image.isNull()) pages.emplace(image.bits(), std::size_t(image.sizeInBytes()));
        }
    }
    const bool read = reader.read(&image);
    pages.reset();
    if (read && !image.isNull()) return image;
    return read_with_vips(path);
}

std::optional<std::pair<QPixmap, QString>> open_image_via_dialog(QWidget* parent) {
    const QString path =
        platform::ui().open_file_name(parent, QStringLiteral("Open Image"), QString(), IMAGE_FILE_FILTER);
    if (path.isEmpty()) return std::nullopt;
    const QImage image = read_image_upright(path);
    if (image.isNull()) {
        const QPixmap direct(path);
        if (direct.isNull()) {
            warn_open(parent);
            return std::nullopt;
        }
        return std::make_pair(direct, path);
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    if (pixmap.isNull()) {
        warn_open(parent);
        return std::nullopt;
    }
    return std::make_pair(pixmap, path);
}

QByteArray encode_image(const QImage& image, const QString& path) {
    const QByteArray format = platform::file_suffix_lower(QFileInfo(path).fileName()).mid(1).toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format)) return {};
    if (format == "jpg" || format == "jpeg") {
        // On all cores; Qt's writer (one core) for what this cannot take.
        QByteArray coded = encode_jpeg_strips(image, JPEG_QUALITY);
        if (!coded.isEmpty()) return coded;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) return {};
    return bytes;
}

bool write_image(const QImage& image, const QString& path) {
    if (image.isNull()) return false;
    const QByteArray bytes = encode_image(image, path);
    if (bytes.isEmpty()) return false;
    return platform::commit_file(path, bytes, platform::CommitMode::Replace);
}

std::optional<QString> save_image_via_dialog(const QImage& image, QWidget* parent, const QString& suggested_path) {
    QString selected_filter;
    const QString chosen = platform::ui().save_file_name(parent, QStringLiteral("Save Image As"), suggested_path,
                                                         SAVE_FILE_FILTER, &selected_filter);
    if (chosen.isEmpty()) return std::nullopt;
    QString suffix = QStringLiteral(".jpg");
    if (selected_filter.contains(QLatin1String("PNG"))) {
        suffix = QStringLiteral(".png");
    } else if (selected_filter.contains(QLatin1String("BMP"))) {
        suffix = QStringLiteral(".bmp");
    }
    const std::optional<QString> path = ensure_extension(chosen, suffix);
    if (!path || !write_image(image, *path)) {
        platform::ui().warning(parent, QStringLiteral("Save Image"), QStringLiteral("Could not save the image."));
        return std::nullopt;
    }
    return path;
}

QString suggest_save_path(const QString& source_path) {
    if (source_path.isEmpty()) return QStringLiteral("untitled.jpg");
    const QFileInfo info(source_path);
    // file_stem keeps a leading dot (".hidden.png" -> ".hidden").
    const QString name = platform::file_stem(info.fileName()) + EXPORT_SUFFIX + QStringLiteral(".jpg");
    return QDir::toNativeSeparators(QDir(info.path()).filePath(name));
}

}  // namespace visual_editor
