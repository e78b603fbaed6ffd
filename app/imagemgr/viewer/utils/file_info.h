#pragma once
// The photo viewer's information line for one image: when it was taken, its
// stored size in pixels and its size on disk. Never fails; each fact has its
// own fallback. No pixel data is decoded.
#include <QDateTime>
#include <QSize>
#include <QString>

#include <optional>

namespace imagemgr::utils {

struct ImageFileInfo {
    QString path;         // as given
    QString date_str;     // "yyyy-MM-dd HH:mm"
    QString pixels_str;   // "6000×4000 px" or "—×— px"
    QString size_mb_str;  // "1.50 MB" or "— MB"
};

ImageFileInfo read_image_file_info(const QString& path);

QString _format_dt(const QDateTime& dt);
// DateTimeOriginal, then DateTimeDigitized (each in the Exif directory, then
// the main one), then DateTime; the first whose whole text parses as
// "YYYY:MM:DD HH:MM:SS". As written in the file, no time zone applied.
std::optional<QDateTime> _try_exif_datetime(const QString& path);
// The size as stored (orientation not applied), from the header only.
std::optional<QSize> _try_dimensions_qt(const QString& path);
std::optional<QSize> _try_dimensions_raster(const QString& path);

// The whole text as an EXIF date, or nothing.
std::optional<QDateTime> parse_exif_datetime(const QByteArray& text);

}  // namespace imagemgr::utils
