#include "app/ui/ui_main_helpers/ui_main_styles.h"

namespace ui_main_styles {

// sectionBox, sectionNote, toolSubtitle, bgSourceCombo and QPushButton.card
// match no widget of the launcher today; they stay for sections that use them.
const QString UI_MAIN_STYLES = QStringLiteral(R"(QFrame#sectionBox {
    background: #f7f7f7;
    border: 1px solid #d8d8d8;
    border-radius: 8px;
}
QLabel#sectionTitle {
    font-size: 14px;
    font-weight: 700;
    color: #222222;
    padding: 0px;
    margin: 0px;
}
QLabel#sectionTitle {
    margin-top: 4px;
    margin-bottom: 2px;
}
QLabel#sectionNote {
    font-size: 12px;
    color: #666666;
}
QLabel#toolSubtitle {
    font-size: 12px;
    color: #666666;
}
QComboBox#bgSourceCombo {
    min-width: 140px;
    max-width: 180px;
}
#card {
    background: #ffffff;
    border: 1px solid #d8d8d8;
    border-radius: 6px;
}
QPushButton.card {
    text-align: left;
    padding: 10px 12px;
}
QLabel#statusLabel {
    font-size: 14px;
    color: #222222;
}
#toolCard {
    background: #ffffff;
    border: 1px solid #d8d8d8;
    border-radius: 6px;
}
#toolCardTitle {
    font-size: 14px;
    font-weight: 600;
}
#toolCardDesc {
    font-size: 12px;
    color: #666666;
}
#dropZone {
    background: #fafafa;
    border: 2px dashed #c8c8c8;
    border-radius: 8px;
    min-height: 150px;
}
#dropZoneText {
    font-size: 15px;
    font-weight: 500;
    color: #333333;
}
#dropZoneOrText {
    font-size: 12px;
    color: #666666;
}
#dropZoneNote {
    font-size: 11px;
    color: #777777;
}
#dropZoneHitArea {
    background: transparent;
    border: 0px;
    min-height: 1px;
    max-height: 1px;
}
QPushButton#helpLink {
    background-color: transparent;
    color: #333333;
    border: 1px solid transparent;
    border-radius: 6px;
    padding: 2px 6px;
    margin: 0px;
    text-align: left;
    font-size: 13px;
    font-weight: 500;
}
QPushButton#helpLink:hover {
    background-color: #f5f5f5;
    color: #111111;
    border: 1px solid #e0e0e0;
}
QPushButton#helpLink:pressed {
    background-color: #eeeeee;
    color: #000000;
    border: 1px solid #d6d6d6;
}
)");

}  // namespace ui_main_styles
