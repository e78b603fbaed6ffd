#pragma once
// The editor's image file dialogs, through the desktop seam. Stateless; each
// shows its own warning and reports the outcome by its result.
#include "app/platform/error.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <optional>
#include <utility>

class QWidget;

namespace visual_editor {

// Reads an image upright (stored orientation applied) as strictly as the
// batch commands do: a damaged file (a truncated JPEG, say) is refused, never
// shown with the decoder's grey fill, and so is a picture above the pixel
// limit (from its header, before any pixel is decoded) and anything but a
// regular file. The image library's one whole decode for a window that edits
// (viewer_decode::decode_whole): its own strict decoders where it reads the
// format, Qt's mended readers for the rest. Refused: the error names the file
// and the cause.
platform::Result<QImage> read_image_upright(const QString& path);

// The path chosen in the "Open Image" chooser; none when cancelled.
std::optional<QString> choose_image_path(QWidget* parent = nullptr);

// The chosen picture and its path as the chooser gave it; none when the user
// cancelled or the file cannot be read (after the "Open Image" warning,
// which names the file and the cause on a second line).
std::optional<std::pair<QPixmap, QString>> open_image_via_dialog(QWidget* parent = nullptr);

// The "Open Image" warning for a file that could not be read.
void warn_open_failed(QWidget* parent, const QString& error);

// Whether the path's suffix is one the editor saves (JPEG, PNG, BMP).
bool has_save_format(const QString& path);
// Whether the path's suffix asks for PNG, the one saved format that keeps
// transparency.
bool is_png_path(const QString& path);

// Encodes the image for the path's suffix (JPEG, PNG, BMP, ...); empty when
// no encoder takes it. Transparent pixels are kept in PNG and flattened onto
// white in the formats without transparency.
QByteArray encode_image(const QImage& image, const QString& path);

// Writes the image through the platform's one durable write: an existing
// file is replaced whole or left whole. When encoding or writing fails, the
// error names the file and the cause.
platform::Status write_image(const QImage& image, const QString& path);

// Writes the drawing over the file it was opened from, keeping what the
// photo carried: its first state is kept once in platform::ORIGINALS_DIRNAME
// beside it, where the image manager's Revert finds it (refused, with the
// file left as it is, when that fails), and a JPEG,
// PNG, WebP or TIFF keeps its EXIF block (orientation 1, the new size, no
// thumbnail), colour profile, XMP and text, a JPEG at no lower quality than
// its own and its chroma sampling or finer. Other formats as write_image.
platform::Status write_over_source(const QImage& image, const QString& path);
// The bytes write_over_source writes for the file at `path` as it is now.
platform::Result<QByteArray> encode_over_source(const QImage& image, const QString& path);

// The "Save Image" warning: "Could not save the image." with the file and
// the cause on a second line.
void warn_save_failed(QWidget* parent, const QString& error);

// Asks for a name; the chosen filter's suffix is added unless the name
// already ends in one of the editor's formats ("shot 1.5" -> "shot 1.5.jpg").
// None on cancel, or (after the "Save Image" warning) for an unusable name.
std::optional<QString> choose_save_path(QWidget* parent = nullptr, const QString& suggested_path = QString());

// choose_save_path, then writes the image; the path written, or none on
// cancel or failure (after the "Save Image" warning).
std::optional<QString> save_image_via_dialog(const QImage& image, QWidget* parent = nullptr,
                                             const QString& suggested_path = QString());

// Suggest a .jpg save path next to the source file.
QString suggest_save_path(const QString& source_path);

}  // namespace visual_editor
