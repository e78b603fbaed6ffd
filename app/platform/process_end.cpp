/*
 * Words a signal number using the C library's abbreviations.
 */
#include "app/platform/process_end.h"

#include <cstring>

namespace platform {

QString signal_text(int signal) {
    const char* abbrev = signal > 0 ? ::sigabbrev_np(signal) : nullptr;
    if (!abbrev) return QStringLiteral("signal ") + QString::number(signal);
    // sigabbrev_np gives "KILL" for 9, so the prefix is added here.
    return QStringLiteral("SIG") + QString::fromLatin1(abbrev) + QStringLiteral(" (") + QString::number(signal) +
           QLatin1Char(')');
}

}  // namespace platform
