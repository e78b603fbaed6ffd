/*
 * Carries colour, text and Exif chunks from a stored PNG into newly encoded PNG bytes. The reading
 * side walks the file chunk by chunk and keeps colour and text chunks whole, with length and CRC,
 * so the writing side can append them verbatim. Only Exif and XMP that has to change are built
 * anew with a fresh CRC. Text keeps its side of the image data, before or after.
 */
#include "image/png_chunks.h"

#include "image/exif_block.h"

#include <QFile>

#include <array>

namespace png_chunks {

namespace {

const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);

quint32 be32(const char* p) {
    return quint32(uchar(p[0])) << 24 | quint32(uchar(p[1])) << 16 | quint32(uchar(p[2])) << 8 | quint32(uchar(p[3]));
}
void put_be32(QByteArray& out, quint32 v) {
    for (int i = 3; i >= 0; --i) out.append(char(v >> (8 * i)));
}

quint32 crc32(const QByteArray& bytes) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes) c = table[(c ^ uchar(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The length field counts `data` alone, while the CRC covers type and data but not the length.
QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    QByteArray out;
    put_be32(out, quint32(data.size()));
    const QByteArray body = type + data;
    out.append(body);
    put_be32(out, crc32(body));
    return out;
}

bool is_text(const QByteArray& type) { return type == "tEXt" || type == "zTXt" || type == "iTXt"; }
bool is_colour(const QByteArray& type) { return type == "gAMA" || type == "cHRM" || type == "sRGB"; }

const QByteArray kXmpKeyword("XML:com.adobe.xmp");

// An uncompressed XMP iTXt chunk made to say upright; any other chunk as it is.
QByteArray upright_text(const QByteArray& whole) {
    if (whole.mid(4, 4) != "iTXt") return whole;
    const QByteArray data = whole.mid(8, whole.size() - 12);
    // The 3 extra bytes are the keyword's terminator, the compression flag and the compression
    // method. With the 17-character keyword the flag is at 18 and the language tag starts at 20.
    if (!data.startsWith(kXmpKeyword + '\0') || data.size() < kXmpKeyword.size() + 3) return whole;
    qsizetype at = kXmpKeyword.size() + 1;
    if (data[at] != '\0') return whole;  // compressed: left as stored
    at += 2;
    for (int skip = 0; skip < 2 && at <= data.size(); ++skip) {  // language tag, translated keyword
        const qsizetype end = data.indexOf('\0', at);
        if (end < 0) return whole;
        at = end + 1;
    }
    const QByteArray xmp = data.mid(at);
    const QByteArray upright = image_io::xmp_for_upright(xmp);
    if (upright == xmp) return whole;
    return chunk("iTXt", data.left(at) + upright);
}

// Walks chunk headers through `next(header, 8)` and `skip(n)`/`take(n)`.
template <typename Read, typename Skip>
Meta walk(Read read_bytes, Skip skip) {
    Meta meta;
    if (read_bytes(8) != kSignature) return meta;
    bool seen_data = false;
    for (;;) {
        const QByteArray head = read_bytes(8);
        if (head.size() < 8) break;
        const quint32 length = be32(head.constData());
        const QByteArray type = head.mid(4, 4);
        // PNG limits a chunk length to 2^31 - 1; the walk ends at a larger one and keeps what it
        // has collected.
        if (length > 0x7FFFFFFFu) break;
        if (type == "IEND") break;
        if (type == "IDAT") {
            seen_data = true;
            if (!skip(qint64(length) + 4)) break;
            continue;
        }
        if (is_colour(type) && !seen_data) {
            const QByteArray rest = read_bytes(qint64(length) + 4);
            // A chunk cut short by the end of the file is dropped, never stored in part.
            if (rest.size() < qsizetype(length) + 4) break;
            meta.colour.append(head + rest);
            continue;
        }
        if (is_text(type) || type == "eXIf") {
            const QByteArray rest = read_bytes(qint64(length) + 4);
            if (rest.size() < qsizetype(length) + 4) break;
            if (type == "eXIf") {
                // The first eXIf wins, and only its data is kept, without header or CRC.
                if (meta.exif.isEmpty()) meta.exif = rest.left(qsizetype(length));
                continue;
            }
            if (type == "iTXt" && rest.startsWith(kXmpKeyword + '\0')) meta.has_xmp = true;
            (seen_data ? meta.text_after : meta.text_before).append(head + rest);
            continue;
        }
        if (!skip(qint64(length) + 4)) break;
    }
    return meta;
}

}  // namespace

Meta read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // A seek past the end can succeed, so the new position is also checked against the file size.
    return walk([&](qint64 n) { return file.read(n); },
                [&](qint64 n) { return file.seek(file.pos() + n) && file.pos() <= file.size(); });
}

// Exif comes from `exif`, not from `meta.exif`. Malformed input is returned unchanged rather than
// half rewritten.
QByteArray with_meta(const QByteArray& png, const Meta& meta, const QByteArray& exif) {
    if (!png.startsWith(kSignature)) return png;
    const QByteArray structure = exif_block::without_prefix(exif);
    QByteArray out = kSignature;
    out.reserve(png.size() + structure.size() + 1024);
    // What the saver wrote of its own, so that nothing stands twice.
    QList<QByteArray> written;
    // A first pass lists the chunk types, because colour chunks go in right after IHDR, before the
    // later ones are reached. The loop condition keeps the subtraction below from going negative.
    for (qsizetype at = kSignature.size(); at + 12 <= png.size();) {
        const quint32 length = be32(png.constData() + at);
        if (length > quint32(png.size() - at - 12)) return png;
        written.append(png.mid(at + 4, 4));
        at += 12 + qsizetype(length);
    }
    bool placed_before = false;
    qsizetype at = kSignature.size();
    while (at + 12 <= png.size()) {
        const quint32 length = be32(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        if (length > quint32(png.size() - at - 12)) return png;
        const qsizetype whole = 12 + qsizetype(length);
        // Runs once, at the first of possibly several IDATs, or at IEND if there is none.
        if ((type == "IDAT" || type == "IEND") && !placed_before) {
            if (!structure.isEmpty()) out.append(chunk("eXIf", structure));
            for (const QByteArray& c : meta.text_before) out.append(upright_text(c));
            placed_before = true;
        }
        if (type == "IEND")
            for (const QByteArray& c : meta.text_after) out.append(upright_text(c));
        // The encoder's own text and eXIf are dropped even when nothing replaces them.
        if (!is_text(type) && type != "eXIf") out.append(png.constData() + at, whole);
        if (type == "IHDR")
            for (const QByteArray& c : meta.colour) {
                const QByteArray kind = c.mid(4, 4);
                // Colour chunks the encoder wrote win over the carried ones, and a carried sRGB
                // also gives way to an embedded ICC profile.
                if (written.contains(kind) || (kind == "sRGB" && written.contains("iCCP"))) continue;
                out.append(c);
            }
        at += whole;
        // Bytes after IEND are not copied.
        if (type == "IEND") return out;
    }
    return png;  // no IEND: not a file we understand
}

}  // namespace png_chunks
