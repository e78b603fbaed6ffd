#include "tools/rename_preview.h"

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

QStringList ListingCache::list(const QString& folder, const QString& filter, bool images_only, bool may_reuse) {
    using Clock = std::filesystem::file_time_type::clock;
    const auto mtime = folder_mtime(folder);
    if (may_reuse && _valid && mtime && _folder == folder && _filter == filter && _images_only == images_only &&
        _folder_mtime == mtime->time_since_epoch().count())
        return _files;

    const auto started = Clock::now();
    QStringList files = bulk_rename::list_files(folder, filter, images_only);
    _valid = false;
    _files.clear();
    // Only a one-folder listing is fully described by the folder's change
    // time, and only when that time lies clearly before the listing began
    // (a change within the clock's resolution could otherwise go unseen).
    const bool one_folder = !filter.contains(u'/') && !filter.contains(u'\\') && !filter.contains(QStringLiteral("**"));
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
        r.old_name = bulk_rename::file_name_of(pair.old_path);
        r.new_name = bulk_rename::file_name_of(pair.new_path);
        r.ticked = ticked_before.isEmpty() || ticked_before.contains(platform::path_key(pair.old_path));
        rows.append(std::move(r));
    }
    _rows = std::move(rows);
}

void PreviewModel::set_ticked(int r, bool ticked) {
    if (r >= 0 && r < size()) _rows[r].ticked = ticked;
}

void PreviewModel::tick_all() {
    for (Row& r : _rows) r.ticked = true;
}

void PreviewModel::tick_none() {
    for (Row& r : _rows) r.ticked = false;
}

void PreviewModel::invert() {
    for (Row& r : _rows) r.ticked = !r.ticked;
}

void PreviewModel::tick_changed_only() {
    for (Row& r : _rows) r.ticked = r.will_change();
}

int PreviewModel::ticked_count() const {
    int n = 0;
    for (const Row& r : _rows) n += r.ticked ? 1 : 0;
    return n;
}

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
