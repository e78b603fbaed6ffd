/*
 * Writes a ZIP archive through libzip, but keeps the output file in its own hands. write_zip opens
 * a Sink on the target, hands libzip a source whose callback is sink_callback, and queues one
 * entry per file. The real work happens in zip_close, which reads the files and sends the archive
 * bytes back through the callback; its commit command is what puts the archive in place. Errors
 * travel as exceptions on this side and as codes plus a stored text on libzip's side.
 */
#include "app/core/zip_export.h"

#include "app/platform/safe_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace zip_export {

namespace {

[[noreturn]] void fail(const QString& what, const QString& cause) {
    throw std::runtime_error((what + QStringLiteral(": ") + cause).toStdString());
}

// The archive's bytes go into a PendingFile: libzip writes through this
// source, and its commit puts the archive in place.
struct Sink {
    platform::PendingFile file;
    zip_error_t error;
    QString failure;  // our own text of a failed write or commit
    explicit Sink(const QString& target) : file(target) { zip_error_init(&error); }
    ~Sink() { zip_error_fini(&error); }

    // Returns -1 in every case, so a callback branch can return it directly. Only the first
    // failure's text is kept, since later ones tend to follow from it; the bare cause is preferred
    // because write_zip adds the path itself.
    zip_int64_t set_failed(int zip_code, int sys_code) {
        zip_error_set(&error, zip_code, sys_code);
        if (failure.isEmpty()) failure = file.cause().isEmpty() ? file.error() : file.cause();
        return -1;
    }
};

// libzip drives the sink through this one function, with `user` being the Sink. A negative result
// means failure, and libzip then fetches the details with ZIP_SOURCE_ERROR, so a failing branch
// records them in sink->error first.
zip_int64_t sink_callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* sink = static_cast<Sink*>(user);
    const int fd = sink->file.handle();
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                              ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    // libzip takes ZIP_ER_READ together with ENOENT as "does not exist yet", not as a real read
    // error, and ZIP_CREATE then lets it start an empty archive.
    case ZIP_SOURCE_STAT:
        // A new archive: there is nothing to read yet.
        zip_error_set(&sink->error, ZIP_ER_READ, ENOENT);
        return -1;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&sink->error, data, len);
    // Nothing to do for these: the file has been open since the Sink was built, and the Sink
    // belongs to write_zip, so FREE must not delete it.
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_BEGIN_WRITE:
        return 0;
    case ZIP_SOURCE_WRITE:
        if (!sink->file.write(static_cast<const char*>(data), static_cast<qint64>(len)))
            return sink->set_failed(ZIP_ER_WRITE, errno);
        return static_cast<zip_int64_t>(len);
    case ZIP_SOURCE_TELL_WRITE: {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        return at < 0 ? sink->set_failed(ZIP_ER_TELL, errno) : at;
    }
    // libzip seeks back to fill in sizes and checksums of entries already written, so the file
    // must be seekable.
    case ZIP_SOURCE_SEEK_WRITE: {
        auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &sink->error);
        if (!args) return -1;
        const int whence = args->whence == SEEK_SET ? SEEK_SET : args->whence == SEEK_CUR ? SEEK_CUR : SEEK_END;
        return ::lseek(fd, args->offset, whence) < 0 ? sink->set_failed(ZIP_ER_SEEK, errno) : 0;
    }
    // Reached from zip_close once the archive has been written; until this succeeds nothing is put
    // at the target path.
    case ZIP_SOURCE_COMMIT_WRITE:
        if (!sink->file.commit(platform::CommitMode::Replace)) return sink->set_failed(ZIP_ER_WRITE, EIO);
        return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
        sink->file.discard();
        return 0;
    default:
        zip_error_set(&sink->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

}  // namespace

QString archive_path(const QString& project_root, const QString& folder_name, const QString& stamp) {
    return QDir(project_root).filePath(QStringLiteral("export_") + folder_name + QLatin1Char('_') + stamp +
                                       QStringLiteral(".zip"));
}

void write_zip(const QString& path, const QStringList& files, const Progress& progress, const Cancel& cancel) {
    // Must outlive `archive`: libzip holds a pointer to it and may still call back during
    // zip_close and zip_discard.
    Sink sink(path);
    if (!sink.file.is_open()) fail(path, sink.file.cause());

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(sink_callback, &sink, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    if (!archive) {
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        // The archive takes over the source only when opening succeeds, so after a failed open it
        // is still ours to free.
        if (source) zip_source_free(source);
        fail(path, text);
    }
    zip_error_fini(&error);

    // Reads the error out of the archive, so it has to be called before zip_discard; fail() builds
    // its text before the handler below runs.
    const auto zip_cause = [&] { return QString::fromUtf8(zip_strerror(archive)); };
    try {
        // libzip opens the files only at the end; name every unreadable one now.
        QStringList unreadable;
        for (const QString& file : files) {
            if (QFile probe(file); !probe.open(QIODevice::ReadOnly))
                unreadable << platform::Error(file, probe.errorString()).text();
        }
        if (!unreadable.isEmpty()) throw std::runtime_error(unreadable.join(QLatin1Char('\n')).toStdString());
        // Both callbacks get the address of the caller's function object, which stays valid
        // because zip_close runs before write_zip returns. The 0.01 asks for a report about once
        // per percent.
        if (progress)
            zip_register_progress_callback_with_state(
                archive, 0.01, [](zip_t*, double share, void* user) { (*static_cast<const Progress*>(user))(share); },
                nullptr, const_cast<Progress*>(&progress));
        if (cancel)
            zip_register_cancel_callback_with_state(
                archive, [](zip_t*, void* user) { return (*static_cast<const Cancel*>(user))() ? 1 : 0; }, nullptr,
                const_cast<Cancel*>(&cancel));
        for (const QString& file : files) {
            zip_source_t* entry = zip_source_file(archive, QFile::encodeName(file).constData(), 0, -1);
            if (!entry) fail(file, zip_cause());
            const QByteArray name = QFileInfo(file).fileName().toUtf8();
            // Entries carry the bare name, so with a/1.jpg and b/1.jpg in the list
            // ZIP_FL_OVERWRITE makes the later file replace the earlier one. On success the
            // archive owns `entry`; on failure it must be freed here.
            const zip_int64_t index = zip_file_add(archive, name.constData(), entry, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index < 0) {
                zip_source_free(entry);
                fail(file, zip_cause());
            }
            // The final 0 selects the default compression level.
            if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) < 0)
                fail(file, zip_cause());
        }
        // The files are read here, while the archive is written.
        if (zip_close(archive) < 0) {
            // Asked again to tell a cancelled export from a failed one. Otherwise the sink's own
            // text comes first, as it names the cause of a failed write better than libzip's
            // general message.
            if (cancel && cancel()) fail(path, QStringLiteral("export cancelled"));
            fail(path, sink.failure.isEmpty() ? zip_cause() : sink.failure);
        }
    } catch (...) {  // fail() above, the caller's cancel test or an allocation: the archive goes either way
        zip_discard(archive);
        sink.file.discard();
        throw;
    }
}

}  // namespace zip_export
