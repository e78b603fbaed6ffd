#include "app/platform/user_dirs.h"

#include <QDir>

namespace platform {

namespace {

QString env_dir(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString() : QDir::cleanPath(value);
}

}  // namespace

QString home_dir() {
    return QDir::homePath();
}

QString roaming_base_dir() {
    QString dir = env_dir("APPDATA");
    if (dir.isEmpty()) dir = env_dir("XDG_CONFIG_HOME");
    if (dir.isEmpty()) dir = QDir(home_dir()).filePath(".config");
    return dir;
}

QString local_base_dir() {
    QString dir = env_dir("LOCALAPPDATA");
    if (dir.isEmpty()) dir = env_dir("XDG_DATA_HOME");
    if (dir.isEmpty()) dir = QDir(home_dir()).filePath(".local/share");
    return dir;
}

}  // namespace platform
