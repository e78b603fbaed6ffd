#include "app/platform/dir_reader.h"

#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

FsStatus fail(int err, const QByteArray& path, QString* error) {
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(err)) + QStringLiteral(": '") + decode_file_name(path) +
                 QLatin1Char('\'');
    return (err == EACCES || err == EPERM) ? FsStatus::PermissionDenied : FsStatus::Failed;
}

struct DirCloser {
    DIR* d;
    ~DirCloser() { closedir(d); }
};

}  // namespace

FsStatus DirReader::list(const QByteArray& dir, std::vector<DirListEntry>& out, QString* error) const {
    out.clear();
    DIR* d = opendir(dir.constData());
    if (!d) return fail(errno, dir, error);
    const DirCloser closer{d};
    for (;;) {
        errno = 0;
        const dirent* e = readdir(d);
        if (!e) {
            if (errno != 0) return fail(errno, dir, error);
            break;
        }
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        DirListEntry entry;
        entry.name = QByteArray(n);
        if (e->d_type != DT_UNKNOWN) {
            entry.is_dir = e->d_type == DT_DIR;
        } else {
            // Some file systems leave the type out of the listing.
            struct stat st;
            if (fstatat(dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                QByteArray path = dir;
                if (!path.endsWith('/')) path += '/';
                return fail(errno, path + entry.name, error);
            }
            entry.is_dir = S_ISDIR(st.st_mode);
        }
        out.push_back(std::move(entry));
    }
    return FsStatus::Ok;
}

FsStatus DirReader::stat(const QByteArray& path, EntryStat& out, QString* error) const {
    struct statx sx;
    if (statx(AT_FDCWD, path.constData(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return fail(errno, path, error);
    out.size = static_cast<qint64>(sx.stx_size);
    out.modified = sx.stx_mtime.tv_sec;
    out.created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
    return FsStatus::Ok;
}

const DirReader& system_dir_reader() {
    static const DirReader reader;
    return reader;
}

namespace {
// Decodes `bytes` as UTF-8; false when they are not well-formed.
bool decode_utf8(QByteArrayView bytes, QString& out) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = decoder(bytes);
    return !decoder.hasError();
}
}  // namespace

QString decode_file_name(const QByteArray& name) {
    QString text;
    if (decode_utf8(name, text)) return text;
    // Slow path: keep every well-formed sequence, escape the other bytes.
    text.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(name.constData());
    const qsizetype n = name.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        QString piece;
        if (len > 0 && i + len <= n && decode_utf8(QByteArrayView(name.constData() + i, len), piece)) {
            text += piece;
        } else {
            text += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
            len = 1;
        }
        i += len;
    }
    return text;
}

}  // namespace platform
