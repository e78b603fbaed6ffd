/*
 * Lists the images lying directly in a folder and copies images into the input folder without
 * replacing what is there. A failed copy is kept as that image's own outcome and does not stop the
 * ones after it.
 */
#include "app/core/project_input.h"

#include "app/core/image_exts.h"
#include "app/platform/file_kind.h"
#include "app/platform/safe_files.h"

#include <QDir>
#include <QFileInfo>

namespace project_input {

QStringList images_in(const QString& folder) {
    QStringList files;
    // QDir takes an empty path as the current directory, so it is turned away first.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return files;
    // A dangling link or a pipe is no image.
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        if (info.isFile() && image_exts::is_image_name(info.fileName(), image_exts::RUN_INPUT()))
            files.append(info.filePath());
    }
    return files;
}

bool has_input_image(const QString& input) {
    return !images_in(input).isEmpty();
}

std::vector<CopyOutcome> copy_into_input(const QStringList& images, const QString& input,
                                         const CopyProgress& progress, const std::function<bool()>& cancel) {
    // All outcomes start empty, so a cancel after two of five images leaves the last three empty.
    std::vector<CopyOutcome> result(size_t(images.size()));
    const QDir input_dir(input);
    const int total = static_cast<int>(images.size());
    for (int handled = 0; handled < total; ++handled) {
        if (cancel && cancel()) break;
        const QString& image = images[handled];
        const QString target = input_dir.filePath(QFileInfo(image).fileName());
        CopyOutcome& outcome = result[size_t(handled)];
        // Also catches two source images of the same name: the second finds the first one's copy
        // and is skipped.
        if (platform::exists_or_link(target)) {
            outcome = false;
        } else if (const platform::Status copied = platform::copy_file(image, target, platform::CommitMode::NoReplace)) {
            outcome = true;
        } else {
            outcome = copied.error();
        }
        if (progress) progress(handled + 1, total, image);
    }
    return result;
}

}  // namespace project_input
