/*
 * Gives the image manager's texts that depend on the desktop. The choice is made when the program
 * is built, through one constant, so each text keeps both wordings side by side and both are
 * compiled on every platform.
 */
#include "app/imagemgr/library/desktop_texts.h"

namespace imagemgr {

namespace {
#if defined(Q_OS_WIN)
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif
}  // namespace

QString file_manager_name() { return kWindows ? QStringLiteral("Explorer") : QStringLiteral("File Manager"); }

QString show_in_file_manager_text() { return QStringLiteral("Show in ") + file_manager_name(); }

QString open_in_file_manager_text() { return QStringLiteral("Open in ") + file_manager_name(); }

QString video_open_hint() {
    return kWindows ? QStringLiteral("Video — double-click to open in Windows.")
                    : QStringLiteral("Video — double-click to open in the default player.");
}

QString video_feed_hint() {
    return kWindows ? QStringLiteral("Video — open in Windows (folder view).")
                    : QStringLiteral("Video — open in the default player (folder view).");
}

}  // namespace imagemgr
