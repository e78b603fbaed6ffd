#include "app/imagemgr/viewer/utils/file_info.h"

#include "image/image_io.h"

#include <QFileInfo>

#include <libexif/exif-data.h>

#include <exception>
#include <memory>

namespace imagemgr::utils {

namespace {

struct ExifDataFree {
    void operator()(ExifData* d) const { exif_data_unref(d); }
};

bool all_digits(const QByteArray& text, int from, int count) {
    for (int i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

std::optional<QDateTime> entry_datetime(ExifContent* content, ExifTag tag) {
    if (!content) return std::nullopt;
    ExifEntry* entry = exif_content_get_entry(content, tag);
    if (!entry || !entry->data || entry->size == 0) return std::nullopt;
    QByteArray text(reinterpret_cast<const char*>(entry->data), qsizetype(entry->size));
    // ASCII values end in NUL; what follows the first NUL is not part of the text.
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0) text.truncate(nul);
    return parse_exif_datetime(text);
}

}  // namespace

std::optional<QDateTime> parse_exif_datetime(const QByteArray& text) {
    // Exactly "YYYY:MM:DD HH:MM:SS"; anything more or less does not parse.
    if (text.size() != 19) return std::nullopt;
    if (text[4] != ':' || text[7] != ':' || text[10] != ' ' || text[13] != ':' || text[16] != ':') return std::nullopt;
    if (!all_digits(text, 0, 4) || !all_digits(text, 5, 2) || !all_digits(text, 8, 2) || !all_digits(text, 11, 2) ||
        !all_digits(text, 14, 2) || !all_digits(text, 17, 2))
        return std::nullopt;
    const QDate date(text.mid(0, 4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    const QTime time(text.mid(11, 2).toInt(), text.mid(14, 2).toInt(), text.mid(17, 2).toInt());
    if (!date.isValid() || !time.isValid() || date.year() < 1) return std::nullopt;
    return QDateTime(date, time);
}

QString _format_dt(const QDateTime& dt) { return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

std::optional<QDateTime> _try_exif_datetime(const QString& path) {
    QByteArray block;
    try {
        image_io::init_untrusted_blocked();
        const vips::VImage img = image_io::open_header(path);
        block = image_io::exif_of(img);
    } catch (const std::exception&) {
        // libvips could not open the header: the file's own time stands in.
        return std::nullopt;
    }
    if (block.isEmpty()) return std::nullopt;
    std::unique_ptr<ExifData, ExifDataFree> data(exif_data_new());
    if (!data) return std::nullopt;
    // With these options on, libexif drops a DateTimeOriginal kept in the main
    // directory, where some writers put it.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(block.constData()),
                        static_cast<unsigned int>(block.size()));
    ExifContent* main_dir = data->ifd[EXIF_IFD_0];
    ExifContent* exif_dir = data->ifd[EXIF_IFD_EXIF];
    for (ExifTag tag : {EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_TAG_DATE_TIME_DIGITIZED}) {
        if (auto dt = entry_datetime(exif_dir, tag)) return dt;
        if (auto dt = entry_datetime(main_dir, tag)) return dt;
    }
    return entry_datetime(main_dir, EXIF_TAG_DATE_TIME);
}

// Both give the size as the viewer shows the picture: upright, so a photo
// stored on its side (EXIF orientation 5 to 8) has its width and height
// swapped.
std::optional<QSize> _try_dimensions_qt(const QString& path) {
    // The image library's one header probe (libvips', then Qt's readers);
    // only a regular file is opened.
    const std::optional<image_io::HeaderFacts> facts = image_io::header_facts(path);
    if (!facts) return std::nullopt;
    const image_io::Size shown = facts->upright();
    return QSize(shown.w, shown.h);
}

std::optional<QSize> _try_dimensions_raster(const QString& path) {
    try {
        image_io::init_untrusted_blocked();
        const vips::VImage img = image_io::open_header(path);
        const image_io::Size upright = image_io::upright_size(img);
        return QSize(upright.w, upright.h);
    } catch (const std::exception&) {
        // libvips could not open the header either: no size to show.
        return std::nullopt;
    }
}

ImageFileInfo read_image_file_info(const QString& path) {
    ImageFileInfo info;
    info.path = path;
    const QFileInfo status(path);
    const bool readable = status.exists();
    QDateTime dt;
    if (auto exif = _try_exif_datetime(path)) dt = *exif;
    else if (readable) dt = status.lastModified();
    else dt = QDateTime::currentDateTime();
    info.date_str = _format_dt(dt);

    std::optional<QSize> dims = _try_dimensions_qt(path);
    if (!dims) dims = _try_dimensions_raster(path);
    info.pixels_str = dims ? QString::number(dims->width()) + QChar(0x00D7) + QString::number(dims->height()) +
                                 QStringLiteral(" px")
                           : QStringLiteral("\u2014\u00D7\u2014 px");
    info.size_mb_str = readable ? QString::number(double(status.size()) / 1048576.0, 'f', 2) + QStringLiteral(" MB")
                                : QStringLiteral("\u2014 MB");
    return info;
}

}  // namespace imagemgr::utils
