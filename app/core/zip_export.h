#pragma once
// Packs image files into a new ZIP archive (the launcher's export).
#include <QString>
#include <QStringList>

namespace zip_export {

// The archive's path for exporting `folder_name` of `project_root` at the
// local time `stamp` ("export_resized_20240131_235959.zip").
QString archive_path(const QString& project_root, const QString& folder_name, const QString& stamp);

// Writes `files` (flat, deflated, under their bare names) into a new archive
// at `path`, which appears there only once complete and flushed to disk; an
// interrupted export leaves nothing. Throws std::runtime_error naming the
// file that failed and the cause.
void write_zip(const QString& path, const QStringList& files);

}  // namespace zip_export
