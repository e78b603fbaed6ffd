#pragma once
// Near-duplicate image files by a 64-bit DCT perceptual hash. Nothing calls
// these yet. Errors are std::runtime_error (image_io::Error) naming the file.
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>

namespace imagemgr::ai {

using ImageHash = std::uint64_t;
using HashFunction = std::function<ImageHash(const QString&)>;

// Bits of the 8x8 lowest-frequency block (constant term included) of the
// unnormalised DCT-II of 32x32 grey levels (columns, then rows), set where a
// coefficient lies strictly above the median of the 64. Bit 63 is the
// constant term, then row by row down to bit 0.
ImageHash hash_from_grey32(const std::array<double, 32 * 32>& grey);

// The file as 8-bit luma grey, 32x32 by Lanczos3 over the whole image (aspect
// ignored), then hash_from_grey32.
ImageHash compute_hash(const QString& path);

inline int hash_distance(ImageHash a, ImageHash b) { return std::popcount(a ^ b); }

// Groups of paths whose hashes lie within `threshold` differing bits of the
// group's first path (its anchor), anchors in list order, matches after the
// anchor in list order. Not transitive; a path that joined a group is never an
// anchor but may join later groups. Paths compare as given. Every path is
// hashed before any comparison; the first unreadable one in list order ends
// the call with its error. `hash` replaces compute_hash (tests).
QList<QStringList> group_duplicates(const QStringList& paths, int threshold = 5, const HashFunction& hash = {});

}  // namespace imagemgr::ai
