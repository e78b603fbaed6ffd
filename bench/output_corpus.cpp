// The outputs of every batch command and script over a corpus of varied
// inputs, for a byte-for-byte comparison of two builds (compare_outputs.sh).
//
//   bench_output_corpus make DIR      writes the input corpus into DIR
//   bench_output_corpus run IN OUT    runs every command on copies of IN in OUT
//
// The corpus is made in code and is the same bytes on every run: JPEGs
// baseline and progressive in 4:4:4, 4:2:2 and 4:2:0, with restart markers,
// of odd sizes up to 6001 x 4001, each EXIF orientation with a colour profile
// and XMP, grey and CMYK; PNGs with alpha, of 16 bits and with a palette; GIF
// (one animated), WebP, TIFF and BMP; slates; a cut JPEG and garbage; names
// with spaces, quotes and letters outside ASCII.
//
// `run` writes OUT/files/<job>/ (a copy of IN with what the job made in it)
// and OUT/logs/<job>.txt (counts, errors, a script's lines and exit status,
// the names a rename left), with IN and OUT written as <IN> and <OUT>. The
// commands run through the calls the window and the launcher make, with the
// options their dialogs open with and a few other settings each; the scripts
// run in a child process of this executable, as the launcher runs them.
// Undo logs carry the local time in their name and text: a rename job records
// the names it left and whether a log was written, and the log itself goes.
// Last line: files_in=N jobs=N files_out=N ms=T
#include "app/core/json_text.h"
#include "app/imagemgr/viewer/turn_file.h"
#include "app/imagemgr/commands/batch/batch_apply.h"
#include "app/imagemgr/commands/dialogs/dialog_compress.h"
#include "app/imagemgr/commands/dialogs/dialog_convert.h"
#include "app/imagemgr/commands/dialogs/dialog_resize.h"
#include "app/imagemgr/commands/dialogs/dialog_resize_compress.h"
#include "app/imagemgr/commands/export/exporter.h"
#include "app/imagemgr/commands/ops/ops_compress.h"
#include "app/imagemgr/commands/ops/ops_convert.h"
#include "app/imagemgr/commands/ops/ops_resize.h"
#include "app/imagemgr/commands/ops/ops_resize_compress.h"
#include "app/imagemgr/viewer/ops_transform.h"
#include "image/image_io.h"
#include "tools/bulk_rename.h"
#include "tools/bulk_rename_ops.h"
#include "tools/crop_from_alphaC.h"
#include "tools/crop_from_alphaC_C_bg.h"
#include "tools/lot_renamer.h"
#include "tools/rename_and_resize_from_slates.h"
#include "tools/rename_only_from_slates.h"
#include "tools/resize_only.h"

#include "bench_support.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

#include <jpeglib.h>
#include <vips/vips8>
#include <stdexcept>

namespace ops = imagemgr::ops;
using vips::VImage;

namespace {

// ---------------------------------------------------------------- the corpus

// A photo-like picture (smooth fields, edges, noise) as w*h*3 bytes.
std::vector<uint8_t> photo_rgb(int w, int h, uint32_t seed) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 3);
    // The state of a xorshift generator, seeded so that the same `seed` gives the same noise on
    // every run. The `+ 1` matters for seed 0: a xorshift state of 0 stays 0 and would give no
    // noise at all.
    uint32_t s = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        uint8_t* p = px.data() + size_t(y) * size_t(w) * 3;
        for (int x = 0; x < w; ++x, p += 3) {
            // One generator step per pixel, and the state carries on from row to row, so the noise
            // depends on the width as well as the seed. The three channels below read separate
            // bits of one value: bits 0-3, 4-7 and 8-11, each adding 0 to 15.
            s ^= s << 13, s ^= s >> 17, s ^= s << 5;
            // Tiles of 97 x 61 pixels, with every fifth diagonal of tiles marked. Along the top
            // row, x = 0 to 96 gives 0 and is marked, x = 97 gives 1 and is not, and x = 485 gives
            // 5 and is marked again. The hard steps at the tile borders are the picture's edges.
            const bool edge = ((x / 97) + (y / 61)) % 5 == 0;
            p[0] = uint8_t(std::clamp(120 + 60 * std::sin(x * 0.013 + seed) + (s & 15) + (edge ? 40 : 0), 0.0, 255.0));
            p[1] = uint8_t(std::clamp(110 + 50 * std::sin((x + y) * 0.009) + ((s >> 4) & 15), 0.0, 255.0));
            // Blue is the channel that needs its clamp: 100 - 70 + 0 - 40 is -10, and converting a
            // negative double to uint8_t is undefined. Red stays within 60 to 235 and green within
            // 60 to 175. The 16-bit PNG of the corpus relies on that upper bound of 235.
            p[2] = uint8_t(std::clamp(100 + 70 * std::cos(y * 0.011 - seed) + ((s >> 8) & 15) - (edge ? 40 : 0),
                                      0.0, 255.0));
        }
    }
    return px;
}

// Appends the low byte first, to match the "II" byte order that exif_block declares: 0x8769 is
// stored as 69 87. Higher bits of `v` are dropped.
void put16le(QByteArray& b, int v) {
    b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}
// The low half goes first and each half is itself low byte first, so 20 becomes 14 00 00 00.
void put32le(QByteArray& b, quint32 v) {
    put16le(b, int(v & 0xffff));
    put16le(b, int(v >> 16));
}

// An APP1 Exif body: camera, date taken and `orientation` in IFD0, the date
// taken again in the Exif IFD.
QByteArray exif_block(int orientation) {
    // One 12-byte directory entry before it is laid out. Types are TIFF's: 2 is text, 3 a 16-bit
    // number, 4 a 32-bit number. Text goes to the data area and the entry holds its offset. TIFF
    // keeps values of four bytes or fewer inside the entry, so a text given here must be longer
    // than four bytes with its NUL.
    struct Entry {
        int tag, type;
        QByteArray data;  // ASCII with its NUL, or empty for an inline value
        quint32 value;
    };
    // The explicit length of 20 takes in the closing NUL after the 19 characters, which the text
    // type requires. The lengths 9 and 11 of the two texts below count their NUL in the same way.
    const QByteArray date("2024:05:01 10:20:30", 20);
    // Entries stand in ascending tag order, as TIFF requires of a directory. The value of the last
    // one is a placeholder: the position of the Exif IFD is known once the texts have been laid
    // out, and the write loop puts it in.
    std::vector<Entry> ifd0{{0x010F, 2, QByteArray("MorelCam", 9), 0},
                            {0x0110, 2, QByteArray("Corpus One", 11), 0},
                            {0x0112, 3, {}, quint32(orientation)},
                            {0x0132, 2, date, 0},
                            {0x8769, 4, {}, 0}};
    // The TIFF header: byte order, the number 42 and the offset of the first directory. Offsets in
    // the block count from this "II", not from the "Exif" prefix added at the end, so the first
    // directory is at 8.
    QByteArray t("II");
    put16le(t, 42);
    put32le(t, 8);
    // An entry count of 2 bytes, 12 bytes per entry and a 4-byte link to the next directory. Five
    // entries make 2 + 60 + 4 = 66, which puts the data area at 8 + 66 = 74.
    const int ifd0_size = 2 + int(ifd0.size()) * 12 + 4;
    const int data_at = 8 + ifd0_size;
    QByteArray data;
    // The data area after IFD0: the texts, then the Exif IFD.
    std::vector<quint32> offsets;
    // An offset is pushed for inline entries too, so that `offsets` and `ifd0` share an index.
    // Each text is padded to an even length because TIFF wants values on even offsets: the texts
    // of 9 and 11 bytes take 10 and 12, so the offsets are 74, 84, 96, 96 and 116, and the Exif
    // IFD follows at 116.
    for (const Entry& e : ifd0) {
        offsets.push_back(quint32(data_at + data.size()));
        data += e.data;
        if (data.size() % 2) data.append('\0');
    }
    const quint32 exif_ifd_at = quint32(data_at + data.size());
    put16le(t, int(ifd0.size()));
    for (size_t i = 0; i < ifd0.size(); ++i) {
        const Entry& e = ifd0[i];
        put16le(t, e.tag);
        put16le(t, e.type);
        put32le(t, e.data.isEmpty() ? 1 : quint32(e.data.size()));
        // This test must come first: the pointer entry has no data either, and the next branch
        // would write its placeholder 0. A 16-bit value sits in the first two of the four value
        // bytes, with zeros after it, so orientation 6 is 06 00 00 00.
        if (e.tag == 0x8769) put32le(t, exif_ifd_at);
        else if (e.data.isEmpty()) put16le(t, int(e.value)), put16le(t, 0);
        else put32le(t, offsets[i]);
    }
    // A link of 0 says that no further directory follows IFD0. The Exif IFD is reached through its
    // pointer entry instead.
    put32le(t, 0);
    t += data;
    // The Exif IFD has a single entry, the date taken, whose text comes straight after the
    // directory: 116 + 2 + 12 + 4 = 134. The order of these writes must agree with that sum.
    put16le(t, 1);
    put16le(t, 0x9003);
    put16le(t, 2);
    put32le(t, 20);
    put32le(t, exif_ifd_at + 2 + 12 + 4);
    put32le(t, 0);
    t += date;
    return QByteArray("Exif\0\0", 6) + t;
}

// Returns a copy of the bytes of libvips' built-in sRGB profile. The caller of profile_load owns
// the blob, so it is released here, and that has to wait until the QByteArray has copied the bytes
// out of it.
QByteArray srgb_profile() {
    VipsBlob* blob = VImage::profile_load("srgb");
    size_t n = 0;
    const void* p = vips_blob_get(blob, &n);
    QByteArray bytes(static_cast<const char*>(p), qsizetype(n));
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

QByteArray xmp_block() {
    const QByteArray packet =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Lot 101, corpus</rdf:li></rdf:Alt></dc:title>"
        "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    // The length 29 is the 28 characters of the identifier plus its NUL. Readers use that prefix
    // to tell XMP from Exif, since both travel in APP1 markers. Without the explicit length the
    // string would end before the NUL.
    return QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + packet;
}

// The defaults give a baseline 4:2:0 file without metadata, so a call names just what differs.
// Callers use designated initialisers, which C++ accepts in declaration order only: moving a field
// here can stop those calls from compiling.
struct JpegOptions {
    int quality = 90;
    int h = 2, v = 2;  // luma sampling factors: 1x1 4:4:4, 2x1 4:2:2, 2x2 4:2:0
    bool progressive = false;
    // Rows of blocks between restart markers. A value above 0 wins over `restart_mcus`, because
    // libjpeg then works out the interval from the row count. With both at 0 no restart markers
    // are written.
    int restart_rows = 0;
    int restart_mcus = 0;
    int orientation = 0;  // 0: no EXIF block
    bool icc = false;
    bool xmp = false;
};

// Encodes `px` (w*h*comps bytes; 1 grey, 3 RGB, 4 CMYK) with libjpeg itself,
// which sets every choice libvips' saver does not offer (4:2:2, restart
// intervals in blocks).
QByteArray encode_jpeg(const std::vector<uint8_t>& px, int w, int h, int comps, const JpegOptions& o) {
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it. The standard one prints its message and exits the process on a fatal error, so
    // no error path is needed below.
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // A null pointer and size 0 make jpeg_mem_dest allocate the buffer itself and enlarge it as
    // needed. The two variables hold the final buffer and length after jpeg_finish_compress, not
    // before.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = comps;
    c.in_color_space = comps == 1 ? JCS_GRAYSCALE : comps == 4 ? JCS_CMYK : JCS_RGB;
    // Must follow the input colour space, from which libjpeg picks the file's colour space and
    // component settings, and must come before the quality, sampling and progression calls, whose
    // settings it would overwrite.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, o.quality, TRUE);
    // Sampling is changed for colour alone. The two chroma components keep their default 1x1, so
    // luma 2x1 halves the chroma across, 2x2 halves it both ways and 1x1 keeps it whole. Grey and
    // CMYK ignore `o.h` and `o.v`.
    if (comps == 3) {
        c.comp_info[0].h_samp_factor = o.h;
        c.comp_info[0].v_samp_factor = o.v;
    }
    if (o.progressive) jpeg_simple_progression(&c);
    c.restart_in_rows = o.restart_rows;
    c.restart_interval = unsigned(o.restart_mcus);
    jpeg_start_compress(&c, TRUE);
    // libjpeg takes extra markers after jpeg_start_compress and before the first scanline, so the
    // three blocks must stay between those calls. Exif goes first, where readers expect it near
    // the head of the file.
    if (o.orientation > 0) {
        const QByteArray e = exif_block(o.orientation);
        jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(e.constData()), unsigned(e.size()));
    }
    if (o.icc) {
        // The 14-byte header is the name with its NUL (12 bytes), then chunk number 1 of 1 chunk.
        // A marker carries at most 65533 bytes, so this single-chunk form holds for profiles of up
        // to 65519 bytes.
        const QByteArray icc = QByteArray("ICC_PROFILE\0\x01\x01", 14) + srgb_profile();
        jpeg_write_marker(&c, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(icc.constData()), unsigned(icc.size()));
    }
    if (o.xmp) {
        const QByteArray x = xmp_block();
        jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(x.constData()), unsigned(x.size()));
    }
    const size_t stride = size_t(w) * size_t(comps);
    // libjpeg advances next_scanline with each row it accepts, which is what ends the loop. `px`
    // must hold at least h * stride bytes. The const_cast is there because the row type is not
    // const; the encoder just reads the row.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(px.data() + size_t(c.next_scanline) * stride);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The bytes are copied before the buffer is freed. It came from jpeg_mem_dest's own malloc,
    // which jpeg_destroy_compress does not release, hence the plain free().
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    free(out);
    return bytes;
}

// Replaces an existing file. True means the whole array was taken and flushed: the flush brings
// out errors, such as a full disk, that a buffered write() can still hide.
bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// `px` is always counted in bytes, whatever the sample format: an image of w x h with 3 bands in
// USHORT needs w * h * 6 of them.
VImage from_bytes(const std::vector<uint8_t>& px, int w, int h, int bands, VipsBandFormat fmt = VIPS_FORMAT_UCHAR,
                  VipsInterpretation interp = VIPS_INTERPRETATION_sRGB) {
    // new_from_memory borrows the vector's memory and does not copy it. Several callers pass a
    // temporary that is gone after the call, so copy_memory() must give the result its own pixels
    // before this returns; without it a later save would read freed memory.
    VImage img = VImage::new_from_memory(const_cast<uint8_t*>(px.data()), px.size(), w, h, bands, fmt);
    return img.copy(VImage::option()->set("interpretation", interp)).copy_memory();
}

// An RGBA object on a transparent ground: a soft-edged blob with a hole, a
// faint haze around it and a small island apart, for the alpha crops.
std::vector<uint8_t> cutout_rgba(int w, int h) {
    const std::vector<uint8_t> rgb = photo_rgb(w, h, 11);
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            // Distance from a centre at 55% of the width and 45% of the height, scaled by the
            // half-axes, so that r = 1 is an ellipse. Alpha is 255 up to r = 1, falls in a
            // straight line and reaches 0 at r = 1.1, with about half left at 1.05.
            const double dx = (x - w * 0.55) / (w * 0.3), dy = (y - h * 0.45) / (h * 0.32);
            const double r = std::sqrt(dx * dx + dy * dy);
            int a = int(std::lround(std::clamp((1.1 - r) / 0.1, 0.0, 1.0) * 255));
            if (r < 0.25) a = 0;                                     // a hole
            // The order of these three tests decides the result. Pixels within r < 0.25 were just
            // set to 0 and pass this test as well, so they end at 6 like the surrounding haze.
            // Alpha 0 remains from r = 1.4 outwards, except on the island, which is set last.
            if (a == 0 && r < 1.4) a = 6;                            // haze below the threshold
            // A 5 x 5 square. At 801 x 601 it covers x 66 to 70 and y 587 to 591, where r is above
            // 2, so fully transparent ground separates it from the haze.
            if (x >= w / 12 && x < w / 12 + 5 && y >= h - 14 && y < h - 9) a = 255;  // an island
            // Colour is copied whatever the alpha, so transparent pixels still carry picture data.
            // A command that drops or flattens alpha therefore gives visibly different results
            // from one that keeps it.
            for (int k = 0; k < 3; ++k) px[i * 4 + size_t(k)] = rgb[i * 3 + size_t(k)];
            px[i * 4 + 3] = uint8_t(a);
        }
    return px;
}

// Collects the names written and whether the writes succeeded, for the summary make_corpus prints.
// `dir` must exist already.
struct Maker {
    QString dir;
    QStringList made;
    bool ok = true;

    void bytes(const QString& name, const QByteArray& b) {
        // The write stands on the left of && so that it still runs after an earlier failure; with
        // `ok` first, one failed file would skip the writing of those that follow.
        ok = write_bytes(dir + QLatin1Char('/') + name, b) && ok;
        made << name;
    }
    void vips(const QString& name, const std::function<void(const char*)>& save) {
        // The encoded path is a temporary that lives until the end of this statement, long enough
        // for `save`, which must not keep the pointer. libvips' C++ savers report failure by
        // throwing, so `ok` is not touched and a failed file is not added to `made`.
        save(QFile::encodeName(dir + QLatin1Char('/') + name).constData());
        made << name;
    }
};

int make_corpus(const QString& dir) {
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(dir));
        return 1;
    }
    image_io::init(QStringLiteral("bench_output_corpus"));
    Maker m{dir, {}};
    // One more than a multiple of 16 both ways (75 * 16 + 1 and 50 * 16 + 1), so the last column
    // and row of JPEG blocks hold a single line of real pixels and the handling of partial blocks
    // is exercised.
    const int W = 1201, H = 801;
    const std::vector<uint8_t> photo = photo_rgb(W, H, 1);
    // An empty `px` stands for the shared `photo`, so the default sizes must stay equal to W and
    // H: the encoder trusts the size given and would read past the end of a smaller buffer. A call
    // with its own pixels has to pass its own width and height too.
    auto jpeg = [&](const QString& name, const JpegOptions& o, const std::vector<uint8_t>& px = {}, int w = 1201,
                    int h = 801, int comps = 3) { m.bytes(name, encode_jpeg(px.empty() ? photo : px, w, h, comps, o)); };

    // Slates open lots: the files after one (in name order) take its number.
    const std::vector<uint8_t> card = photo_rgb(641, 427, 2);
    jpeg(QStringLiteral("00 lot card-101.jpg"), {.quality = 92, .orientation = 1}, card, 641, 427);
    jpeg(QStringLiteral("01_base_444.jpg"), {.quality = 95, .h = 1, .v = 1});
    jpeg(QStringLiteral("02_base_422.jpg"), {.quality = 90, .h = 2, .v = 1});
    jpeg(QStringLiteral("03_base_420.jpg"), {.quality = 85});
    jpeg(QStringLiteral("04_prog_420.jpg"), {.quality = 88, .progressive = true});
    {
        const std::vector<uint8_t> tall = photo_rgb(801, 1201, 3);
        jpeg(QStringLiteral("05_prog_444.jpeg"), {.quality = 92, .h = 1, .v = 1, .progressive = true}, tall, 801,
             1201);
    }
    jpeg(QStringLiteral("06_restart_rows.jpg"), {.quality = 90, .restart_rows = 1});
    {
        const std::vector<uint8_t> px = photo_rgb(1023, 767, 4);
        // In 4:2:2 a coded unit is 16 x 8 pixels, so a row of 1023 pixels has 64 units. 64 is not
        // a multiple of 7, so restarts fall in the middle of rows and shift from row to row,
        // unlike the one per row in the file before.
        jpeg(QStringLiteral("07_restart_7.JPG"), {.quality = 80, .h = 2, .v = 1, .restart_mcus = 7}, px, 1023, 767);
    }
    {
        // About 72 MB of pixels (6001 * 4001 * 3), made once for two files. The inner braces free
        // them before the rest of the corpus is built.
        const std::vector<uint8_t> big = photo_rgb(6001, 4001, 5);
        jpeg(QStringLiteral("08_big_6001x4001.jpg"), {.quality = 90, .orientation = 1}, big, 6001, 4001);
        jpeg(QStringLiteral("09_big_prog_orient6.jpg"),
             {.quality = 85, .progressive = true, .orientation = 6, .icc = true}, big, 6001, 4001);
    }
    // Each orientation, with a colour profile and XMP.
    const std::vector<uint8_t> small = photo_rgb(643, 401, 6);
    // The first number runs one behind the orientation to keep the name order unbroken:
    // orientation 1 is 10_orient_1.jpg and orientation 8 is 17_orient_8.jpg.
    for (int o = 1; o <= 8; ++o)
        jpeg(QStringLiteral("1%1_orient_%2.jpg").arg(o - 1).arg(o),
             {.quality = 90, .orientation = o, .icc = true, .xmp = true}, small, 643, 401);
    {
        std::vector<uint8_t> grey(size_t(W) * H);
        // Integer weights of 3, 6 and 1 tenths for red, green and blue. They add up to 10, so
        // white stays 255 and nothing overflows.
        for (size_t i = 0; i < grey.size(); ++i)
            grey[i] = uint8_t((photo[i * 3] * 3 + photo[i * 3 + 1] * 6 + photo[i * 3 + 2]) / 10);
        jpeg(QStringLiteral("18_grey.jpg"), {.quality = 90}, grey, W, H, 1);
        std::vector<uint8_t> cmyk(size_t(W) * H * 4);
        for (size_t i = 0; i < size_t(W) * H; ++i) {
            const int c = 255 - photo[i * 3], mg = 255 - photo[i * 3 + 1], y = 255 - photo[i * 3 + 2];
            // The part shared by the three inks moves to black. RGB 120, 110, 100 gives inks 135,
            // 145, 155, so k is 135 and the stored values are 0, 10, 20, 135. As k is the
            // smallest, no difference goes below 0.
            const int k = std::min({c, mg, y});
            cmyk[i * 4] = uint8_t(c - k), cmyk[i * 4 + 1] = uint8_t(mg - k), cmyk[i * 4 + 2] = uint8_t(y - k),
                    cmyk[i * 4 + 3] = uint8_t(k);
        }
        jpeg(QStringLiteral("19_cmyk.jpg"), {.quality = 90}, cmyk, W, H, 4);
    }
    jpeg(QStringLiteral("20_card-202.jpg"), {.quality = 92, .h = 1, .v = 1}, card, 641, 427);

    // PNGs: alpha, 16 bits, a palette with transparency.
    const int PW = 801, PH = 601;
    const VImage cut = from_bytes(cutout_rgba(PW, PH), PW, PH, 4);
    m.vips(QStringLiteral("21_alpha.png"), [&](const char* p) { cut.pngsave(p); });
    {
        // Held as bytes because from_bytes takes bytes: three channels of two bytes each, filled
        // through a uint16_t view in the machine's own byte order, which is what libvips expects
        // in memory.
        std::vector<uint8_t> px16(size_t(PW) * PH * 3 * 2);
        const std::vector<uint8_t> rgb = photo_rgb(PW, PH, 7);
        auto* v = reinterpret_cast<uint16_t*>(px16.data());
        // Times 257 stretches 0-255 to 0-65535 but leaves both bytes equal. The added 0 to 250
        // breaks that, so a path that cuts down to 8 bits loses real data. The largest sum is 235
        // * 257 + 250 = 60645, which fits in 16 bits.
        for (size_t i = 0; i < rgb.size(); ++i) v[i] = uint16_t(rgb[i] * 257 + (i * 37) % 251);
        const VImage img = from_bytes(px16, PW, PH, 3, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_RGB16);
        m.vips(QStringLiteral("22_png16.png"), [&](const char* p) { img.pngsave(p); });
    }
    m.vips(QStringLiteral("23_palette.png"),
           [&](const char* p) { cut.pngsave(p, VImage::option()->set("palette", true)); });
    {
        const VImage grey_alpha = cut.colourspace(VIPS_INTERPRETATION_B_W);
        m.vips(QStringLiteral("24_grey_alpha.png"), [&](const char* p) { grey_alpha.pngsave(p); });
    }
    // GIFs, one of three frames.
    const VImage rgb_small = from_bytes(photo_rgb(401, 301, 8), 401, 301, 3);
    m.vips(QStringLiteral("25_plain.gif"), [&](const char* p) { rgb_small.gifsave(p); });
    {
        std::vector<VImage> frames;
        for (int f = 0; f < 3; ++f) frames.push_back(from_bytes(photo_rgb(161, 121, 20 + uint32_t(f)), 161, 121, 3));
        // One column, so the frames are stacked into an image of 161 x 363, libvips' form for an
        // animation. The copy comes before the set() calls because libvips wants metadata changed
        // on an image that is not shared.
        VImage anim = VImage::arrayjoin(frames, VImage::option()->set("across", 1)).copy();
        // This height is what cuts the stack into frames: 363 / 121 = 3. It must equal the height
        // of a frame, and the delay list below has one entry per frame. A loop count of 0 repeats
        // without end.
        anim.set("page-height", 121);
        anim.set("delay", std::vector<int>{10, 20, 30});
        anim.set("loop", 0);
        m.vips(QStringLiteral("26_animated.gif"), [&](const char* p) { anim.gifsave(p); });
    }
    const VImage rgb_mid = from_bytes(photo_rgb(901, 601, 9), 901, 601, 3);
    m.vips(QStringLiteral("27_lossy.webp"), [&](const char* p) { rgb_mid.webpsave(p, VImage::option()->set("Q", 80)); });
    m.vips(QStringLiteral("28_lossless_alpha.webp"),
           [&](const char* p) { cut.webpsave(p, VImage::option()->set("lossless", true)); });
    m.vips(QStringLiteral("29_rgb.tif"), [&](const char* p) { rgb_mid.tiffsave(p); });
    m.vips(QStringLiteral("30_lzw_alpha.tiff"),
           [&](const char* p) { cut.tiffsave(p, VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW)); });
    {
        const std::vector<uint8_t> px = photo_rgb(513, 389, 10);
        // The QImage borrows `px`, which must outlive it. The row length is given because QImage
        // otherwise assumes rows padded to four bytes: 513 * 3 is 1539, not 1540, and the picture
        // would come out slanted.
        QImage img(px.data(), 513, 389, 513 * 3, QImage::Format_RGB888);
        const QString path = dir + QStringLiteral("/31_photo.bmp");
        m.ok = img.copy().save(path, "BMP") && m.ok;
        // QImage writes this file without going through Maker, so its result and name are entered
        // by hand; otherwise the printed count would miss it.
        m.made << QFileInfo(path).fileName();
    }
    // Names with spaces, quotes and letters outside ASCII; a PNG slate.
    jpeg(QStringLiteral("32 with  spaces.jpg"), {.quality = 90, .orientation = 3}, small, 643, 401);
    jpeg(QStringLiteral("33 it's \"quoted\".jpg"), {.quality = 90, .h = 1, .v = 1}, small, 643, 401);
    // The letters are spelled as UTF-8 bytes, so the name does not depend on the encoding of the
    // source. A \x escape swallows the hex digits that follow it, so a letter from a to f must not
    // come directly after one.
    jpeg(QString::fromUtf8("34 caf\xC3\xA9 \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC.jpg"), {.quality = 90, .xmp = true}, small,
         643, 401);
    m.vips(QString::fromUtf8("35 \xC3\xBCn\xC3\xAF card-303.png"), [&](const char* p) { rgb_small.pngsave(p); });
    jpeg(QStringLiteral("36_after_png_slate.jpg"), {.quality = 75, .orientation = 8}, small, 643, 401);
    // Whole blocks, which a JPEG turn moves without re-encoding.
    {
        // 1024 x 768 is 64 x 48 units of 16 pixels, with no partial block at any edge in 4:2:0 or
        // 4:4:4.
        const std::vector<uint8_t> px = photo_rgb(1024, 768, 12);
        jpeg(QStringLiteral("37_blocks_420.jpg"), {.quality = 90, .orientation = 1, .icc = true}, px, 1024, 768);
        jpeg(QStringLiteral("38_blocks_444_orient6.jpg"), {.quality = 93, .h = 1, .v = 1, .orientation = 6, .xmp = true},
             px, 1024, 768);
    }

    // Damaged files last in name order, so the slate script reaches them last.
    {
        const QByteArray whole = encode_jpeg(photo, W, H, 3, {.quality = 85});
        // Keeps the first 60% of a good file: the headers are whole and the size can be read, but
        // the picture data breaks off. That tests a failure during decoding and not at the opening
        // of the file.
        m.bytes(QStringLiteral("zz_truncated.jpg"), whole.left(whole.size() * 6 / 10));
        QByteArray junk;
        uint32_t s = 12345;
        // The same xorshift as in photo_rgb, from a fixed non-zero start, so the junk is the same
        // on every run.
        for (int i = 0; i < 6000; ++i) s ^= s << 13, s ^= s >> 17, s ^= s << 5, junk.append(char(s & 0xff));
        m.bytes(QStringLiteral("zz_garbage.jpg"), QByteArray("not a picture\n") + junk);
        // The same junk behind the opening bytes of a JPEG. A look at the first bytes takes it for
        // one, so it fails later than the plain text start of the file before.
        m.bytes(QStringLiteral("zz_garbage_soi.jpg"), QByteArray("\xFF\xD8\xFF\xE0", 4) + junk);
    }
    for (const QString& name : m.made) bench::say(QStringLiteral("made ") + name);
    bench::say(QStringLiteral("files=%1 ok=%2").arg(m.made.size()).arg(m.ok ? 1 : 0));
    return m.ok ? 0 : 1;
}

// ---------------------------------------------------------------- the runs

struct Run {
    // Both are absolute: scripts are started in other working folders, and plain() finds the
    // folders by their full text.
    QString in, out;
    int jobs = 0;
    // Tells whether the harness itself worked: it turns false when an input cannot be copied or a
    // log cannot be opened. A command that fails on a picture leaves it alone, since that failure
    // is part of the logged output.
    bool ok = true;

    QString files(const QString& job) const { return out + QStringLiteral("/files/") + job; }

    // <IN> and <OUT> in place of the two folders, so logs compare across runs.
    QString plain(QString text) const {
        // OUT goes first, which matters when its path begins with that of IN. With IN /w/set and
        // OUT /w/set_new, replacing IN first would turn the second into <IN>_new.
        text.replace(out, QStringLiteral("<OUT>"));
        text.replace(in, QStringLiteral("<IN>"));
        return text;
    }

    // A fresh copy of the corpus (`only` picks by name) in the job's folder.
    QStringList copy_in(const QString& dest, const std::function<bool(const QString&)>& only = {}) {
        // Whatever is in `dest` goes, as QFile::copy refuses to overwrite. Callers must therefore
        // call this before they put anything of their own in the folder.
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
        QStringList paths;
        for (const QString& name : QDir(in).entryList(QDir::Files, QDir::Name)) {
            if (only && !only(name)) continue;
            const QString copy = dest + QLatin1Char('/') + name;
            if (!QFile::copy(in + QLatin1Char('/') + name, copy)) {
                ok = false;
                bench::say(QStringLiteral("cannot copy ") + name);
            }
            // The path is listed even when its copy failed, so the job still meets it and the list
            // matches the corpus. Paths come back in name order, which makes the order of work and
            // of log lines repeatable.
            paths << copy;
        }
        return paths;
    }

    // To be called once per job, since it also counts the jobs. Lines pass through plain() here,
    // so callers can hand over full paths. A log that cannot be opened marks the run as failed,
    // but the job is still counted.
    void log(const QString& job, const QStringList& lines) {
        ++jobs;
        QDir().mkpath(out + QStringLiteral("/logs"));
        QFile f(out + QStringLiteral("/logs/") + job + QStringLiteral(".txt"));
        if (!f.open(QIODevice::WriteOnly)) ok = false;
        for (const QString& line : lines) f.write(plain(line).toUtf8() + '\n');
        bench::say(QStringLiteral("job ") + job);
    }
};

// Goes by the name alone: the damaged files of make_corpus are the ones starting with zz_. A new
// damaged input needs that prefix too, or the jobs meant for readable files will meet it.
bool clean(const QString& name) {
    return !name.startsWith(QLatin1String("zz_"));
}

// The counts first, then folders and errors in the order the batch reported them. They are not
// sorted, so a change in that order shows up in the comparison.
QStringList outcome_lines(const ops::BatchOutcome& o) {
    QStringList lines{QStringLiteral("ok=%1 fail=%2 cancelled=%3").arg(o.ok).arg(o.fail).arg(o.cancelled)};
    for (const QString& f : o.output_folders) lines << QStringLiteral("folder ") + f;
    for (const platform::Error& e : o.errors) lines << QStringLiteral("error ") + e.path() + QStringLiteral(" | ") + e.text();
    return lines;
}

// The names under `folder`, relative and sorted.
QStringList names_under(const QString& folder) {
    QStringList names;
    // Hidden and system files are asked for explicitly, since the filter leaves them out otherwise
    // and a stray dot file would go unnoticed. The iterator promises no order, hence the sort.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

// Takes the default settings from the real dialogs: each is built but not shown, its OK button is
// clicked in code and its result is read. A changed default in a dialog thus changes the output
// here. The variants start from a copy of that result, so fields not named keep the default.
void batch_commands(Run& r, QWidget* window) {
    // Resize in place.
    ResizeDialog rd(window);
    // The click must come before result_settings() is read: the result is an optional-like value
    // that is dereferenced without a test. findChild takes the first button box in the dialog.
    rd.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    ops::ResizeSettings exact = *rd.result_settings();
    exact.mode = ops::ResizeMode::EXACT, exact.width_px = 800, exact.height_px = 600, exact.keep_aspect_in_exact = false;
    ops::ResizeSettings percent = *rd.result_settings();
    percent.mode = ops::ResizeMode::PERCENT, percent.percent = 33;
    const std::vector<std::pair<QString, ops::ResizeSettings>> resizes{
        {QStringLiteral("resize_default"), *rd.result_settings()},
        {QStringLiteral("resize_exact_800x600_free"), exact},
        {QStringLiteral("resize_percent_33"), percent}};
    for (const auto& [job, s] : resizes) {
        // Each job gets its own copies because the command changes files in place; shared ones
        // would make a job's output depend on the jobs before it.
        const QStringList paths = r.copy_in(r.files(job));
        r.log(job, outcome_lines(ops::resize_images_to_subfolder(paths, s)));
    }

    // Compress into a folder beside each image.
    {
        // The dialog is given bare file names, not paths; the files to be compressed are the
        // copies made for each job further down.
        const QStringList probe = QDir(r.in).entryList(QDir::Files, QDir::Name);
        CompressDialog cd(window, probe);
        cd.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        ops::CompressSettings other = *cd.result_settings();
        other.quality = 60, other.strip_metadata = true, other.convert_png_to_jpeg = true,
        other.png_to_jpeg_quality = 70, other.limit_longest_side = 700, other.subfolder_name = QStringLiteral("small copies");
        for (const auto& [job, s] : std::vector<std::pair<QString, ops::CompressSettings>>{
                 {QStringLiteral("compress_default"), *cd.result_settings()},
                 {QStringLiteral("compress_q60_strip_png2jpeg_700"), other}}) {
            const QStringList paths = r.copy_in(r.files(job));
            const ops::BatchOutcome o = ops::compress_images(paths, s);
            r.log(job, outcome_lines(o));
        }
    }

    // Resize and compress in place.
    {
        ResizeCompressDialog rcd(window, QDir(r.in).entryList(QDir::Files, QDir::Name));
        rcd.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        ops::ResizeCompressSettings no_resize = *rcd.result_settings();
        no_resize.resize_enabled = false, no_resize.compress.quality = 70, no_resize.compress.strip_metadata = true;
        ops::ResizeCompressSettings quarter = *rcd.result_settings();
        quarter.resize.mode = ops::ResizeMode::PERCENT, quarter.resize.percent = 25;
        quarter.compress.convert_png_to_jpeg = true, quarter.compress.limit_longest_side = 300;
        for (const auto& [job, s] : std::vector<std::pair<QString, ops::ResizeCompressSettings>>{
                 {QStringLiteral("resize_compress_default"), *rcd.result_settings()},
                 {QStringLiteral("resize_compress_no_resize_q70_strip"), no_resize},
                 {QStringLiteral("resize_compress_percent25_png2jpeg_300"), quarter}}) {
            const QStringList paths = r.copy_in(r.files(job));
            r.log(job, outcome_lines(ops::resize_compress_images(paths, s)));
        }
    }

    // Convert to each format the dialog offers (its own choice first).
    {
        ConvertDialog cvd(window);
        cvd.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        // The dialog's choice goes in first and the contains() test keeps it from being added
        // again. A repeated label would reuse the job name, wiping the first job's folder and
        // overwriting its log.
        QStringList labels{image_io::label_of(*cvd.result_format())};
        for (const QString& label : ConvertDialog::FORMAT_ORDER())
            if (!labels.contains(label)) labels << label;
        for (const QString& label : labels) {
            const QString job = QStringLiteral("convert_") + label;
            const QStringList paths = r.copy_in(r.files(job));
            const ops::BatchOutcome o = ops::convert_images(paths, label);
            r.log(job, outcome_lines(o));
        }
    }

    // The batch layer's quarter turns and mirrors, each file on its own (one
    // failure stops a batch).
    for (const auto& [job, edit] : std::vector<std::pair<QString, QImage (*)(const QImage&)>>{
             {QStringLiteral("batch_rotate_left"), &ops_transform::rotate_left},
             {QStringLiteral("batch_rotate_right"), &ops_transform::rotate_right},
             {QStringLiteral("batch_flip_horizontal"), &ops_transform::flip_horizontal},
             {QStringLiteral("batch_flip_vertical"), &ops_transform::flip_vertical}}) {
        QStringList lines;
        // The copies are all made before the first pass, since the range is evaluated once.
        // Passing a list of one file gives each its own try, so the damaged ones add an error line
        // and the others still run.
        for (const QString& p : r.copy_in(r.files(job))) {
            try {
                imagemgr::batch::batch_apply({p}, edit);
                lines << QStringLiteral("ok ") + QFileInfo(p).fileName();
            } catch (const std::exception& e) {
                lines << QStringLiteral("error ") + QFileInfo(p).fileName() + QStringLiteral(" | ") +
                             QString::fromUtf8(e.what());
            }
        }
        r.log(job, lines);
    }

    // A tile's Rotate Right and Left.
    for (const auto& [job, turn] : std::vector<std::pair<QString, image_io::Turn>>{
             {QStringLiteral("tile_rotate_right"), image_io::Turn::Right},
             {QStringLiteral("tile_rotate_left"), image_io::Turn::Left}}) {
        QStringList lines;
        for (const QString& p : r.copy_in(r.files(job))) {
            // Failure comes back in the result here, not as an exception, so there is no try; the
            // lines have the same form as those of the batch turns.
            const auto result = imagemgr::turn_file(p, turn);
            lines << (result.ok() ? QStringLiteral("ok ") + QFileInfo(p).fileName()
                                  : QStringLiteral("error ") + QFileInfo(p).fileName() + QStringLiteral(" | ") +
                                        result.text());
        }
        r.log(job, lines);
    }

    // Export: reduced copies in another folder.
    for (const int size : {1600, 300}) {
        const QString job = QStringLiteral("export_%1").arg(size);
        const QString dest = r.files(job) + QStringLiteral("/exported");
        const QStringList paths = r.copy_in(r.files(job));
        // Made after copy_in, which clears the job folder that `dest` lies in; the other way round
        // the folder would be gone before the first export.
        QDir().mkpath(dest);
        QStringList lines;
        for (const QString& p : paths) {
            try {
                imagemgr::exporter::export_resized(p, dest, size);
                lines << QStringLiteral("ok ") + QFileInfo(p).fileName();
            } catch (const std::exception& e) {
                lines << QStringLiteral("error ") + QFileInfo(p).fileName() + QStringLiteral(" | ") +
                             QString::fromUtf8(e.what());
            }
        }
        r.log(job, lines);
    }
}

// Runs a script in a child process of this executable and logs its lines and
// exit status.
void script(Run& r, const QString& job, const QString& which, const QStringList& args, const QString& cwd) {
    QProcess p;
    p.setWorkingDirectory(cwd);
    // The child enters main() in its "script" mode and goes on to run_script. A separate process
    // gives the script a fresh image library and keeps a crash or exit from ending the whole run.
    p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("script"), which} + args);
    // Waits without a time limit. QProcess gathers both output streams meanwhile, so a child that
    // prints a lot does not block on a full pipe.
    p.waitForFinished(-1);
    QStringList lines{QStringLiteral("args ") + args.join(QLatin1Char(' ')),
                      QStringLiteral("status=%1 %2")
                          .arg(p.exitCode())
                          .arg(p.exitStatus() == QProcess::NormalExit ? QStringLiteral("normal") : QStringLiteral("crashed"))};
    // Empty parts are kept, so output that ends in a newline adds a bare "out " line, and so does
    // empty output. A missing final newline therefore shows in the comparison.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        lines << QStringLiteral("out ") + line;
    for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n')))
        lines << QStringLiteral("err ") + line;
    r.log(job, lines);
}

void scripts(Run& r) {
    // The slate script's three modes, over every file (it stops at the first
    // damaged one, which sorts last) and over the readable ones.
    struct Slate {
        // `only` picks the inputs and `args` follows --workdir on the command line.
        QString job;
        std::function<bool(const QString&)> only;
        QStringList args;
    };
    const auto all = [](const QString&) { return true; };
    // The job called slate_rename_resize passes no options at all, so it covers the script's own
    // defaults, while its _all counterpart names the mode.
    const std::vector<Slate> slates{
        {QStringLiteral("slate_rename_resize_all"), all, {QStringLiteral("--mode"), QStringLiteral("rename_resize")}},
        {QStringLiteral("slate_rename_only_all"), all, {QStringLiteral("--mode"), QStringLiteral("rename_only")}},
        {QStringLiteral("slate_resize_only_all"), all, {QStringLiteral("--mode"), QStringLiteral("resize_only")}},
        {QStringLiteral("slate_rename_resize"), clean, {}},
        {QStringLiteral("slate_rename_only"), clean, {QStringLiteral("--mode"), QStringLiteral("rename_only")}},
        {QStringLiteral("slate_resize_only"), clean, {QStringLiteral("--mode"), QStringLiteral("resize_only")}},
        {QStringLiteral("slate_rename_resize_700_q80_upscale"), clean,
         {QStringLiteral("--max_side"), QStringLiteral("700"), QStringLiteral("--jpg_quality"), QStringLiteral("80"),
          QStringLiteral("--allow_upscale")}},
        {QStringLiteral("slate_rename_only_q70"), clean,
         {QStringLiteral("--mode"), QStringLiteral("rename_only"), QStringLiteral("--jpg_quality"), QStringLiteral("70")}},
        {QStringLiteral("slate_resize_only_2000_upscale"), clean,
         {QStringLiteral("--mode"), QStringLiteral("resize_only"), QStringLiteral("--max_side"), QStringLiteral("2000"),
          QStringLiteral("--allow_upscale")}},
    };
    for (const Slate& s : slates) {
        const QString work = r.files(s.job);
        // copy_in clears just the input folder below, so the job folder around it is emptied here.
        // The script is pointed at `work`, and leftovers beside the input would mix with its
        // output.
        QDir(work).removeRecursively();
        r.copy_in(work + QStringLiteral("/input"), s.only);
        script(r, s.job, QStringLiteral("slates"), QStringList{QStringLiteral("--workdir"), work} + s.args, work);
    }
    // The two stand-alone twins.
    for (const auto& [job, which, args] : std::vector<std::tuple<QString, QString, QStringList>>{
             {QStringLiteral("twin_rename_only"), QStringLiteral("rename_only"), {}},
             {QStringLiteral("twin_resize_only"), QStringLiteral("resize_only"), {}},
             {QStringLiteral("twin_resize_only_500_q75"), QStringLiteral("resize_only"),
              {QStringLiteral("--max_side"), QStringLiteral("500"), QStringLiteral("--jpg_quality"), QStringLiteral("75")}}}) {
        const QString work = r.files(job);
        QDir(work).removeRecursively();
        r.copy_in(work + QStringLiteral("/input"), clean);
        script(r, job, which, QStringList{QStringLiteral("--workdir"), work} + args, work);
    }
    // The unified crop over a project's renamed_resized folder, and Crop2.
    for (const auto& [job, args] : std::vector<std::pair<QString, QStringList>>{
             {QStringLiteral("crop_unified"), {}},
             {QStringLiteral("crop_unified_islands_pad0_q80"),
              {QStringLiteral("--keep_islands"), QStringLiteral("--pad"), QStringLiteral("0"),
               QStringLiteral("--jpg_quality"), QStringLiteral("80"), QStringLiteral("--margin_frac"),
               QStringLiteral("0.02")}}}) {
        const QString work = r.files(job);
        QDir(work).removeRecursively();
        // No filter here: the crop also meets the damaged files, and its way of handling them ends
        // up in the log.
        r.copy_in(work + QStringLiteral("/renamed_resized"));
        script(r, job, QStringLiteral("crop"), QStringList{QStringLiteral("--workdir"), work} + args, work);
    }
    for (const auto& [job, args] : std::vector<std::pair<QString, QStringList>>{
             {QStringLiteral("crop2"), {}}, {QStringLiteral("crop2_pad0"), {QStringLiteral("--pad"), QStringLiteral("0")}}}) {
        const QString work = r.files(job);
        // The images lie directly in the job folder, which copy_in empties itself, so no separate
        // removal is needed.
        r.copy_in(work);
        script(r, job, QStringLiteral("crop2"), QStringList{QStringLiteral("--in_dir"), work} + args, work);
    }
}

// Undo logs are named and stamped with the local time: each rename job
// writes its log outside its files and notes only that one was written.
void renames(Run& r) {
    // Beside files/ and logs/, not in them, so an undo log is neither listed among a job's names
    // nor counted in files_out.
    const QString log_base = r.out + QStringLiteral("/rename_logs");
    // The lot renamer: the slates' rows marked as lot starts, as a user marks them.
    lot_renamer::PlanOptions other;
    other.digits = 3, other.sep = QStringLiteral("-"), other.normalize_ext = false,
    other.include_only_if_assigned = false, other.move_lot_cards = false;
    for (const auto& [job, options] : std::vector<std::pair<QString, lot_renamer::PlanOptions>>{
             {QStringLiteral("lot_rename_default"), lot_renamer::PlanOptions{}},
             {QStringLiteral("lot_rename_3digits_dash_keep_ext"), other}}) {
        const QString folder = r.files(job);
        r.copy_in(folder);
        QStringList lines;
        try {
            const QStringList files = lot_renamer::list_files(folder);
            lot_renamer::LotStarts starts;
            for (int i = 0; i < files.size(); ++i) {
                // The script's own pattern decides which names are slates, so this job and the
                // slate jobs agree on them. The row number `i` refers to `files`, which must be
                // passed on unchanged in the same order.
                const QRegularExpressionMatch mt = rename_and_resize_from_slates::LOT_PATTERN().match(
                    QFileInfo(files[i]).fileName());
                if (mt.hasMatch()) starts.insert(i, mt.captured(1));
            }
            // One more lot, opened at a row chosen by position and not by name: with 42 files it
            // is row 36. max() holds the row at 0 for lists shorter than six.
            starts.insert(std::max(0, int(files.size()) - 6), QStringLiteral("77"));
            const platform::Result<lot_renamer::Plan> planned = lot_renamer::build_lot_preview(files, starts, options);
            // A refused plan is logged as the error line below, as before.
            if (!planned) throw std::runtime_error(planned.error().text().toStdString());
            const lot_renamer::Plan& plan = planned.value();
            // Refused rows are logged before anything is renamed, so they are on record even if
            // the renaming then throws. `plan` refers into `planned`, which has to stay alive
            // through this block.
            for (auto it = plan.refused.cbegin(); it != plan.refused.cend(); ++it)
                lines << QStringLiteral("refused %1 %2").arg(it.key()).arg(it.value());
            QDir(log_base).removeRecursively();
            const lot_renamer::ApplyResult a = lot_renamer::apply_pairs(plan.pairs, log_base, json_text::Json::object());
            if (a.undo_log_error) {
                lines << QStringLiteral("error ") + a.undo_log_error->text();
            } else {
                // Whether a log exists is written as 1 or 0; its path would differ from run to
                // run.
                lines << QStringLiteral("renamed=%1 log=%2").arg(a.count).arg(a.log_path ? 1 : 0);
                for (const platform::Error& msg : a.errors) lines << QStringLiteral("message ") + msg.text();
            }
        } catch (const std::exception& e) {
            lines << QStringLiteral("error ") + QString::fromUtf8(e.what());
        }
        // Outside the try, so the undo logs go after a failure as well. The names are then read
        // from the disk, which shows what really happened and not what the plan said.
        QDir(log_base).removeRecursively();
        for (const QString& name : names_under(folder)) lines << QStringLiteral("name ") + name;
        r.log(job, lines);
    }

    // Advanced Rename, one operation per job.
    using bulk_rename::Params;
    // Job name, operation, parameters. The first two differ where an operation runs more than
    // once, as with the two `case` jobs, because the job name becomes the folder and log name and
    // must be unique. Empty parameters leave the operation on its defaults.
    const std::vector<std::tuple<QString, QString, Params>> bulk{
        {QStringLiteral("prefix"), QStringLiteral("prefix"), Params{{QStringLiteral("prefix"), QStringLiteral("lot_")}}},
        {QStringLiteral("suffix"), QStringLiteral("suffix"), Params{{QStringLiteral("suffix"), QStringLiteral(" (copy)")}}},
        {QStringLiteral("remove_text"), QStringLiteral("remove_text"), Params{{QStringLiteral("remove"), QStringLiteral("_")}}},
        {QStringLiteral("replace_text"), QStringLiteral("replace_text"),
         Params{{QStringLiteral("find"), QStringLiteral("o")}, {QStringLiteral("replace"), QStringLiteral("0")}}},
        {QStringLiteral("case_upper"), QStringLiteral("case"), Params{{QStringLiteral("case_mode"), QStringLiteral("upper")}}},
        {QStringLiteral("case_title"), QStringLiteral("case"), Params{{QStringLiteral("case_mode"), QStringLiteral("title")}}},
        {QStringLiteral("trim"), QStringLiteral("trim"),
         Params{{QStringLiteral("trim_start"), qint64(2)}, {QStringLiteral("trim_end"), qint64(1)}}},
        {QStringLiteral("number"), QStringLiteral("number"), Params{}},
        {QStringLiteral("number_num_only"), QStringLiteral("number"),
         Params{{QStringLiteral("pattern"), QStringLiteral("num_only")}, {QStringLiteral("start"), qint64(7)},
                {QStringLiteral("width"), qint64(4)}}},
        {QStringLiteral("rename_number"), QStringLiteral("rename_number"), Params{{QStringLiteral("base"), QStringLiteral("Lot")}}},
        {QStringLiteral("sanitize"), QStringLiteral("sanitize"), Params{}},
        {QStringLiteral("normalize_ext"), QStringLiteral("normalize_ext"), Params{}},
        {QStringLiteral("new_ext_png"), QStringLiteral("prefix"), Params{{QStringLiteral("new_ext"), QStringLiteral(".PNG")}}},
    };
    for (const auto& [name, op, params] : bulk) {
        const QString job = QStringLiteral("bulk_rename_") + name;
        const QString folder = r.files(job);
        r.copy_in(folder);
        QStringList lines;
        try {
            const platform::Result<QStringList> files = bulk_rename::list_files(folder);
            // Failures of listing and planning arrive as results and are turned into exceptions,
            // so that they end in the single error line of the catch below and the names left in
            // the folder are still logged.
            if (!files) throw std::runtime_error(files.error().text().toStdString());
            const platform::Result<QList<bulk_rename::RenamePair>> planned =
                bulk_rename::build_preview(files.value(), op, params);
            if (!planned) throw std::runtime_error(planned.error().text().toStdString());
            const QList<bulk_rename::RenamePair>& pairs = planned.value();
            QDir(log_base).removeRecursively();
            const bulk_rename::ApplyResult a = bulk_rename::apply_renames(pairs, log_base);
            if (a.undo_log_error) {
                lines << QStringLiteral("error ") + a.undo_log_error->text();
            } else {
                lines << QStringLiteral("renamed=%1 log=%2").arg(a.count).arg(a.undo_log ? 1 : 0);
                for (const platform::Error& msg : a.errors) lines << QStringLiteral("message ") + msg.text();
            }
        } catch (const std::exception& e) {
            lines << QStringLiteral("error ") + QString::fromUtf8(e.what());
        }
        QDir(log_base).removeRecursively();
        for (const QString& n : names_under(folder)) lines << QStringLiteral("name ") + n;
        r.log(job, lines);
    }
}

int run_all(int argc, char** argv, const QString& in, const QString& out) {
    // Must exist before the window and the dialogs, which are widgets, and outlive them; the
    // window is declared later and so is destroyed first.
    QApplication app(argc, argv);
    // The image manager's own start of the image library.
    image_io::init_untrusted_blocked();
    Run r{QFileInfo(in).absoluteFilePath(), QFileInfo(out).absoluteFilePath()};
    // Checked before OUT is cleared, so a mistyped IN leaves the results of an earlier run in
    // place.
    if (QDir(r.in).entryList(QDir::Files).isEmpty()) {
        std::fprintf(stderr, "no files in %s\n", qPrintable(in));
        return 1;
    }
    // Results of an earlier run go first, or a job that has since been renamed or dropped would
    // still be counted and compared. Other things in OUT are left alone.
    QDir(r.out + QStringLiteral("/files")).removeRecursively();
    QDir(r.out + QStringLiteral("/logs")).removeRecursively();
    QElapsedTimer t;
    t.start();
    QMainWindow window;
    window.resize(800, 600);
    batch_commands(r, &window);
    scripts(r);
    renames(r);
    // Counts what the job folders hold at the end, copied inputs included, plus one log per job.
    // It is a quick sign of a change, not a count of the files the commands made.
    const int files_out = int(names_under(r.out + QStringLiteral("/files")).size() +
                              names_under(r.out + QStringLiteral("/logs")).size());
    bench::say(QStringLiteral("files_in=%1 jobs=%2 files_out=%3 ms=%4 ok=%5")
                   .arg(QDir(r.in).entryList(QDir::Files).size())
                   .arg(r.jobs)
                   .arg(files_out)
                   .arg(t.elapsed())
                   .arg(r.ok ? 1 : 0));
    return r.ok ? 0 : 1;
}

// A script as the launcher runs it: no application object, the script's own
// start of the image library.
int run_script(const QString& which, const QStringList& args) {
    // The scripts' main functions take a full command line, so a program name has to fill the
    // first place before the real arguments.
    const QStringList argv = QStringList{QStringLiteral("morelimagetool")} + args;
    if (which == QLatin1String("slates")) return rename_and_resize_from_slates::main(argv);
    if (which == QLatin1String("rename_only")) return rename_only_from_slates::main(argv);
    if (which == QLatin1String("resize_only")) return resize_only::main(argv);
    if (which == QLatin1String("crop")) return crop_from_alphaC::main(argv);
    if (which == QLatin1String("crop2")) return crop_from_alphaC_C_bg::main(argv);
    std::fprintf(stderr, "unknown script %s\n", qPrintable(which));
    // Ends up as status=2 in the job's log, with the message above it as an "err" line.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before the QApplication is built, which reads it to choose the platform
    // plugin. Offscreen lets the dialogs work without a display. A value already set is kept, an
    // empty one counts as unset, and the child processes inherit the result.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Tested first and without a fixed argument count, since a script takes as many options as it
    // likes: they start at argv[3], after the mode and the script's name. No application object is
    // created on this path.
    if (mode == QLatin1String("script") && argc > 2) {
        QStringList args;
        for (int i = 3; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        return run_script(QString::fromLocal8Bit(argv[2]), args);
    }
    if (mode == QLatin1String("make") && argc == 3) return make_corpus(QString::fromLocal8Bit(argv[2]));
    if (mode == QLatin1String("run") && argc == 4)
        return run_all(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::fprintf(stderr,
                 "usage: bench_output_corpus make DIR\n"
                 "       bench_output_corpus run IN OUT\n");
    return 2;
}
