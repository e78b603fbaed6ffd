/*
 * Builds the column of buttons from top to bottom and turns each click into one of the panel's
 * signals. Tool buttons report through toolSelected with their id, while command buttons each emit
 * a signal of their own. The tool buttons are also kept in a list, which set_active_tool searches
 * to show a choice made elsewhere. Tooltips come from two tables, keyed by tool id and by command
 * label.
 */
#include "app/visual_editor/toolbar.h"

#include "app/visual_editor/constants.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace visual_editor {

namespace {

// Each of these labels is both the button's text and its key in ACTION_TIPS, so they must differ
// from one another, and a changed label stays matched only because both places use the constant.
const QString OPEN_TEXT = QStringLiteral("\U0001F4C2  Open");
const QString IMPORT_TEXT = QStringLiteral("\U0001F5BC  Import");
const QString PASTE_TEXT = QStringLiteral("\U0001F4CB  Paste");
const QString CLOSE_TEXT = QStringLiteral("\u2715   Close");
const QString UNDO_TEXT = QStringLiteral("\u21A9  Undo");
const QString REDO_TEXT = QStringLiteral("\u21AA  Redo");
const QString CROP_TEXT = QStringLiteral("\u2702   Crop");

// A style sheet takes precedence over setFont, so where the editor's sheet applies, its 12px
// replaces this size and the family is what remains.
QFont button_font() {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(11);
    return font;
}

// The object name is what the style sheet selects by, so it is shared by all buttons of a kind and
// does not identify a single one.
void style_button(QToolButton* b, const QString& name, const QString& label, const QString& tip) {
    b->setObjectName(name);
    b->setText(label);
    b->setFont(button_font());
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFixedSize(BUTTON_W, BUTTON_H);
    b->setToolTip(tip);
}

}  // namespace

// Built on the first call and then shared. The keys in brackets are only text; no shortcut is
// bound in this code.
const QHash<QString, QString>& ToolBarPanel::TOOL_TIPS() {
    static const QHash<QString, QString> tips = {
        {TOOL_SELECT, QStringLiteral("Select & move items  (S)")},
        {TOOL_LINE, QStringLiteral("Draw a straight line  (L)")},
        {TOOL_ARROW, QStringLiteral("Draw an arrow  (A)")},
        {TOOL_RECT, QStringLiteral("Draw a rectangle  (R)")},
        {TOOL_ELLIPSE, QStringLiteral("Draw an ellipse / circle  (E)")},
        {TOOL_PENCIL, QStringLiteral("Freehand pencil  (P)")},
        {TOOL_TEXT, QStringLiteral("Place text  (T)")},
        {TOOL_ERASER, QStringLiteral("Erase annotation items  (X)")},
    };
    return tips;
}

// Looked up with value(), which gives an empty string for an unknown label: the button then simply
// has no tooltip.
const QHash<QString, QString>& ToolBarPanel::ACTION_TIPS() {
    static const QHash<QString, QString> tips = {
        {OPEN_TEXT, QStringLiteral("Open an image file  (Ctrl+O)")},
        {IMPORT_TEXT, QStringLiteral("Import image as a layer  (Ctrl+I)")},
        {PASTE_TEXT, QStringLiteral("Paste image from clipboard  (Ctrl+V)")},
        {CLOSE_TEXT, QStringLiteral("Close project  (Ctrl+W)")},
        {UNDO_TEXT, QStringLiteral("Undo  (Ctrl+Z)")},
        {REDO_TEXT, QStringLiteral("Redo  (Ctrl+Y)")},
        {CROP_TEXT, QStringLiteral("Crop to selection  (Ctrl+Shift+X)")},
    };
    return tips;
}

ToolBarPanel::ToolBarPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("leftToolPanel"));
    button_group = new QButtonGroup(this);
    // Checking one tool button unchecks the previous one. None is checked at first; that waits for
    // a click or for set_active_tool.
    button_group->setExclusive(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 8, 4, 8);
    column->setSpacing(2);
    auto between_groups = [&] {
        column->addSpacing(4);
        column->addWidget(_divider());
        column->addSpacing(2);
    };

    column->addWidget(_section(QStringLiteral("FILE")));
    column->addWidget(_action(OPEN_TEXT, &ToolBarPanel::openRequested));
    column->addWidget(_action(IMPORT_TEXT, &ToolBarPanel::importImageRequested));
    column->addWidget(_action(PASTE_TEXT, &ToolBarPanel::pasteRequested));
    column->addWidget(_action(CLOSE_TEXT, &ToolBarPanel::closeRequested));
    between_groups();
    column->addWidget(_section(QStringLiteral("HISTORY")));
    column->addWidget(_action(UNDO_TEXT, &ToolBarPanel::undoRequested));
    column->addWidget(_action(REDO_TEXT, &ToolBarPanel::redoRequested));
    between_groups();
    column->addWidget(_section(QStringLiteral("SELECTION")));
    column->addWidget(_tool(TOOL_SELECT, QStringLiteral("\u2B1A   Select")));
    column->addWidget(_action(CROP_TEXT, &ToolBarPanel::cropRequested));
    between_groups();
    column->addWidget(_section(QStringLiteral("DRAW")));
    column->addWidget(_tool(TOOL_LINE, QStringLiteral("\u2571   Line")));
    column->addWidget(_tool(TOOL_ARROW, QStringLiteral("\u2192   Arrow")));
    column->addWidget(_tool(TOOL_RECT, QStringLiteral("\u25A1   Rect")));
    column->addWidget(_tool(TOOL_ELLIPSE, QStringLiteral("\u25CB   Ellipse")));
    column->addWidget(_tool(TOOL_PENCIL, QStringLiteral("\u270F   Pencil")));
    column->addWidget(_tool(TOOL_TEXT, QStringLiteral("T   Text")));
    column->addWidget(_tool(TOOL_ERASER, QStringLiteral("\u232B   Eraser")));
    // The stretch takes up the spare height, so the buttons stay together at the top when the
    // window grows.
    column->addStretch(1);
}

// Made without a parent, like the other helpers' widgets; adding it to the column's layout is what
// gives it to the panel.
QLabel* ToolBarPanel::_section(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("toolSectionLabel"));
    label->setFixedHeight(16);
    return label;
}

QToolButton* ToolBarPanel::_tool(const QString& tool_id, const QString& label) {
    auto* b = new QToolButton;
    b->setCheckable(true);
    style_button(b, QStringLiteral("toolButton"), label, TOOL_TIPS().value(tool_id));
    // The id is captured by value because the handler runs long after the argument is gone. It
    // listens to clicked and not toggled: setChecked does not emit clicked, so set_active_tool
    // causes no echo. Clicking the tool that is already active does emit again.
    connect(b, &QToolButton::clicked, this, [this, tool_id] { Q_EMIT toolSelected(tool_id); });
    button_group->addButton(b);
    _buttons.emplace_back(tool_id, b);
    return b;
}

// The signal is passed as a member pointer, which lets one helper serve all the commands. These
// buttons are neither checkable nor in the group, so using one leaves the active tool as it is.
QToolButton* ToolBarPanel::_action(const QString& label, void (ToolBarPanel::*signal)()) {
    auto* b = new QToolButton;
    style_button(b, QStringLiteral("actionButton"), label, ACTION_TIPS().value(label));
    connect(b, &QToolButton::clicked, this, [this, signal] { Q_EMIT(this->*signal)(); });
    return b;
}

QFrame* ToolBarPanel::_divider() {
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("toolDivider"));
    line->setFrameShape(QFrame::HLine);
    line->setFixedWidth(BUTTON_W);
    return line;
}

// An id that matches no button changes nothing, and the tool checked before stays checked.
void ToolBarPanel::set_active_tool(const QString& tool_id) {
    for (const auto& [id, button] : _buttons) {
        if (id == tool_id) {
            button->setChecked(true);
            return;
        }
    }
}

}  // namespace visual_editor
