#pragma once
// The one currency of a quarter turn or a mirror of a whole picture: what a
// tile's Rotate asks for, what the edit session records as a geometric step
// and what the file turn (image_turn.h) makes. A plain value, safe anywhere;
// light enough for any header.

namespace image_io {

// Left and Right are quarter turns (counter-clockwise, clockwise); FlipH
// mirrors left to right, FlipV top to bottom.
enum class Turn { Left, Right, FlipH, FlipV };

}  // namespace image_io
