#pragma once
#include <QString>

namespace platform {

// Writes one line (UTF-8, newline added) to standard error and flushes it.
// False when the line could not be written whole (a full disk, a closed
// reader); the cause is then kept for console_failure().
bool print_error_line(const QString& line);

// Writes one line (UTF-8, newline added) to standard output and flushes it;
// false as above.
bool print_output_line(const QString& line);

// The same without an added newline.
bool write_output_text(const QString& text);
bool write_error_text(const QString& text);

// The cause of the first failed write to standard output or error in this
// process ("standard output: No space left on device"), or empty when every
// write went through. A command-line run that lost its output has failed.
QString console_failure();

}  // namespace platform
