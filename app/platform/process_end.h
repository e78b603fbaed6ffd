#pragma once
// How a child process ended, in words for the user.
#include <QString>

namespace platform {

// "SIGKILL (9)": the signal's name and number; "signal 70" for a number the
// system has no name for.
QString signal_text(int signal);

}  // namespace platform
