#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// Whether committing a file may replace one already at its path.
enum class CommitMode { Replace, NoReplace };

// The one way a user's file is created or replaced with whole contents in
// memory: the bytes go to a temporary sibling, are flushed to disk, the file
// is renamed into place (replacing or not, as `mode` says) and the folder is
// flushed. After a crash the file is the old one or the new one, never empty
// or partial. On failure nothing at `path` changed and `error` names the file
// and the system's cause.
bool commit_file(const QString& path, const QByteArray& data, CommitMode mode, QString* error = nullptr);

// Replaces the whole file at `path` with `data` in one step: the bytes go to a
// temporary sibling, are flushed to disk and then renamed over the target, so
// readers see either the old or the new content. On failure the target is
// untouched, `error` (when given) names the cause, and false is returned.
bool write_file_atomic(const QString& path, const QByteArray& data, QString* error = nullptr);

// Same as write_file_atomic, but through the named temporary file `tmp_path`
// (which must lie in the target's folder). A temporary file left by a failed
// move stays until the next write replaces it.
bool write_file_via_temp(const QString& path, const QString& tmp_path, const QByteArray& data,
                         QString* error = nullptr);

// Renames `from` to `to` without ever replacing an existing `to`: the check and
// the rename are one step. Fails (with the cause in `error`) when `to` exists.
bool rename_no_replace(const QString& from, const QString& to, QString* error = nullptr);

// Moves `from` over `to` in one step, replacing an existing `to`. Used to put
// a completed temporary file in place. On failure `cause` (when given) holds
// the system's reason alone, so the caller can name the file its own way.
bool rename_replace(const QString& from, const QString& to, QString* cause = nullptr);

// Creates `path` and every missing parent. An existing folder is no error.
bool make_dirs(const QString& path, QString* error = nullptr);

// Text of the last operating-system error, for messages.
QString last_os_error();

}  // namespace platform
