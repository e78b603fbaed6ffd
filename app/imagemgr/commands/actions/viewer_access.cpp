#include "app/imagemgr/commands/actions/viewer_access.h"

#include "app/imagemgr/viewer/photo_viewer.h"

namespace imagemgr::actions {

QStringList viewer_paths(const PhotoViewer& viewer) { return viewer._paths; }
int viewer_index(const PhotoViewer& viewer) { return viewer._index; }
void viewer_open_images(PhotoViewer& viewer, const QStringList& paths, int index) {
    viewer.open_images(paths, index);
}
void viewer_reload_current(PhotoViewer& viewer) { viewer.reload_current(); }

}  // namespace imagemgr::actions
