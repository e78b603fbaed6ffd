#pragma once
// Lot rename engine: lists a folder's images, plans lot names from the rows
// marked as lot starts, checks a plan for collisions, applies it with an undo
// log and plays a log back. No user interface and no state between calls;
// everything runs on the caller's thread.
//
// The undo log is the advanced rename tool's format and writer with the prefix
// "lot_rename_undo_"; its `old` and `new` are absolute paths.
#include "app/core/json_text.h"
#include "app/platform/error.h"
#include "tools/rename_undo.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace lot_renamer {

inline const QStringList IMAGE_EXTS = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                       QStringLiteral(".webp"), QStringLiteral(".bmp"), QStringLiteral(".tif"),
                                       QStringLiteral(".tiff")};

inline const QString UNDO_LOG_PREFIX = QStringLiteral("lot_rename_undo_");
inline const QString LOT_CARDS_FOLDER_NAME = QStringLiteral("lot_cards");

// One planned move: the path as listed, and where the file is to go.
using Pair = rename_undo::RenamePair;

// What the planning reports for one row.
struct Assignment {
    int row = 0;
    std::optional<QString> lot;
    std::optional<QString> preview_name;
    bool operator==(const Assignment&) const = default;
};

struct PlanOptions {
    int digits = 2;
    QString sep = QStringLiteral("_");
    bool normalize_ext = true;
    bool include_only_if_assigned = true;
    bool move_lot_cards = true;
    QString lot_cards_folder;  // empty: none
};

struct Plan {
    QList<Pair> pairs;
    QList<Assignment> assignment;
    // Rows whose file is left as it is, with the reason (see source_fault).
    QMap<int, QString> refused;
};

// Row index -> lot text as marked.
using LotStarts = QMap<int, QString>;

bool is_image(const QString& p);

// The folder's files (not folders) whose names match the wildcard `pattern`
// regardless of letter case, images only when asked, by lower-cased name or
// ("mtime", any case) by modification time then name; stable. A missing
// folder or a file gives an empty list.
QStringList list_files(const QString& folder, const QString& pattern = QStringLiteral("*"), bool images_only = true,
                       const QString& sort_mode = QStringLiteral("name"));

// The names list_files cannot take because they are not valid UTF-8, escaped
// as platform::escaped_file_name writes them, filtered the same way by their
// escaped text, sorted. They are never renamed; callers list them as refused.
QStringList list_undecodable(const QString& folder, const QString& pattern = QStringLiteral("*"),
                             bool images_only = true);

// Lower case; ".jpeg" becomes ".jpg".
QString normalize_extension(const QString& ext);

// Creates `p` with its parents and returns it; an error when it cannot.
platform::Result<QString> ensure_dir(const QString& p);

// `target` when free, else the first free `base_NN.ext` (01..9999), else a
// time-stamped name.
QString safe_unique_path(const QString& target);

// Why `text` cannot stand in a file name as a lot number or separator, or
// empty when it can ("/", "\", NUL or another control character; a lot of
// "." or "..").
QString lot_text_fault(const QString& text);
QString separator_fault(const QString& sep);

// Why the file at `path` must be left as it is, or empty when it may move:
// a name holding a newline or another control character could be moved but
// never moved back, since the undo refuses such an entry.
QString source_fault(const QString& path);

// The reason given for a file whose name is not valid UTF-8 (listed escaped,
// never renamed).
inline const QString UNDECODABLE_REASON = QStringLiteral("the name is not valid UTF-8");

// Plans the lots. A file refused by source_fault gets no move and no number
// (its mark still opens its lot) and is listed in `refused`. An error, with
// no partial plan, when a lot text in use or the separator cannot stand
// in a file name, or the lot-cards folder cannot be made.
platform::Result<Plan> build_lot_preview(const QStringList& files, const LotStarts& lot_starts,
                                         const PlanOptions& options = {});

// Absolute form with links and "." / ".." resolved as far as the path exists.
QString resolved(const QString& p);

struct CollisionResult {
    QList<platform::Error> errors;  // in pair order, each of its file
};
CollisionResult detect_collisions(const QList<Pair>& pairs);

struct ApplyResult {
    int count = 0;
    // The undo log of the moves done. With undo_log_error: the log written
    // before the first move, listing every planned pair, which stays.
    std::optional<QString> log_path;
    QList<platform::Error> errors;
    QList<Pair> applied;  // the moves done, absolute, in order
    // Files moved but the log could not be brought up to date with them: the
    // moves stay made ("Moved N file(s), but the undo log could not be
    // written: <cause>").
    std::optional<platform::Error> undo_log_error;
};

// The `logs` folder of `base_folder`, created when missing, or the error.
platform::Result<QString> ensure_logs_dir(const QString& base_folder);

// Writes one lot rename undo log (a name of the same second gets "_1", ...)
// and returns its path, or the error.
platform::Result<QString> write_undo_log(const QString& base_folder, const QList<Pair>& applied, const json_text::Json& meta);

std::optional<QString> find_latest_undo_log(const QString& base_folder);

// Checks, logs the planned moves durably, moves one by one without ever
// replacing a file, then rewrites the log with the moves done (or removes it
// when none was done). Relative paths are made absolute first.
ApplyResult apply_pairs(const QList<Pair>& pairs, const QString& base_folder_for_log, const json_text::Json& meta);

struct UndoResult {
    int count = 0;
    QList<platform::Error> errors;  // in the order met (last move first)
    // The old paths (as the log gives them, in the order met) of entries
    // whose file already stands at its old path and no longer at its new
    // one: undone before, or never moved by an apply cut short. Not errors.
    QStringList already_undone;
};

// Plays a log backwards. Every entry is checked first (absolute, no "..", no
// control character, names a file, `new` in `old`'s folder or in a lot_cards
// folder of it or of the log's base); a faulty one gives an "Undo failed"
// error and the rest go on. An entry whose file is at its old path already
// counts as already undone. Never replaces a file.
UndoResult undo_from_log(const QString& log_path);

}  // namespace lot_renamer
