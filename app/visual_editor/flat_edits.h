#pragma once
// The pixel work of the commands that make the flattened drawing a new base
// picture (the crop, the turns and the mirrors), apart from the scene so
// that it can run on any thread. The pictures come out in the form that
// QPixmap::fromImage would give them, so that making the pixmaps on the
// interface thread (as_pixmap) costs no pass over the pixels.
#include "app/platform/error.h"

#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QTransform>

namespace visual_editor {

// What a command's pixel work made of the flattened drawing.
struct FlatPictures {
    // The command's picture; null when the command had nothing to do (a crop
    // band whose overlap with the canvas is unusable).
    QImage picture;
    // The picture before the command, which the crop keeps for undo.
    QImage before;
};

// The pictures, or the failure to make them: the drawing, or the command's
// picture, could not be made (the canvas has no area, or the picture is too
// large for memory).
using FlatOutcome = platform::Result<FlatPictures>;

// That failure, in the words the user reads.
platform::Error flatten_failure();

// The sheet that draw_sheet and draw_over_sheet drew, as render_to_image
// gives it (ARGB32; the pixels are the same). Null stays null.
QImage as_flattened(QImage sheet);

// The flattened picture (as_flattened's) cut to `band`'s overlap with it,
// with the whole picture kept as `before`. Nothing to do when the overlap is
// empty or under 2 pixels on a side.
FlatOutcome crop_flat(QImage flat, const QRectF& band);
// The flattened picture under `transform` (a quarter turn or a mirror).
FlatOutcome turn_flat(QImage flat, const QTransform& transform);
// The quarter turn to the left or to the right, and the mirror across the
// vertical axis (horizontal) or the horizontal one.
QTransform quarter_turn(bool right);
QTransform mirror(bool horizontal);

// The flattened picture itself (Copy Canvas to Clipboard).
FlatOutcome whole_flat(QImage flat);

// The eraser's pictures of the flattened drawing: the one its dabs paint
// into (`picture`) and the untouched one kept for undo (`before`), both the
// opaque RGB32 the dabs paint fast on, neither sharing the other's pixels.
FlatOutcome erase_flat(QImage flat);

// The pixmap of a picture that crop_flat or turn_flat gave: the one
// QPixmap::fromImage gives of the picture before its reforming.
QPixmap as_pixmap(QImage picture);

}  // namespace visual_editor
