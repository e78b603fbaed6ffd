#pragma once
// The library walk shared by the feed's rebuild and its scan worker: top-down,
// depth first, sub-folders in the order the file system lists them, links
// never entered (so a link cycle neither hangs nor repeats folders), No-Scan
// folders pruned by their _norm_path form. Any thread; reads listings only.
#include "app/platform/dir_reader.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace feed_walk {

// Called once per reached folder with its path (the root as given, each
// folder below as its parent's path, "/" and its name) and the names of its
// other entries in listing order. Return false to end the walk.
using Visit = std::function<bool(const QString& folder, const QStringList& file_names)>;

// A folder that cannot be listed is not visited, nor anything below it. A
// root in `noscan_norm` is not visited either.
// A file whose path is not valid UTF-8 (its own name, or a folder's above it)
// cannot be opened by a text path, so it is not handed to `visit`; the media
// files among them are returned instead, their paths below `root` escaped as
// platform::escaped_file_name writes them ("sub/caf\xe9.jpg"), in walk order,
// for the caller to name.
QStringList walk(const QString& root, const QSet<QString>& noscan_norm, const Visit& visit,
                 const platform::DirReader& reader = platform::system_dir_reader());

// The note that names the files a walk returned, to follow a status text;
// empty when there are none.
QString left_out_note(const QStringList& left_out);

// `folder` "/" `name`, without doubling the separator of a root "/".
QString join(const QString& folder, const QString& name);

}  // namespace feed_walk
