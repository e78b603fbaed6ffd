#pragma once
// Rename engine of the advanced rename tool: the plan of renames, the
// collision check, applying a plan with its undo log, and the undo. No user
// interface; everything runs synchronously on the caller's thread and keeps
// no state between calls. The name operations live in bulk_rename_ops.h.
//
// A rename never replaces an existing file, not even through the temporary
// name of a case-only rename: a target that appears after the check makes
// that one rename fail with a message.
#include "app/core/json_text.h"
#include "tools/bulk_rename_ops.h"
#include "tools/rename_undo.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace bulk_rename {

// File-name prefix of this tool's undo logs ("rename_undo_20240131_235959.json").
inline const QString UNDO_LOG_PREFIX = QStringLiteral("rename_undo_");

// One planned rename: the path as the caller listed it (folder text joined
// with the file name, not resolved) and the same folder joined with the new name.
using RenamePair = rename_undo::RenamePair;

struct CollisionResult {
    // Duplicate targets first, then existing targets, each in pair order.
    QList<platform::Error> errors;
};

struct ApplyResult {
    int count = 0;                   // files renamed
    // Path of the undo log, when anything was renamed. With undo_log_error:
    // the log written before the first rename, while it is still there.
    std::optional<QString> undo_log;
    QList<platform::Error> errors;   // collisions or refusals, or one per failed rename
    // Files were renamed but their undo log could not be completed: the
    // renames stay made ("Renamed N file(s), but the undo log could not be
    // written: <cause>").
    std::optional<platform::Error> undo_log_error;
};

struct UndoResult {
    int count = 0;                  // files moved back
    QList<platform::Error> errors;  // in the order met (last rename first)
    // The old paths (as the log gives them, in the order met) of entries
    // whose file already stands at its old name and no longer at its new
    // one: undone before, or never renamed by a batch cut short. Nothing to
    // undo there; not errors.
    QStringList already_undone;
};

// One pair per file, in the given order; `index` for numbering is the
// position in `files`. Reads `new_ext` from `params` (the forced extension)
// besides what the kind reads; the kind "normalize_ext" normalises the
// extension instead. An error, and no plan, when a new name is
// empty, ".", "..", or holds a path separator or a control character, or when
// a file's own name holds a control character (the undo could not restore it).
platform::Result<QList<RenamePair>> build_preview(const QStringList& files, const QString& op, const Params& params);

// The names found in each folder the check below read, by folder text.
using FolderListings = QHash<QString, QSet<QString>>;

// Duplicate targets (by lower-cased file name) and targets that exist on disk
// and are not the source itself. Never touches the disk beyond looking.
// `listings`, when given, supplies and receives the folders' names: a caller
// checking one folder again and again keeps them only while the folder is
// unchanged on disk.
CollisionResult detect_collisions(const QList<RenamePair>& pairs, FolderListings* listings = nullptr);

// The `logs` folder inside `base_folder`, created with its parents when
// missing; an error when it cannot be made.
platform::Result<QString> ensure_logs_dir(const QString& base_folder);

// Writes one undo log for `pairs_applied` with `meta` (an object; anything
// else is written as {}) into the logs folder of `base_folder`, named
// `prefix` + local time "yyyyMMdd_HHmmss" + ".json"; a name already taken gets
// "_1", "_2", ... before ".json". The file appears whole or not at all.
// Returns its path, or the error.
platform::Result<QString> write_undo_log(const QString& base_folder, const QList<RenamePair>& pairs_applied,
                       const json_text::Json& meta, const QString& prefix = UNDO_LOG_PREFIX);

// The most recently modified `prefix`*.json file directly inside the logs
// folder of `base_folder`, or none. Creates nothing.
std::optional<QString> find_latest_undo_log(const QString& base_folder, const QString& prefix = UNDO_LOG_PREFIX);

// Refuses pairs the undo would refuse (count 0, no log, one "Refused" message
// each), checks the pairs with detect_collisions (refused alike), then writes the undo log with every pair whose name changes
// before the first rename (cannot: count 0, one message, nothing renamed),
// renames them, and rewrites the log with the pairs actually done (removes it
// when none was). A kill at any point leaves a log that undoes what was done.
// A failed rename gives one "Failed '...' -> '...': cause" error and the
// others go on. When the final log could not be written the renames stay
// made, `undo_log_error` says so, and the planned log stays: it still undoes
// the renames.
ApplyResult apply_renames(const QList<RenamePair>& pairs, const QString& base_folder_for_log,
                          const json_text::Json& meta = json_text::Json::object());

// Plays the log at `log_path` backwards (last rename first). Every entry is
// checked first: both paths absolute, in one folder, no "..", no NUL or other
// control character; an entry that fails is reported and skipped. An entry
// may name any folder (`also_allowed` is no longer used). A file caught under
// the intermediate name of a case-only rename is led back too; one already at
// its old name counts as already undone. Never replaces a file; leaves the
// log as it is.
UndoResult undo_from_log(const QString& log_path, const QString& also_allowed = QString());

namespace detail {

struct RenameRun {
    QList<RenamePair> applied;
    QList<platform::Error> errors;  // one per failed rename, of its file
};

// Called after every step that changes the disk during an apply (the log
// written, each rename, each half of a case-only rename); tests stop there.
using StepHook = std::function<void()>;

// Carries out already-checked pairs in order, without any check of its own
// beyond never replacing a file; pairs whose name does not change are skipped.
RenameRun rename_pairs(const QList<RenamePair>& pairs);
RenameRun rename_pairs(const QList<RenamePair>& pairs, const StepHook& hook);

// apply_renames with `hook` called after each step.
ApplyResult apply_renames(const QList<RenamePair>& pairs, const QString& base_folder_for_log,
                          const json_text::Json& meta, const StepHook& hook);

// Replaces the pairs of the undo log at `path` (same name, other fields kept)
// and marks it complete.
platform::Status write_undo_log_at(const QString& path, const QList<RenamePair>& pairs_applied);

}  // namespace detail

}  // namespace bulk_rename
