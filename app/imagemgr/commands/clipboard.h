#pragma once
// The image manager's in-process holder of a cut or copy of files. It never
// touches the system clipboard and keeps nothing on disk. Interface thread only.
#include <QString>
#include <QStringList>

#include <optional>

// "cut" or "copy"; stored as given.
using ClipboardMode = QString;

struct ClipboardPayload {
    const ClipboardMode mode;
    const QStringList paths;
};

class ImageClipboard {
public:
    void clear();
    // Keeps the paths that exist (file or folder), in order, duplicates and
    // spelling kept; stores a payload even when none is left.
    void set(const ClipboardMode& mode, const QStringList& paths);
    bool has_items() const;
    std::optional<ClipboardMode> mode() const;
    QStringList paths() const;  // a copy
    int count() const;

private:
    std::optional<ClipboardPayload> _payload;
};
