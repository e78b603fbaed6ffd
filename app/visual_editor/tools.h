#pragma once
// The tool settings record: owned by the editor window, read afresh by the
// canvas at every stroke, shape, preview and text placement.
#include "app/visual_editor/constants.h"

#include <QColor>
#include <QString>

namespace visual_editor {

struct ToolState {
    QString active_tool = TOOL_SELECT;
    int stroke_width = DEFAULT_STROKE_WIDTH;
    int font_size = 18;
    QColor outline_color = QColor(DEFAULT_OUTLINE_COLOR);
    QColor fill_color = QColor(DEFAULT_FILL_COLOR);
    QColor text_color = QColor(DEFAULT_TEXT_COLOR);
    bool fill_enabled = false;
};

}  // namespace visual_editor
