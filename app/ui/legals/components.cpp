#include "app/ui/legals/legals.h"

namespace legals {

QList<Component> components() {
    return {
        {"Qt 6", "GNU Lesser General Public License v3 (LGPL v3)", "The Qt Company", "GUI framework",
         "Qt supplies the window system, widgets, event handling and rendering used throughout the program.",
         nullptr, "https://www.gnu.org/licenses/lgpl-3.0.html"},
        {"libvips", "GNU Lesser General Public License v2.1 or later (LGPL-2.1-or-later)", "John Cupitt and the libvips authors",
         "image processing",
         "libvips reads and writes the supported image formats and resizes, crops, rotates and converts images in "
         "the pipeline, the batch commands and the thumbnails.",
         nullptr, "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html"},
        {"libzip", "BSD 3-Clause License", "Dieter Baron and Thomas Klausner", "ZIP export",
         "libzip writes the ZIP archives of the export command.", LIBZIP_LICENSE_TEXT, nullptr},
        {"ICU", "Unicode License", "Unicode, Inc. and others", "Unicode text handling",
         "ICU gives the Unicode case rules and text handling of the rename tools.", nullptr,
         "https://github.com/unicode-org/icu/blob/main/LICENSE"},
        {"nlohmann-json", "MIT License", "Niels Lohmann", "settings and state files",
         "nlohmann-json reads and writes the program's settings, state and undo files.", NLOHMANN_JSON_LICENSE_TEXT,
         nullptr},
        {"libexif", "GNU Lesser General Public License v2.1 or later (LGPL-2.1-or-later)", "The libexif authors",
         "photo metadata",
         "libexif reads the date taken and other camera data that the Image Manager shows.", nullptr,
         "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html"},
        {"libtiff", "libtiff License", "Sam Leffler and Silicon Graphics, Inc.", "TIFF images",
         "libtiff reads and writes TIFF images.", nullptr, "https://libtiff.gitlab.io/libtiff/project/license.html"},
        {"libjpeg-turbo", "IJG License, BSD 3-Clause License and zlib License",
         "The libjpeg-turbo project and the Independent JPEG Group", "JPEG images",
         "libjpeg-turbo reads and writes JPEG images.", nullptr,
         "https://github.com/libjpeg-turbo/libjpeg-turbo/blob/main/LICENSE.md"},
        {"libpng", "PNG Reference Library License", "The PNG Reference Library authors", "PNG images",
         "libpng reads and writes PNG images.", nullptr, "http://www.libpng.org/pub/png/src/libpng-LICENSE.txt"},
        {"libwebp", "BSD 3-Clause License", "Google Inc.", "WebP images", "libwebp reads and writes WebP images.",
         LIBWEBP_LICENSE_TEXT, nullptr},
        {"zlib", "zlib License", "Jean-loup Gailly and Mark Adler", "compression",
         "zlib compresses and decompresses data inside PNG images and ZIP archives.", ZLIB_LICENSE_TEXT, nullptr},
    };
}

QString base_style() {
    return QStringLiteral(
        "body { font-family: 'Segoe UI', Arial, sans-serif; font-size: 13px; color: #1a1a1a; margin: 0; padding: "
        "20px 28px; background: #ffffff; }\n"
        "h1 { font-size: 20px; font-weight: 700; color: #00838f; margin: 0 0 4px 0; }\n"
        "h2 { font-size: 13px; font-weight: 700; color: #005f6b; margin: 22px 0 6px 0; border-bottom: 1px solid "
        "#d0eaec; padding-bottom: 4px; }\n"
        "p { margin: 0 0 10px 0; line-height: 1.6; }\n"
        ".subtitle { color: #555; font-size: 12px; margin: 0 0 18px 0; }\n"
        ".divider { border: none; border-top: 1px solid #e0e0e0; margin: 18px 0; }\n");
}

QString self_link(const QString& target) {
    return QStringLiteral("<a href=\"") + target + QStringLiteral("\">") + target + QStringLiteral("</a>");
}

QString footer(const QString& inner) {
    return QStringLiteral("<p style=\"font-size:11px; color:#aaa; text-align:center;\">") + inner +
           QStringLiteral("</p>\n");
}

}  // namespace legals
