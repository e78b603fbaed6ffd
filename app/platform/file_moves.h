#pragma once
// Moving, copying and removing a user's files, one or many at a time, with
// every failure described the same way: the error's kind, then its number and
// the system's text in brackets, e.g. IsADirectory(21, 'Is a directory').
// A copy never appears half-written: it goes through the platform's durable
// commit (an unnamed temporary, or a short-named one its writer holds locked;
// kernel copy, times and mode kept, its size checked, flushed) and is put in
// place at the end; a failed or killed copy leaves no trace.
#include "app/platform/error.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

// The description of an operating-system error number.
QString os_error_text(int err);

enum class TargetMode { NoReplace, Overwrite };

// Unlinks a file (or a link); a folder, even an empty one, is refused.
Status remove_file(const QString& path);

// rename_no_replace with the error described as os_error_text does.
Status rename_file_no_replace(const QString& from, const QString& to);

// Copies `from` to `to`, keeping its modification time and mode. NoReplace
// never replaces anything at `to`; Overwrite puts the complete copy over an
// existing file (which stays as it was if the copy fails).
Status copy_file_keep(const QString& from, const QString& to, TargetMode mode);

// Moves `from` to `to`: a rename on one volume; across volumes a complete,
// flushed copy first (as copy_file_keep), and only then the source is
// removed. A source whose folder does not allow its removal is refused before
// anything is copied or replaced; should the removal still fail afterwards,
// both files stay and the error says "copied; the original could not be
// removed: " and the cause. A source changed after it was copied (saved anew
// by another program) is not removed either: "copied; the original was kept: "
// and the cause. On any other failure the source stays and no partial copy is
// left. A source that is no regular file (a FIFO, a device) is never copied.
// With NoReplace a target already there holding the source's very bytes (a
// move killed after its copy) finishes the move: the source is removed after
// that check. Any other file there fails the move, both files kept: "a
// different file already exists at '<target>'; both were kept" (a copy: "a
// file already exists at '<target>'").
Status move_file(const QString& from, const QString& to, TargetMode mode);

// One file of a run of moves or copies.
struct FileTransfer {
    QString from;
    QString to;
    TargetMode mode = TargetMode::NoReplace;
};

// How one item of a run went: empty when the run was cancelled before it;
// a failure's cause as move_file and copy_file_keep describe it, its path
// the item's source.
using TransferOutcome = std::optional<Status>;

// Optional watch over a run: `progress(done, total)` runs on the calling
// thread after each group of files; once `cancel` is raised no further file
// starts, and the files in flight finish.
struct TransferControl {
    std::function<void(int done, int total)> progress;
    const std::atomic<bool>* cancel = nullptr;
};

// Moves or copies every item as move_file or copy_file_keep would, as one
// group commit: the copies of a group are written by a few workers (never a
// thread per file), flushed together, put in place one by one, each target
// folder flushed once; a move's source is removed only after that. A kill at
// any moment leaves every file whole at its source or its target. Items
// sharing a source or target run in list order. One outcome per item.
std::vector<TransferOutcome> transfer_files(const std::vector<FileTransfer>& items, bool moving,
                                            const TransferControl& control = {});

// True when `a` and `b` are two regular files (neither a link, not one file
// under two names) holding the very same bytes.
bool same_content(const QString& a, const QString& b);

// True when both paths name one file (device and inode, links followed).
bool same_file(const QString& a, const QString& b);

// True when `path` lies on the volume of `folder` (so a move is a rename).
bool same_volume(const QString& path, const QString& folder);

namespace testing {
// Makes every copy fail after its bytes are written, before it is put in place.
void fail_copies(bool on);
// Makes the removal of a move's source fail with `err` (0: off): at the check
// made before anything is copied when `at_check`, else at the removal itself.
void refuse_source_removal(int err, bool at_check);
}  // namespace testing

}  // namespace platform
