/*
 * Packs the result of one stat call into values that callers can compare with ==.
 */
#include "app/platform/file_identity.h"

#include <QFile>

#include <sys/stat.h>

namespace platform {

std::optional<FileIdentity> file_identity(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<FileStamp> file_stamp(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    // Widened to 64 bits before multiplying, so the nanoseconds fit: 2 s and 5 ns give 2000000005.
    // Identity, size and time come from the same call.
    return FileStamp{{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
                     static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace platform
