#pragma once
// The metadata chunks of a PNG file, read wherever they stand and written
// back into a PNG a saver made: the text chunks (tEXt, zTXt, iTXt, XMP
// among them) and the one eXIf chunk. Safe on any thread.
#include <QByteArray>
#include <QList>
#include <QString>

namespace png_chunks {

struct Meta {
    // Whole chunks (length, type, data, CRC) as stored, in file order.
    QList<QByteArray> text_before;  // before the image data
    QList<QByteArray> text_after;   // after it
    QList<QByteArray> colour;       // gAMA, cHRM and sRGB, which say how its values look
    QByteArray exif;                // the first eXIf chunk's data, wherever it stood; empty when none
    bool has_xmp = false;           // an iTXt chunk "XML:com.adobe.xmp" among the text
};

// The chunks of the PNG file at `path`, read chunk header by chunk header
// (the image data is skipped, not read). An empty Meta when the file is not
// a PNG or cannot be read; a chunk cut short ends the walk.
Meta read_file(const QString& path);

// `png` (as a saver wrote it) with every text and eXIf chunk of its own
// taken out and `meta`'s put in: its colour chunks after the header (sRGB
// not beside a profile the saver wrote, nothing the saver wrote twice), its
// text chunks where they stood (before or after the image data), `exif` ("Exif\0\0" and the TIFF structure, or the
// structure alone) as one eXIf chunk before the image data, left out when
// empty. An XMP packet saying the picture must be turned says upright
// (image_io::xmp_for_upright). `png` as it is when its chunks cannot be
// walked.
QByteArray with_meta(const QByteArray& png, const Meta& meta, const QByteArray& exif);

}  // namespace png_chunks
