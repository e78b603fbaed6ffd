#pragma once
// Small JPEGs of the encodings the parsers take, written by libvips: colour
// 4:2:0 and 4:4:4, grey, CMYK, odd sizes, optimised tables, restart markers,
// progressive, with EXIF and a comment; and by the JPEG library: 4:2:2, 4:4:0
// and a JFIF header of an unknown major version.
#include <QByteArray>

#include <vector>

namespace fuzz {

struct JpegSeedKinds {
    bool restarts = true;     // with files that have restart markers
    bool progressive = true;  // with progressive files
};

std::vector<QByteArray> jpeg_seeds(JpegSeedKinds kinds = {});

}  // namespace fuzz
