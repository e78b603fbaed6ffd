#include "app/ui/legals/legals.h"

namespace legals {

QList<Component> components() {
    return {
        {"Qt 6", "GNU Lesser General Public License v3 (LGPL v3)", "The Qt Company", "GUI framework",
         "Qt supplies the window system, widgets, event handling and rendering used throughout the program.",
         nullptr, "https://www.gnu.org/licenses/lgpl-3.0.html", "Qt6Core Qt6Gui Qt6Widgets Qt6Network Qt6Concurrent Qt6DBus"},
        {"libvips", "GNU Lesser General Public License v2.1 or later (LGPL-2.1-or-later)", "John Cupitt and the libvips authors",
         "image processing",
         "libvips reads and writes the supported image formats and resizes, crops, rotates and converts images in "
         "the pipeline, the batch commands and the thumbnails.",
         nullptr, "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html", "vips vips-cpp"},
        {"GLib", "GNU Lesser General Public License v2.1 or later (LGPL-2.1-or-later)", "The GLib authors",
         "libvips' foundation",
         "GLib gives libvips its objects, threads and plugin loading; the batch scripts load libvips' format "
         "plugins through it.",
         nullptr, "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html", "glib-2.0 gobject-2.0 gmodule-2.0 gio-2.0"},
        {"libimagequant", "GNU General Public License v3 or later (GPL-3.0-or-later)", "Kornel Lesi\xc5\x84" "ski and contributors",
         "GIF palettes",
         "libimagequant chooses the colour palette and dithers the pictures the batch converter writes as GIF.",
         nullptr, "https://www.gnu.org/licenses/gpl-3.0.html", "imagequant"},
        {"cgif", "MIT License", "Daniel L\xc3\xb6" "bl and contributors", "GIF files",
         "cgif writes the GIF files of the batch converter.", nullptr, "https://github.com/dloebl/cgif/blob/main/LICENSE",
         "cgif"},
        {"libzip", "BSD 3-Clause License", "Dieter Baron and Thomas Klausner", "ZIP export",
         "libzip writes the ZIP archives of the export command.", LIBZIP_LICENSE_TEXT, nullptr, "zip"},
        {"ICU", "Unicode License", "Unicode, Inc. and others", "Unicode text handling",
         "ICU gives the Unicode case rules and text handling of the rename tools.", nullptr,
         "https://github.com/unicode-org/icu/blob/main/LICENSE", "icuuc icudata"},
        {"nlohmann-json", "MIT License", "Niels Lohmann", "settings and state files",
         "nlohmann-json reads and writes the program's settings, state and undo files.", NLOHMANN_JSON_LICENSE_TEXT,
         nullptr, ""},
        {"libexif", "GNU Lesser General Public License v2.1 or later (LGPL-2.1-or-later)", "The libexif authors",
         "photo metadata",
         "libexif reads the date taken and other camera data that the Image Manager shows, and keeps them in a "
         "picture saved over its file.", nullptr,
         "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html", "exif"},
        {"libtiff", "libtiff License", "Sam Leffler and Silicon Graphics, Inc.", "TIFF images",
         "libtiff reads and writes TIFF images.", nullptr, "https://libtiff.gitlab.io/libtiff/project/license.html",
         "tiff"},
        {"Little CMS", "MIT License", "Marti Maria Saguer", "colour management",
         "Little CMS converts the colours of photos with their own colour profile (Adobe RGB, ProPhoto, CMYK) into "
         "sRGB, for what is shown on screen and for files written without that profile.",
         nullptr, "https://github.com/mm2/Little-CMS/blob/master/LICENSE", "lcms2"},
        {"libjpeg-turbo", "IJG License, BSD 3-Clause License and zlib License",
         "The libjpeg-turbo project and the Independent JPEG Group", "JPEG images",
         "libjpeg-turbo reads and writes JPEG images; its TurboJPEG transform turns and flips them without loss.",
         nullptr, "https://github.com/libjpeg-turbo/libjpeg-turbo/blob/main/LICENSE.md", "jpeg turbojpeg"},
        {"libpng", "PNG Reference Library License", "The PNG Reference Library authors", "PNG images",
         "libpng reads and writes PNG images.", nullptr, "http://www.libpng.org/pub/png/src/libpng-LICENSE.txt", ""},
        {"libwebp", "BSD 3-Clause License", "Google Inc.", "WebP images", "libwebp reads and writes WebP images.",
         LIBWEBP_LICENSE_TEXT, nullptr, "webp webpmux sharpyuv"},
        {"zlib", "zlib License", "Jean-loup Gailly and Mark Adler", "compression",
         "zlib compresses and decompresses data inside PNG images and ZIP archives.", ZLIB_LICENSE_TEXT, nullptr, "z"},
        {"libxcb", "MIT License", "Bart Massey, Jamey Sharp and the X.Org Foundation", "X display connection",
         "libxcb tells, before any window opens, whether the X display named in DISPLAY answers.", nullptr,
         "https://gitlab.freedesktop.org/xorg/lib/libxcb/-/blob/master/COPYING", "xcb"},
        {"libglvnd", "MIT-style License (libglvnd)", "NVIDIA Corporation and the Khronos Group", "OpenGL dispatch",
         "libglvnd hands Qt's OpenGL calls to the graphics driver of the machine.", nullptr,
         "https://gitlab.freedesktop.org/glvnd/libglvnd/-/blob/master/README.md", "GL GLX OpenGL EGL"},
        {"GCC runtime libraries", "GNU General Public License v3 or later with the GCC Runtime Library Exception",
         "The Free Software Foundation", "C++ runtime",
         "The C++ standard library and the compiler's support library run the program's own code.", nullptr,
         "https://www.gnu.org/licenses/gcc-exception-3.1.html", "stdc++ gcc_s"},
        {"GNU C Library", "GNU Lesser General Public License v2.1 or later (LGPL-2.1-or-later)",
         "The Free Software Foundation", "system interface",
         "The C library connects the program to the operating system: files, memory, threads and time.", nullptr,
         "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html", "c m pthread dl rt ld-linux-x86-64"},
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
