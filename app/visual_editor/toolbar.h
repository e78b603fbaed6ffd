#pragma once
// The column of text buttons along the editor window's left edge: eight
// checkable tool buttons in one exclusive group and seven command buttons.
// It keeps no editor state: clicks go out as signals and the window tells it
// the active tool through set_active_tool, which emits nothing.
#include <QFont>
#include <QHash>
#include <QString>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QFrame;
class QLabel;
class QToolButton;

namespace visual_editor {

inline constexpr int BUTTON_W = 92;
inline constexpr int BUTTON_H = 24;

class ToolBarPanel : public QWidget {
    Q_OBJECT
public:
    explicit ToolBarPanel(QWidget* parent = nullptr);

    void set_active_tool(const QString& tool_id);

    QButtonGroup* button_group = nullptr;

Q_SIGNALS:
    void toolSelected(const QString& tool_id);
    void openRequested();
    void importImageRequested();
    void closeRequested();
    void pasteRequested();
    void cropRequested();
    void undoRequested();
    void redoRequested();

private:
    // Tool id -> tooltip; command button label -> tooltip.
    static const QHash<QString, QString>& TOOL_TIPS();
    static const QHash<QString, QString>& ACTION_TIPS();

    QLabel* _section(const QString& text);
    QToolButton* _tool(const QString& tool_id, const QString& label);
    QToolButton* _action(const QString& label, void (ToolBarPanel::*signal)());
    QFrame* _divider();

    // Tool id -> button, in the order made.
    std::vector<std::pair<QString, QToolButton*>> _buttons;
};

}  // namespace visual_editor
