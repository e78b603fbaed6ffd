#pragma once
// The image manager's persisted state: the library root and the No-Scan
// folders, kept in paths::IMAGE_MANAGER_STATE_FILE (the program's state
// folder). Interface thread only; the file is not locked and the last writer
// wins.
#include <QSet>
#include <QString>
#include <QStringList>

namespace imagemgr {

// The platform form of a path, made from its text alone: repeated separators
// and "." components dropped, no trailing separator; ".." and letter case
// kept (unlike QDir::cleanPath). Empty text gives ".".
QString platform_form(const QString& path);

// The form under which two folders are the same No-Scan folder: absolute,
// "." and ".." resolved, no trailing separator, compared by the platform's
// path identity (exact on Linux, case-folded on Windows). Never looks at
// the disk. The feed, the tree and the search compare through it too.
QString _norm_path(const QString& p);

// "Pictures" in the home folder when an entry of that name exists, else the
// home folder.
QString _default_library_root();

// The state file's path; creates its folder (and parents). Throws
// std::runtime_error naming the folder when it cannot be made.
QString _app_state_path();

struct ImageManagerState {
    QString library_root;
    QStringList noscan_paths;
    // Whether the start-up seeding has run in this process; never stored.
    bool defaults_seeded = false;

    // The stored record, or the defaults (default root, empty list) when the
    // file is missing or unreadable (not JSON, a byte-order mark, not an
    // object). A "library_root" that is not a non-empty text gives the
    // default root; a "noscan_paths" that is not a non-empty array gives an
    // empty list (its non-text elements are dropped). Writes nothing.
    static ImageManagerState load();

    // Writes exactly {"library_root", "noscan_paths"} (indent 2, non-ASCII as
    // \u escapes, no final newline) through a temporary sibling renamed into
    // place. Throws std::runtime_error naming the file and the cause.
    void save() const;

    // Every member of noscan_paths in platform form.
    QSet<QString> noscan_set() const;
};

}  // namespace imagemgr
