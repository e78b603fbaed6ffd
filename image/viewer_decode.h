#pragma once
// Decoding for the photo viewer, safe on any thread (no widgets touched).
// Only regular files are opened; the pixel limit is checked from the header
// before any whole decode. Formats the image library reads are decoded
// strictly (a truncated file or a lying header fails); such a failure is
// shown from Qt's lenient decode as "damaged" and must never be saved over
// the file. What the image library cannot read is left to Qt.
#include "app/platform/error.h"
#include "app/platform/file_identity.h"
#include "image/colour.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace viewer_decode {

// What the file's header says, read without decoding any pixel.
struct Header {
    QSize size;         // upright size; invalid when unknown
    bool jpeg = false;  // a JPEG, so it can be decoded at 1/2, 1/4 or 1/8 scale
    bool strict = false;  // the image library reads the format (and decodes it strictly)
    QString error;      // "<file>: <cause>" when the file must not be decoded at all
    QString library_cause;  // why the image library cannot read the header (when not `strict`)
};

// Never opens anything but a regular file; never decodes pixels. An empty
// file is refused as such.
Header read_header(const QString& path);

// 1, 2, 4 or 8: the largest JPEG DCT scale whose picture still covers `fit`
// (the picture's size at the fitted zoom); 1 when no reduction covers it.
int reduced_scale(QSize full, QSize fit);

struct Picture {
    QImage display;  // orientation applied, in sRGB, in a form a pixmap takes as it is
    QImage rgb;      // 8-bit RGB copy for the edit session (whole decodes only), the file's own numbers
    // What `display` was brought into sRGB with, from the file's embedded
    // profile; what is made from `rgb` is shown through it too. Null when the
    // file's numbers are sRGB already (no profile, an sRGB one; CMYK comes
    // out of the decoder in sRGB).
    std::shared_ptr<const colour::DisplayTransform> colours;
    QSize full_size;  // upright size of the whole picture
    int scale = 1;    // 1 for a whole decode, else the DCT reduction used
    QString error;    // "<file>: <cause>" when nothing can be shown
    QString damaged;  // the strict decoder's cause when `display` comes from a lenient decode
    // The file's stamp taken before its bytes were read (whole decodes only):
    // a change while they were read counts as a change since it was opened.
    std::optional<platform::FileStamp> stamp;
    bool ok() const { return !display.isNull(); }
};

// The first look at a JPEG whose header was read (`full_size` upright):
// decoded at 1/`scale` in the DCT, no strictness check (the whole decode
// reports damage). Never throws.
Picture first_look(const QString& path, int scale, QSize full_size);

// Decodes `path` (at 1/`scale` when the file is a JPEG and `scale` > 1; then
// `rgb` stays null and a damaged file gives an error instead of a lenient
// picture). Never throws.
Picture decode(const QString& path, int scale = 1);

// The whole picture upright, for a window that edits it and so must never
// work on a filled-in picture (the visual editor): read as decode() reads it
// (regular files only, the pixel limit from the header, the image library's
// strict decode where it reads the format, Qt's readers for the rest), but a
// damaged file is refused, "<file>: damaged image: <cause>" (the cause alone
// when it says so itself), where decode() shows Qt's lenient picture. The image library's pictures come in Qt's
// 32-bit layout (alpha kept, not premultiplied), Qt's in their own format.
// No RGB copy is made. Never throws.
platform::Result<QImage> decode_whole(const QString& path);

// The form of an 8-bit RGB or RGBA picture that a pixmap takes without a
// conversion on the interface thread.
QImage display_form(const QImage& img);
// The same, its colours first brought into sRGB by `colours` (none: as they are).
QImage display_form(const QImage& img, const colour::DisplayTransform* colours);

}  // namespace viewer_decode
