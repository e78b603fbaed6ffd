#pragma once
// Lanczos3 downscaling of 8-bit images that gives libvips' own resize result
// byte for byte, several times faster than its plain-C path: the weights of
// every output row and column are read once per geometry from libvips itself,
// then applied in wide loops the compiler vectorises.
#include <functional>
#include <vips/vips8>

namespace lanczos_reduce {

// True when `img` scaled to `w` x `h` can go through resize(): 8-bit without
// alpha, and smaller in both directions.
bool applies(const vips::VImage& img, int w, int h);

// `img` scaled to exactly `w` x `h` as
//   img.resize(w / width, vscale: h / height, kernel: lanczos3, gap: 0)
// gives it, as a new memory image with the same metadata. The pixels of
// `img` are pulled on the calling thread, top to bottom and once, a few rows
// at a time (a lazily opened file is decoded as it goes, and its failure is
// this call's). Call only where applies() holds; any geometry whose weights
// do not check out against libvips falls back to it (`*own_loops` false).
vips::VImage resize(const vips::VImage& img, int w, int h, bool* own_loops = nullptr);

// Reads the next `count` rows of the picture, top to bottom, into `rows`
// (width x bands bytes each); throws on failure.
using Rows = std::function<void(unsigned char* const* rows, int count)>;

// The same, with the pixels of `img` (which gives the size, bands and
// metadata) read through `rows` instead of its pipeline wherever the own
// loops scale it; a failure of `rows` leaves this call with its exception.
vips::VImage resize(const vips::VImage& img, int w, int h, const Rows& rows, bool* own_loops = nullptr);

// Takes output row `y` (w x bands bytes), valid during the call; may throw.
using RowSink = std::function<void(int y, const unsigned char* row)>;

// The same scaling of an 8-bit picture of `in_w` x `in_h` with `bands`
// bands (no alpha) read through `rows`, each output row handed to `sink` top
// to bottom as it is made instead of kept: the picture is never held whole.
// False, with nothing read, where the picture is not smaller in both
// directions or the own loops do not scale this geometry to exactly `w` x
// `h` (resize() then goes through libvips). A failure of `rows` or `sink`
// leaves this call with its exception; the input is read to its end after
// the last row, so damage anywhere fails the call.
bool resize_into(int in_w, int in_h, int bands, int w, int h, const Rows& rows, const RowSink& sink);

}  // namespace lanczos_reduce
