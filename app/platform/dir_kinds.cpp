/*
 * Lists one folder's entries with their names, kinds and whether they are links, without
 * descending. list_entry_kinds trusts the type readdir reports and asks fstatat, through the open
 * folder, only for links and unknown types; name_text turns the raw names into text.
 */
#include "app/platform/dir_kinds.h"

#include "app/platform/file_names.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

EntryKind kind_of_mode(mode_t mode) {
    if (S_ISDIR(mode)) return EntryKind::Dir;
    if (S_ISREG(mode)) return EntryKind::File;
    return EntryKind::Other;
}

// The kind of one entry through the open folder, links followed.
EntryKind stat_kind(int dir_fd, const char* name, int flags) {
    struct stat st {};
    if (fstatat(dir_fd, name, &st, flags) != 0) return EntryKind::Other;
    return kind_of_mode(st.st_mode);
}

// The name as text, and whether that text gives the same bytes back.
QString name_text(const char* name, bool& decodable) {
    // Not a copy: the bytes belong to the directory entry and last only until the next readdir.
    const QByteArray bytes = QByteArray::fromRawData(name, qsizetype(std::strlen(name)));
    // Plain ASCII reads the same in every encoding: no round trip (a folder
    // of 20,000 files spent most of its listing on it).
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        decodable = true;
        return QString::fromLatin1(bytes);
    }
    const QString text = QFile::decodeName(bytes);
    decodable = QFile::encodeName(text) == bytes;
    return decodable ? text : escaped_file_name(bytes);
}

}  // namespace

bool list_entry_kinds(const QString& dir, std::vector<KindEntry>& out) {
    out.clear();
    const QByteArray encoded = QFile::encodeName(dir.isEmpty() ? QStringLiteral(".") : dir);
    const int fd = open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // On success the stream owns fd, which stays usable for fstatat until closedir closes it; only
    // a failure needs close.
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return false;
    }
    bool ok = true;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno tells them apart. After
        // an error, the entries read so far stay in out.
        errno = 0;
        const dirent* e = readdir(d);
        if (!e) {
            ok = errno == 0;
            break;
        }
        const char* name = e->d_name;
        // Skips "." and ".." only; other names with a leading dot are listed.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        KindEntry entry;
        entry.name = name_text(name, entry.decodable);
        switch (e->d_type) {
            case DT_DIR: entry.kind = EntryKind::Dir; break;
            case DT_REG: entry.kind = EntryKind::File; break;
            case DT_LNK:
                entry.is_link = true;
                // Flag 0 follows the link, so a dangling one becomes Other.
                entry.kind = stat_kind(fd, name, 0);
                break;
            case DT_UNKNOWN: {
                // Some file systems report no type, so the entry itself is examined first, then
                // its target if it is a link.
                struct stat st {};
                if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    entry.is_link = S_ISLNK(st.st_mode);
                    entry.kind = entry.is_link ? stat_kind(fd, name, 0) : kind_of_mode(st.st_mode);
                }
                break;
            }
            default: entry.kind = EntryKind::Other; break;
        }
        out.push_back(std::move(entry));
    }
    closedir(d);
    return ok;
}

}  // namespace platform
