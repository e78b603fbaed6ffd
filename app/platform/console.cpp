/*
 * Writes UTF-8 text to standard output or error and flushes on each call, so a failure shows in
 * that call's result. The public writers share write_text, which keeps the first failure's cause
 * under a mutex for console_failure.
 */
#include "app/platform/console.h"

#include <QMutex>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

QMutex g_failure_mutex;
QString g_failure;

bool write_text(std::FILE* stream, const QByteArray& bytes) {
    // Cleared so that an old error is not reported; a failure that sets no errno is worded as EIO.
    errno = 0;
    const size_t written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    const bool flushed = std::fflush(stream) == 0;
    if (written == static_cast<size_t>(bytes.size()) && flushed) return true;
    // Saved at once, since the calls below may change errno.
    const int cause = errno;
    // The stream keeps its error; later lines would fail alike.
    std::clearerr(stream);
    QMutexLocker lock(&g_failure_mutex);
    if (g_failure.isEmpty()) {
        g_failure = QString::fromLatin1(stream == stdout ? "standard output: " : "standard error: ") +
                    QString::fromLocal8Bit(std::strerror(cause ? cause : EIO));
    }
    return false;
}

}  // namespace

bool print_error_line(const QString& line) { return write_text(stderr, line.toUtf8() + '\n'); }
bool print_output_line(const QString& line) { return write_text(stdout, line.toUtf8() + '\n'); }
bool write_output_text(const QString& text) { return write_text(stdout, text.toUtf8()); }
bool write_error_text(const QString& text) { return write_text(stderr, text.toUtf8()); }

QString console_failure() {
    QMutexLocker lock(&g_failure_mutex);
    return g_failure;
}

}  // namespace platform
