#include "app/core/project_input.h"

#include "app/core/image_exts.h"
#include "app/platform/file_kind.h"
#include "app/platform/safe_files.h"

#include <QDir>
#include <QFileInfo>

namespace project_input {

QStringList images_in(const QString& folder) {
    QStringList files;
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

CopyResult copy_into_input(const QStringList& images, const QString& input, const CopyProgress& progress,
                           const std::function<bool()>& cancel) {
    CopyResult result;
    const QDir input_dir(input);
    const int total = static_cast<int>(images.size());
    int handled = 0;
    for (const QString& image : images) {
        if (cancel && cancel()) {
            result.cancelled = true;
            break;
        }
        const QString target = input_dir.filePath(QFileInfo(image).fileName());
        if (platform::exists_or_link(target)) {
            ++result.skipped;
        } else if (QString error; platform::copy_file(image, target, platform::CommitMode::NoReplace, &error)) {
            ++result.copied;
        } else {
            ++result.skipped;
            result.errors.append(error);
        }
        if (progress) progress(++handled, total, image);
    }
    return result;
}

}  // namespace project_input
