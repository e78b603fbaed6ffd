/*
 * Holds at most one payload, a mode with the paths that existed when it was set; without one the
 * queries give empty answers.
 */
#include "app/imagemgr/commands/clipboard.h"

#include <QFileInfo>

void ImageClipboard::clear() { _payload.reset(); }

void ImageClipboard::set(const ClipboardMode& mode, const QStringList& paths) {
    QStringList kept;
    for (const QString& p : paths)
        if (!p.isEmpty() && QFileInfo::exists(p)) kept << p;
    // The payload's const members rule out assignment, so a new one is built in place.
    _payload.reset();
    _payload.emplace(ClipboardPayload{mode, kept});
}

bool ImageClipboard::has_items() const { return _payload && !_payload->paths.isEmpty(); }

std::optional<ClipboardMode> ImageClipboard::mode() const {
    if (!_payload) return std::nullopt;
    return _payload->mode;
}

QStringList ImageClipboard::paths() const { return _payload ? _payload->paths : QStringList{}; }

int ImageClipboard::count() const { return _payload ? int(_payload->paths.size()) : 0; }
