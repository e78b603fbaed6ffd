// The re-coding with optimal tables: byte for byte the file libjpeg writes
// with its optimised coding, and nothing for a stream it does not understand.
#include "image/image_encode.h"
#include "image/jpeg_huffman.h"

#include <QImage>
#include <QtTest>

#include <cstdio>

#include <jpeglib.h>

using vips::VImage;

namespace {

// Small pictures of the kinds that shape the tables differently.
VImage picture(const QString& kind, int w, int h) {
    // xyz gives a two-band image holding each pixel's x and y; band 0 becomes the horizontal ramp
    // and band 1 the vertical one.
    const VImage x = VImage::xyz(w, h);
    // Stretches 0..w-1 to 0..255: for w = 17 the factor is 255/16, so x = 16 gives 255. The max
    // keeps a picture one pixel wide from dividing by zero; its only pixel is then 0.
    const VImage ramp_x = (x.extract_band(0) * (255.0 / std::max(1, w - 1))).cast(VIPS_FORMAT_UCHAR);
    const VImage ramp_y = (x.extract_band(1) * (255.0 / std::max(1, h - 1))).cast(VIPS_FORMAT_UCHAR);
    // The fixed seed gives the same noise on every run. With sigma 60 around 128 some values fall
    // outside 0..255, and the cast to UCHAR clips them.
    const VImage noise = (VImage::gaussnoise(w, h, VImage::option()->set("sigma", 60.0)->set("mean", 128.0)->set("seed", 7)))
                             .cast(VIPS_FORMAT_UCHAR);
    // Changes only the interpretation tag, not the pixels. Joining and adding bands does not by
    // itself mark the result as sRGB.
    const auto srgb = [](const VImage& img) {
        return img.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    };
    if (kind == "flat") return srgb(VImage::black(w, h, VImage::option()->set("bands", 3)) + std::vector<double>{90, 140, 200})
        .cast(VIPS_FORMAT_UCHAR);
    if (kind == "ramp") return srgb(VImage::bandjoin({ramp_x, ramp_y, (ramp_x + ramp_y) / 2}).cast(VIPS_FORMAT_UCHAR));
    // Three arrangements of one noise picture, so the colour channels differ at a given pixel and
    // the chroma blocks carry noise too.
    if (kind == "noise") return srgb(VImage::bandjoin({noise, noise.rot180(), noise.flip(VIPS_DIRECTION_HORIZONTAL)}));
    if (kind == "photo") {
        // Smooth areas with a little sensor noise, as a camera gives.
        const VImage soft = (VImage::gaussnoise(w, h, VImage::option()->set("sigma", 6.0)->set("mean", 0.0)->set("seed", 11)));
        return srgb(VImage::bandjoin({ramp_x + soft, ramp_y + soft, ramp_x * 0.5 + 60 + soft}).cast(VIPS_FORMAT_UCHAR));
    }
    if (kind == "grey") return (ramp_x / 2 + noise / 2)
        .cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
    // CMYK: four bands written as they are.
    return VImage::bandjoin({ramp_x, ramp_y, noise, ramp_x.invert()})
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK));
}

// Encodes through libvips and returns the bytes. Calls that differ only in `optimize` give the
// pair of files the tests compare: the input for re-coding and the result expected from it.
// `restart` counts MCUs between restart markers, 0 meaning none.
QByteArray saved(const VImage& img, int quality, bool optimize, bool subsample, int restart, bool comment) {
    // The comment is set on a copy, so the caller's image stays without it and can be saved again
    // with other options.
    VImage src = img.copy();
    if (comment) src.set("jpeg-comment", "made by the test");
    void* data = nullptr;
    size_t len = 0;
    src.write_to_buffer(".jpg", &data, &len,
                        VImage::option()
                            ->set("Q", quality)
                            ->set("optimize_coding", optimize)
                            ->set("strip", !comment)
                            ->set("restart_interval", restart)
                            ->set("subsample_mode", subsample ? VIPS_FOREIGN_SUBSAMPLE_ON : VIPS_FOREIGN_SUBSAMPLE_OFF));
    // QByteArray copies the buffer here, which is why the one libvips allocated can be freed on
    // the next line.
    QByteArray bytes(static_cast<const char*>(data), qsizetype(len));
    g_free(data);
    return bytes;
}

// Zigzag position -> row-major index in a block.
constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// libjpeg's own writer, fed quantised coefficients directly: one grey
// component, every block given its AC symbols (run, size) in turn.
QByteArray from_coefficients(int blocks_w, int blocks_h, const std::vector<std::vector<std::pair<int, int>>>& blocks,
                             bool optimize) {
    // The error manager must be in place before jpeg_create_compress, which may already report
    // errors through it.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long mem_len = 0;
    // With a null pointer and zero length libjpeg allocates the output buffer itself and grows it
    // as needed. The buffer belongs to the caller and outlives the compressor.
    jpeg_mem_dest(&cinfo, &mem, &mem_len);
    cinfo.image_width = JDIMENSION(blocks_w * 8);
    cinfo.image_height = JDIMENSION(blocks_h * 8);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    // Has to follow jpeg_set_defaults, which resets this flag along with the other parameters.
    cinfo.optimize_coding = optimize ? TRUE : FALSE;
    // The coefficient array is requested before jpeg_write_coefficients, because that call
    // allocates the storage of the arrays requested so far. It may be filled afterwards, since the
    // blocks are read only in jpeg_finish_compress.
    jvirt_barray_ptr arrays[1];
    arrays[0] = (*cinfo.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, TRUE,
                                                  JDIMENSION(blocks_w), JDIMENSION(blocks_h), 1);
    jpeg_write_coefficients(&cinfo, arrays);
    size_t at = 0;
    for (int row = 0; row < blocks_h; ++row) {
        JBLOCKARRAY rows = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), arrays[0],
                                                            JDIMENSION(row), 1, TRUE);
        for (int col = 0; col < blocks_w; ++col, ++at) {
            JCOEF* block = rows[0][col];
            std::fill(block, block + DCTSIZE2, JCOEF(0));
            // DC values vary from block to block within -100..99: block 0 gets -100, block 1 gets
            // -63, block 6 gets 222 % 200 - 100 = -78. The differences between neighbours
            // therefore use several DC symbols.
            block[0] = JCOEF((at * 37) % 200 - 100);
            int k = 1;
            // Blocks beyond the end of the list, which fill up the last row, get a DC value and no
            // AC coefficients.
            for (const auto& [run, size] : at < blocks.size() ? blocks[at] : std::vector<std::pair<int, int>>{}) {
                // k is the zigzag position, starting after the DC value. For (run 2, size 3) it
                // moves from 1 to 3, writes 1 << 2 = 4 at kZigzag[3] = 16 and goes on to 4. 4 is
                // the smallest value needing three bits, so the encoder sees that very symbol. The
                // caller must keep k within 63.
                k += run;
                block[kZigzag[k]] = JCOEF(1 << (size - 1));
                ++k;
            }
        }
    }
    // The entropy coding happens here, and only now are `mem` and `mem_len` final. Destroying the
    // compressor frees its own pools but not the output buffer.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(mem), qsizetype(mem_len));
    free(mem);
    return bytes;
}

}  // namespace

// The first tests build a file with the standard tables, re-code it and compare the result with
// what libjpeg writes when it optimises. The refusal tests first show that the unchanged file is
// accepted, then change it in one way and expect no result. Slots ending in _data supply the rows
// for the slot of the same name.
class TestJpegHuffman : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }
    void same_file_as_optimised_coding_data();
    void same_file_as_optimised_coding();
    void tables_as_libjpeg_builds_them_data();
    void tables_as_libjpeg_builds_them();
    void encode_jpeg_writes_the_optimised_file();
    void refuses_what_it_does_not_understand_data();
    void refuses_what_it_does_not_understand();
    void refuses_what_libjpeg_refuses_data();
    void refuses_what_libjpeg_refuses();
};

// The sizes include ones that are no multiple of 8 or 16, down to a single pixel, so partly
// covered blocks at the edges are coded too. Restart intervals of 1, 3 and 7 reset the DC
// prediction inside the scan, and rows with a comment check that this segment survives re-coding.
void TestJpegHuffman::same_file_as_optimised_coding_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("subsample");
    QTest::addColumn<int>("restart");
    QTest::addColumn<bool>("comment");
    struct Row {
        const char* kind;
        int w, h, quality;
        bool subsample;
        int restart;
        bool comment;
    };
    const Row rows[] = {
        {"photo", 640, 480, 85, true, 0, false},  {"photo", 640, 480, 85, false, 0, false},
        {"photo", 333, 251, 50, true, 0, true},   {"noise", 256, 192, 100, true, 0, false},
        {"noise", 256, 192, 100, false, 0, false}, {"noise", 97, 61, 1, true, 0, false},
        {"flat", 200, 120, 85, true, 0, false},   {"flat", 1, 1, 85, true, 0, false},
        {"ramp", 1, 1, 100, false, 0, true},      {"ramp", 17, 9, 85, true, 0, false},
        {"ramp", 17, 9, 1, false, 0, false},      {"ramp", 129, 67, 50, true, 0, false},
        {"grey", 17, 9, 85, true, 0, false},      {"grey", 301, 203, 100, true, 0, false},
        {"grey", 301, 203, 1, true, 0, true},     {"cmyk", 65, 47, 85, true, 0, false},
        {"cmyk", 65, 47, 100, false, 0, false},   {"photo", 257, 131, 85, true, 3, false},
        {"noise", 100, 70, 85, false, 1, false},  {"grey", 90, 90, 50, true, 7, false},
    };
    // The row name spells out the settings, for example "photo 333x251 Q50 4:2:0 rst0 comment".
    for (const Row& r : rows)
        QTest::newRow(qPrintable(QStringLiteral("%1 %2x%3 Q%4 %5 rst%6%7")
                                     .arg(r.kind)
                                     .arg(r.w)
                                     .arg(r.h)
                                     .arg(r.quality)
                                     .arg(r.subsample ? "4:2:0" : "4:4:4")
                                     .arg(r.restart)
                                     .arg(r.comment ? " comment" : "")))
            << QString(r.kind) << r.w << r.h << r.quality << r.subsample << r.restart << r.comment;
}

void TestJpegHuffman::same_file_as_optimised_coding() {
    QFETCH(QString, kind);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, quality);
    QFETCH(bool, subsample);
    QFETCH(int, restart);
    QFETCH(bool, comment);
    // Renders the picture into memory once, so both saves below read the same pixels and can
    // differ only in their coding.
    const VImage img = picture(kind, w, h).copy_memory();
    const QByteArray standard = saved(img, quality, false, subsample, restart, comment);
    const QByteArray optimised = saved(img, quality, true, subsample, restart, comment);
    // Without this check a re-coder that simply returned its input could pass on a picture where
    // both codings happen to agree.
    QVERIFY(standard != optimised);
    const std::optional<QByteArray> recoded = jpeg_huffman::optimized(standard);
    QVERIFY(recoded.has_value());
    QCOMPARE(recoded->toHex(), optimised.toHex());
}

// `symbols` is the number of distinct symbols, and `limited` says whether the finished table
// should hold codes of the full 16 bits.
void TestJpegHuffman::tables_as_libjpeg_builds_them_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("symbols");
    QTest::addColumn<bool>("limited");
    // Ties all the way up: the order ties are broken in shapes the tree.
    QTest::newRow("fibonacci") << "fibonacci" << 24 << false;
    // A chain 20 deep without the limit to 16 bits.
    QTest::newRow("powers of two") << "powers of two" << 20 << true;
    QTest::newRow("all equal") << "all equal" << 160 << false;
}

// Symbol counts shaped by `rule`, checked against libjpeg itself: a file of
// such blocks re-coded is the one libjpeg writes with its optimised coding.
void TestJpegHuffman::tables_as_libjpeg_builds_them() {
    QFETCH(QString, rule);
    QFETCH(int, symbols);
    QFETCH(bool, limited);
    // Index 256 lies past the byte values a symbol can take. The loop fills only the first
    // `symbols` entries and leaves the others at zero.
    std::array<std::uint64_t, 257> counts{};
    std::vector<std::pair<int, int>> stream;  // (run, size), each as often as its count says
    std::uint64_t a = 1;
    std::uint64_t b = 1;
    for (int i = 0; i < symbols; ++i) {
        // Fibonacci counts run 1, 1, 2, 3, 5 and so on. With powers of two each count is larger
        // than the sum of all before it, so an unlimited tree grows one level per symbol.
        // Otherwise each count is 3.
        counts[size_t(i)] = rule == "fibonacci" ? a : rule == "powers of two" ? (std::uint64_t(1) << i) : 3;
        const std::uint64_t next = a + b;
        a = b;
        b = next;
        // Turns index i into a (run, size) pair: 37 becomes run 3, size 8. Up to i = 159 this
        // stays within runs 0..15 and sizes 1..10, for which the standard AC table has codes; the
        // unoptimised file could not be written with others.
        for (std::uint64_t c = 0; c < counts[size_t(i)]; ++c) stream.emplace_back(i / 10, i % 10 + 1);
    }
    const std::optional<jpeg_huffman::Table> t = jpeg_huffman::optimal_table(counts);
    QVERIFY(t.has_value());
    QCOMPARE(int(t->values.size()), symbols);
    int total = 0;
    double kraft = 0;
    // The Kraft sum adds 2^-len for each code. Lengths 1, 2 and 2 give 0.5 + 0.25 + 0.25 = 1 and
    // use up every code; lengths 1 and 2 give 0.75 and leave one free. The terms are powers of
    // two, so the double holds the sum exactly.
    for (int len = 1; len <= 16; ++len) {
        total += t->bits[size_t(len)];
        kraft += t->bits[size_t(len)] / double(1 << len);
    }
    QCOMPARE(total, symbols);
    QVERIFY(kraft < 1.0);  // the all-ones code stays free
    // Codes of 16 bits show up just in the row whose tree had to be shortened.
    QCOMPARE(t->bits[16] > 0, limited);

    std::vector<std::vector<std::pair<int, int>>> blocks(1);
    int used = 0;
    for (const auto& s : stream) {
        // A symbol takes run + 1 of the 63 AC positions. Three with run 15 fill 48, and a fourth
        // would need 64, so it opens a new block. Without this split from_coefficients would write
        // past the end of its block.
        if (used + s.first + 1 > 63) {
            blocks.emplace_back();
            used = 0;
        }
        blocks.back().push_back(s);
        used += s.first + 1;
    }
    // Rounds up to whole rows: 65 blocks make two. The powers of two need about 33,800 blocks,
    // which in a single column would be some 270,000 pixels high, beyond JPEG's 16-bit height.
    const int blocks_w = 64;
    const int blocks_h = int(blocks.size() + blocks_w - 1) / blocks_w;
    const QByteArray standard = from_coefficients(blocks_w, blocks_h, blocks, false);
    const std::optional<QByteArray> recoded = jpeg_huffman::optimized(standard);
    QVERIFY(recoded.has_value());
    QCOMPARE(recoded->toHex(), from_coefficients(blocks_w, blocks_h, blocks, true).toHex());
}

// The saver's optimised JPEG is what libvips wrote with optimize_coding.
void TestJpegHuffman::encode_jpeg_writes_the_optimised_file() {
    for (const bool subsample : {true, false}) {
        // Quality, subsampling, no restart markers and no comment must match the arguments of
        // saved() below, or the files would differ for reasons other than the coding.
        const VImage img = picture(QStringLiteral("photo"), 320, 200).copy_memory();
        const QByteArray ours = image_io::encode_jpeg(
            img, 85, true, subsample ? image_io::Subsampling::Chroma420 : image_io::Subsampling::Chroma444);
        QCOMPARE(ours.toHex(), saved(img, 85, true, subsample, 0, false).toHex());
    }
}

void TestJpegHuffman::refuses_what_it_does_not_understand_data() {
    QTest::addColumn<QString>("change");
    for (const char* c : {"progressive", "cut in the data", "cut in the headers", "no end marker", "bytes after the end",
                          "not a JPEG", "empty", "restart marker missing"})
        QTest::newRow(c) << QString(c);
}

void TestJpegHuffman::refuses_what_it_does_not_understand() {
    QFETCH(QString, change);
    const VImage img = picture(QStringLiteral("photo"), 96, 64).copy_memory();
    // Only this case needs restart markers in the data. 96 x 64 at 4:2:0 is 24 MCUs, so an
    // interval of 2 gives 12 intervals with 11 markers between them.
    const int restart = change == "restart marker missing" ? 2 : 0;
    QByteArray bytes = saved(img, 85, false, true, restart, false);
    // Shows that the file is accepted before the change, so the refusal at the end can only come
    // from the change.
    QVERIFY(jpeg_huffman::optimized(bytes).has_value());
    if (change == "progressive") {
        void* data = nullptr;
        size_t len = 0;
        img.write_to_buffer(".jpg", &data, &len, VImage::option()->set("interlace", true));
        bytes = QByteArray(static_cast<const char*>(data), qsizetype(len));
        g_free(data);
    } else if (change == "cut in the data") {
        bytes.chop(bytes.size() / 3);
    } else if (change == "cut in the headers") {
        // Keeps ten bytes from the first Huffman segment on: marker, length, table class and slot,
        // and five of the 16 counts. The length field then points past the end of the file.
        bytes.truncate(bytes.indexOf("\xff\xc4") + 10);
    } else if (change == "no end marker") {
        // The last two bytes are the end marker FF D9; the coded data before it stays complete.
        bytes.chop(2);
    } else if (change == "bytes after the end") {
        bytes.append("\0\0", 2);
    } else if (change == "not a JPEG") {
        // The PNG signature takes the place of the two-byte start marker, while the segments after
        // it are still those of a JPEG.
        bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + bytes.mid(2);
    } else if (change == "empty") {
        bytes.clear();
    } else {
        // The second interval runs on where the first ended.
        const qsizetype sos = bytes.indexOf("\xff\xda");
        // Restart markers count from FF D0, so FF D1 is the second one. Coded data has a zero
        // after each FF byte, so this pair cannot turn up there by chance; searching from the scan
        // header keeps the other segments out.
        const qsizetype rst = bytes.indexOf("\xff\xd1", sos);
        QVERIFY(rst > sos);
        bytes.remove(rst, 2);
    }
    QVERIFY(!jpeg_huffman::optimized(bytes).has_value());
}

// Files whose entropy-coded data decodes to the end exactly, but whose
// headers libjpeg refuses: re-coding one would pass a broken file off as a
// good one.
void TestJpegHuffman::refuses_what_libjpeg_refuses_data() {
    QTest::addColumn<QString>("change");
    for (const char* c : {"undefined quantisation table", "quantisation segment one byte long", "DC symbol above 15",
                          "scan lists the components in another order", "DC table needing the code of all 1-bits"})
        QTest::newRow(c) << QString(c);
}

void TestJpegHuffman::refuses_what_libjpeg_refuses() {
    QFETCH(QString, change);
    // 4:4:4, so that both colour components share their tables and trading
    // their places in the scan leaves the coded data as it was.
    QByteArray bytes = saved(picture(QStringLiteral("photo"), 96, 64).copy_memory(), 85, false, false, 0, false);
    // Both readers accept the unchanged file, so what they refuse below is due to the edit alone.
    QVERIFY(jpeg_huffman::optimized(bytes).has_value());
    QVERIFY(!QImage::fromData(bytes, "JPEG").isNull());
    const qsizetype sof = bytes.indexOf("\xff\xc0");
    const qsizetype sos = bytes.indexOf("\xff\xda");
    QVERIFY(sof > 0 && sos > sof);
    if (change == "undefined quantisation table") {
        // From the marker on: 2 bytes marker, 2 length, 1 precision, 4 height and width, 1
        // component count. The first component's id is then at 10, its sampling at 11 and its
        // quantisation table at 12. Valid table numbers are 0 to 3.
        bytes[sof + 12] = char(9);  // the first component's table
    } else if (change == "quantisation segment one byte long") {
        const qsizetype dqt = bytes.indexOf("\xff\xdb");
        // The length counts its own two bytes but not the marker, so the segment ends at dqt + 2 +
        // len. The extra zero goes in there, and raising the length by one keeps the next marker
        // where a reader looks for it.
        const int len = (uchar(bytes[dqt + 2]) << 8) | uchar(bytes[dqt + 3]);
        bytes[dqt + 2] = char((len + 1) >> 8);
        bytes[dqt + 3] = char((len + 1) & 0xFF);
        bytes.insert(dqt + 2 + len, char(0));
    } else if (change == "DC symbol above 15") {
        // The first DC table's last symbol, a size no coefficient of this
        // picture has, so the data decodes as before.
        const qsizetype dht = bytes.indexOf("\xff\xc4");
        // The high half of this byte is the table class, 0 for DC. The edit relies on the first
        // table being a DC one.
        QCOMPARE(uchar(bytes[dht + 4]) >> 4, 0);
        int n = 0;
        for (int i = 0; i < 16; ++i) n += uchar(bytes[dht + 5 + i]);
        // The values follow the marker, length, class byte and 16 counts, so they start at offset
        // 21. A table of 12 symbols has its last one at offset 32.
        bytes[dht + 21 + n - 1] = char(16);
    } else if (change == "DC table needing the code of all 1-bits") {
        // One more symbol of the longest length, which takes the code of
        // all 1-bits; no coefficient of the data has it.
        const qsizetype dht = bytes.indexOf("\xff\xc4");
        QCOMPARE(uchar(bytes[dht + 4]) >> 4, 0);
        int n = 0, longest = 0;
        for (int i = 0; i < 16; ++i) {
            n += uchar(bytes[dht + 5 + i]);
            // Index i counts the codes of i + 1 bits, so `longest` ends at the last length in use.
            // If that is nine bits with the single code 111111110, one more symbol there gets
            // 111111111.
            if (bytes[dht + 5 + i]) longest = i;
        }
        bytes[dht + 5 + longest] = char(uchar(bytes[dht + 5 + longest]) + 1);
        // `n` was summed before the count was raised, so this is the place right after the table's
        // old values. The segment length must grow with it.
        bytes.insert(dht + 21 + n, char(12));
        const int len = (uchar(bytes[dht + 2]) << 8) | uchar(bytes[dht + 3]);
        bytes[dht + 2] = char((len + 1) >> 8);
        bytes[dht + 3] = char((len + 1) & 0xFF);
    } else {
        // Three entries of two bytes each, id and table numbers, start at sos + 5. The second and
        // third are swapped, and `second` holds the one that gets overwritten first.
        QCOMPARE(int(uchar(bytes[sos + 4])), 3);
        const QByteArray second = bytes.mid(sos + 7, 2);
        bytes.replace(sos + 7, 2, bytes.mid(sos + 9, 2));
        bytes.replace(sos + 9, 2, second);
    }
    // Confirms first that libjpeg really refuses the changed file; only then does a refusal by the
    // re-coder count as the matching answer.
    QVERIFY2(QImage::fromData(bytes, "JPEG").isNull(), "libjpeg reads the changed file");
    QVERIFY(!jpeg_huffman::optimized(bytes).has_value());
}

QTEST_GUILESS_MAIN(TestJpegHuffman)
#include "test_jpeg_huffman.moc"
