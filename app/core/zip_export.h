#pragma once
// Packs image files into a new ZIP archive (the launcher's export).
#include <QString>
#include <QStringList>

#include <functional>

namespace zip_export {

// The archive's path for exporting `folder_name` of `project_root` at the
// local time `stamp` ("export_resized_20240131_235959.zip").
QString archive_path(const QString& project_root, const QString& folder_name, const QString& stamp);

// Reports the share of the archive written so far, from 0 to 1.
using Progress = std::function<void(double)>;
// Asked now and then; true gives up the export (nothing is left behind).
using Cancel = std::function<bool()>;

// Writes `files` (flat, deflated, under their bare names) into a new archive
// at `path`, which appears there only once complete and flushed to disk; an
// interrupted or cancelled export leaves nothing. Throws std::runtime_error
// naming the file that failed and the cause (every unreadable file, one per
// line, when files cannot be opened).
void write_zip(const QString& path, const QStringList& files, const Progress& progress = {},
               const Cancel& cancel = {});

}  // namespace zip_export
