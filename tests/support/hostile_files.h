#pragma once
// Files that attack the image paths: a tiny PNG that decodes to a huge
// picture, a FIFO named like an image, a small full file system; and the
// process's peak memory to check what a refusal cost.
#include <QByteArray>
#include <QString>

namespace testenv {

// A valid PNG of `w` x `h` black pixels at 1 bit each: under a megabyte on
// disk for 40000 x 40000, which decodes to w * h bytes.
QByteArray black_png(int w, int h);
// The same header, with pixel data for only the first `rows` rows: a header
// that claims more than the file holds.
QByteArray short_png(int w, int h, int rows);

// A GIF of a few dozen bytes whose screen and only frame claim `w` x `h`
// pixels (at most 65535 a side), with no pixel data behind them.
QByteArray gif_claiming(int w, int h);
// A whole 1-bit BMP of `w` x `h` white pixels: 33 MB for 16200 x 16200,
// which Qt's reader decodes whole at a byte or more a pixel.
QByteArray bmp_1bit(int w, int h);
// A small JPEG (Qt's encoder; progressive or baseline of one scan) whose
// frame header claims `w` x `h` pixels over the data of a 16 x 16 picture.
QByteArray jpeg_claiming(int w, int h, bool progressive);

// Peak resident memory of this process so far, in bytes.
qint64 peak_rss_bytes();
// The same for the largest child process waited for so far.
qint64 peak_child_rss_bytes();

// Makes a FIFO at `path`; false when the system refuses.
bool make_fifo(const QString& path);

// Opens the FIFO at `path` for writing and closes it again, so a reader
// blocked in its open returns (a test that hung on it can then fail).
void release_fifo(const QString& path);

// A tmpfs of `bytes` mounted at `folder` (created) while alive; unmounted at
// the end. mounted() is false where the test may not mount one.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return _mounted; }
    // Fills the file system with a filler file until `free_bytes` or less
    // stay free.
    bool fill_leaving(qint64 free_bytes);
    // Mounts it again read-only.
    bool make_read_only();

private:
    QString _folder;
    bool _mounted = false;
};

}  // namespace testenv
