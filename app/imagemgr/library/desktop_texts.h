#pragma once
// The image manager's texts that name the desktop's file manager or its
// default programs, in the words of the desktop this build runs on.
#include <QString>

namespace imagemgr {

// "Explorer" on Windows, "File Manager" elsewhere.
QString file_manager_name();
// "Show in Explorer" / "Show in File Manager".
QString show_in_file_manager_text();
// "Open in Explorer" / "Open in File Manager".
QString open_in_file_manager_text();
// The folder-view video tile's hint: "Video — double-click to open in Windows."
// or "Video — double-click to open in the default player."
QString video_open_hint();
// The feed video tile's hint: "Video — open in Windows (folder view)." or
// "Video — open in the default player (folder view)."
QString video_feed_hint();

}  // namespace imagemgr
