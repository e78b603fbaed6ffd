#include "app/imagemgr/library/feed_walk.h"

#include "app/imagemgr/library/constants.h"
#include "app/imagemgr/library/state.h"
#include "app/platform/file_names.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace feed_walk {

namespace {

struct Pending {
    QString path;
    QByteArray bytes;
    bool text_opens = true;  // `path` names the same folder as `bytes`
};

// Whether `text`, read from `bytes`, is the same name again: false when
// undecodable bytes were written as escapes.
bool same_name(const QString& text, const QByteArray& bytes) {
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return (c & 0x80) == 0; });
    return ascii || QFile::encodeName(text) == bytes;
}

QByteArray join_bytes(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

}  // namespace

QString join(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QStringList walk(const QString& root, const QSet<QString>& noscan_norm, const Visit& visit,
                 const platform::DirReader& reader) {
    // Listings go by the bytes the system gave, so a folder whose name is not
    // UTF-8 is still entered and the media files in it are named.
    const QByteArray root_bytes = QFile::encodeName(root);
    const qsizetype skip = root_bytes.endsWith('/') ? root_bytes.size() : root_bytes.size() + 1;
    QStringList left_out;
    std::vector<Pending> stack{{root, root_bytes}};
    while (!stack.empty()) {
        const Pending here = std::move(stack.back());
        stack.pop_back();
        const auto listed = reader.list(here.bytes);
        if (!listed) continue;
        if (noscan_norm.contains(imagemgr::_norm_path(here.path))) continue;
        QStringList files;
        std::vector<Pending> subs;
        for (const platform::DirListEntry& e : listed.value()) {
            const QString name = platform::escaped_file_name(e.name);
            const bool text_opens = here.text_opens && same_name(name, e.name);
            if (!e.is_dir) {
                if (text_opens)
                    files.append(name);
                else if (imagemgr::is_media_file(name))
                    left_out.append(platform::escaped_file_name(join_bytes(here.bytes, e.name).mid(skip)));
                continue;
            }
            if (imagemgr::is_backup_folder_name(name)) continue;
            const QString sub = join(here.path, name);
            if (noscan_norm.contains(imagemgr::_norm_path(sub))) continue;
            subs.push_back({sub, join_bytes(here.bytes, e.name), text_opens});
        }
        if (!visit(here.path, files)) return left_out;
        // First listed sub-folder on top: entered first.
        for (auto it = subs.rbegin(); it != subs.rend(); ++it) stack.push_back(std::move(*it));
    }
    return left_out;
}

QString left_out_note(const QStringList& left_out) {
    if (left_out.isEmpty()) return {};
    return QStringLiteral(" — Not shown (name not valid UTF-8): ") + left_out.join(QStringLiteral(", "));
}

}  // namespace feed_walk
