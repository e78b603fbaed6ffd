#pragma once
// A picture converted into another format: the six target formats with
// their labels and extensions, the one call that writes an opened picture
// as one of them (the encoder, the mode it needs, the EXIF rule, WebP's side
// limit and its second encode), and what each format holds while it is
// written, for the batches that size their workers by it. Planning (output
// names, folders) and the memory budget are the caller's. No libvips in this
// header: the Convert Format dialog includes it.
#include <QString>

#include <array>
#include <optional>

namespace image_io {

struct HeaderFacts;

// The targets, in the order the Convert Format dialog shows them.
enum class Format { JPEG, PNG, WebP, BMP, TIFF, GIF };

// Each target's words: the label the user picks ("WebP" in mixed case, the
// others in capitals) and the extension of its files (".jpg", never
// ".jpeg"; ".tiff", never ".tif").
struct FormatFacts {
    Format format;
    const char* label;
    const char* extension;
};
const std::array<FormatFacts, 6>& format_table();

QString label_of(Format format);
QString extension_of(Format format);
// Whether files of `format` hold several frames or pages (GIF, WebP, TIFF):
// an animation or a multi-page picture is converted whole into them.
bool holds_frames(Format format);
// The format whose label is `label`, compared exactly (letter case
// included); none for any other text.
std::optional<Format> format_of_label(const QString& label);
// "Unknown format label: 'jpeg'. Choose from: ['JPEG', 'PNG', 'WebP', 'BMP', 'TIFF', 'GIF']".
QString unknown_label_text(const QString& label);

// The quality of JPEG output (WebP's saver writes at the same).
inline constexpr int kConvertQuality = 85;

// Writes the picture at `src`, upright, as `format` into `dst`, created or
// replaced through the platform's one write; on failure nothing is left at
// `dst`. The mode is made one the format stores (transparency flattened
// onto white for JPEG, BMP and GIF; PNG keeps RGB, RGBA, grey and palettes;
// WebP and TIFF keep what they are given); the EXIF block goes into JPEG,
// WebP and TIFF unless the picture was flattened; a PNG's eXIf is read
// wherever its writer put it. An animation or a multi-page picture keeps
// every frame in a format that holds frames (GIF's flattened onto white).
// PNG is streamed into its file row by row; the others are encoded into
// memory and committed whole.
// Throws image_io::Error naming the file and the cause, or vips::VError when
// a decode pulled by the encoder fails (its cause in libvips' error buffer).
// Safe to call from several threads at once after init().
void convert_file(const QString& src, Format format, const QString& dst);

// What converting the file at `path` to `format` holds at its peak, in
// bytes, from its header (`facts`, null when no decoder reads it: 0) and its
// size: the decode, a turn, the encoder and its buffers. The lighter rules
// assume 8-bit RGB sources, i.e. JPEGs: with `all_jpeg` false (a batch with
// any other file) the formats but WebP and GIF take the full rule for every
// file. 0 for a file whose header turns out unreadable: it fails on its own,
// with its cause, when it is converted.
double held_while_converted(Format format, const QString& path, const HeaderFacts* facts, bool all_jpeg);
// Whether `path` is named as a JPEG (".jpg" or ".jpeg", any letter case):
// what a batch's `all_jpeg` asks of each of its files.
bool named_as_jpeg(const QString& path);

// What a batch that writes copies may hold per pixel of one image: the image
// decoded whole, its turned copy, the encoded bytes and the encoder's own
// buffers (WebP keeps the whole picture twice over).
inline constexpr double kHeldBytesPerPixel = 12.0;
// The same for an 8-bit image decoded whole (3 bytes a pixel) and written as
// JPEG: the encoder's strips, the file with standard tables and its re-coding
// (about 3.7 measured at 24 MP at quality 85, 4.4 at quality 100).
inline constexpr double kJpegHeldBytesPerPixel = 4.5;
// What an image opened with image_io::open_upright_streamed holds per pixel while
// it is written as JPEG: the decoder's and encoder's strips, the file with
// standard tables and its re-coding with optimised ones (about 0.9 measured at
// 24 MP at quality 85, 1.6 at quality 100 on a noisy picture); savers that
// write rows as they come (PNG, TIFF) hold less.
inline constexpr double kStreamedHeldBytesPerPixel = 1.5;

namespace testing {
// The next `count` WebP encodes that give their picture's rows back fail as
// if the encoder had needed the picture twice, so that the second encode,
// kept whole, can be checked. For tests only.
void rows_gone_next(int count);
}  // namespace testing

}  // namespace image_io
