/*
 * Turns a list of files and the rows marked as lot starts into a plan of moves, carries the plan
 * out with an undo log, and plays such a log back. Data passes between the steps as old/new pairs:
 * planning proposes them against the disk as it is at that time, and applying makes them absolute,
 * checks them again, logs them and then moves. Applying and undoing share one entry check, so a
 * move that the undo would refuse is not made. The log is written before the first move and cut
 * down afterwards to the moves that succeeded. Paths are compared in resolved form but moved and
 * logged in their cleaned, unresolved form.
 */
#include "tools/lot_renamer.h"

#include "app/platform/file_kind.h"
#include "app/platform/file_names.h"
#include "app/platform/path_identity.h"
#include "app/platform/safe_files.h"
#include "tools/bulk_rename.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace lot_renamer {

namespace {

// Goes through Qt's file name encoding, so std::filesystem gets the same bytes that Qt uses for
// the name; from_fs is the way back.
std::filesystem::path fs_path(const QString& p) {
    return std::filesystem::path(QFile::encodeName(p).toStdString());
}

QString from_fs(const std::filesystem::path& p) {
    return QFile::decodeName(QByteArray::fromStdString(p.string()));
}

// Cuts at the last separator of either kind. With none, lastIndexOf gives -1 and the whole text is
// the name; a path ending in a separator gives an empty name, which entry_fault relies on.
QString file_name_of(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

// Keeps the closing separator: "a/b.jpg" gives "a/", and a bare name gives an empty text. join
// accepts both, so folder text plus name rebuilds the path as it was written.
QString folder_text_of(const QString& path) {
    return path.left(path.size() - file_name_of(path).size());
}

QString join(const QString& folder, const QString& name) {
    if (folder.isEmpty()) return name;
    if (folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder + name;
    return folder + u'/' + name;
}

// Absolute and cleaned, not resolved: the form moves and logs use.
QString absolute_text(const QString& p) {
    return QDir::cleanPath(QDir::isAbsolutePath(p) ? p : QDir::current().absoluteFilePath(p));
}

// Covers the range below the space, DEL and the C1 range up to 0x9F.
bool is_control(char16_t u) {
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// The reason is worded as a predicate, because build_lot_preview puts it after "The lot number
// 'x'" or "The separator 'x'".
QString text_fault(const QString& text) {
    if (text.contains(u'/') || text.contains(u'\\')) return QStringLiteral("holds a path separator");
    for (const QChar c : text)
        if (is_control(c.unicode())) return QStringLiteral("holds a control character");
    return QString();
}

// Seconds since the file clock's own epoch, good for comparing files with each other but not as a
// calendar time. A time that cannot be read counts as 0.0, so one bad file does not stop the
// listing.
double mtime_seconds(const QString& path) {
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(fs_path(path), ec);
    if (ec) return 0.0;
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

QString extension_for(const QString& p, bool normalize) {
    const QString ext = platform::file_suffix(file_name_of(p));
    return normalize ? normalize_extension(ext) : ext;
}

// The document a log holds, with the pairs as absolute native texts.
json_text::Json pairs_json(const QList<Pair>& pairs) {
    // The array keeps the order of the moves, which undo_from_log depends on when it walks the
    // list from the end.
    json_text::Json out = json_text::Json::array();
    for (const Pair& p : pairs) {
        json_text::Json entry = json_text::Json::object();
        // Written with native separators; undo_from_log converts them back before it checks or
        // moves anything.
        entry["old"] = QDir::toNativeSeparators(absolute_text(p.old_path)).toStdString();
        entry["new"] = QDir::toNativeSeparators(absolute_text(p.new_path)).toStdString();
        out.push_back(std::move(entry));
    }
    return out;
}

// Replaces the pairs of the log at `path` (written by write_undo_log) with
// `pairs`, keeping its time stamp and meta; flushed to disk before it returns.
platform::Status rewrite_log(const QString& path, const QList<Pair>& pairs) {
    platform::Result<json_text::Json> doc = json_text::read_file(path, json_text::Expect::Object);
    if (!doc)
        return platform::Error::worded(
            QStringLiteral("Cannot read back the undo log '%1': %2").arg(path, doc.error().text()), path,
            doc.error().text());
    // Assigning this one member leaves the rest of the document as it was read.
    doc.value()["pairs"] = pairs_json(pairs);
    QByteArray bytes;
    try {
        bytes = json_text::dump(doc.value(), /*ensure_ascii=*/true);
    } catch (const std::exception& e) {
        // The JSON writer throws on a text it cannot write, and on memory.
        const QString cause = QString::fromUtf8(e.what());
        return platform::Error::worded(QStringLiteral("Cannot write the undo log '%1': %2").arg(path, cause), path,
                                       cause);
    }
#ifdef Q_OS_WIN
    // Touches the layout's line breaks only, since JSON writes a newline inside a string as an
    // escape.
    bytes.replace("\n", "\r\n");
#endif
    return platform::commit_file(path, bytes, platform::CommitMode::Replace);
}

// Compares whole components, so "a..b.jpg" passes while "x/../y.jpg" is caught. Both separators
// split, whatever the platform.
bool has_dot_dot(const QString& path) {
    static const QRegularExpression sep(QStringLiteral("[/\\\\]"));
    return path.split(sep).contains(QStringLiteral(".."));
}

// A key for comparing folders, not a path to open. Cleaning drops the closing separator that
// folder_text_of leaves, so "/p/" and "/p" compare equal.
QString clean_folder(const QString& folder_text) {
    return platform::path_key(QDir::cleanPath(folder_text));
}

// Why an undo entry must not be acted on, or empty when it may.
QString entry_fault(const QString& old_p, const QString& new_p, const QString& log_base) {
    // Both paths are searched in full, folders included, whereas source_fault looks at the file
    // name alone.
    for (const QString& p : {old_p, new_p})
        for (const QChar c : p)
            if (is_control(c.unicode())) return QStringLiteral("the entry holds a NUL or control character");
    if (!QDir::isAbsolutePath(old_p) || !QDir::isAbsolutePath(new_p))
        return QStringLiteral("the entry holds a path that is not absolute");
    if (has_dot_dot(old_p) || has_dot_dot(new_p)) return QStringLiteral("the entry holds a '..' component");
    const QString old_name = file_name_of(old_p), new_name = file_name_of(new_p);
    if (old_name.isEmpty() || new_name.isEmpty() || old_name == QStringLiteral(".") || new_name == QStringLiteral("."))
        return QStringLiteral("the entry does not name a file");
    const QString old_dir = clean_folder(folder_text_of(old_p));
    const QString new_dir = clean_folder(folder_text_of(new_p));
    // With the old path "/p/a.jpg", a new path in "/p" or "/p/lot_cards" is accepted and one in
    // "/p/sub" is not. The base's own lot_cards folder is allowed as well, so that cards from a
    // subfolder can be gathered there.
    const QString cards_below = clean_folder(join(folder_text_of(old_p), LOT_CARDS_FOLDER_NAME));
    const QString cards_of_base = clean_folder(join(log_base, LOT_CARDS_FOLDER_NAME));
    if (new_dir != old_dir && new_dir != cards_below && new_dir != cards_of_base)
        return QStringLiteral("the new path lies neither in the old path's folder nor in a lot_cards folder");
    return QString();
}

}  // namespace


// ---------------------------------------------------------------- planning

bool is_image(const QString& p) {
    // IMAGE_EXTS holds lower-case suffixes with their dot, so the suffix must be lowered before
    // the lookup.
    return IMAGE_EXTS.contains(platform::file_suffix_lower(file_name_of(p)));
}

QStringList list_files(const QString& folder, const QString& pattern, bool images_only, const QString& sort_mode) {
    const QFileInfo dir_info(folder);
    // QDir reads an empty path as the working folder, so an empty text has to return before the
    // listing.
    if (folder.isEmpty() || !dir_info.isDir()) return {};
    // The converted wildcard is anchored and must match the whole name: "*.jpg" does not take
    // "a.jpg.bak".
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);

    // The lowered name is kept beside the path so that sorting need not lower it again at each
    // comparison.
    struct Entry {
        QString path;
        QString key;
        double mtime = 0.0;
    };
    std::vector<Entry> entries;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        if (!re.match(name).hasMatch()) continue;
        const QString path = join(folder, name);
        // isFile follows links: a link to a file is listed, while folders and broken links drop
        // out here.
        if (!QFileInfo(path).isFile()) continue;
        if (images_only && !is_image(path)) continue;
        entries.push_back({path, name.toLower(), 0.0});
    }
    // An empty mode means "name", and an unknown one also ends in the sort by name below.
    const QString mode = sort_mode.isEmpty() ? QStringLiteral("name") : sort_mode.toLower();
    if (mode == QStringLiteral("mtime")) {
        // Times are read once, before the sort. Reading them inside the comparison could give
        // changing answers for a file being written, and the sort needs a consistent order.
        for (Entry& e : entries) e.mtime = mtime_seconds(e.path);
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            if (a.mtime != b.mtime) return a.mtime < b.mtime;
            return a.key < b.key;
        });
    } else {
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    }
    QStringList out;
    out.reserve(qsizetype(entries.size()));
    for (const Entry& e : entries) out << e.path;
    return out;
}

// Gives bare escaped names, unlike list_files, which gives paths joined to the folder.
QStringList list_undecodable(const QString& folder, const QString& pattern, bool images_only) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return {};
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString& name : platform::undecodable_names(folder, false))
        if (re.match(name).hasMatch() && (!images_only || is_image(name))) out << name;
    return out;
}

QString normalize_extension(const QString& ext) {
    const QString lower = ext.toLower();
    return lower == QStringLiteral(".jpeg") ? QStringLiteral(".jpg") : lower;
}

platform::Result<QString> ensure_dir(const QString& p) {
    if (const platform::Status made = platform::make_dirs(p); !made)
        return platform::Error::worded(
            QStringLiteral("Cannot create the folder '%1': %2").arg(QDir::toNativeSeparators(p), made.text()), p,
            made.text());
    return p;
}

// Looks at the disk only, not at other moves of the same plan, and a name is free only as of this
// call. detect_collisions and the non-replacing rename check again later.
QString safe_unique_path(const QString& target) {
    if (!platform::exists_or_link(target)) return target;
    const QString name = file_name_of(target);
    const QString ext = platform::file_suffix(name);
    // The folder stays part of the base, so every candidate lies beside the target.
    const QString base = target.left(target.size() - ext.size());
    for (int i = 1; i <= 9999; ++i) {
        // Two digits are the least width: a taken "card.jpg" gives "card_01.jpg", then
        // "card_02.jpg", and the hundredth try is "card_100.jpg".
        const QString candidate = base + u'_' + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) + ext;
        if (!platform::exists_or_link(candidate)) return candidate;
    }
    return base + u'_' + QString::number(QDateTime::currentSecsSinceEpoch()) + ext;
}

QString source_fault(const QString& path) {
    for (const QChar c : file_name_of(path))
        if (is_control(c.unicode())) return QStringLiteral("the name holds a control character");
    return QString();
}

// "." and ".." hold no separator, so text_fault alone would let them through.
QString lot_text_fault(const QString& text) {
    if (text == QStringLiteral(".") || text == QStringLiteral("..")) return QStringLiteral("is not a file name");
    return text_fault(text);
}

QString separator_fault(const QString& sep) {
    return text_fault(sep);
}

QString resolved(const QString& p) {
    std::error_code ec;
    // Made absolute first, because weakly_canonical can leave a relative path relative when none
    // of it exists.
    const std::filesystem::path abs = std::filesystem::absolute(fs_path(p), ec);
    if (ec) return absolute_text(p);
    // Resolves links in the part that exists and appends the rest, so a target not yet on disk can
    // be compared too. Any failure falls back to the cleaned absolute text.
    const std::filesystem::path r = std::filesystem::weakly_canonical(abs, ec);
    if (ec) return absolute_text(p);
    return QDir::cleanPath(from_fs(r));
}

// Checks all texts first, then walks the rows once, carrying the current lot along. With a.jpg,
// b.jpg and c.jpg, row 0 marked "L7", a cards folder set and default options, a.jpg goes there as
// "L7_card.jpg", and b.jpg and c.jpg become "L7_01.jpg" and "L7_02.jpg".
platform::Result<Plan> build_lot_preview(const QStringList& files, const LotStarts& lot_starts,
                                         const PlanOptions& options) {
    // Refuse texts that would send a name outside its folder before anything
    // (the lot-cards folder included) is created.
    bool any_lot = false;
    for (auto it = lot_starts.cbegin(); it != lot_starts.cend(); ++it) {
        // A mark outside the list is never reached by the walk below, so its text must not fail
        // the plan.
        if (it.key() < 0 || it.key() >= files.size()) continue;
        const QString lot = it.value().trimmed();
        if (lot.isEmpty()) continue;
        any_lot = true;
        const QString why = lot_text_fault(lot);
        if (!why.isEmpty())
            return platform::Error(
                {}, QStringLiteral("The lot number '%1' %2.").arg(platform::escaped_controls(lot), why));
    }
    // Without a lot in use no name is built from the separator, so a bad one does no harm then.
    if (any_lot) {
        const QString why = separator_fault(options.sep);
        if (!why.isEmpty())
            return platform::Error(
                {}, QStringLiteral("The separator '%1' %2.").arg(platform::escaped_controls(options.sep), why));
    }

    Plan plan;
    const QString cards = options.lot_cards_folder;
    std::optional<QString> current;
    // Counted by lot text, not by mark: if "A" has reached 02, then "B" opens and "A" is marked
    // again, its next file gets 03.
    QHash<QString, int> counters;

    // A file already at its planned place gets no pair. Without this test it would find its own
    // name taken, and "L7_01.jpg" would be sent to "L7_01_01.jpg".
    auto settle = [&plan](const QString& p, const QString& planned) {
        if (platform::same_path(resolved(planned), resolved(p))) return;
        plan.pairs.append(Pair{p, safe_unique_path(planned)});
    };

    for (int i = 0; i < files.size(); ++i) {
        const QString& p = files.at(i);
        const QString refusal = source_fault(p);
        if (!refusal.isEmpty()) plan.refused.insert(i, refusal);
        const auto mark = lot_starts.constFind(i);
        if (mark != lot_starts.cend()) {
            const QString lot = mark.value().trimmed();
            // A blank mark closes the lot: the rows after it have none until the next mark with
            // text.
            current = lot.isEmpty() ? std::nullopt : std::optional<QString>(lot);
            // The marked row is the lot's card. It takes no number and reports no preview name,
            // even when it is moved.
            plan.assignment.append({i, current, std::nullopt});
            if (options.move_lot_cards && !cards.isEmpty() && current && refusal.isEmpty()) {
                // The folder is made during planning, and a failure here drops the whole plan.
                if (const platform::Result<QString> made = ensure_dir(cards); !made) return made.error();
                settle(p, join(cards, *current + options.sep + QStringLiteral("card") +
                                          extension_for(p, options.normalize_ext)));
            }
            continue;
        }
        // Leaves before the counter is raised, so refused files cause no gap in the numbers.
        if (!current || !refusal.isEmpty()) {
            plan.assignment.append({i, current, std::nullopt});
            continue;
        }
        // A lot met for the first time starts from a default of 0, so its first file gets 1.
        const int n = ++counters[*current];
        // digits is a least width, raised to 1 if lower: with 2, file 7 gives "07" and file 100
        // gives "100".
        const QString name = *current + options.sep +
                             QStringLiteral("%1").arg(n, std::max(1, options.digits), 10, QLatin1Char('0')) +
                             extension_for(p, options.normalize_ext);
        // This is the name before safe_unique_path; the pair's target can carry an extra suffix
        // when the name is taken.
        plan.assignment.append({i, current, name});
        settle(p, join(folder_text_of(p), name));
    }
    return plan;
}

// ---------------------------------------------------------------- apply

CollisionResult detect_collisions(const QList<Pair>& pairs) {
    CollisionResult result;
    QHash<QString, QString> seen;
    for (const Pair& pair : pairs) {
        // Lowered on every platform, so targets differing only in letter case count as one, as
        // they would on a file system that ignores case.
        const QString key = pair.new_path.toLower();
        const auto it = seen.constFind(key);
        if (it != seen.cend()) {
            result.errors << platform::Error::worded(QStringLiteral("Collision planned: ") + file_name_of(pair.old_path) +
                                                         QStringLiteral(" and ") + it.value() +
                                                         QStringLiteral(" -> ") + file_name_of(pair.new_path),
                                                     pair.old_path);
        } else {
            seen.insert(key, file_name_of(pair.old_path));
        }
        // An existing target is accepted only when it is the source itself. A name held by another
        // file of the batch counts as taken even if that file is to move away, so a swap of a.jpg
        // and b.jpg is refused.
        if (platform::exists_or_link(pair.new_path) && !platform::same_path(resolved(pair.new_path), resolved(pair.old_path)))
            result.errors << platform::Error::worded(QStringLiteral("Target already exists: ") + pair.new_path,
                                                     pair.new_path);
    }
    return result;
}

platform::Result<QString> ensure_logs_dir(const QString& base_folder) {
    return bulk_rename::ensure_logs_dir(base_folder);
}

// Paths are made absolute here too, so a direct caller may pass relative ones.
platform::Result<QString> write_undo_log(const QString& base_folder, const QList<Pair>& applied,
                                         const json_text::Json& meta) {
    QList<bulk_rename::RenamePair> pairs;
    for (const Pair& p : applied) pairs.append({absolute_text(p.old_path), absolute_text(p.new_path)});
    return bulk_rename::write_undo_log(base_folder, pairs, meta, UNDO_LOG_PREFIX);
}

std::optional<QString> find_latest_undo_log(const QString& base_folder) {
    return bulk_rename::find_latest_undo_log(base_folder, UNDO_LOG_PREFIX);
}

ApplyResult apply_pairs(const QList<Pair>& pairs_in, const QString& base_folder_for_log, const json_text::Json& meta) {
    if (pairs_in.isEmpty()) return {};
    // Relative texts are taken against the working folder now, so the moves
    // and the log name the same files and an undo never depends on it.
    QList<Pair> pairs;
    for (const Pair& p : pairs_in) pairs.append({absolute_text(p.old_path), absolute_text(p.new_path)});

    // A move that the undo would refuse is never made: the batch is refused.
    const QString base = absolute_text(base_folder_for_log);
    ApplyResult result;
    // Goes through all pairs before returning, so the caller gets every refusal at once.
    for (const Pair& p : std::as_const(pairs)) {
        const QString fault = entry_fault(p.old_path, p.new_path, base);
        if (!fault.isEmpty())
            result.errors << platform::Error::worded(QStringLiteral("Refused: ") + platform::escaped_controls(p.old_path) +
                                                         QStringLiteral(" -> ") +
                                                         platform::escaped_controls(p.new_path) +
                                                         QStringLiteral(" (") + fault + u')',
                                                     p.old_path, fault);
    }
    if (!result.errors.isEmpty()) return result;

    result.errors = detect_collisions(pairs).errors;
    if (!result.errors.isEmpty()) return result;

    QList<Pair> planned;
    // Pairs that lead back to the same file are left out of both the log and the moves; if none
    // remain, no log is written.
    for (const Pair& p : pairs)
        if (!platform::same_path(resolved(p.old_path), resolved(p.new_path))) planned.append(p);
    if (planned.isEmpty()) return {};

    // The way back is on disk before the first move; without it nothing moves.
    const platform::Result<QString> written = write_undo_log(base_folder_for_log, planned, meta);
    // The fresh log goes through rewrite_log at once, which commits it to disk with the pairs in
    // this module's form. If writing it failed, that error is carried on instead.
    const platform::Status logged = written ? rewrite_log(written.value(), planned) : platform::Status(written.error());
    if (!logged) {
        // Nothing has moved, so a log left behind would offer an undo of moves that were never
        // made.
        if (written) QFile::remove(written.value());
        const platform::Error& e = logged.error();
        result.errors << platform::Error::worded(QStringLiteral("Nothing moved: ") + e.text(), e.path(), e.cause());
        return result;
    }
    const QString& log = written.value();

    // A failed move is recorded and the rest go on, so the batch can end partly done;
    // result.applied holds what really happened.
    for (const Pair& pair : planned) {
        // The target folder may not exist yet, as with lot_cards when the pairs did not come from
        // build_lot_preview.
        platform::Status moved = platform::make_dirs(folder_text_of(pair.new_path));
        if (moved) moved = platform::rename_no_replace(pair.old_path, pair.new_path);
        if (!moved) {
            result.errors << platform::Error::worded(QStringLiteral("Failed: ") + pair.old_path +
                                                         QStringLiteral(" -> ") + pair.new_path +
                                                         QStringLiteral(" (") + moved.text() + u')',
                                                     pair.old_path, moved.text());
            continue;
        }
        result.applied.append(pair);
    }
    result.count = int(result.applied.size());

    if (result.applied.isEmpty()) {
        // An empty log would hide the previous batch from Undo Last.
        if (!QFile::remove(log) && platform::exists_or_link(log))
            result.errors << platform::Error::worded(QStringLiteral("Could not remove the unused undo log: ") + log, log);
        return result;
    }
    result.log_path = log;
    // When every planned move was made, the log on disk is already right and is not touched.
    if (result.applied.size() != planned.size()) {
        // If this fails, the first log stays with all planned pairs. It still serves:
        // undo_from_log finds the unmoved files at their old paths and counts them as already
        // undone.
        if (const platform::Status rewritten = rewrite_log(log, result.applied); !rewritten)
            result.undo_log_error =
                rename_undo::undo_log_error(QStringLiteral("Moved"), result.applied.size(), rewritten.text(), log);
    }
    return result;
}

// ---------------------------------------------------------------- undo

UndoResult undo_from_log(const QString& log_path) {
    // For faults of the log as a whole: one error, a count of 0, and no file touched.
    const auto log_fault = [&log_path](const QString& text, const QString& cause) {
        return UndoResult{0, {platform::Error::worded(text, log_path, cause)}, {}};
    };
    if (!platform::exists_or_link(log_path))
        return log_fault(QStringLiteral("Undo log not found: ") + log_path, QStringLiteral("not found"));
    const platform::Result<json_text::Json> doc = json_text::read_file(log_path, json_text::Expect::Object);
    if (!doc) return log_fault(QStringLiteral("Failed reading undo log: ") + doc.error().text(), doc.error().cause());
    // Walked where it lies: a copy of the log's values is never made.
    static const json_text::Json no_pairs = json_text::Json::array();
    const auto member = doc.value().find("pairs");
    // A log without "pairs" is taken as an empty list and gives a result with no moves and no
    // errors.
    const json_text::Json& pairs = member == doc.value().end() ? no_pairs : *member;
    if (!pairs.is_array())
        return log_fault(QStringLiteral("Undo failed: ") + log_path + QStringLiteral(" (its 'pairs' is not a list)"),
                         QStringLiteral("its 'pairs' is not a list"));

    // The folder the log belongs to: the parent of its logs folder.
    const QString log_abs = QFileInfo(log_path).absoluteFilePath();
    // For "/p/logs/x.json" this gives "/p". entry_fault needs it to accept moves into the base's
    // lot_cards folder.
    const QString base = QFileInfo(QFileInfo(log_abs).absolutePath()).absolutePath();

    UndoResult result;
    // "Undo failed: <new> -> <old> (<cause>)", of the file to move back.
    const auto failed = [&result](const QString& new_shown, const QString& old_shown, const QString& path,
                                  const QString& cause) {
        result.errors << platform::Error::worded(QStringLiteral("Undo failed: ") + new_shown + QStringLiteral(" -> ") +
                                                     old_shown + QStringLiteral(" (") + cause + u')',
                                                 path, cause);
    };
    // Last move first, so a name taken by a later move is free again before an earlier one needs
    // it.
    for (auto it = pairs.crbegin(); it != pairs.crend(); ++it) {
        const json_text::Json& entry = *it;
        // The tests run left to right, so a member is read only once it is known to exist.
        const bool well_formed = entry.is_object() && entry.contains("old") && entry.contains("new") &&
                                 entry["old"].is_string() && entry["new"].is_string();
        if (!well_formed) {
            const QString cause = QStringLiteral("the entry is not an object with text members 'old' and 'new'");
            result.errors << platform::Error::worded(
                QStringLiteral("Undo failed: ") + platform::escaped_controls(QString::fromStdString(entry.dump())) +
                    QStringLiteral(" (") + cause + u')',
                log_path, cause);
            continue;
        }
        const QString old_text = json_text::to_qstring(entry["old"]);
        const QString new_text = json_text::to_qstring(entry["new"]);
        const QString oldp = QDir::fromNativeSeparators(old_text);
        const QString newp = QDir::fromNativeSeparators(new_text);
        // The same check that apply_pairs makes, run on separators already converted. The messages
        // show the log's own text, with control characters escaped.
        const QString fault = entry_fault(oldp, newp, base);
        if (!fault.isEmpty()) {
            failed(platform::escaped_controls(new_text), platform::escaped_controls(old_text), newp, fault);
            continue;
        }
        // Four cases follow from which paths exist: only the old one means already undone, neither
        // means the file is missing, both means the old place is taken, and only the new one leads
        // to the move.
        if (!platform::exists_or_link(newp)) {
            // Back at its old place already: undone before (Undo Last run
            // twice, or after an undo cut short), or never moved by an apply
            // cut short. Nothing to do, and nothing wrong.
            if (platform::exists_or_link(oldp)) {
                result.already_undone << old_text;
                continue;
            }
            result.errors << platform::Error::worded(QStringLiteral("Missing (cannot undo): ") + new_text, newp);
            continue;
        }
        if (platform::exists_or_link(oldp)) {
            result.errors << platform::Error::worded(QStringLiteral("Target already exists (cannot undo): ") + old_text,
                                                     oldp);
            continue;
        }
        // A real folder is not moved back, but a link to a folder is, since the link is itself the
        // entry being renamed.
        if (const QFileInfo fi(newp); fi.isDir() && !fi.isSymLink()) {
            failed(new_text, old_text, newp, QStringLiteral("it is a folder, not a file"));
            continue;
        }
        // The old folder may have been removed since the move, so it is made again if needed.
        platform::Status moved = platform::make_dirs(folder_text_of(oldp));
        // Must not replace: a file could appear at the old path after the test above.
        if (moved) moved = platform::rename_no_replace(newp, oldp);
        if (!moved) {
            failed(new_text, old_text, newp, moved.text());
            continue;
        }
        // Counts only moves made in this run. The log is left unchanged, so playing it again
        // reports these entries as already undone while the files stay put.
        ++result.count;
    }
    return result;
}

}  // namespace lot_renamer
