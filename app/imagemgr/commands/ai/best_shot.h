#pragma once
// Sharpness of an image file and the sharpest file of a set. Nothing calls
// these yet. Errors are std::runtime_error (image_io::Error) naming the file.
#include <QString>
#include <QStringList>

#include <QByteArray>

namespace imagemgr::ai {

// Population variance of the 3x3 edge response (8 in the centre, -1 around,
// each result clamped to 0..255) of the file's 8-bit luma grey, at its stored
// size (no orientation, first frame).
double sharpness_score(const QString& path);

// The same over `w` x `h` grey levels, row by row (edges repeat the outer pixels).
double sharpness_of_grey(const QByteArray& grey, int w, int h);

// The sharpest path, as given; the first listed wins a tie. Every path is
// scored first; the first unreadable one in list order ends the call with its
// error. An empty list is an error (std::invalid_argument).
QString pick_best(const QStringList& paths);

}  // namespace imagemgr::ai
