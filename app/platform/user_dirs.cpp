/*
 * Works out the per-user base folders from environment variables. env_dir reads and normalises one
 * value; xdg_dir uses it when absolute and otherwise falls back to a folder under the home. The
 * two earlier-version lookups accept a relative value as well, and take the XDG result when their
 * variable is unset or empty.
 */
#include "app/platform/user_dirs.h"

#include <QDir>

namespace platform {

namespace {

QString env_dir(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString() : QDir::cleanPath(value);
}

// A relative value is not valid for the XDG variables and is ignored.
QString xdg_dir(const char* name, const char* under_home) {
    const QString dir = env_dir(name);
    if (!dir.isEmpty() && QDir::isAbsolutePath(dir)) return dir;
    return QDir(home_dir()).filePath(QString::fromLatin1(under_home));
}

}  // namespace

QString home_dir() {
    return QDir::homePath();
}

QString config_home() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }
QString state_home() { return xdg_dir("XDG_STATE_HOME", ".local/state"); }
QString cache_home() { return xdg_dir("XDG_CACHE_HOME", ".cache"); }
QString data_home() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }

QString earlier_roaming_base_dir() {
    const QString dir = env_dir("APPDATA");
    return dir.isEmpty() ? config_home() : dir;
}

QString earlier_local_base_dir() {
    const QString dir = env_dir("LOCALAPPDATA");
    return dir.isEmpty() ? data_home() : dir;
}

}  // namespace platform
