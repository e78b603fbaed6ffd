#pragma once
// Small helpers of the visual editor.
#include <QColor>
#include <QString>

#include <optional>

namespace visual_editor {

// max(minimum, min(value, maximum)) with exactly these comparisons: inverted
// bounds give `minimum`, and so does a NaN value.
double clamp(double value, double minimum, double maximum);

// The path (in its cleaned, native form) with `suffix` appended when its file
// name has no extension (a dot that is neither the name's first nor last
// character). An existing extension of any kind stays. Lexical only: ".."
// components are kept, nothing is resolved on disk. Empty when a suffix must
// be appended but the name is empty or `suffix` is neither empty nor "."
// followed by at least one character.
std::optional<QString> ensure_extension(const QString& path_str, const QString& suffix);

// "#rrggbb" in lower case; alpha dropped.
QString qcolor_to_hex(const QColor& color);

}  // namespace visual_editor
