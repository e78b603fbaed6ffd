#include "app/platform/backups.h"

#include "app/platform/file_kind.h"
#include "app/platform/file_names.h"
#include "app/platform/flushes.h"
#include "app/platform/safe_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace platform {

namespace {

const QString kRecordSuffix = QStringLiteral(".morel_stamp");
const QByteArray kRecordHead = QByteArrayLiteral("morel backup record 1");

void set_error(QString* error, const QString& text) {
    if (error) *error = text;
}

QString quoted(const QString& path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }

// What a record says of the file its backup belongs to. The device is left
// out: it changes when a removable drive is mounted again, the file does not.
struct Record {
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modified_ns = 0;
    QByteArray sha256;  // hex

    bool same_stamp(const FileStamp& s) const {
        return inode == s.identity.inode && size == s.size && modified_ns == s.modified_ns;
    }
};

QByteArray hash_hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The hash of the file's bytes; empty when it cannot be read whole.
QByteArray hash_of_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f) || f.error() != QFileDevice::NoError) return {};
    return hash.result().toHex();
}

std::optional<Record> read_record(const QString& backup) {
    const QString path = backup_record_path(backup);
    // A link or anything odd at the record's place is no record.
    if (QFileInfo(path).isSymLink() || !is_regular_file(path)) return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QList<QByteArray> lines = f.read(4096).split('\n');
    if (lines.isEmpty() || lines.first() != kRecordHead) return std::nullopt;
    Record r;
    bool have_inode = false, have_size = false, have_time = false;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype space = line.indexOf(' ');
        if (space <= 0) continue;
        const QByteArray key = line.left(space), value = line.mid(space + 1);
        bool ok = false;
        if (key == "inode") {
            r.inode = value.toULongLong(&ok);
            have_inode = ok;
        } else if (key == "size") {
            r.size = value.toLongLong(&ok);
            have_size = ok;
        } else if (key == "modified_ns") {
            r.modified_ns = value.toLongLong(&ok);
            have_time = ok;
        } else if (key == "sha256" && value.size() == 64) {
            r.sha256 = value;
        }
    }
    if (!have_inode || !have_size || !have_time) return std::nullopt;
    return r;
}

bool write_record(const QString& backup, const FileStamp& stamp, const QByteArray& sha256, QString* error) {
    QByteArray text = kRecordHead + '\n';
    text += "inode " + QByteArray::number(quint64(stamp.identity.inode)) + '\n';
    text += "size " + QByteArray::number(qint64(stamp.size)) + '\n';
    text += "modified_ns " + QByteArray::number(qint64(stamp.modified_ns)) + '\n';
    if (!sha256.isEmpty()) text += "sha256 " + sha256 + '\n';
    const QString path = backup_record_path(backup);
    if (QFileInfo(path).isSymLink() || (exists_or_link(path) && !is_regular_file(path))) {
        set_error(error, QStringLiteral("backup record is not a regular file: ") + quoted(path));
        return false;
    }
    return commit_file(path, text, CommitMode::Replace, error);
}

// Whether the record beside `backup` describes `file` as it is now (`now`).
// Same stamp, or the same bytes under another stamp (a copy, a drive mounted
// again); the record then takes the new stamp, so the bytes are read once.
bool record_matches(const QString& backup, const QString& file, const FileStamp& now) {
    const std::optional<Record> r = read_record(backup);
    if (!r) return false;
    if (r->same_stamp(now)) return true;
    if (r->size != now.size || r->sha256.isEmpty() || hash_of_file(file) != r->sha256) return false;
    write_record(backup, now, r->sha256, nullptr);
    return true;
}

// Whether what lies at `backup` is a backup: a regular file, not a link
// (whose target could be anything, or nothing).
bool is_backup_at(const QString& backup, QString* error) {
    const QFileInfo info(backup);
    if (info.isSymLink()) {
        set_error(error, QStringLiteral("backup is a symbolic link: ") + quoted(backup));
        return false;
    }
    if (!info.isFile()) {
        set_error(error, QStringLiteral("backup is not a regular file: ") + quoted(backup));
        return false;
    }
    return true;
}

// Moves the backup of another picture to the first free numbered name
// ("a.older-1.jpg", "a.older-2.jpg", ...), never over anything.
bool set_aside(const QString& backup, QString* error) {
    const QFileInfo info(backup);
    const QString name = info.fileName();
    const QString stem = file_stem(name), suffix = file_suffix(name);
    for (int n = 1; n < 100000; ++n) {
        const QString older =
            info.dir().filePath(stem + QStringLiteral(".older-") + QString::number(n) + suffix);
        if (exists_or_link(older)) continue;
        QString cause;
        int err = 0;
        if (rename_no_replace(backup, older, &cause, &err)) {
            flush_folder(info.absolutePath());
            return true;
        }
        if (err != EEXIST) {
            set_error(error, QStringLiteral("could not keep the older backup: ") + cause);
            return false;
        }
    }
    set_error(error, QStringLiteral("no free name for the older backup of ") + quoted(backup));
    return false;
}

// The folder for backups beside `file`, made when missing; empty on failure.
QString backup_folder(const QString& file, const QString& folder_name, QString* error) {
    const QString folder = QFileInfo(file).dir().filePath(folder_name);
    if (QFileInfo(folder).isSymLink()) {
        set_error(error, QStringLiteral("backup folder is a symbolic link: ") + quoted(folder));
        return {};
    }
    if (!make_dirs(folder, error)) return {};
    return folder;
}

}  // namespace

QString backup_path(const QString& file, const QString& folder_name) {
    if (file.isEmpty()) return {};
    const QFileInfo info(file);
    return info.dir().filePath(folder_name) + QLatin1Char('/') + info.fileName();
}

QString backup_record_path(const QString& backup) { return backup + kRecordSuffix; }

QString backup_once_into(const QString& file, const QString& folder_name, QString* error) {
    if (backup_folder(file, folder_name, error).isEmpty()) return {};
    const QString backup = backup_path(file, folder_name);
    const std::optional<FileStamp> now = file_stamp(file);
    if (exists_or_link(backup)) {
        if (!is_backup_at(backup, error)) return {};
        if (now && record_matches(backup, file, *now)) return backup;
        if (!now) {
            // Nothing to back up; the backup there stays for what it belongs to.
            set_error(error, QStringLiteral("cannot read ") + quoted(file));
            return {};
        }
        if (!set_aside(backup, error)) return {};
    }
    // Whole or not at all, never over anything (a link at `backup` included),
    // with the file's bytes, permissions and modification time.
    if (!copy_file(file, backup, CommitMode::NoReplace, error)) {
        QString meanwhile;
        // Made meanwhile by another run, which writes its record; otherwise
        // the copy's own cause stands.
        if (exists_or_link(backup) && is_backup_at(backup, &meanwhile)) return backup;
        return {};
    }
    // The record of the file as it was copied (the copy fails when the file
    // changes while it is read). A file changed since gets no record: its
    // next rewrite keeps a fresh backup.
    if (now && file_stamp(file) == now) {
        const QByteArray hash = hash_of_file(backup);
        if (!hash.isEmpty()) write_record(backup, *now, hash, nullptr);
    }
    return backup;
}

std::optional<FileStamp> note_rewritten(const QString& file, const QString& folder_name, const QByteArray& bytes) {
    // The stamp stands for the very bytes written: a file another program
    // saved meanwhile must not pass for ours.
    const QByteArray hash = hash_hex(bytes);
    const std::optional<FileStamp> now = file_stamp(file);
    if (!now || hash_of_file(file) != hash || file_stamp(file) != now) return std::nullopt;
    const QString backup = backup_path(file, folder_name);
    if (QFileInfo(QFileInfo(backup).absolutePath()).isSymLink()) return now;
    if (exists_or_link(backup) && is_backup_at(backup, nullptr)) write_record(backup, *now, hash, nullptr);
    return now;
}

QString matching_backup(const QString& file, const QString& folder_name) {
    const QString backup = backup_path(file, folder_name);
    if (backup.isEmpty() || QFileInfo(QFileInfo(backup).absolutePath()).isSymLink()) return {};
    if (!exists_or_link(backup) || !is_backup_at(backup, nullptr)) return {};
    const std::optional<FileStamp> now = file_stamp(file);
    if (!now || !record_matches(backup, file, *now)) return {};
    return backup;
}

}  // namespace platform
