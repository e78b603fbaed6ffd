#pragma once
// Runs one edit over many image files, writing each result back over its file.
// Nothing calls it yet. Synchronous, one file after the other in list order.
#include <QImage>
#include <QStringList>

#include <functional>

namespace imagemgr::batch {

// Takes the decoded image, returns the image to write (a null image: none).
using EditFunction = std::function<QImage(const QImage&)>;

// For each path: decode by content, unchanged (no orientation, first frame;
// grey, RGB and RGBA keep their mode), call `edit_func`, and write the result
// in the format the extension names with the encoder's defaults, through a
// temporary sibling and one rename. Stops at the first failure by throwing a
// std::runtime_error naming the file: that file and every later one stay
// untouched, earlier ones stay written. An image with alpha for a JPEG name,
// or no image at all, is such a failure (never flattened or skipped).
void batch_apply(const QStringList& paths, const EditFunction& edit_func);

}  // namespace imagemgr::batch
