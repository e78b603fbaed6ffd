#pragma once
// Splitting file names and forming the one path under which a file is kept.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace platform {

// The last extension of a file name with its dot ("photo.JPG" -> ".JPG"); none
// when the only dot is the first or the last character (".jpg", "name.").
QString file_suffix(const QString& file_name);

// The name without file_suffix ("a.b.jpg" -> "a.b", ".jpg" -> ".jpg").
QString file_stem(const QString& file_name);

// file_suffix lower-cased, for lookups in extension sets.
QString file_suffix_lower(const QString& file_name);

// The canonical path (links resolved) when the file exists, else the cleaned
// absolute path.
QString canonical_or_clean(const QString& path);

// The file name's bytes as text: valid UTF-8 decoded, every other byte
// written as "\x" and two lower-case hex digits, so a name the system cannot
// show as text can still be named and told apart ("caf\xe9.jpg"). Every
// listing, message and preview shows such a name this one way.
QString escaped_file_name(QByteArrayView name);

// `text` with each control character (U+0000 to U+001F, U+007F to U+009F)
// written the same way ("a\x0ab.jpg"), so a name in a message, a log line or
// a preview stays on its line.
QString escaped_controls(const QString& text);

// The entries of `folder` (and, with `recursive`, of its sub-folders, links
// not followed) whose names are not valid UTF-8: their paths below `folder`,
// escaped as escaped_file_name does, sorted. Such names cannot be opened
// through a QString path, so callers report them instead of skipping them.
QStringList undecodable_names(const QString& folder, bool recursive);

// The names directly in `folder` (any kind of entry, hidden ones included),
// read in one pass without looking at each entry; empty when unreadable.
QStringList entry_names(const QString& folder);

}  // namespace platform
