#pragma once
// The editor's image file dialogs, through the desktop seam. Stateless; each
// shows its own warning and reports the outcome by its result.
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <optional>
#include <utility>

class QWidget;

namespace visual_editor {

// Reads an image upright (stored orientation applied). Qt's readers first;
// formats Qt cannot read (HEIC/HEIF) through libvips. Null when unreadable.
QImage read_image_upright(const QString& path);

// The chosen picture and its path as the chooser gave it; none when the user
// cancelled or the file cannot be read (after the "Open Image" warning).
std::optional<std::pair<QPixmap, QString>> open_image_via_dialog(QWidget* parent = nullptr);

// Encodes the image for the path's suffix (JPEG, PNG, BMP, ...); empty when
// no encoder takes it.
QByteArray encode_image(const QImage& image, const QString& path);

// Writes the image through the platform's one durable write: an existing
// file is replaced whole or left whole. False when encoding or writing fails.
bool write_image(const QImage& image, const QString& path);

// Asks for a name (filter suffix added only to a name without one), writes
// the image; the path written, or none on cancel or failure (after the
// "Save Image" warning).
std::optional<QString> save_image_via_dialog(const QImage& image, QWidget* parent = nullptr,
                                             const QString& suggested_path = QString());

// Suggest a .jpg save path next to the source file.
QString suggest_save_path(const QString& source_path);

}  // namespace visual_editor
