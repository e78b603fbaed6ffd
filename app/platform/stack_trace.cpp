/*
 * Turns the calling thread's stack into readable text. current_stack collects the frames and has
 * backtrace_symbols describe them; readable_frame cuts the mangled symbol out of a description and
 * demangle replaces it, keeping the text as it came where demangling fails.
 */
#include "app/platform/stack_trace.h"

#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>

namespace platform {

QString demangle(const char* mangled) {
    if (!mangled) return QString();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString out = QString::fromUtf8(status == 0 && readable ? readable : mangled);
    std::free(readable);
    return out;
}

namespace {

// backtrace_symbols writes "module(symbol+0xoff) [0xaddr]"; make the symbol readable.
QString readable_frame(const char* line) {
    QString text = QString::fromLocal8Bit(line);
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype plus = text.indexOf(QLatin1Char('+'), open);
    // A frame without a symbol, such as "app(+0x1f)", has the plus right after the bracket and is
    // returned unchanged.
    if (open < 0 || plus <= open + 1) return text;
    const QByteArray symbol = text.mid(open + 1, plus - open - 1).toLocal8Bit();
    return text.left(open + 1) + demangle(symbol.constData()) + text.mid(plus);
}

}  // namespace

QStringList current_stack(int skip) {
    constexpr int kMaxFrames = 64;
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    char** symbols = ::backtrace_symbols(frames, count);
    QStringList out;
    if (!symbols) return out;
    // Frame 0 is this function itself, hence the 1; with skip = 2 the list starts at frame 3.
    for (int i = 1 + skip; i < count; ++i) out << readable_frame(symbols[i]);
    std::free(symbols);
    return out;
}

}  // namespace platform
