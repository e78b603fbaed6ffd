/*
 * Turns image files into pictures for the editor and pictures back into files. Opening goes from
 * the chooser through the decode to a pixmap, with a warning on failure. Saving has two routes:
 * save_image_via_dialog asks for a name and lets write_image encode by its suffix, while
 * write_over_source encodes with what the old file carries and has its first state kept. Both
 * finish encoding in memory before the file is written, so an encoding failure leaves it as it
 * was.
 */
#include "app/visual_editor/file_io.h"

#include "app/platform/backups.h"
#include "app/platform/file_kind.h"
#include "app/platform/file_names.h"
#include "app/platform/safe_files.h"
#include "app/ui/ui_seam.h"
#include "app/visual_editor/constants.h"
#include "image/jpeg_strips.h"
#include "app/visual_editor/utils.h"
#include "image/image_encode.h"
#include "image/image_io.h"
#include "image/over_file.h"
#include "image/rewrite_in_place.h"
#include "image/viewer_decode.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>


namespace visual_editor {

namespace {

// The quality Qt's JPEG writer uses when given none.
constexpr int JPEG_QUALITY = 75;

// Words a failure found here the way platform::Error words its own, so both read alike in the
// warnings.
QString named(const QString& path, const QString& cause) {
    return platform::Error(path, cause).text();
}

// A null image passes as opaque because it has no alpha channel, so callers still have to test
// isNull afterwards.
bool fully_opaque(const QImage& image) {
    if (!image.hasAlphaChannel()) return true;
    // The rows below are read as QRgb, which fits these two layouts; another format with alpha
    // counts as not opaque without a look at its pixels.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied) {
        return false;
    }
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 255) return false;
        }
    }
    return true;
}

QImage flattened_on_white(const QImage& image) {
    QImage flat(image.size(), QImage::Format_RGB32);
    // No painter can work on a null image; the null result is what callers report as too little
    // memory.
    if (flat.isNull()) return {};
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

// WebP and TIFF are left out, so choose_save_path makes "a.webp" into "a.webp.jpg" under the JPEG
// filter, while encode_over_source takes both.
const QStringList& save_suffixes() {
    static const QStringList suffixes = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                         QStringLiteral(".bmp")};
    return suffixes;
}

}  // namespace

platform::Result<QImage> read_image_upright(const QString& path) {
    return viewer_decode::decode_whole(path);
}

void warn_open_failed(QWidget* parent, const QString& error) {
    QString text = QStringLiteral("Could not open the selected image.");
    if (!error.isEmpty()) text += QLatin1Char('\n') + error;
    ui_seam::ui().warning(parent, QStringLiteral("Open Image"), text);
}

std::optional<QString> choose_image_path(QWidget* parent) {
    const QString path =
        ui_seam::ui().open_file_name(parent, QStringLiteral("Open Image"), QString(), IMAGE_FILE_FILTER);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<std::pair<QPixmap, QString>> open_image_via_dialog(QWidget* parent) {
    const std::optional<QString> chosen = choose_image_path(parent);
    if (!chosen) return std::nullopt;
    const QString path = *chosen;
    const platform::Result<QImage> image = read_image_upright(path);
    if (!image) {
        warn_open_failed(parent, image.error().text());
        return std::nullopt;
    }
    const QPixmap pixmap = QPixmap::fromImage(image.value());
    // A picture that decoded well can still fail to become a pixmap; it is reported like an
    // unreadable file, so the caller never receives a null pixmap.
    if (pixmap.isNull()) {
        warn_open_failed(parent, named(path, QStringLiteral("not a picture the editor can read")));
        return std::nullopt;
    }
    return std::make_pair(pixmap, path);
}

bool has_save_format(const QString& path) {
    return save_suffixes().contains(platform::file_suffix_lower(QFileInfo(path).fileName()));
}

bool is_png_path(const QString& path) {
    return platform::file_suffix_lower(QFileInfo(path).fileName()) == QLatin1String(".png");
}

namespace {

// The bytes for the path's suffix, or why there are none.
platform::Result<QByteArray> encoded(const QImage& image, const QString& path) {
    const QString suffix = platform::file_suffix_lower(QFileInfo(path).fileName());
    // The suffix starts with its dot: ".png" gives "png", the form Qt's writer list uses. An empty
    // suffix gives an empty format, refused below.
    const QByteArray format = suffix.mid(1).toLatin1();
    // PNG and BMP by the image library's savers, as every other window writes them.
    const bool library_saver = suffix == QLatin1String(".png") || suffix == QLatin1String(".bmp");
    const platform::Error no_encoder(path, QStringLiteral("no encoder for this file type"));
    const platform::Error no_memory(path, QStringLiteral("the picture could not be made (not enough memory)"));
    // PNG and BMP need no Qt writer. A JPEG does need one listed, even though encode_jpeg_strips
    // is tried first, because Qt's writer is its fallback.
    if (format.isEmpty() || (!library_saver && !QImageWriter::supportedImageFormats().contains(format)))
        return no_encoder;
    QImage source = image;
    // A picture whose alpha is 255 throughout goes on as it is, which spares a second full-size
    // picture.
    if (format != "png" && !fully_opaque(source)) source = flattened_on_white(source);
    if (source.isNull()) return no_memory;
    if (library_saver) {
        // Grey, RGB or RGBA by the picture's own format, as Qt's writers
        // chose; a PNG with the picture's resolution and every row filtered,
        // as the editor's PNGs have been.
        try {
            const platform::Result<QByteArray> bytes = image_io::attempt(path, [&] {
                image_io::init(QCoreApplication::applicationFilePath());
                vips::VImage pixels = image_io::from_qimage(source);
                if (format != "png") return image_io::encode_bmp(pixels);
                // Qt counts dots per metre and libvips pixels per millimetre, so 11811 (300 dpi)
                // becomes 11.811. A picture without a resolution in both directions is encoded
                // without this step.
                if (source.dotsPerMeterX() > 0 && source.dotsPerMeterY() > 0)
                    pixels = pixels.copy(vips::VImage::option()
                                             ->set("xres", source.dotsPerMeterX() / 1000.0)
                                             ->set("yres", source.dotsPerMeterY() / 1000.0));
                return image_io::encode_png({pixels, false}, 7, true);
            });
            if (!bytes) return platform::Error(path, bytes.error().cause());
            if (bytes.value().isEmpty()) return no_encoder;
            return bytes;
        } catch (const std::bad_alloc&) {
            // Turned into a result here, so that callers have one kind of failure to handle.
            return no_memory;
        }
    }
    if (format == "jpg" || format == "jpeg") {
        // On all cores; Qt's writer (one core) for what this cannot take.
        QByteArray coded = jpeg_strips::encode_jpeg_strips(source, JPEG_QUALITY);
        if (!coded.isEmpty()) return coded;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // No quality is set on this writer, so a JPEG made here gets Qt's default, the value
    // JPEG_QUALITY gives the other encoder.
    QImageWriter writer(&buffer, format);
    if (!writer.write(source)) return no_encoder;
    return bytes;
}

}  // namespace

// The cause is dropped: an unknown suffix and a lack of memory both come out as empty bytes. Use
// write_image where the user must be told why.
QByteArray encode_image(const QImage& image, const QString& path) { return encoded(image, path).value_or(QByteArray()); }

platform::Status write_image(const QImage& image, const QString& path) {
    if (image.isNull()) {
        return platform::Error(path, QStringLiteral("the picture could not be made (not enough memory)"));
    }
    const platform::Result<QByteArray> bytes = encoded(image, path);
    if (!bytes) return bytes.error();
    // Without this check, empty bytes would replace an existing picture with an empty file.
    if (bytes.value().isEmpty()) return platform::Error(path, QStringLiteral("no encoder for this file type"));
    return platform::commit_file(path, bytes.value(), platform::CommitMode::Replace);
}

platform::Result<QByteArray> encode_over_source(const QImage& image, const QString& path) {
    if (image.isNull()) {
        return platform::Error(path, QStringLiteral("the picture could not be made (not enough memory)"));
    }
    const QString suffix = platform::file_suffix_lower(QFileInfo(path).fileName());
    const bool keeps = suffix == QLatin1String(".jpg") || suffix == QLatin1String(".jpeg") ||
                       suffix == QLatin1String(".png") || suffix == QLatin1String(".webp") ||
                       suffix == QLatin1String(".tif") || suffix == QLatin1String(".tiff");
    QByteArray bytes;
    if (keeps) {
        // What the photo carries (EXIF, profile, XMP, text, its JPEG quality
        // and chroma sampling) goes into the saved file, by the image
        // library's one encode of a picture written over its own file; an
        // unreadable header (or none) carries nothing.
        QImage source = image;
        // PNG alone goes on with its transparency; WebP and TIFF are flattened like JPEG.
        if (suffix != QLatin1String(".png") && !fully_opaque(source)) source = flattened_on_white(source);
        // An opaque picture drops its alpha channel here, so a PNG whose alpha is 255 throughout
        // goes on as three channels and not four.
        source = fully_opaque(source) ? source.convertToFormat(QImage::Format_RGB888)
                                      : source.convertToFormat(QImage::Format_RGBA8888);
        if (source.isNull())
            return platform::Error(path, QStringLiteral("the picture could not be made (not enough memory)"));
        const platform::Result<vips::VImage> pixels = image_io::attempt(path, [&] {
            image_io::init(QCoreApplication::applicationFilePath());
            return image_io::from_qimage(source);
        });
        if (!pixels) return platform::Error(path, pixels.error().cause());
        // The old file at path is read here for what it carries, so this has to run before that
        // file is replaced. write_over_source keeps to that order.
        platform::Result<QByteArray> kept =
            image_io::encode_over_file({pixels.value(), false}, path, image_io::carried_or_none(path));
        if (!kept) return kept.error();
        bytes = std::move(kept).value();
    } else {
        platform::Result<QByteArray> other = encoded(image, path);
        if (!other) return other.error();
        bytes = std::move(other).value();
    }
    if (bytes.isEmpty()) return platform::Error(path, QStringLiteral("no encoder for this file type"));
    return bytes;
}

platform::Status write_over_source(const QImage& image, const QString& path) {
    // Through a symbolic link the photo it leads to is written, its first
    // state kept beside it; the link stays a link.
    const QString target = platform::canonical_or_clean(path);
    // The format follows the target's suffix, not the link's: a link "a.png" that leads to "b.jpg"
    // gets JPEG bytes.
    const platform::Result<QByteArray> bytes = encode_over_source(image, target);
    if (!bytes) return bytes.error();
    // Its first state is kept once, where the image manager's Revert finds
    // it; a file whose first state cannot be kept is not written over.
    image_io::Rewrite how;
    // When no regular file is at the target, for instance because it was deleted while the drawing
    // was open, there is no first state to keep and the backup is skipped.
    how.backup = platform::is_regular_file(target) ? image_io::Backup::Once : image_io::Backup::Skipped;
    how.shown = path;
    // Puts the backup's own error text behind the path the caller gave, so the user sees the name
    // that was opened and also why the backup failed.
    how.backup_refused = [&](const platform::Error& backup) {
        return platform::Error(path, QStringLiteral("its first state could not be kept: ") + backup.text());
    };
    const auto written = image_io::rewrite_in_place(target, bytes.value(), how);
    if (!written) return written.error();
    return {};
}

void warn_save_failed(QWidget* parent, const QString& error) {
    QString text = QStringLiteral("Could not save the image.");
    if (!error.isEmpty()) text += QLatin1Char('\n') + error;
    ui_seam::ui().warning(parent, QStringLiteral("Save Image"), text);
}

std::optional<QString> choose_save_path(QWidget* parent, const QString& suggested_path) {
    QString selected_filter;
    const QString chosen = ui_seam::ui().save_file_name(parent, QStringLiteral("Save Image As"), suggested_path,
                                                         SAVE_FILE_FILTER, &selected_filter);
    if (chosen.isEmpty()) return std::nullopt;
    // JPEG is the default, which also covers a chooser that reports no filter.
    QString suffix = QStringLiteral(".jpg");
    if (selected_filter.contains(QLatin1String("PNG"))) {
        suffix = QStringLiteral(".png");
    } else if (selected_filter.contains(QLatin1String("BMP"))) {
        suffix = QStringLiteral(".bmp");
    }
    // "shot 1.5" has the extension ".5", which no encoder takes.
    const bool keep = has_save_format(chosen) || QFileInfo(chosen).fileName().isEmpty();
    // A typed suffix the editor can save wins over the filter: "a.png" stays PNG under the JPEG
    // filter. A path without a file name is passed on bare, since adding the suffix would turn
    // "pics/" into a file "pics/.jpg".
    const std::optional<QString> path = ensure_extension(keep ? chosen : chosen + suffix, suffix);
    if (!path) {
        warn_save_failed(parent, named(chosen, QStringLiteral("not a usable file name")));
        return std::nullopt;
    }
    return path;
}

std::optional<QString> save_image_via_dialog(const QImage& image, QWidget* parent, const QString& suggested_path) {
    const std::optional<QString> path = choose_save_path(parent, suggested_path);
    if (!path) return std::nullopt;
    // The path already has its final suffix here, and that suffix alone decides the format
    // written.
    const platform::Status written = write_image(image, *path);
    if (!written) {
        warn_save_failed(parent, written.text());
        return std::nullopt;
    }
    return path;
}

QString suggest_save_path(const QString& source_path) {
    // Without a source there is no folder to suggest, so the bare name leaves the place to the
    // chooser.
    if (source_path.isEmpty()) return QStringLiteral("untitled.jpg");
    const QFileInfo info(source_path);
    // file_stem keeps a leading dot (".hidden.png" -> ".hidden").
    const QString name = platform::file_stem(info.fileName()) + EXPORT_SUFFIX + QStringLiteral(".jpg");
    // The folder is taken as given, so a relative source gives a relative suggestion:
    // "pics/cat.png" becomes "pics/cat_edited.jpg", with backslashes on Windows.
    return QDir::toNativeSeparators(QDir(info.path()).filePath(name));
}

}  // namespace visual_editor
