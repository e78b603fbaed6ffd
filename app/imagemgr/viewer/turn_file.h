#pragma once
// Rotate Right/Left of a picture file on disk: what a tile's menu (folder
// view and feed) runs, and what the edit session's save runs when every step
// is a turn or a mirror (the viewer's rotate-and-save, or its Rotate and
// Flip buttons and then Apply). The image library turns the file
// (losslessly where a JPEG allows, keeping what it carries), the first state
// is backed up once, and the bytes go over the file in the one durable write,
// unless the file was saved anew meanwhile. Safe on any thread: it touches
// no widget.
#include "app/platform/error.h"
#include "app/platform/file_identity.h"
#include "image/rewrite_in_place.h"
#include "image/turn.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace imagemgr {

// Whether the first state is backed up before the file is written: Once
// refuses the write when the backup cannot be made; Tried writes anyway,
// with the failure on standard error (the edit session's save, whose viewer
// has asked about the backup before); Skipped only when the user said to
// save without a backup. The rewrite in place's own rule.
using Backup = image_io::Backup;

// Turns `path` as `turn` says. On failure the file is left byte for byte
// as it was and `error` reads "<path>\n\n<what happened>", for a box titled
// "Rotate": a damaged or unreadable picture "It cannot be read as a picture
// (<cause>), so it was not rotated."
platform::Status turn_file(const QString& path, image_io::Turn turn, Backup backup = Backup::Once);

// The one file turn: `path` turned by `steps` one after the other, read once
// and written once, as turn_file above. The file must still be as `read_at`
// says (the stamp taken when it was read for the edit; none: as it is now),
// else it is left alone. On success the stamp of the file as written (none
// when it could not be taken).
platform::Result<std::optional<platform::FileStamp>> turn_file(const QString& path,
                                                               const std::vector<image_io::Turn>& steps,
                                                               Backup backup,
                                                               std::optional<platform::FileStamp> read_at);

namespace testing {
// Runs, when set, once the turned picture is encoded and before anything is
// checked or written: a test saves the file anew there, as another program
// would during a long turn. Set and cleared by tests only.
std::function<void(const QString&)>& after_encode_hook();
}  // namespace testing

}  // namespace imagemgr
