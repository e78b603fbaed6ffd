#pragma once
// Moving, copying and removing a user's files one at a time, with every
// failure described the same way: the error's kind, then its number and the
// system's text in brackets, e.g. IsADirectory(21, 'Is a directory').
// A copy never appears half-written: it goes to a hidden temporary beside
// the target (kernel copy, times and mode kept, flushed, its size checked)
// and is renamed into place at the end; a failed copy leaves no trace.
#include <QString>

namespace platform {

// The description of an operating-system error number.
QString os_error_text(int err);

enum class TargetMode { NoReplace, Overwrite };

// Unlinks a file (or a link); a folder, even an empty one, is refused.
bool remove_file(const QString& path, QString* error = nullptr);

// One-step rename that never replaces an existing `to`.
bool rename_file_no_replace(const QString& from, const QString& to, QString* error = nullptr);

// Copies `from` to `to`, keeping its modification time and mode. NoReplace
// creates the target exclusively; Overwrite renames the complete copy over
// an existing target (which stays as it was if the copy fails).
bool copy_file_keep(const QString& from, const QString& to, TargetMode mode, QString* error = nullptr);

// Moves `from` to `to`: a rename on one volume; across volumes a complete
// copy first (as copy_file_keep), and only then the source is unlinked. On
// any failure the source stays and no partial copy is left.
bool move_file(const QString& from, const QString& to, TargetMode mode, QString* error = nullptr);

// True when both paths name one file (device and inode, links followed).
bool same_file(const QString& a, const QString& b);

// True when `path` lies on the volume of `folder` (so a move is a rename).
bool same_volume(const QString& path, const QString& folder);

namespace testing {
// Makes every copy fail after its bytes are written, before the rename.
void fail_copies(bool on);
// Leaves out the flushes, to measure what they cost (benchmarks only).
void skip_flush(bool on);
}  // namespace testing

}  // namespace platform
