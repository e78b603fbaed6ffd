#pragma once
// What the commands use of the photo viewer, in one place.
#include <QStringList>

class PhotoViewer;

namespace imagemgr::actions {

QStringList viewer_paths(const PhotoViewer& viewer);
int viewer_index(const PhotoViewer& viewer);
void viewer_open_images(PhotoViewer& viewer, const QStringList& paths, int index);
// Reads the shown image from disk again; nothing when none is shown.
void viewer_reload_current(PhotoViewer& viewer);
// The list names `from` as `to` from now on; what is shown stays.
void viewer_rename_path(PhotoViewer& viewer, const QString& from, const QString& to);

}  // namespace imagemgr::actions
