/*
 * Keeps the launcher's style sheet as a template and fills in its two quiet text colours from the
 * given palette. Surfaces and ordinary texts use palette() references, which Qt resolves itself,
 * but a blend has no palette role and must be written in as a fixed colour. The sheet therefore
 * has to be built again after a palette change for the quiet texts to follow it.
 */
#include "app/ui/ui_main_helpers/ui_main_styles.h"

#include "app/ui/styles/file_styles.h"

namespace ui_main_styles {

namespace {

// sectionBox, sectionNote, toolSubtitle, bgSourceCombo and QPushButton.card
// match no widget of the launcher today; they stay for sections that use them.
// %1: notes and descriptions; %2: the drop zone's smallest note.
const char* const kSheet = R"(QFrame#sectionBox {
    background: palette(alternate-base);
    border: 1px solid palette(mid);
    border-radius: 8px;
}
QLabel#sectionTitle {
    font-size: 14px;
    font-weight: 700;
    color: palette(window-text);
    padding: 0px;
    margin: 0px;
}
QLabel#sectionTitle {
    margin-top: 4px;
    margin-bottom: 2px;
}
QLabel#sectionNote {
    font-size: 12px;
    color: %1;
}
QLabel#toolSubtitle {
    font-size: 12px;
    color: %1;
}
QComboBox#bgSourceCombo {
    min-width: 140px;
    max-width: 180px;
}
#card {
    background: palette(alternate-base);
    border: 1px solid palette(mid);
    border-radius: 6px;
}
QPushButton.card {
    text-align: left;
    padding: 10px 12px;
}
QLabel#statusLabel {
    font-size: 14px;
    color: palette(window-text);
}
#toolCard {
    background: palette(alternate-base);
    border: 1px solid palette(mid);
    border-radius: 6px;
}
#toolCardTitle {
    font-size: 14px;
    font-weight: 600;
    color: palette(text);
}
#toolCardDesc {
    font-size: 12px;
    color: %1;
}
#dropZone {
    background: palette(alternate-base);
    border: 2px dashed palette(mid);
    border-radius: 8px;
    min-height: 150px;
}
#dropZoneText {
    font-size: 15px;
    font-weight: 500;
    color: palette(text);
}
#dropZoneOrText {
    font-size: 12px;
    color: %1;
}
#dropZoneNote {
    font-size: 11px;
    color: %2;
}
#dropZoneHitArea {
    background: transparent;
    border: 0px;
    min-height: 1px;
    max-height: 1px;
}
QPushButton#helpLink {
    background-color: transparent;
    color: palette(window-text);
    border: 1px solid transparent;
    border-radius: 6px;
    padding: 2px 6px;
    margin: 0px;
    text-align: left;
    font-size: 13px;
    font-weight: 500;
}
QPushButton#helpLink:hover {
    background-color: palette(button);
    color: palette(button-text);
    border: 1px solid palette(mid);
}
QPushButton#helpLink:pressed {
    background-color: palette(midlight);
    color: palette(button-text);
    border: 1px solid palette(mid);
}
)";

}  // namespace

// Both colours are read from the Active group, so the result does not depend on the palette's
// current colour group.
QColor muted_text(const QPalette& palette, double towards_base) {
    return file_styles::blend(palette.color(QPalette::Active, QPalette::Text),
                              palette.color(QPalette::Active, QPalette::AlternateBase), towards_base);
}

// Both values are filled in by one arg() call, and each %1 in the sheet gets the same colour. For
// black on white, 255 * 0.4 = 102 is hex 66 and 255 * 0.467 rounds to 119, hex 77. A new percent
// sign followed by a digit in the sheet would be taken for a placeholder.
QString ui_main_styles(const QPalette& palette) {
    // On black text over white these give the design's #666666 and #777777.
    return QString::fromLatin1(kSheet).arg(muted_text(palette, 0.4).name(), muted_text(palette, 0.467).name());
}

}  // namespace ui_main_styles
