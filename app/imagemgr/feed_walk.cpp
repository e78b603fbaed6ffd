/*
 * Walks a folder tree depth first and hands each listed folder's files to a visitor. An explicit
 * stack holds the folders still to enter, so deep trees do not use up the call stack. Each pending
 * folder carries two forms of its path, one for display and filtering and one for the file system,
 * and both are extended together on the way down.
 */
#include "app/imagemgr/feed_walk.h"

#include "app/imagemgr/constants.h"
#include "app/imagemgr/state.h"

#include <QFile>

#include <vector>

namespace feed_walk {

namespace {

// The decoded path serves the filters and the visitor, while the bytes serve only the reader.
// Decoding may lose bytes, so one must not be rebuilt from the other.
struct Pending {
    QString path;
    QByteArray bytes;
};

QByteArray join_bytes(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

}  // namespace

// Avoids a doubled slash under the file system root: "/" and "a" give "/a", "/x" and "a" give
// "/x/a".
QString join(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

void walk(const QString& root, const QSet<QString>& noscan_norm, const Visit& visit,
          const platform::DirReader& reader) {
    // Listings go by the bytes the system gave, so a folder whose name is not
    // UTF-8 is still entered.
    std::vector<Pending> stack{{root, QFile::encodeName(root)}};
    std::vector<platform::DirListEntry> entries;
    while (!stack.empty()) {
        const Pending here = std::move(stack.back());
        stack.pop_back();
        // A folder that cannot be listed is skipped without a visit, and the walk goes on with the
        // rest.
        if (reader.list(here.bytes, entries, nullptr) != platform::FsStatus::Ok) continue;
        // Sub-folders were filtered before they were pushed, so this test matters for the root.
        if (noscan_norm.contains(imagemgr::_norm_path(here.path))) continue;
        QStringList files;
        std::vector<Pending> subs;
        for (const platform::DirListEntry& e : entries) {
            const QString name = platform::decode_file_name(e.name);
            if (!e.is_dir) {
                files.append(name);
                continue;
            }
            if (imagemgr::is_backup_folder_name(name)) continue;
            const QString sub = join(here.path, name);
            if (noscan_norm.contains(imagemgr::_norm_path(sub))) continue;
            subs.push_back({sub, join_bytes(here.bytes, e.name)});
        }
        // A false result from the visitor ends the whole walk, not just this branch. The visit
        // comes before the push, so a parent is reported ahead of its sub-folders.
        if (!visit(here.path, files)) return;
        // First listed sub-folder on top: entered first.
        for (auto it = subs.rbegin(); it != subs.rend(); ++it) stack.push_back(std::move(*it));
    }
}

}  // namespace feed_walk
