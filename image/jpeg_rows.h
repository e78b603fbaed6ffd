#pragma once
// Scanlines of a JPEG file straight from libjpeg, for the scripts' scaling
// loops: the pixels libvips' JPEG loader gives for the same file and DCT
// scale, and the same failures (any decoder warning fails, a file cut short
// fails as "Premature end of input file"), without the loader's pipeline of
// line caches and copies between the decoder and the loops. And the other
// way: RGB rows coded as libvips' JPEG saver codes them, one at a time, so a
// scaled picture goes to its file without being held whole.
#include <QByteArray>
#include <QString>

#include <memory>

namespace jpeg_rows {

class Reader {
public:
    // `path` decoded at 1/`shrink` scale, or null when it is not a plain
    // three-component JPEG (YCbCr or RGB) of `w` x `h` pixels at that scale,
    // sized as libjpeg or as libvips' loader sizes it (jpeg_shrink; for
    // libvips' size libjpeg's extra column and row are left out): use libvips
    // for it. Throws image_io::Error when the file cannot be read.
    static std::unique_ptr<Reader> open(const QString& path, int shrink, int w, int h);
    ~Reader();

    // Decodes the next `count` rows, RGB, into `rows`. Throws image_io::Error
    // "<path>: VipsJpeg: <cause>" on any decoder error or warning.
    void read(unsigned char* const* rows, int count);

private:
    struct State;
    explicit Reader(std::unique_ptr<State> state);
    std::unique_ptr<State> _state;
};

// A baseline JPEG of `w` x `h` RGB rows, byte for byte what libvips' saver
// writes for a three-band 8-bit picture with Q `quality`, standard Huffman
// tables, no interlacing, 4:2:0 chroma (or none subsampled) and every
// metadata segment stripped (no JFIF header either). A failure throws
// image_io::Error naming `path`, the file the bytes are for.
class Writer {
public:
    Writer(const QString& path, int w, int h, int quality, bool chroma_420);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Codes the next row (w x 3 bytes).
    void write(const unsigned char* row);
    // The whole file, once all `h` rows are written.
    QByteArray finish();

private:
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace jpeg_rows
