/*
 * Lists a folder's files, works out their new names and keeps the rows of a preview with their
 * ticks. A listing is remembered only while the folder's change time can vouch for it. Planning
 * sets aside files whose names hold control characters, and the model later merges them back as
 * rows that cannot be ticked. The counts and the list of ticked files are computed from the rows
 * on each call, so they follow every tick change.
 */
#include "tools/rename_preview.h"

#include "app/platform/file_names.h"
#include "app/platform/path_identity.h"

#include <QSet>

#include <chrono>
#include <filesystem>
#include <optional>

namespace rename_preview {

namespace {

std::optional<std::filesystem::file_time_type> folder_mtime(const QString& folder) {
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(std::filesystem::path(folder.toStdU16String()), ec);
    if (ec) return std::nullopt;
    return t;
}

}  // namespace

// Keeps one listing at most. A failed listing returns its error before the remembered one is
// touched, and an unreadable change time rules out reuse.
platform::Result<QStringList> ListingCache::list(const QString& folder, const QString& filter, bool images_only,
                                                 bool may_reuse) {
    using Clock = std::filesystem::file_time_type::clock;
    // Read before the listing starts, so that a change made while it runs shows up against the
    // second reading below.
    const auto mtime = folder_mtime(folder);
    if (may_reuse && _valid && mtime && _folder == folder && _filter == filter && _images_only == images_only &&
        _folder_mtime == mtime->time_since_epoch().count())
        return _files;

    const auto started = Clock::now();
    platform::Result<QStringList> listed = bulk_rename::list_files(folder, filter, images_only);
    if (!listed) return listed;
    QStringList files = std::move(listed).value();
    _valid = false;
    _files.clear();
    _names.clear();
    // Only a one-folder listing is fully described by the folder's change
    // time, and only when that time lies clearly before the listing began
    // (a change within the clock's resolution could otherwise go unseen).
    const bool one_folder = !filter.contains(u'/') && !filter.contains(u'\\') && !filter.contains(QStringLiteral("**"));
    // With a change time of 10:00:00, a listing begun at 10:00:01 is not remembered, but one begun
    // at 10:00:03 is, if the time still reads the same afterwards.
    if (one_folder && mtime && *mtime < started - std::chrono::seconds(2) && folder_mtime(folder) == mtime) {
        _valid = true;
        _folder = folder;
        _filter = filter;
        _images_only = images_only;
        _folder_mtime = mtime->time_since_epoch().count();
        _files = files;
    }
    return files;
}

namespace {

bool has_control_character(const QString& name) {
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Tab (0x09), 0x7F and 0x85 count as control characters; a space (0x20) does not.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return true;
    }
    return false;
}

}  // namespace

QString shown_name(const QString& name) {
    return platform::escaped_controls(name);
}

// Refused files never reach build_preview, so the pairs cover only the others, while order keeps
// the full listing for the later merge. An error from build_preview is returned in place of the
// whole plan.
platform::Result<Plan> plan(const QStringList& files, const QString& op, const bulk_rename::Params& params) {
    Plan p;
    p.order = files;
    p.refusal_reason = CONTROL_CHARACTER_REASON;
    QStringList good;
    good.reserve(files.size());
    for (const QString& f : files) {
        // Most paths hold no control character at all: only those need their
        // name cut out (ten thousand copies per keystroke otherwise).
        if (has_control_character(f) && has_control_character(bulk_rename::file_name_of(f)))
            p.refused.append(f);
        else
            good.append(f);
    }
    platform::Result<QList<bulk_rename::RenamePair>> pairs = bulk_rename::build_preview(good, op, params);
    if (!pairs) return pairs.error();
    p.pairs = std::move(pairs).value();
    return p;
}

QString Row::old_name() const {
    return shown_name(bulk_rename::file_name_of(old_path));
}

QString Row::new_name() const {
    return refused ? refusal : bulk_rename::file_name_of(new_path);
}

void PreviewModel::set_rows(const Plan& plan, bool keep_ticks) {
    if (plan.refused.isEmpty()) {
        set_rows(plan.pairs, keep_ticks);
        return;
    }
    // Must run before the merge: it reads the old ticks from _rows and leaves there just the pair
    // rows that the loop below draws from.
    set_rows(plan.pairs, keep_ticks);
    // Put the refused files back in their listing places.
    QList<Row> rows;
    rows.reserve(plan.order.size());
    const QString refusal = QStringLiteral("(left as it is: ") + plan.refusal_reason + QLatin1Char(')');
    qsizetype next_pair = 0;
    qsizetype next_refused = 0;
    for (const QString& f : plan.order) {
        // Two cursors walk the listing, which relies on refused files and pairs both keeping its
        // order. For a, b, c with b refused, the pairs a and c give the rows a, b, c.
        if (next_refused < plan.refused.size() && plan.refused.at(next_refused) == f) {
            Row r;
            r.old_path = f;
            r.refusal = refusal;
            r.ticked = false;
            r.refused = true;
            rows.append(std::move(r));
            ++next_refused;
        } else if (next_pair < _rows.size()) {
            rows.append(_rows.at(next_pair++));
        }
    }
    _rows = std::move(rows);
}

void PreviewModel::set_rows(const QList<bulk_rename::RenamePair>& pairs, bool keep_ticks) {
    QSet<QString> ticked_before;
    if (keep_ticks) {
        for (const Row& r : _rows)
            if (r.ticked) ticked_before.insert(platform::path_key(r.old_path));
    }
    QList<Row> rows;
    rows.reserve(pairs.size());
    for (const bulk_rename::RenamePair& pair : pairs) {
        Row r;
        r.old_path = pair.old_path;
        r.new_path = pair.new_path;
        // An empty set, as on a first fill or without keep_ticks, ticks every row. Otherwise a
        // file that was not ticked before, a new one included, comes in unticked.
        r.ticked = ticked_before.isEmpty() || ticked_before.contains(platform::path_key(pair.old_path));
        rows.append(std::move(r));
    }
    _rows = std::move(rows);
}

void PreviewModel::set_ticked(int r, bool ticked) {
    // An index out of range is ignored, and a refused row stays unticked whatever is asked.
    if (r >= 0 && r < size()) _rows[r].ticked = ticked && !_rows[r].refused;
}

void PreviewModel::tick_all() {
    for (Row& r : _rows) r.ticked = !r.refused;
}

void PreviewModel::tick_none() {
    for (Row& r : _rows) r.ticked = false;
}

void PreviewModel::invert() {
    // Without the refused test, inverting would tick the refused rows, as they are always
    // unticked.
    for (Row& r : _rows) r.ticked = !r.ticked && !r.refused;
}

void PreviewModel::tick_changed_only() {
    for (Row& r : _rows) r.ticked = r.will_change();
}

int PreviewModel::ticked_count() const {
    int n = 0;
    for (const Row& r : _rows) n += r.ticked ? 1 : 0;
    return n;
}

// With three rows of which two will change and one of those is ticked, this gives 2, or 1 for
// ticked_only.
int PreviewModel::change_count(bool ticked_only) const {
    int n = 0;
    for (const Row& r : _rows) n += (r.will_change() && (!ticked_only || r.ticked)) ? 1 : 0;
    return n;
}

QStringList PreviewModel::ticked_files() const {
    QStringList out;
    for (const Row& r : _rows)
        if (r.ticked) out.append(r.old_path);
    return out;
}

QString PreviewModel::count_text(bool selected_only) const {
    const QString files = QString::number(size()) + QStringLiteral(" files  \u2022  ");
    if (selected_only)
        return files + QString::number(ticked_count()) + QStringLiteral(" checked  \u2022  ") +
               QString::number(change_count(true)) + QStringLiteral(" will change");
    return files + QString::number(change_count(false)) + QStringLiteral(" will change");
}

}  // namespace rename_preview
