#include "app/platform/exception_text.h"

#include "app/platform/console.h"

#include <exception>

namespace platform {

QString current_exception_text() {
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {  // what was thrown may be of any type; one that is no std::exception has no text
        return QStringLiteral("unknown exception");
    }
}

void log_caught(const QString& context) {
    try {
        print_error_line(context + QStringLiteral(": ") + current_exception_text());
    } catch (const std::exception&) {
        // Standard error itself failed; nowhere left to report to.
    }
}

}  // namespace platform
