#pragma once
#include <QString>

namespace platform {

// Writes one line (UTF-8, newline added) to standard error and flushes it.
void print_error_line(const QString& line);

// Writes one line (UTF-8, newline added) to standard output and flushes it.
void print_output_line(const QString& line);

}  // namespace platform
