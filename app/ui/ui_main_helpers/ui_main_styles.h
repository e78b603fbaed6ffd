#pragma once
// The launcher window's section, card, drop-zone, help-link and status-line
// looks. The window appends this sheet after its own base button sheet, so
// these rules win over base rules of the same specificity. Widgets get their
// look by object name (sectionTitle, card, toolCard, dropZone, helpLink,
// statusLabel, ...).
#include <QPalette>
#include <QString>

namespace ui_main_styles {

// The sheet for `palette`: surfaces and texts follow the palette, so a dark
// desktop gets dark cards with light text. Cards take the alternate base, on
// which the base-filled check boxes stand out. The quieter texts (notes,
// descriptions) are the palette's text blended towards the alternate base.
QString ui_main_styles(const QPalette& palette);

// `palette`'s text colour blended towards its alternate base colour: 0 gives
// the text, 1 the alternate base.
QColor muted_text(const QPalette& palette, double towards_base);

}  // namespace ui_main_styles
