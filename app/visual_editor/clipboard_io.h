#pragma once
// Images on the system clipboard (the global clipboard, never the selection).
#include <QImage>
#include <QPixmap>

#include <optional>

namespace visual_editor {

bool clipboard_has_image();
// The first non-null image among the clipboard's image, its pixmap and its
// mime data's image data; none when there is no image.
std::optional<QImage> get_clipboard_image();
void set_clipboard_pixmap(const QPixmap& pixmap);

}  // namespace visual_editor
