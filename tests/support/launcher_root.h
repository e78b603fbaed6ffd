#pragma once
// Chooses a project root in the launcher window the way a user does: Select
// Root, with the folder chooser answering the path.
#include "app/launcher/ui_main.h"
#include "app/ui/ui_seam.h"

namespace testenv {

inline void choose_root(MainWindow& w, ui_seam::RecordingUiSeam& seam, const QString& root) {
    seam.paths.prepend(root);
    w.select_root();
}

}  // namespace testenv
