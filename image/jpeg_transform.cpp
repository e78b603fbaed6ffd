/*
 * Turns a JPEG by moving its coefficient blocks, replaces its EXIF and XMP data in the byte
 * stream, and checks its coded data for damage. An orientation number becomes an Op, and a table
 * of matrices lets two of them be combined into one. transformed() walks the markers, has
 * whole_blocks() test the edges, and only then runs TurboJPEG. The metadata it copies still
 * describes the picture before the turn; with_exif() and with_upright_xmp() are there to correct
 * that afterwards. decode_warning() stands apart and drives libjpeg directly. Calls share nothing
 * but the constant table.
 */
#include "image/jpeg_transform.h"

#include "image/exif_block.h"
#include "image/jpeg_markers.h"

#include <turbojpeg.h>

#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>

#include <csetjmp>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace jpeg_transform {

namespace {

// Each transform as the matrix it applies to centred pixel coordinates (x
// right, y down): (x, y) -> (a x + b y, c x + d y).
struct Matrix {
    int a, b, c, d;
    bool operator==(const Matrix&) const = default;
};

// Indexed by Op's value, and then() casts an index back to an Op, so the rows must stay in the
// order of the enum.
constexpr std::array<Matrix, 8> kMatrices = {{
    {1, 0, 0, 1},    // None
    {-1, 0, 0, 1},   // FlipH
    {1, 0, 0, -1},   // FlipV
    {0, 1, 1, 0},    // Transpose
    {0, -1, -1, 0},  // Transverse
    {0, -1, 1, 0},   // Rot90 (clockwise)
    {-1, 0, 0, -1},  // Rot180
    {0, 1, -1, 0},   // Rot270
}};

// Mapped name by name, so Op's order need not follow TurboJPEG's numbering.
int tj_op(Op op) {
    switch (op) {
    case Op::None: return TJXOP_NONE;
    case Op::FlipH: return TJXOP_HFLIP;
    case Op::FlipV: return TJXOP_VFLIP;
    case Op::Transpose: return TJXOP_TRANSPOSE;
    case Op::Transverse: return TJXOP_TRANSVERSE;
    case Op::Rot90: return TJXOP_ROT90;
    case Op::Rot180: return TJXOP_ROT180;
    case Op::Rot270: return TJXOP_ROT270;
    }
    return TJXOP_NONE;
}

struct TjFree {
    void operator()(void* h) const { tjDestroy(h); }
};

}  // namespace

// Orientation 1 and any number outside 1..8 fall to the default and leave the picture as it is.
Op upright_op(int orientation) {
    switch (orientation) {
    case 2: return Op::FlipH;
    case 3: return Op::Rot180;
    case 4: return Op::FlipV;
    case 5: return Op::Transpose;
    case 6: return Op::Rot90;
    case 7: return Op::Transverse;
    case 8: return Op::Rot270;
    default: return Op::None;
    }
}

Op then(Op first, Op second) {
    const Matrix f = kMatrices[size_t(first)];
    const Matrix s = kMatrices[size_t(second)];
    // The product s x f, as f acts on the coordinates first. Rot90 then FlipH: {-1, 0, 0, 1} x {0,
    // -1, 1, 0} = {0, 1, 1, 0}, which is Transpose.
    const Matrix m{s.a * f.a + s.b * f.c, s.a * f.b + s.b * f.d, s.c * f.a + s.d * f.c, s.c * f.b + s.d * f.d};
    for (size_t i = 0; i < kMatrices.size(); ++i)
        if (kMatrices[i] == m) return Op(i);
    return Op::None;  // not reached: the eight form a group
}

// With a at 0 the new x comes from the old y alone, so width and height trade places.
bool swaps_sides(Op op) { return kMatrices[size_t(op)].a == 0; }

bool whole_blocks(const QByteArray& jpeg, Op op) {
    const std::optional<jpeg_markers::Markers> markers = jpeg_markers::walk(jpeg);
    if (!markers || markers->frame.components.empty() || markers->frame.width <= 0 || markers->frame.height <= 0)
        return false;
    // The unit a turn moves: one block for a single component, else the
    // largest sampling factors' span (libjpeg's iMCU).
    int mcu_w = 8, mcu_h = 8;
    if (markers->frame.components.size() > 1) {
        int h = 1, v = 1;
        for (const jpeg_markers::FrameComponent& c : markers->frame.components) {
            h = std::max(h, c.h);
            v = std::max(v, c.v);
        }
        // Factors of 2 x 2 give units of 16 x 16: a 4000 x 3000 picture is then whole across (250
        // units) but not down (187.5), so Rot270 passes and Rot90 is refused.
        mcu_w = 8 * h;
        mcu_h = 8 * v;
    }
    const bool whole_w = markers->frame.width % mcu_w == 0;
    const bool whole_h = markers->frame.height % mcu_h == 0;
    // The edges a turn carries to the left or the top must end whole.
    switch (op) {
    case Op::None:
    // The right edge becomes the bottom and the bottom becomes the right, where a JPEG may end in
    // partial blocks.
    case Op::Transpose: return true;
    case Op::FlipH:
    // Both bring the right edge round, FlipH to the left and Rot270 to the top.
    case Op::Rot270: return whole_w;
    case Op::FlipV:
    // Both bring the bottom edge round, FlipV to the top and Rot90 to the left.
    case Op::Rot90: return whole_h;
    case Op::Transverse:
    case Op::Rot180: return whole_w && whole_h;
    }
    return false;
}

QString decode_warning(const QByteArray& jpeg) {
    // libjpeg itself, not TurboJPEG's front, which knows only the usual
    // samplings and would take any other for damage.
    struct Reader {
        jpeg_error_mgr err;
        std::jmp_buf back;
        QString first;
    } reader;
    jpeg_decompress_struct d;
    // Fills in the default handlers, so it must come before the two replacements below. The
    // default error_exit would end the whole process.
    d.err = jpeg_std_error(&reader.err);
    d.client_data = &reader;
    reader.err.error_exit = [](j_common_ptr c) {
        auto* r = static_cast<Reader*>(c->client_data);
        if (r->first.isEmpty()) {
            char buffer[JMSG_LENGTH_MAX];
            c->err->format_message(c, buffer);
            r->first = QString::fromUtf8(buffer);
        }
        // libjpeg does not expect error_exit to return; the jump lands at setjmp below, past the
        // decoding and on to the cleanup.
        std::longjmp(r->back, 1);
    };
    reader.err.emit_message = [](j_common_ptr c, int level) {
        // Warnings only (trace messages have levels of 1 and more).
        if (level >= 0) return;
        auto* r = static_cast<Reader*>(c->client_data);
        // The default handler keeps this count, so its replacement has to as well.
        ++c->err->num_warnings;
        if (r->first.isEmpty()) {
            char buffer[JMSG_LENGTH_MAX];
            c->err->format_message(c, buffer);
            r->first = QString::fromUtf8(buffer);
        }
    };
    std::vector<JSAMPLE> row;
    jpeg_create_decompress(&d);
    if (setjmp(reader.back) == 0) {
        jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&d, TRUE);
        // Every coefficient is read at an eighth of the size; few are transformed.
        d.scale_num = 1;
        d.scale_denom = 8;
        // The pixels are thrown away, so the quickest settings do.
        d.dct_method = JDCT_IFAST;
        d.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&d);
        // The output size is known only after the start; one row is enough, as each scanline
        // overwrites the last.
        row.resize(size_t(d.output_width) * size_t(d.output_components));
        JSAMPROW rows[1] = {row.data()};
        while (d.output_scanline < d.output_height) jpeg_read_scanlines(&d, rows, 1);
        // Read to the end of the file: what lies before EOI is found here.
        jpeg_finish_decompress(&d);
    }
    // Reached after a full read and after a jump from error_exit alike, so libjpeg's memory is
    // released either way.
    jpeg_destroy_decompress(&d);
    return reader.first;
}

std::optional<QByteArray> transformed(const QByteArray& jpeg, Op op, QString* why) {
    const auto refuse = [&](const QString& cause) -> std::optional<QByteArray> {
        if (why) *why = cause;
        return std::nullopt;
    };
    const std::optional<jpeg_markers::Markers> markers = jpeg_markers::walk(jpeg);
    if (!markers) return refuse(QStringLiteral("its markers cannot be read"));
    // Tested ahead of TurboJPEG so that the caller gets this cause by name.
    if (!whole_blocks(jpeg, op)) return refuse(QStringLiteral("it has partial blocks on an edge the turn moves"));
    std::unique_ptr<void, TjFree> handle(tjInitTransform());
    if (!handle) return refuse(QStringLiteral("the lossless transform could not start"));
    tjtransform t;
    // Zero leaves the crop region and the custom filter callback unset.
    std::memset(&t, 0, sizeof t);
    t.op = tj_op(op);
    // Refused, not trimmed, when an edge block is partial.
    t.options = TJXOPT_PERFECT;
    // Progressive output has to be asked for; the input's form does not carry over by itself.
    if (markers->frame.marker == 0xC2) t.options |= TJXOPT_PROGRESSIVE;
    // A null buffer of size 0 makes TurboJPEG allocate the output, which is why it is released
    // with tjFree.
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    const int rc = tjTransform(handle.get(), reinterpret_cast<const unsigned char*>(jpeg.constData()),
                               static_cast<unsigned long>(jpeg.size()), 1, &out, &out_size, &t,
                               TJFLAG_STOPONWARNING);
    if (rc != 0 || !out) {
        if (out) tjFree(out);
        return refuse(QString::fromUtf8(tjGetErrorStr2(handle.get())));
    }
    // Copies the bytes, so TurboJPEG's buffer can go right after.
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(out_size));
    tjFree(out);
    return bytes;
}

std::optional<QByteArray> with_exif(const QByteArray& jpeg, const QByteArray& exif) {
    const std::optional<jpeg_markers::Markers> markers = jpeg_markers::walk(jpeg);
    if (!markers) return std::nullopt;
    // A segment's 16-bit length counts its own two bytes, so the payload can have 65533 at most.
    if (exif.size() + 2 > 0xFFFF) return std::nullopt;
    QByteArray segment;
    if (!exif.isEmpty()) {
        segment.append(char(0xFF)).append(char(0xE1));
        // High byte first: a block of 1000 bytes is written as 1002, that is 0x03 0xEA.
        segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF));
        segment.append(exif);
    }
    QByteArray out;
    out.reserve(jpeg.size() + segment.size());
    qsizetype from = 0;
    bool placed = false;
    for (const jpeg_markers::Segment& s : markers->segments) {
        // XMP uses the same marker, so the prefix decides. A length of 8 is the two length bytes
        // and the six of the prefix.
        const bool is_exif = s.marker == 0xE1 && s.length >= 8 && exif_block::has_prefix(jpeg.mid(s.offset + 4, 6));
        if (!is_exif) continue;
        out.append(jpeg.constData() + from, s.offset - from);
        // The new block takes the place of the first EXIF segment; further ones are dropped. An
        // empty `exif` makes `segment` empty, so this only removes.
        if (!placed) out.append(segment);
        placed = true;
        from = s.offset + 2 + s.length;
    }
    if (!placed) {
        // After SOI and any APP0 (JFIF), where readers look for it.
        qsizetype at = 2;
        for (const jpeg_markers::Segment& s : markers->segments) {
            if (s.marker != 0xE0) break;
            // The marker's two bytes are not in the length: a segment of length 16 at offset 2
            // ends at 20.
            at = s.offset + 2 + s.length;
        }
        out = jpeg.left(at) + segment + jpeg.mid(at);
        return out;
    }
    out.append(jpeg.constData() + from, jpeg.size() - from);
    return out;
}

QByteArray with_upright_xmp(QByteArray jpeg) {
    const std::optional<jpeg_markers::Markers> markers = jpeg_markers::walk(jpeg);
    if (!markers) return jpeg;
    // The length is given so that the closing zero byte counts as part of the header.
    const QByteArray header("http://ns.adobe.com/xap/1.0/\0", 29);
    for (const jpeg_markers::Segment& s : markers->segments) {
        const qsizetype payload = s.offset + 4;
        const qsizetype size = s.length - 2;
        // A segment without a payload, whose size comes out negative, is skipped here too.
        if (s.marker != 0xE1 || size <= header.size() || jpeg.mid(payload, header.size()) != header) continue;
        const qsizetype packet = payload + header.size();
        const QByteArray xmp = jpeg.mid(packet, size - header.size());
        const QByteArray upright = image_io::xmp_for_upright(xmp);
        // As many bytes go out as come in, so the offsets from the one walk stay valid for later
        // segments. This relies on both packets having the same length.
        if (upright != xmp) jpeg.replace(packet, upright.size(), upright);
    }
    return jpeg;
}

}  // namespace jpeg_transform
