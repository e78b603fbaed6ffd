#pragma once
// The editor window's one style sheet, applied once to the window.
#include <QString>

namespace visual_editor {

QString build_stylesheet();

}  // namespace visual_editor
