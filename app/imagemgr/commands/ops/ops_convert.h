#pragma once
// Batch format conversion: a copy of each image in one target format, in a
// folder "converted_<ext>" inside the image's own folder. Sources are never
// written. Synchronous; images are worked on in parallel, results in list
// order. The conversion itself is the image library's (image/convert.h);
// this plans the output names and folders and sizes the batch.
#include "app/imagemgr/commands/ops/ops_compress.h"
#include "image/convert.h"

#include <QList>
#include <QString>

#include <vector>

namespace imagemgr::ops {

struct TargetFormat {
    QString label;      // "JPEG", "PNG", "WebP", "BMP", "TIFF", "GIF"
    QString extension;  // ".jpg", ".png", ".webp", ".bmp", ".tiff", ".gif"
    QString encoder;    // "JPEG", "PNG", "WEBP", "BMP", "TIFF", "GIF"
    image_io::Format format = image_io::Format::WebP;
};

// The targets in the Convert Format dialog's order.
const QList<TargetFormat>& FORMAT_MAP();

inline constexpr int JPEG_QUALITY = image_io::kConvertQuality;

// "converted_" + the format's extension without its dot.
QString _subfolder_name(image_io::Format format);
// The same for a label of FORMAT_MAP (compared exactly); empty for any other text.
QString _subfolder_name(const QString& fmt_label);

// The bytes each of `paths` is reckoned to hold while it is written as WebP,
// read from its header and size; 0 for one that fails unopened.
std::vector<double> _webp_held(const QStringList& paths);

BatchOutcome convert_images(const QStringList& paths, image_io::Format format,
                            const BatchControl* control = nullptr);
// The same by the format's label (compared exactly). A label outside
// FORMAT_MAP throws std::invalid_argument before touching anything:
// "Unknown format label: 'jpeg'. Choose from: ['JPEG', ...]".
BatchOutcome convert_images(const QStringList& paths, const QString& fmt_label,
                            const BatchControl* control = nullptr);

}  // namespace imagemgr::ops
