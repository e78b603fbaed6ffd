#include "app/platform/file_identity.h"

#include <QFile>

#include <sys/stat.h>

namespace platform {

std::optional<FileIdentity> file_identity(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace platform
