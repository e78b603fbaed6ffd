#include "tools/bulk_rename.h"
#include "app/platform/file_kind.h"
#include "app/platform/file_names.h"

#include "app/platform/path_identity.h"
#include "app/platform/safe_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QRandomGenerator>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace bulk_rename {

namespace {

std::filesystem::path fs_path(const QString& p) {
#ifdef Q_OS_WIN
    return std::filesystem::path(p.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(p).toStdString());
#endif
}

// The folder text of a path, separator included ("" for a bare name).
QString folder_text_of(const QString& path) {
    return path.left(path.size() - file_name_of(path).size());
}

// Absolute canonical form with links followed; for a path that is not there,
// its folder is resolved and the name kept.
QString resolved(const QString& p) {
    const QFileInfo fi(p);
    const QString canonical = fi.canonicalFilePath();
    if (!canonical.isEmpty()) return canonical;
    const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return (dir.isEmpty() ? QDir::cleanPath(fi.absolutePath()) : dir) + u'/' + fi.fileName();
}

// True when `to` differs from `from` only in letter case and the file system
// takes both for the same entry (Windows, a FAT or NTFS mount, a case-folded
// folder). Such a rename goes through a temporary name.
bool same_entry_case_only(const QString& from, const QString& to) {
    const QString a = file_name_of(from), b = file_name_of(to);
    if (a == b || to_lower_full(a) != to_lower_full(b)) return false;
    if (QFileInfo(from).isSymLink() || !platform::exists_or_link(to)) return false;
    std::error_code ec;
    return std::filesystem::equivalent(fs_path(from), fs_path(to), ec) && !ec;
}

// False when `path` is surely not there: its folder, read once into
// `listed`, holds no such name. Folding file systems are always asked.
bool may_exist(FolderListings& listed, const QString& path) {
    if (platform::file_names_fold_case()) return true;
    const QString folder = folder_text_of(path);
    auto it = listed.find(folder);
    if (it == listed.end()) {
        const QStringList names = platform::entry_names(folder);
        it = listed.insert(folder, QSet<QString>(names.cbegin(), names.cend()));
    }
    return it->contains(file_name_of(path));
}

bool is_link(const QString& path, FolderListings* listed) {
    return (!listed || may_exist(*listed, path)) && QFileInfo(path).isSymbolicLink();
}

// True when both paths resolve (links followed) to one path. Two plain
// names in one folder text resolve through the same folder, so they meet
// only when the names are equal; only a link needs the full resolution.
// `listed`, while nothing has changed on disk since it was read, spares the
// look at a name that is not there.
bool resolve_alike(const QString& from, const QString& to, FolderListings* listed = nullptr) {
    if (from == to) return true;
#ifndef Q_OS_WIN
    const QString name_from = file_name_of(from), name_to = file_name_of(to);
    const auto plain = [](const QString& name) {
        return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..");
    };
    if (plain(name_from) && plain(name_to) && from.size() - name_from.size() == to.size() - name_to.size() &&
        QStringView(from).left(from.size() - name_from.size()) == QStringView(to).left(to.size() - name_to.size()) &&
        !is_link(from, listed) && !is_link(to, listed))
        return name_from == name_to;
#endif
    return platform::same_path(resolved(from), resolved(to));
}

bool names_same_file(const QString& from, const QString& to) {
    return resolve_alike(from, to) || same_entry_case_only(from, to);
}

// The name a case-only rename of `from` passes through first. The first
// choice depends only on the name, so that an undo after a crash between the
// two steps finds the file there.
QString intermediate_name(const QString& from, int attempt) {
    const QByteArray key = file_name_of(from).toUtf8();
    const QString tag = attempt == 0 ? QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16))
                                     : QString::number(QRandomGenerator::global()->generate(), 16);
    return folder_text_of(from) + QStringLiteral(".morel_rename_") + tag + QStringLiteral(".tmp");
}

void step_done(const detail::StepHook& hook) {
    if (hook) hook();
}

bool two_phase_rename(const QString& from, const QString& to, QString* error, const detail::StepHook& hook = {}) {
    QString tmp;
    for (int attempt = 0;; ++attempt) {
        tmp = intermediate_name(from, attempt);
        const platform::Status aside = platform::rename_no_replace(from, tmp);
        if (aside) break;
        if (attempt >= 20 || !platform::exists_or_link(tmp)) {
            *error = aside.text();
            return false;
        }
    }
    step_done(hook);
    const platform::Status renamed = platform::rename_no_replace(tmp, to);
    if (renamed) return true;
    QString err = renamed.text();
    if (const platform::Status back = platform::rename_no_replace(tmp, from); !back)
        err += QStringLiteral(" (the file is left as '%1': %2)").arg(file_name_of(tmp), back.text());
    *error = err;
    return false;
}

enum class Outcome { Renamed, Skipped, Failed };

bool will_rename(const QString& from, const QString& to, FolderListings* listed) {
    return same_entry_case_only(from, to) || !resolve_alike(from, to, listed);
}

Outcome rename_one(const QString& from, const QString& to, QString* error, const detail::StepHook& hook) {
    if (same_entry_case_only(from, to))
        return two_phase_rename(from, to, error, hook) ? Outcome::Renamed : Outcome::Failed;
    if (resolve_alike(from, to)) return Outcome::Skipped;
    const platform::Status renamed = platform::rename_no_replace(from, to);
    if (!renamed && error) *error = renamed.text();
    return renamed ? Outcome::Renamed : Outcome::Failed;
}

const QString CONTROL_CHARACTER_FAULT = QStringLiteral("holds a control character");

// Why `name` cannot name a file inside the folder, or empty when it can.
QString invalid_name_reason(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("is empty");
    if (name == QStringLiteral(".") || name == QStringLiteral("..")) return QStringLiteral("is not a file name");
    if (name.contains(u'/') || name.contains(u'\\')) return QStringLiteral("holds a path separator");
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return CONTROL_CHARACTER_FAULT;
    }
    return QString();
}

QString logs_dir_of(const QString& base_folder) {
    QString base = base_folder;
    while (base.size() > 1 && (base.endsWith(u'/') || base.endsWith(u'\\'))) base.chop(1);
    if (base.endsWith(u'/') || base.endsWith(u'\\')) return base + QStringLiteral("logs");
    return base + QStringLiteral("/logs");
}

// Path texts of a log are absolute, in the platform's notation.
QString log_text(const QString& path) {
    const QString abs = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    return QDir::toNativeSeparators(abs);
}

bool has_dot_dot(const QString& path) {
    qsizetype start = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path.at(i) != u'/' && path.at(i) != u'\\') continue;
        if (i - start == 2 && path.at(start) == u'.' && path.at(start + 1) == u'.') return true;
        start = i + 1;
    }
    return false;
}

// Why a log entry must not be acted on, or empty when it may.
// The entry may name any folder: Undo Last replays the newest log whatever
// the folder field shows, so only the entry's own form is checked.
QString entry_fault(const QString& old_p, const QString& new_p) {
    if (old_p.contains(QChar(u'\0')) || new_p.contains(QChar(u'\0'))) return QStringLiteral("the entry holds a NUL character");
    for (const QString& p : {old_p, new_p}) {
        for (const QChar c : p) {
            const char16_t u = c.unicode();
            if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return QStringLiteral("the entry holds a control character");
        }
    }
    if (!QDir::isAbsolutePath(old_p) || !QDir::isAbsolutePath(new_p))
        return QStringLiteral("the entry holds a path that is not absolute");
    if (has_dot_dot(old_p) || has_dot_dot(new_p)) return QStringLiteral("the entry holds a '..' component");
    const QString old_dir = folder_text_of(old_p), new_dir = folder_text_of(new_p);
    if (old_dir != new_dir && !platform::same_path(old_dir, new_dir)) return QStringLiteral("the entry's paths are in different folders");
    if (file_name_of(old_p).isEmpty() || file_name_of(new_p).isEmpty())
        return QStringLiteral("the entry does not name a file");
    return QString();
}

}  // namespace

// ---------------------------------------------------------------- plan

platform::Result<QList<RenamePair>> build_preview(const QStringList& files, const QString& op, const Params& params) {
    QString forced;
    if (const ParamValue* v = params.find(QStringLiteral("new_ext"))) {
        const auto* text = std::get_if<QString>(v);
        forced = detail::sanitize_extension(text ? *text : QString::number(std::get<qint64>(*v)));
    }
    const bool normalize = op == QStringLiteral("normalize_ext");
    const auto total = static_cast<qint64>(files.size());

    QList<RenamePair> plan;
    plan.reserve(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& p = files.at(i);
        const QString name = file_name_of(p);
        // Such a name could be renamed but never named again by the undo.
        if (const QString why = invalid_name_reason(name); why == CONTROL_CHARACTER_FAULT)
            return platform::Error::worded(
                QStringLiteral("Cannot rename '%1': the name %2, which the undo could not restore.")
                    .arg(platform::escaped_controls(name), why),
                p, why);
        const auto [stem, ext] = split_stem_ext(name);
        platform::Result<QString> new_stem_or = transform_stem(stem, op, params, static_cast<qint64>(i), total);
        if (!new_stem_or) return new_stem_or.error();
        const QString& new_stem = new_stem_or.value();
        const QString new_ext = normalize ? normalize_extension(ext) : (forced.isEmpty() ? ext : forced);
        const QString new_name = new_stem + new_ext;
        const QString why = invalid_name_reason(new_name);
        if (!why.isEmpty())
            return platform::Error::worded(QStringLiteral("Cannot rename '%1': the new name '%2' %3.")
                                               .arg(platform::escaped_controls(name),
                                                    platform::escaped_controls(new_name), why),
                                           p, why);
        plan.append(RenamePair{p, folder_text_of(p) + new_name});
    }
    return plan;
}

CollisionResult detect_collisions(const QList<RenamePair>& pairs, FolderListings* listings) {
    CollisionResult result;
    // Name key -> the first claimant's pair; its name is cut out only for a
    // message (a keystroke in the dialog checks ten thousand pairs).
    QHash<QString, qsizetype> claimed;
    claimed.reserve(pairs.size());
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const RenamePair& pair = pairs.at(i);
        const QString new_name = file_name_of(pair.new_path);
        const QString key = to_lower_full(new_name);
        const auto it = claimed.constFind(key);
        if (it != claimed.constEnd()) {
            result.errors.append(platform::Error::worded(
                QStringLiteral("Collision: '%1' and '%2' -> '%3'")
                    .arg(file_name_of(pair.old_path), file_name_of(pairs.at(it.value()).old_path), new_name),
                pair.old_path));
        } else {
            claimed.insert(key, i);
        }
    }
    // Each folder is read once: only a target whose name is listed there can
    // exist, so the costly per-file look-ups are left for those few (a
    // keystroke in the dialog plans ten thousand files).
    FolderListings own;
    FolderListings& listed = listings ? *listings : own;
    for (const RenamePair& pair : pairs) {
        // A name left as it is names its own file.
        if (pair.new_path == pair.old_path) continue;
        if (may_exist(listed, pair.new_path) && platform::exists_or_link(pair.new_path) && !names_same_file(pair.old_path, pair.new_path))
            result.errors.append(platform::Error::worded(
                QStringLiteral("Exists: '%1' already exists on disk.").arg(file_name_of(pair.new_path)), pair.new_path));
    }
    return result;
}

// ---------------------------------------------------------------- apply

namespace detail {

RenameRun rename_pairs(const QList<RenamePair>& pairs) {
    return rename_pairs(pairs, {});
}

RenameRun rename_pairs(const QList<RenamePair>& pairs, const StepHook& hook) {
    RenameRun run;
    for (const RenamePair& pair : pairs) {
        QString error;
        switch (rename_one(pair.old_path, pair.new_path, &error, hook)) {
        case Outcome::Renamed:
            run.applied.append(pair);
            step_done(hook);
            break;
        case Outcome::Skipped:
            break;
        case Outcome::Failed:
            run.errors.append(platform::Error::worded(QStringLiteral("Failed '%1' -> '%2': %3")
                                                          .arg(file_name_of(pair.old_path),
                                                               file_name_of(pair.new_path), error),
                                                      pair.old_path, error));
            break;
        }
    }
    return run;
}

}  // namespace detail

platform::Result<QString> ensure_logs_dir(const QString& base_folder) {
    const QString logs = logs_dir_of(base_folder);
    if (const platform::Status made = platform::make_dirs(logs); !made)
        return platform::Error::worded(
            QStringLiteral("Cannot create the folder '%1': %2").arg(QDir::toNativeSeparators(logs), made.text()), logs,
            made.text());
    return logs;
}

namespace {

// Marks a log written before its renames: a batch interrupted midway leaves
// it so (its pairs never done are found at their old names by the undo).
constexpr char kPlannedMember[] = "planned";

json_text::Json log_pairs(const QList<RenamePair>& pairs_applied) {
    json_text::Json pairs = json_text::Json::array();
    for (const RenamePair& pair : pairs_applied) {
        json_text::Json entry = json_text::Json::object();
        entry["old"] = log_text(pair.old_path).toStdString();
        entry["new"] = log_text(pair.new_path).toStdString();
        pairs.push_back(std::move(entry));
    }
    return pairs;
}

// "Cannot write the undo log: <cause>", of the log at `path`.
platform::Error log_not_written(const QString& path, const QString& cause) {
    return platform::Error::worded(QStringLiteral("Cannot write the undo log: %1").arg(cause), path, cause);
}

platform::Result<QByteArray> log_bytes(const json_text::Json& doc, const QString& path) {
    QByteArray bytes;
    try {
        bytes = json_text::dump(doc, /*ensure_ascii=*/true);
    } catch (const std::exception& e) {
        // The JSON writer throws on a text it cannot write, and on memory.
        return log_not_written(path, QString::fromUtf8(e.what()));
    }
#ifdef Q_OS_WIN
    bytes.replace("\n", "\r\n");
#endif
    return bytes;
}

}  // namespace

platform::Status detail::write_undo_log_at(const QString& path, const QList<RenamePair>& pairs_applied) {
    platform::Result<json_text::Json> doc = json_text::read_file(path, json_text::Expect::Object);
    if (!doc) return log_not_written(path, doc.error().text());
    doc.value()["pairs"] = log_pairs(pairs_applied);
    doc.value().erase(kPlannedMember);
    const platform::Result<QByteArray> bytes = log_bytes(doc.value(), path);
    if (!bytes) return bytes.error();
    if (const platform::Status written = platform::commit_file(path, bytes.value(), platform::CommitMode::Replace); !written)
        return log_not_written(path, written.text());
    return {};
}

namespace {

platform::Result<QString> write_log(const QString& base_folder, const QList<RenamePair>& pairs,
                                    const json_text::Json& meta, const QString& prefix, bool planned) {
    const platform::Result<QString> logs_made = ensure_logs_dir(base_folder);
    if (!logs_made) return logs_made.error();
    const QString& logs = logs_made.value();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));

    json_text::Json doc = json_text::Json::object();
    doc["created_local"] = stamp.toStdString();
    doc["meta"] = meta.is_object() ? meta : json_text::Json::object();
    doc["pairs"] = log_pairs(pairs);
    if (planned) doc[kPlannedMember] = true;
    const platform::Result<QByteArray> encoded = log_bytes(doc, logs);
    if (!encoded) return encoded.error();
    const QByteArray& bytes = encoded.value();

    // The log appears whole at the first free name: a reader never sees half
    // a log, and a log of the same second is never replaced.
    for (int n = 0; n < 10000; ++n) {
        const QString name = prefix + stamp + (n == 0 ? QString() : u'_' + QString::number(n)) + QStringLiteral(".json");
        const QString path = logs + u'/' + name;
        const platform::Status written = platform::commit_file(path, bytes, platform::CommitMode::NoReplace);
        if (written) return path;
        if (!platform::exists_or_link(path)) return log_not_written(path, written.text());
    }
    return platform::Error::worded(
        QStringLiteral("Cannot write the undo log in '%1': no free name").arg(QDir::toNativeSeparators(logs)), logs,
        QStringLiteral("no free name"));
}

}  // namespace

platform::Result<QString> write_undo_log(const QString& base_folder, const QList<RenamePair>& pairs_applied,
                                         const json_text::Json& meta, const QString& prefix) {
    return write_log(base_folder, pairs_applied, meta, prefix, false);
}

std::optional<QString> find_latest_undo_log(const QString& base_folder, const QString& prefix) {
    const QString logs = logs_dir_of(base_folder);
    if (!QFileInfo(logs).isDir()) return std::nullopt;
    const Qt::CaseSensitivity cs = platform::file_names_fold_case() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    struct Candidate {
        QString path;
        std::filesystem::file_time_type time;
    };
    std::vector<Candidate> found;
    const QFileInfoList entries =
        QDir(logs).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& e : entries) {
        const QString name = e.fileName();
        if (name.size() < prefix.size() + 5 || !name.startsWith(prefix, cs) ||
            !name.endsWith(QStringLiteral(".json"), cs))
            continue;
        const QString path = logs + u'/' + name;
        std::error_code ec;
        auto time = std::filesystem::last_write_time(fs_path(path), ec);
        if (ec) time = std::filesystem::file_time_type::min();
        found.push_back({path, time});
    }
    if (found.empty()) return std::nullopt;
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& a, const Candidate& b) { return a.time > b.time; });
    return found.front().path;
}

ApplyResult apply_renames(const QList<RenamePair>& pairs, const QString& base_folder_for_log,
                          const json_text::Json& meta) {
    return detail::apply_renames(pairs, base_folder_for_log, meta, {});
}

namespace detail {

ApplyResult apply_renames(const QList<RenamePair>& pairs, const QString& base_folder_for_log,
                          const json_text::Json& meta, const StepHook& hook) {
    if (pairs.isEmpty()) return {};
    // A rename that the undo would refuse is never made: the batch is refused.
    // Which pairs change a name is asked once here, and each folder read
    // once for it and the check: nothing on disk changes before the log is written.
    FolderListings listed;
    QList<RenamePair> planned;
    for (const RenamePair& p : pairs)
        if (will_rename(p.old_path, p.new_path, &listed)) planned.append(p);
    ApplyResult result;
    for (const RenamePair& p : planned) {
        const QString fault = entry_fault(log_text(p.old_path), log_text(p.new_path));
        if (!fault.isEmpty())
            result.errors << platform::Error::worded(
                QStringLiteral("Refused '%1' -> '%2': %3")
                    .arg(platform::escaped_controls(p.old_path), platform::escaped_controls(p.new_path), fault),
                p.old_path, fault);
    }
    if (!result.errors.isEmpty()) return result;
    result.errors = detect_collisions(pairs, &listed).errors;
    if (!result.errors.isEmpty()) return result;

    if (planned.isEmpty()) return {};
    const json_text::Json log_meta = meta.is_object() ? meta : json_text::Json::object();

    // The way back is on disk before the first rename: the log lists every
    // planned pair (undoing one never done reports it as missing), so a kill
    // or power cut midway still leaves a log that leads every file back.
    // Without it nothing is renamed: an unlogged batch could not be undone.
    const platform::Result<QString> written = write_log(base_folder_for_log, planned, log_meta, UNDO_LOG_PREFIX, true);
    if (!written) {
        const platform::Error& e = written.error();
        result.errors << platform::Error::worded(QStringLiteral("Nothing renamed: %1").arg(e.text()), e.path(),
                                                 e.cause());
        return result;
    }
    const QString& log = written.value();
    step_done(hook);

    RenameRun run = rename_pairs(pairs, hook);
    result.count = static_cast<int>(run.applied.size());
    result.errors = std::move(run.errors);
    if (run.applied.isEmpty()) {
        // Nothing was done: no log, so Undo Last still finds the batch before.
        QFile::remove(log);
        return result;
    }
    result.undo_log = log;
    // Now only the pairs done, under the same name, and marked complete.
    // Should that fail, the planned log stays: it still undoes everything
    // that was done.
    if (const platform::Status completed = write_undo_log_at(log, run.applied); !completed) {
        result.undo_log_error = rename_undo::undo_log_error(QStringLiteral("Renamed"), run.applied.size(),
                                                            completed.text(), log);
        if (!platform::exists_or_link(log)) result.undo_log.reset();
    }
    return result;
}

}  // namespace detail

// ---------------------------------------------------------------- undo

UndoResult undo_from_log(const QString& log_path, const QString& /*also_allowed*/) {
    const auto log_fault = [&log_path](const QString& text, const QString& cause) {
        return UndoResult{0, {platform::Error::worded(text, log_path, cause)}, {}};
    };
    if (!platform::exists_or_link(log_path))
        return log_fault(QStringLiteral("Undo log not found: ") + log_path, QStringLiteral("not found"));
    const platform::Result<json_text::Json> doc = json_text::read_file(log_path, json_text::Expect::Object);
    if (!doc) return log_fault(QStringLiteral("Failed to read undo log: ") + doc.error().text(), doc.error().cause());
    // Walked where it lies: a copy of the log's values is never made.
    static const json_text::Json no_pairs = json_text::Json::array();
    const auto member = doc.value().find("pairs");
    const json_text::Json& pairs = member == doc.value().end() ? no_pairs : *member;
    if (!pairs.is_array())
        return log_fault(QStringLiteral("Failed to read undo log: 'pairs' is not a list"),
                         QStringLiteral("'pairs' is not a list"));

    UndoResult result;
    for (auto it = pairs.crbegin(); it != pairs.crend(); ++it) {
        const json_text::Json& entry = *it;
        QString old_p, new_p, fault;
        const bool well_formed = entry.is_object() && entry.contains("old") && entry.contains("new") &&
                                 entry["old"].is_string() && entry["new"].is_string();
        if (well_formed) {
            old_p = QDir::fromNativeSeparators(json_text::to_qstring(entry["old"]));
            new_p = QDir::fromNativeSeparators(json_text::to_qstring(entry["new"]));
            fault = entry_fault(old_p, new_p);
        } else {
            fault = QStringLiteral("the entry is not an object with text members 'old' and 'new'");
        }
        if (!fault.isEmpty()) {
            result.errors.append(platform::Error::worded(
                QStringLiteral("Failed undo '%1' -> '%2': %3")
                    .arg(platform::escaped_controls(file_name_of(new_p)), platform::escaped_controls(file_name_of(old_p)),
                         fault),
                new_p, fault));
            continue;
        }
        const QString new_text = json_text::to_qstring(entry["new"]);
        if (!platform::exists_or_link(new_p)) {
            // A crash between the two steps of a case-only rename leaves the
            // file under its intermediate name.
            const QString caught = intermediate_name(old_p, 0);
            if (!platform::exists_or_link(old_p) && QFileInfo(caught).isFile() &&
                platform::rename_no_replace(caught, old_p)) {
                ++result.count;
                continue;
            }
            // Back at its old name already: undone before (Undo Last run
            // twice, or after an undo cut short), or never renamed by a batch
            // cut short. Nothing to do, and nothing wrong.
            if (platform::exists_or_link(old_p)) {
                result.already_undone.append(json_text::to_qstring(entry["old"]));
                continue;
            }
            result.errors.append(
                platform::Error::worded(QStringLiteral("Missing file to undo: '%1'").arg(new_text), new_p));
            continue;
        }
        const bool case_only = same_entry_case_only(new_p, old_p);
        if (platform::exists_or_link(old_p) && !case_only) {
            result.errors.append(platform::Error::worded(
                QStringLiteral("Cannot undo: target exists already '%1'").arg(file_name_of(old_p)), old_p));
            continue;
        }
        QString rename_error;
        bool ok = false;
        if (case_only) {
            ok = two_phase_rename(new_p, old_p, &rename_error);
        } else {
            const platform::Status renamed = platform::rename_no_replace(new_p, old_p);
            ok = renamed.ok();
            rename_error = renamed.text();
        }
        if (ok) {
            ++result.count;
        } else {
            result.errors.append(platform::Error::worded(
                QStringLiteral("Failed undo '%1' -> '%2': %3").arg(file_name_of(new_p), file_name_of(old_p), rename_error),
                new_p, rename_error));
        }
    }
    return result;
}

}  // namespace bulk_rename
