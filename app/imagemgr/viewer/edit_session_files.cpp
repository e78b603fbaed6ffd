// The edit session's contact with the disk: the one-time backup beside the
// image, saving the working image over the file, and reverting to the backup.
#include "app/imagemgr/viewer/edit_session.h"

#include "app/imagemgr/viewer/pixel_ops.h"
#include "app/imagemgr/viewer/turn_file.h"
#include "app/platform/backups.h"
#include "app/platform/console.h"
#include "app/platform/file_names.h"
#include "app/platform/file_kind.h"
#include "app/platform/safe_files.h"
#include "image/over_file.h"
#include "image/rewrite_in_place.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

namespace {

const QString& kOriginalsDir = platform::ORIGINALS_DIRNAME;

QString quoted(const QString& path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }

// The file a save or revert of `path` writes: through a symbolic link, the
// picture it leads to, so the link stays a link.
QString on_disk(const QString& path) { return path.isEmpty() ? path : platform::canonical_or_clean(path); }

// True when no pixel of `img` is even partly transparent.
bool opaque(const QImage& img) {
    if (!img.hasAlphaChannel()) return true;
    const QImage rgba = img.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* row = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x)
            if (row[4 * x + 3] != 255) return false;
    }
    return true;
}

}  // namespace

QString EditSession::get_original_path() const { return platform::backup_path(on_disk(path()), kOriginalsDir); }

void EditSession::_ensure_backup_once() {
    // A failure does not stop the save here; the viewer asks before it saves.
    if (const platform::Status kept = backup_once(); !kept && !kept.text().isEmpty())
        platform::print_error_line(kept.text());
}

platform::Status EditSession::backup_once() {
    if (path().isEmpty()) return platform::Error();
    // The same durable, exclusive backup as the batch operations make, never
    // through a link.
    const platform::Result<QString> backup = platform::backup_once_into(on_disk(path()), kOriginalsDir);
    if (backup) return {};
    return platform::Error::worded(QStringLiteral("Could not back up %1: %2").arg(quoted(path()), backup.error().text()),
                                   path());
}

platform::Result<QByteArray> EditSession::encode_for_path(const QImage& img, const QString& target) {
    const QString format = platform::file_suffix_lower(QFileInfo(target).fileName()).mid(1);
    const auto fail = [&](const QString& cause) -> platform::Result<QByteArray> {
        return platform::Error::worded(QStringLiteral("Cannot save %1: %2").arg(quoted(target), cause), target, cause);
    };
    if (img.isNull()) return fail(QStringLiteral("there is no image"));
    if (format.isEmpty()) return fail(QStringLiteral("the file name has no extension"));
    // What the file on disk carries (the one the session opened: a file
    // changed since is refused before this) goes into the saved file; a file
    // the image library reads through Qt (BMP), or none, carries nothing.
    image_io::init_untrusted_blocked();
    const image_io::Carried carried = image_io::carried_or_none(target);
    if (carried.pages > 1)
        return fail(QStringLiteral("it holds %1 frames, and the edit has only the first; the file is left as it is")
                        .arg(carried.pages));
    // What the image library's savers give: the bytes, or the cause.
    const auto saved = [&](const platform::Result<QByteArray>& bytes) -> platform::Result<QByteArray> {
        if (!bytes) return fail(bytes.error().cause());
        if (bytes.value().isEmpty()) return fail(QStringLiteral("the encoder wrote nothing"));
        return bytes;
    };
    if (format == QLatin1String("gif")) {
        // The image library's one GIF saver, as the batch convert writes it.
        try {
            return saved(image_io::attempt(target, [&] {
                // Transparent pixels stay transparent; an opaque picture is the plain RGB one.
                const bool transparent = img.hasAlphaChannel() && !opaque(img);
                return image_io::encode_gif(image_io::from_qimage(
                    transparent ? img.convertToFormat(QImage::Format_RGBA8888) : pixel_ops::to_rgb(img)));
            }));
        } catch (const std::exception& e) {
            return fail(QString::fromStdString(e.what()));
        }
    }
    if (format == QLatin1String("jpg") || format == QLatin1String("jpeg") || format == QLatin1String("png") ||
        format == QLatin1String("webp") || format == QLatin1String("tif") || format == QLatin1String("tiff")) {
        // A JPEG holds no alpha: its colours are written as they are.
        const bool jpeg = format == QLatin1String("jpg") || format == QLatin1String("jpeg");
        const QImage rgb = img.hasAlphaChannel() && !jpeg ? img.convertToFormat(QImage::Format_RGBA8888)
                                                          : pixel_ops::to_rgb(img);
        const platform::Result<vips::VImage> pixels =
            image_io::attempt(target, [&] { return image_io::from_qimage(rgb); });
        if (!pixels) return fail(pixels.error().cause());
        return saved(image_io::encode_over_file({pixels.value(), false}, target, carried));
    }
    if (format == QLatin1String("bmp")) {
        // The image library's one BMP saver, as the batch commands write it.
        return saved(image_io::attempt(target, [&] { return image_io::encode_bmp(image_io::from_qimage(img)); }));
    }
    if (!QImageWriter::supportedImageFormats().contains(format.toLatin1()))
        return fail(QStringLiteral("no encoder for \".%1\" files").arg(format));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.toLatin1());
    if (!writer.write(img)) return fail(writer.errorString());
    if (bytes.isEmpty()) return fail(QStringLiteral("the encoder wrote nothing"));
    return bytes;
}

QString EditSession::save_refusal() const {
    if (!_damaged.isEmpty())
        return QStringLiteral("Cannot save %1: the picture is damaged (%2); the file is left as it is")
            .arg(quoted(path()), _damaged);
    if (_file.changed_on_disk())
        return QStringLiteral("Cannot save %1: the file was changed on disk since it was opened; the file is left as "
                              "it is")
            .arg(quoted(path()));
    return {};
}


platform::Status EditSession::save_overwrite(bool silent) {
    Q_UNUSED(silent);  // the session never talks to the user either way
    if (!ready()) return platform::Error();  // nothing to write: failed, with nothing to say
    if (const QString refused = save_refusal(); !refused.isEmpty()) return platform::Error::worded(refused, path());
    // Through a link the picture it leads to is written, its backup and
    // change check taken on it; the link stays a link.
    const QString target = on_disk(path());
    // Only turned and flipped: the file itself is turned, as a tile's Rotate
    // turns it (it checks, backs up and writes under the same lock).
    if (const std::optional<std::vector<image_io::Turn>> steps = _file_turns()) {
        platform::remove_stale_temporaries_beside({target});  // a killed run's leftovers, nothing else
        const auto turned =
            imagemgr::turn_file(path(), *steps, imagemgr::Backup::Tried, _file.stamp());
        if (!turned) return turned.error();
        _file.remember(path(), turned.value().value_or(platform::FileStamp{}));
        _original = _preview;
        _undo.clear();
        return {};
    }
    // Encode first: a file that cannot be encoded is left alone, backup included.
    const platform::Result<QByteArray> encoded = encode_for_path(_preview, target);
    if (!encoded) return platform::Error::worded(encoded.error().text(), path());
    const QByteArray& bytes = encoded.value();
    platform::remove_stale_temporaries_beside({target});  // a killed run's leftovers, nothing else
    image_io::Rewrite how;
    how.backup = image_io::Backup::Tried;  // the viewer asks about the backup before it saves
    how.shown = path();
    QString refused;
    how.unchanged = [&]() -> platform::Status {
        refused = save_refusal();
        if (!refused.isEmpty()) return platform::Error::worded(refused, path());
        return {};
    };
    const auto written = image_io::rewrite_in_place(target, bytes, how);
    if (!written) {
        if (!refused.isEmpty()) return written.error();
        return platform::Error::worded(QStringLiteral("Cannot save %1: %2").arg(quoted(path()), written.text()),
                                       path());
    }
    // A file another program saved right after gets a stamp that matches no
    // file: the next save asks for it to be opened anew.
    _file.remember(path(), written.value().value_or(platform::FileStamp{}));
    _original = _preview;
    _undo.clear();
    return {};
}

bool EditSession::can_revert() const { return !platform::matching_backup(on_disk(path()), kOriginalsDir).isEmpty(); }

platform::Status EditSession::revert_overwrite() {
    if (path().isEmpty()) return platform::Error();  // nothing to write: failed, with nothing to say
    // Only the picture shown is reverted: a file saved anew elsewhere since
    // (or gone, or a folder now) is left as it is.
    const auto changed = [&] {
        return platform::Error::worded(QStringLiteral("Cannot revert %1: the file was changed on disk since it was "
                                                      "opened; the file is left as it is")
                                           .arg(quoted(path())),
                                       path());
    };
    if (_file.changed_on_disk()) return changed();
    if (!can_revert()) return platform::Error();  // nothing to write: failed, with nothing to say
    const QString backup = get_original_path();
    QFile in(backup);
    if (!in.open(QIODevice::ReadOnly))
        return platform::Error::worded(QStringLiteral("Cannot read the backup %1: %2").arg(quoted(backup), in.errorString()), path());
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return platform::Error::worded(QStringLiteral("Cannot read the backup %1: %2").arg(quoted(backup), in.errorString()), path());
    // Checked again under the lock another rewrite of the file would hold;
    // the backup itself is what is written, so none is made.
    image_io::Rewrite how;
    how.backup = image_io::Backup::Skipped;
    bool refused = false;
    how.unchanged = [&]() -> platform::Status {
        refused = _file.changed_on_disk();
        if (refused) return changed();
        return {};
    };
    const auto written = image_io::rewrite_in_place(on_disk(path()), bytes, how);
    if (!written) {
        if (refused) return written.error();
        return platform::Error::worded(QStringLiteral("Cannot revert %1: %2").arg(quoted(path()), written.text()), path());
    }
    _file.remember(path(), written.value().value_or(platform::FileStamp{}));
    _undo.clear();
    _tuning = TuningValues();
    _original = QImage();
    _preview = QImage();
    return {};
}
