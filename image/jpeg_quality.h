#pragma once
// The quality a JPEG is saved again at, told from its quantisation tables:
// the lowest IJG quality (1..100) whose scaled standard tables are nowhere
// coarser than the file's. A save over the file uses it so that a re-encode
// never loses more than the file already did. Safe on any thread.
#include <QByteArray>

#include <array>
#include <optional>

namespace jpeg_markers {
struct Markers;
}

namespace jpeg_quality {

// The quality of the tables in `markers`; nothing when the file has no 8-bit
// luminance table (a 12-bit or damaged file). An IJG file gets the quality it
// was written at; a file written with other tables (cameras' fine ones) the
// lowest quality whose every step is no larger than the file's own, table by
// table as a save writes them (the chrominance table for the second and third
// of three components, the luminance table for every other): a save at it is
// never coarser, step by step.
std::optional<int> estimate(const jpeg_markers::Markers& markers);
// The same for a whole file's bytes; nothing when it is no JPEG.
std::optional<int> estimate(const QByteArray& jpeg);

// The table libjpeg writes for `quality` (0: luminance, 1: chrominance), in
// coding (zigzag) order, values forced to baseline (1..255).
std::array<int, 64> ijg_table(int which, int quality);

}  // namespace jpeg_quality
