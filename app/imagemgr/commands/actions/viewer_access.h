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

}  // namespace imagemgr::actions
