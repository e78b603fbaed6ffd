#pragma once
// What the advanced rename dialog shows, without the widgets: the listing of
// the folder (reused between keystrokes while the folder is unchanged), one
// row per file with its old and new name, and the rows' ticks for "rename
// selected rows only". The dialog draws the rows and forwards clicks here.
#include "tools/bulk_rename.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace rename_preview {

// The folder's listing for a preview. A keystroke's refresh may reuse the
// last listing when folder, filter and images-only state are the same and the
// folder has not changed on disk since; a refresh the user asked for always
// lists anew.
class ListingCache {
public:
    platform::Result<QStringList> list(const QString& folder, const QString& filter, bool images_only, bool may_reuse);
    void clear() {
        _valid = false;
        _names.clear();
    }
    // The folder's names for the collision check, kept alongside the listing
    // and dropped with it; none while the listing may not be reused.
    bulk_rename::FolderListings* folder_names() { return _valid ? &_names : nullptr; }

private:
    bool _valid = false;
    QString _folder;
    QString _filter;
    bool _images_only = false;
    qint64 _folder_mtime = 0;  // file-clock ticks of the folder's last change
    QStringList _files;
    bulk_rename::FolderListings _names;
};

// The plan for a listing: one pair per file that can be renamed, and the
// files refused one by one (a name holding a control character), so that one
// bad name never blocks the folder. The order of `files` is kept in `order`.
struct Plan {
    QList<bulk_rename::RenamePair> pairs;
    QStringList refused;        // paths, in listing order
    QString refusal_reason;     // why they are refused
    QStringList order;          // every listed path, in listing order
};

// Plans `files` with `op`; an error when the operation's inputs give a bad
// name for a file whose own name is fine.
platform::Result<Plan> plan(const QStringList& files, const QString& op, const bulk_rename::Params& params);

// The reason given for a refused file.
inline const QString CONTROL_CHARACTER_REASON = QStringLiteral("the name holds a control character");

// A file name fit to show: control characters written as "\xNN".
QString shown_name(const QString& name);

// One row of the preview. The names shown are made when asked for, so that
// a keystroke over ten thousand files builds only the names on screen.
struct Row {
    QString old_path;
    QString new_path;       // empty for a refused row
    QString refusal;        // for a refused row, what its new name column says
    bool ticked = true;
    bool refused = false;

    // As shown: control characters escaped.
    QString old_name() const;
    // As shown; for a refused row, why it is refused.
    QString new_name() const;
    // Both paths lie in one folder, so they differ exactly when the names do.
    bool will_change() const { return !refused && old_path != new_path; }
};

class PreviewModel {
public:
    // New rows for `pairs`. With `keep_ticks`, a file ticked before stays
    // ticked and one unticked before (or new) is unticked, as long as any row
    // was ticked before; otherwise every row starts ticked.
    void set_rows(const QList<bulk_rename::RenamePair>& pairs, bool keep_ticks);
    // Rows for a plan, in listing order, refused files included (never ticked).
    void set_rows(const Plan& plan, bool keep_ticks);
    void clear() { _rows.clear(); }

    int size() const { return static_cast<int>(_rows.size()); }
    const Row& row(int r) const { return _rows.at(r); }
    const QList<Row>& rows() const { return _rows; }

    bool is_ticked(int r) const { return r >= 0 && r < size() && _rows.at(r).ticked; }
    void set_ticked(int r, bool ticked);
    void toggle(int r) { set_ticked(r, !is_ticked(r)); }
    void tick_all();
    void tick_none();
    void invert();
    void tick_changed_only();

    int ticked_count() const;
    // Rows whose name changes; with `ticked_only`, among the ticked rows.
    int change_count(bool ticked_only) const;
    QStringList ticked_files() const;
    // "N files  •  C will change", with "  •  T checked" before the change
    // count in the selected-rows mode.
    QString count_text(bool selected_only) const;

private:
    QList<Row> _rows;
};

}  // namespace rename_preview
