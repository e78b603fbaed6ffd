#pragma once
// The launcher window's section, card, drop-zone, help-link and status-line
// looks. The window appends this sheet after its own base button sheet, so
// these rules win over base rules of the same specificity. Widgets get their
// look by object name (sectionTitle, card, toolCard, dropZone, helpLink,
// statusLabel, ...).
#include <QString>

namespace ui_main_styles {

extern const QString UI_MAIN_STYLES;

}  // namespace ui_main_styles
