/*
 * Sets up the folder layout of a project and turns a mixed list of files and folders into one
 * sorted list of pictures. Gathering has two stages: candidates pass through a single Gatherer,
 * which filters them by suffix and drops repeats, and the collected paths are then ordered by file
 * name. Folder creation is strict about the root, which the rest depends on, and lenient about the
 * folders under it.
 */
#include "app/core/utils_paths.h"

#include "app/platform/console.h"
#include "app/platform/path_identity.h"
#include "app/platform/safe_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace utils_paths {

namespace {

QString join(const QString& base, const QString& name) {
    return QDir(base).filePath(name);
}

// `taken` holds the path_key of each entry in `result`, so one gather_images call has to share one
// Gatherer for repeats to be caught across its inputs.
struct Gatherer {
    QStringList result;
    QSet<QString> taken;
    QStringList* left_out = nullptr;

    void add_file(const QString& candidate) {
        const QFileInfo info(candidate);
        if (!info.exists() || !info.isFile()) return;
        // The suffix is judged on the name as found, before links are resolved: a link a.jpg to
        // b.png is tested as a.jpg but stored, and later sorted, as b.png.
        if (!image_exts::is_image_name(info.fileName(), image_exts::PROJECT())) {
            if (left_out && image_exts::is_image_name(info.fileName(), image_exts::NOT_PROJECT()))
                left_out->append(candidate);
            return;
        }
        QString resolved = info.canonicalFilePath();
        // The canonical path is empty when the file has vanished since the test above; the path as
        // found is used then.
        if (resolved.isEmpty()) resolved = candidate;
        const QString key = platform::path_key(resolved);
        if (taken.contains(key)) return;
        taken.insert(key);
        result.append(resolved);
    }
};

}  // namespace

ProjectFolders ensure_project_folders(const QString& project_root) {
    const QString root = QDir::cleanPath(project_root);
    if (const platform::Status made = platform::make_dirs(root); !made) throw std::runtime_error(made.text().toStdString());

    for (const char* name : {"renamed_only", "resized", "renamed_resized", "cropped", "input", "logs"}) {
        const QString dir = join(root, QString::fromLatin1(name));
        if (const platform::Status made = platform::make_dirs(dir); !made) {
            platform::print_error_line(QStringLiteral("[utils_paths] WARNING: could not create ") + dir +
                                       QStringLiteral(": ") + made.text());
        }
    }

    // Built from the names alone, so `input` and `logs` are filled in even when creating them only
    // gave a warning.
    ProjectFolders folders;
    folders.root = root;
    folders.input = join(root, QStringLiteral("input"));
    folders.logs = join(root, QStringLiteral("logs"));
    folders.state = join(root, QStringLiteral("state.json"));
    return folders;
}

QStringList gather_images(const QStringList& paths, QStringList* left_out) {
    Gatherer gatherer;
    gatherer.left_out = left_out;
    for (const QString& item : paths) {
        const QFileInfo info(item);
        if (!info.exists()) continue;  // a broken link counts as nothing
        if (info.isFile()) {
            gatherer.add_file(item);
            continue;
        }
        if (!info.isDir()) continue;
        // Entries are listed without following links to folders, so a linked
        // folder inside the tree is not walked; the item itself may be a link.
        QDirIterator walk(item, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString entry = walk.next();
            if (walk.fileInfo().isFile()) gatherer.add_file(entry);
        }
    }

    // The key is worked out once per path instead of in every comparison. Gathered as b.JPG,
    // B.jpg, a.png, the list becomes a.png, b.JPG, B.jpg: the two equal keys keep their order.
    std::vector<std::pair<QString, QString>> keyed;  // (lower-cased file name, path)
    keyed.reserve(static_cast<size_t>(gatherer.result.size()));
    for (const QString& path : gatherer.result) keyed.emplace_back(QFileInfo(path).fileName().toLower(), path);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(gatherer.result.size());
    for (auto& [key, path] : keyed) sorted.append(std::move(path));
    return sorted;
}

}  // namespace utils_paths
