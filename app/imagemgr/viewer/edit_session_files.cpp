// The edit session's contact with the disk: the one-time backup beside the
// image, saving the working image over the file, and reverting to the backup.
#include "app/imagemgr/viewer/edit_session.h"

#include "app/imagemgr/viewer/pixel_ops.h"
#include "app/imagemgr/viewer/turn_file.h"
#include "app/platform/backups.h"
#include "app/platform/console.h"
#include "app/platform/file_names.h"
#include "app/platform/file_kind.h"
#include "app/platform/rewrite_lock.h"
#include "app/platform/safe_files.h"
#include "image/image_encode.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

namespace {

const QString kOriginalsDir = QStringLiteral(".morel_originals");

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
    // changed since is refused before this) goes into the saved file.
    image_io::Carried carried;
    try {
        image_io::init_untrusted_blocked();
        if (platform::is_regular_file(target)) carried = image_io::carried_of(target);
    } catch (const image_io::Error&) {
        // A file the image library reads through Qt (BMP), or none: nothing to carry.
    }
    if (carried.pages > 1)
        return fail(QStringLiteral("it holds %1 frames, and the edit has only the first; the file is left as it is")
                        .arg(carried.pages));
    if (format == QLatin1String("gif")) {
        // The image library's one GIF saver, as the batch convert writes it.
        try {
            // Transparent pixels stay transparent; an opaque picture is the plain RGB one.
            const bool transparent = img.hasAlphaChannel() && !opaque(img);
            QByteArray gif = image_io::encode_gif(
                image_io::from_qimage(transparent ? img.convertToFormat(QImage::Format_RGBA8888) : pixel_ops::to_rgb(img)));
            if (gif.isEmpty()) return fail(QStringLiteral("the encoder wrote nothing"));
            return gif;
        } catch (const image_io::Error& e) {
            return fail(e.cause());
        } catch (const vips::VError& e) {
            return fail(image_io::cause_of(e));
        } catch (const std::exception& e) {
            return fail(QString::fromStdString(e.what()));
        }
    }
    if (format == QLatin1String("jpg") || format == QLatin1String("jpeg") || format == QLatin1String("png") ||
        format == QLatin1String("webp") || format == QLatin1String("tif") || format == QLatin1String("tiff")) {
        try {
            // A JPEG holds no alpha: its colours are written as they are.
            const bool jpeg = format == QLatin1String("jpg") || format == QLatin1String("jpeg");
            const QImage rgb = img.hasAlphaChannel() && !jpeg ? img.convertToFormat(QImage::Format_RGBA8888)
                                                              : pixel_ops::to_rgb(img);
            const vips::VImage pixels = image_io::from_qimage(rgb);
            QByteArray bytes = image_io::encode_keeping({pixels, false}, QLatin1Char('.') + format, carried);
            if (bytes.isEmpty()) return fail(QStringLiteral("the encoder wrote nothing"));
            return bytes;
        } catch (const image_io::Error& e) {
            return fail(e.cause());
        } catch (const vips::VError& e) {
            return fail(image_io::cause_of(e));
        }
    }
    if (format == QLatin1String("bmp")) {
        // The image library's one BMP saver, as the batch commands write it.
        try {
            QByteArray bmp = image_io::encode_bmp(image_io::from_qimage(img));
            if (bmp.isEmpty()) return fail(QStringLiteral("the encoder wrote nothing"));
            return bmp;
        } catch (const image_io::Error& e) {
            return fail(e.cause());
        } catch (const vips::VError& e) {
            return fail(image_io::cause_of(e));
        }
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

namespace {

// Records `bytes` as written over `file` beside its backup; the stamp to
// remember. A file another program saved right after gets a stamp that
// matches no file: the next save asks for it to be opened anew.
platform::FileStamp stamp_as_written(const QString& file, const QByteArray& bytes) {
    return platform::note_rewritten(file, kOriginalsDir, bytes).value_or(platform::FileStamp{});
}

}  // namespace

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
            imagemgr::actions::turn_file(path(), *steps, imagemgr::actions::Backup::Tried, _file.stamp());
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
    // From the check to the record, another rewrite of this file (another
    // process's, another window's) waits, and then finds it changed.
    platform::RewriteLock lock(target);
    if (const QString refused = save_refusal(); !refused.isEmpty()) return platform::Error::worded(refused, path());
    platform::remove_stale_temporaries_beside({target});  // a killed run's leftovers, nothing else
    _ensure_backup_once();
    if (const platform::Status written = lock.commit(bytes); !written)
        return platform::Error::worded(QStringLiteral("Cannot save %1: %2").arg(quoted(path()), written.text()),
                                       path());
    _file.remember(path(), stamp_as_written(target, bytes));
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
    // Checked again under the lock another rewrite of the file would hold.
    platform::RewriteLock lock(on_disk(path()));
    if (_file.changed_on_disk()) return changed();
    const QString backup = get_original_path();
    QFile in(backup);
    if (!in.open(QIODevice::ReadOnly))
        return platform::Error::worded(QStringLiteral("Cannot read the backup %1: %2").arg(quoted(backup), in.errorString()), path());
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return platform::Error::worded(QStringLiteral("Cannot read the backup %1: %2").arg(quoted(backup), in.errorString()), path());
    if (const platform::Status written = lock.commit(bytes); !written)
        return platform::Error::worded(QStringLiteral("Cannot revert %1: %2").arg(quoted(path()), written.text()), path());
    _file.remember(path(), stamp_as_written(on_disk(path()), bytes));
    _undo.clear();
    _tuning = TuningValues();
    _original = QImage();
    _preview = QImage();
    return {};
}
