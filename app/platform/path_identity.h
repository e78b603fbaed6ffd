#pragma once
#include <QString>

namespace platform {

// True when file names compare without regard to letter case on this platform
// (Windows); false on Linux, where "X.jpg" and "x.jpg" are two files.
constexpr bool file_names_fold_case() {
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

// The form of a path under which two spellings of one file compare equal:
// the cleaned absolute path, case-folded only where the platform folds case.
QString path_key(const QString& path);

// True when the two paths name the same file by the platform's rules.
bool same_path(const QString& a, const QString& b);

// Compares two file names the way the platform's file system does.
bool same_file_name(const QString& a, const QString& b);

}  // namespace platform
