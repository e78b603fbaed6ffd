#pragma once
// The project folder layout and the gathering of image files for a project.
// Interface thread of the launcher; the pipeline worker only reads the record.
#include "app/core/image_exts.h"

#include <QString>
#include <QStringList>

namespace utils_paths {

// Accepted image suffixes, lower case with the dot; a file's suffix is
// lower-cased before the lookup.
inline const QStringList& IMG_EXTS = image_exts::PROJECT();

// The paths of one project. The output folders (renamed_only, resized,
// renamed_resized, cropped) have no entry: join `root` with the name.
struct ProjectFolders {
    QString root;   // as passed in (cleaned, not made absolute)
    QString input;  // root/input
    QString logs;   // root/logs
    QString state;  // root/state.json (not created here)

    bool operator==(const ProjectFolders&) const = default;
};

// Creates the root with its missing parents, then renamed_only, resized,
// renamed_resized, cropped, input and logs under it. A root that cannot be
// created throws std::runtime_error (message: the cause and the path); a
// sub-folder that cannot be created costs one warning line on standard error
// and the others are still made. The record is returned either way.
ProjectFolders ensure_project_folders(const QString& project_root);

// Expands files and folders (walked at every depth, hidden entries included,
// links to folders inside the tree not followed) into the image files among
// them, each stored by its resolved absolute path and listed once (compared
// as the platform compares paths), sorted stably by lower-cased file name.
// Missing or unreadable inputs are skipped without a word. Pictures of a
// kind a project does not take (GIF and the like) are left out; with
// `left_out` they are added to it by path, in walk order.
QStringList gather_images(const QStringList& paths, QStringList* left_out = nullptr);

}  // namespace utils_paths
