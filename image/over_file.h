#pragma once
// A picture written over its own file: the one encode that keeps what the
// file carries and the file turn, as results; the bytes then go over the file
// through rewrite_in_place (rewrite_in_place.h). Safe to call from several
// threads at once. Includes libvips (image_encode.h): keep it out of anything
// a widget includes.
#include "app/platform/error.h"
#include "image/image_encode.h"
#include "image/rewrite_in_place.h"
#include "image/turn.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace image_io {

// What the file at `path` carries for a save over it (carried_of); nothing
// when it is no regular file or its header cannot be read (a BMP, which the
// library reads through Qt).
Carried carried_or_none(const QString& path);

// `image` (upright, as it is to be stored) encoded for a save over the file
// at `path`, in the format its suffix names, keeping `carried` (what that
// file carries: carried_or_none) as encode_keeping keeps it. The error names
// `path` and the cause; the bytes are empty when no encoder wrote any.
platform::Result<QByteArray> encode_over_file(const Image& image, const QString& path, const Carried& carried,
                                              int jpeg_quality = 0);

// turned_file's bytes for `path` turned by `steps`, or its failure.
// `refused`, when given, is set when the turn itself was refused
// (TurnRefused: the picture reads well), rather than the picture not read.
platform::Result<QByteArray> try_turned_file(const QString& path, const std::vector<Turn>& steps,
                                             bool* refused = nullptr);

}  // namespace image_io
