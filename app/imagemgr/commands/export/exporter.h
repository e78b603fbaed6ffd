#pragma once
// A reduced copy of one image in another folder, under the image's own name
// and format. Nothing calls it yet.
#include <QString>

namespace imagemgr::exporter {

// Shrinks `src` (orientation not applied) to fit a size x size box, never
// enlarging, and writes it to dest_folder/<name of src> with quality 90 where
// the format has one and no metadata. The folder is not created; an existing
// file is replaced. Throws image_io::Error naming the file and the cause.
void export_resized(const QString& src, const QString& dest_folder, int size = 1600);

}  // namespace imagemgr::exporter
