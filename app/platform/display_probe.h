#pragma once
// Whether an X display named in DISPLAY answers, asked before the toolkit
// opens it: the toolkit ends the process when a named display cannot be
// reached, with no word a user can act on.
#include <QString>

namespace platform {

// Empty when the X server at `display` accepts a connection; else why not,
// in words (e.g. "no display server answers there").
QString x_display_unreachable(const QString& display);

}  // namespace platform
