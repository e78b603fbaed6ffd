/*
 * Joins five pieces of text into the Qt style sheet that colours and sizes the editor's widgets.
 * Rules with a `#name` part apply only to widgets whose object name matches, such as the
 * `toolButton` and `actionButton` names given in the toolbar code; the others reach every widget
 * of their class below the one the sheet is set on. The two kinds of toolbar button share one
 * block of declarations, which is inserted twice, and differ only in their state rules.
 */
#include "app/visual_editor/styles.h"

namespace visual_editor {

// The text is joined anew on each call; only the shared button block is kept between calls.
// Renaming a widget without changing its selector here gives no error: the rule just stops
// matching.
QString build_stylesheet() {
    // Holds declarations only, so the text around each insertion must supply the braces. The later
    // padding-left overrides the shorthand, giving 8px on the left and 4px on the right. The
    // transparent border reserves the pixel that the hover border fills, so the label does not
    // shift. The 92 and 24 repeat BUTTON_W and BUTTON_H and should change with them.
    static const QString button_rule = QStringLiteral(
        "background: transparent; border: 1px solid transparent; border-radius: 5px; padding: 2px 4px; "
        "font-size: 12px; color: #4b5563; min-width: 92px; max-width: 92px; min-height: 24px; max-height: 24px; "
        "text-align: left; padding-left: 8px;");
    // The order of state rules matters, because the later of two equally specific rules wins.
    // `:checked` follows `:hover`, so the active tool stays #2563eb under the mouse, and
    // `:disabled` follows `:selected`, so a disabled menu entry is not highlighted.
    return QStringLiteral(
               "/* menu bar */\n"
               "QMainWindow#morelVisualEditor { background: #f0f2f5; }\n"
               "QMenuBar { background: #1e2330; color: #d1d5db; border-bottom: 1px solid #111827; font-size: 12px; "
               "padding: 1px 0; }\n"
               "QMenuBar::item { background: transparent; padding: 5px 12px; border-radius: 3px; }\n"
               "QMenuBar::item:selected { background: #2e3650; color: #f9fafb; }\n"
               "QMenu { background: #1e2330; color: #d1d5db; border: 1px solid #374151; font-size: 12px; }\n"
               "QMenu::item { padding: 5px 28px 5px 16px; }\n"
               "QMenu::item:selected { background: #3b82f6; color: #ffffff; }\n"
               "QMenu::item:disabled { color: #6b7280; background: transparent; }\n"
               "QMenu::separator { height: 1px; background: #374151; margin: 3px 8px; }\n"
               "/* properties / top bar */\n"
               "QWidget#topBar { background: #ffffff; border-bottom: 1px solid #e2e8f0; }\n"
               "QLabel#propLabel { color: #6b7280; font-size: 11px; }\n"
               "/* left toolbar panel */\n"
               "QWidget#leftToolPanel { background: #1e2330; border-right: 1px solid #111827; }\n"
               "/* draw tool buttons */\n"
               "QToolButton#toolButton { ") +
           button_rule +
           QStringLiteral(
               " }\n"
               "QToolButton#toolButton:hover { background: #2e3650; color: #f3f4f6; border: 1px solid #374151; }\n"
               "QToolButton#toolButton:checked { background: #2563eb; color: #ffffff; border: 1px solid #1d4ed8; }\n"
               "/* action buttons */\n"
               "QToolButton#actionButton { ") +
           button_rule +
           QStringLiteral(
               " }\n"
               "QToolButton#actionButton:hover { background: #2e3650; color: #f3f4f6; border: 1px solid #374151; }\n"
               "QToolButton#actionButton:pressed { background: #374151; color: #ffffff; }\n"
               "QFrame#toolDivider { color: #374151; background: #374151; border: none; max-height: 1px; "
               "min-height: 1px; }\n"
               "QLabel#toolSectionLabel { color: #4b5563; font-size: 9px; font-weight: 700; letter-spacing: 1px; "
               "padding-left: 8px; }\n"
               "/* properties bar controls */\n"
               "QPushButton { font-size: 12px; min-height: 26px; max-height: 26px; border: 1px solid #d1d5db; "
               "border-radius: 5px; padding: 2px 10px; background: #ffffff; color: #374151; }\n"
               "QPushButton:hover { background: #f8fafc; border-color: #9ca3af; }\n"
               "QPushButton:pressed { background: #f1f5f9; }\n"
               "QComboBox { min-height: 26px; max-height: 26px; border: 1px solid #d1d5db; border-radius: 5px; "
               "padding: 1px 6px; background: #ffffff; color: #374151; font-size: 12px; }\n"
               "QComboBox:hover { border-color: #9ca3af; }\n"
               "QComboBox::drop-down { border: none; width: 18px; }\n"
               "QComboBox QAbstractItemView { background: #ffffff; border: 1px solid #d1d5db; "
               "selection-background-color: #3b82f6; selection-color: #ffffff; font-size: 12px; }\n"
               "QCheckBox { font-size: 12px; color: #374151; spacing: 4px; }\n"
               "QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #d1d5db; border-radius: 3px; "
               "background: #ffffff; }\n"
               "QCheckBox::indicator:checked { background: #3b82f6; border-color: #2563eb; }\n"
               "QLabel#valueLabel { color: #374151; font-size: 12px; font-weight: 600; }\n"
               "/* canvas */\n"
               "QGraphicsView { border: none; background: #d8dce4; }\n"
               "/* status bar */\n"
               "QStatusBar { background: #1e2330; color: #6b7280; border-top: 1px solid #111827; font-size: 11px; }\n"
               "QStatusBar QLabel { color: #9ca3af; font-size: 11px; padding: 0 6px; }\n");
}

}  // namespace visual_editor
