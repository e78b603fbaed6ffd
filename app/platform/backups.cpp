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

Status write_record(const QString& backup, const FileStamp& stamp, const QByteArray& sha256) {
    QByteArray text = kRecordHead + '\n';
    text += "inode " + QByteArray::number(quint64(stamp.identity.inode)) + '\n';
    text += "size " + QByteArray::number(qint64(stamp.size)) + '\n';
    text += "modified_ns " + QByteArray::number(qint64(stamp.modified_ns)) + '\n';
    if (!sha256.isEmpty()) text += "sha256 " + sha256 + '\n';
    const QString path = backup_record_path(backup);
    if (QFileInfo(path).isSymLink() || (exists_or_link(path) && !is_regular_file(path))) {
        return Error::worded(QStringLiteral("backup record is not a regular file: ") + quoted(path), path);
    }
    return commit_file(path, text, CommitMode::Replace);
}

// Whether the record beside `backup` describes `file` as it is now (`now`).
// Same stamp, or the same bytes under another stamp (a copy, a drive mounted
// again); the record then takes the new stamp, so the bytes are read once.
bool record_matches(const QString& backup, const QString& file, const FileStamp& now) {
    const std::optional<Record> r = read_record(backup);
    if (!r) return false;
    if (r->same_stamp(now)) return true;
    if (r->size != now.size || r->sha256.isEmpty() || hash_of_file(file) != r->sha256) return false;
    (void)write_record(backup, now, r->sha256);  // a missing record costs a fresh backup only
    return true;
}

// Whether what lies at `backup` is a backup: a regular file, not a link
// (whose target could be anything, or nothing).
Status is_backup_at(const QString& backup) {
    const QFileInfo info(backup);
    if (info.isSymLink()) return Error::worded(QStringLiteral("backup is a symbolic link: ") + quoted(backup), backup);
    if (!info.isFile()) return Error::worded(QStringLiteral("backup is not a regular file: ") + quoted(backup), backup);
    return {};
}

// Moves the backup of another picture to the first free numbered name
// ("a.older-1.jpg", "a.older-2.jpg", ...), never over anything.
Status set_aside(const QString& backup) {
    const QFileInfo info(backup);
    const QString name = info.fileName();
    const QString stem = file_stem(name), suffix = file_suffix(name);
    for (int n = 1; n < 100000; ++n) {
        const QString older =
            info.dir().filePath(stem + QStringLiteral(".older-") + QString::number(n) + suffix);
        if (exists_or_link(older)) continue;
        int err = 0;
        const Status moved = rename_no_replace(backup, older, &err);
        if (moved) {
            flush_folder(info.absolutePath());
            return {};
        }
        if (err != EEXIST)
            return Error::worded(QStringLiteral("could not keep the older backup: ") + moved.text(), backup);
    }
    return Error::worded(QStringLiteral("no free name for the older backup of ") + quoted(backup), backup);
}

// The folder for backups beside `file`, made when missing.
Status make_backup_folder(const QString& file, const QString& folder_name) {
    const QString folder = QFileInfo(file).dir().filePath(folder_name);
    if (QFileInfo(folder).isSymLink())
        return Error::worded(QStringLiteral("backup folder is a symbolic link: ") + quoted(folder), folder);
    return make_dirs(folder);
}

}  // namespace

QString backup_path(const QString& file, const QString& folder_name) {
    if (file.isEmpty()) return {};
    const QFileInfo info(file);
    return info.dir().filePath(folder_name) + QLatin1Char('/') + info.fileName();
}

QString backup_record_path(const QString& backup) { return backup + kRecordSuffix; }

Result<QString> backup_once_into(const QString& file, const QString& folder_name) {
    if (const Status folder = make_backup_folder(file, folder_name); !folder) return folder.error();
    const QString backup = backup_path(file, folder_name);
    const std::optional<FileStamp> now = file_stamp(file);
    if (exists_or_link(backup)) {
        if (const Status there = is_backup_at(backup); !there) return there.error();
        if (now && record_matches(backup, file, *now)) return backup;
        // Nothing to back up; the backup there stays for what it belongs to.
        if (!now) return Error::worded(QStringLiteral("cannot read ") + quoted(file), file);
        if (const Status aside = set_aside(backup); !aside) return aside.error();
    }
    // Whole or not at all, never over anything (a link at `backup` included),
    // with the file's bytes, permissions and modification time.
    if (const Status copied = copy_file(file, backup, CommitMode::NoReplace); !copied) {
        // Made meanwhile by another run, which writes its record; otherwise
        // the copy's own cause stands.
        if (exists_or_link(backup) && is_backup_at(backup).ok()) return backup;
        return copied.error();
    }
    // The record of the file as it was copied (the copy fails when the file
    // changes while it is read). A file changed since gets no record: its
    // next rewrite keeps a fresh backup.
    if (now && file_stamp(file) == now) {
        const QByteArray hash = hash_of_file(backup);
        if (!hash.isEmpty()) (void)write_record(backup, *now, hash);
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
    if (exists_or_link(backup) && is_backup_at(backup).ok()) (void)write_record(backup, *now, hash);
    return now;
}

QString matching_backup(const QString& file, const QString& folder_name) {
    const QString backup = backup_path(file, folder_name);
    if (backup.isEmpty() || QFileInfo(QFileInfo(backup).absolutePath()).isSymLink()) return {};
    if (!exists_or_link(backup) || !is_backup_at(backup).ok()) return {};
    const std::optional<FileStamp> now = file_stamp(file);
    if (!now || !record_matches(backup, file, *now)) return {};
    return backup;
}

}  // namespace platform
