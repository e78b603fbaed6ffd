#pragma once
#include <QString>

namespace platform {

// Base of the roaming per-user folder: APPDATA when set, otherwise the XDG
// config home (~/.config).
QString roaming_base_dir();

// Base of the local per-user folder: LOCALAPPDATA when set, otherwise the XDG
// data home (~/.local/share).
QString local_base_dir();

// The user's home folder.
QString home_dir();

}  // namespace platform
