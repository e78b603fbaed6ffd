#pragma once
// A baseline JPEG without restart markers decoded at a DCT scale on several
// threads. The entropy-coded data is cut into chunks, each decoded from its
// first bit as if a block started there; a Huffman decode falls into step
// with the true one within a few blocks, and the decoder of the chunk before
// finds that point by running on until it reaches a block start (bit and
// place in the MCU) the next chunk also reached. The blocks before it are the
// earlier chunk's, the rest the later one's; a short serial pass then gives
// each chunk its first block's index and its DC predictors. Only the
// coefficients the scale needs are kept; the reduced inverse DCT, the chroma
// upsampling and the colour conversion run on all threads too.
#include <QByteArray>
#include <QImage>

namespace jpeg_parallel {

// Baseline (or extended sequential, Huffman coded) 8-bit JPEG `data` with
// one interleaved scan, 1 or 3 components and no restart interval, decoded at
// 1/`scale` (2, 4 or 8) on up to `threads` threads, upright by `orientation`
// (Qt's transformation flags). A null image for any other kind of file and
// for data that does not decode whole: the caller decodes it another way.
QImage decode(const QByteArray& data, int scale, int orientation, int threads);

}  // namespace jpeg_parallel
