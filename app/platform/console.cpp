#include "app/platform/console.h"

#include <cstdio>

namespace platform {

namespace {

void write_line(std::FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

void print_error_line(const QString& line) { write_line(stderr, line); }
void print_output_line(const QString& line) { write_line(stdout, line); }

}  // namespace platform
