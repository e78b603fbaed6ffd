#pragma once
// Rotate Right/Left of a picture file on disk: what a tile's menu (folder
// view and feed) and the viewer's rotate-and-save of a picture without
// unsaved edits run. The image library turns the file (losslessly where a
// JPEG allows, keeping what it carries), the first state is backed up once,
// and the bytes go over the file in the one durable write, unless the file
// was saved anew meanwhile. Safe on any thread: it touches no widget.
#include "app/imagemgr/viewer/edit_session.h"
#include "image/image_turn.h"

#include <QString>

#include <functional>

namespace imagemgr::actions {

// Whether the first state is backed up before the file is written (Skipped
// only when the user said to save without a backup).
enum class Backup { Once, Skipped };

// Turns `path` as `turn` says. On failure the file is left byte for byte
// as it was and `error` reads "<path>\n\n<what happened>", for a box titled
// "Rotate": a damaged or unreadable picture "It cannot be read as a picture
// (<cause>), so it was not rotated."
platform::Status turn_file(const QString& path, image_io::Turn turn, Backup backup = Backup::Once);

namespace testing {
// Runs, when set, once the turned picture is encoded and before anything is
// checked or written: a test saves the file anew there, as another program
// would during a long turn. Set and cleared by tests only.
std::function<void(const QString&)>& after_encode_hook();
}  // namespace testing

}  // namespace imagemgr::actions
