#pragma once
#include <QString>

namespace platform {

// The freedesktop base folders: the variable when it holds an absolute path,
// else the default under the home folder.
QString config_home();  // XDG_CONFIG_HOME, ~/.config: settings
QString state_home();   // XDG_STATE_HOME, ~/.local/state: logs, history, state
QString cache_home();   // XDG_CACHE_HOME, ~/.cache: scratch files
QString data_home();    // XDG_DATA_HOME, ~/.local/share

// Where earlier versions kept their per-user files: APPDATA when set, else
// the config home; LOCALAPPDATA when set, else the data home. Read only to
// move those files to their present places.
QString earlier_roaming_base_dir();
QString earlier_local_base_dir();

// The user's home folder.
QString home_dir();

}  // namespace platform
