#pragma once
// One folder's entries with their kinds, links followed, as the folder tree
// and the file-name search need them: which entries are folders (a link to a
// folder included), which are files, and which of them are links.
#include <QString>

#include <vector>

namespace platform {

enum class EntryKind { File, Dir, Other };

struct KindEntry {
    QString name;  // escaped as escaped_file_name does when not `decodable`
    EntryKind kind = EntryKind::Other;  // of the link's target for a link; Other when unreadable
    bool is_link = false;
    // False when the name is not valid UTF-8: no path made from `name` opens
    // the entry, so callers name it in a message instead of using it.
    bool decodable = true;
};

// The entries of `dir` in the order the system lists them, without "." and
// "..", each classified by the name's bytes. `out` is replaced. False when the folder cannot be opened or reading
// it fails part-way; `out` then holds what was read until then.
bool list_entry_kinds(const QString& dir, std::vector<KindEntry>& out);

}  // namespace platform
