#pragma once
// The launcher window's small controls: the clickable tool cards of the
// Advanced Tools column and the text links of the help column (the one-line
// eliding label is the shared one). Interface thread only.
#include "app/ui/elided_label.h"

#include <QFrame>
#include <QLabel>

#include <functional>

class QMouseEvent;
class QPushButton;
class QString;

// A frame that calls its callback on every mouse press, whatever the button
// and wherever on the card (its labels pass presses on). The press is
// consumed; the card takes no keyboard focus.
class ToolCard : public QFrame {
    Q_OBJECT
public:
    explicit ToolCard(std::function<void()> callback);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void _on_click();

    std::function<void()> _callback;
};

// A new card (object name "toolCard") with a title and a wrapped description,
// not yet placed and without a parent.
ToolCard* create_tool_card(const QString& title, const QString& desc, std::function<void()> callback);

// A new flat push button styled as a left-aligned text link (object name
// "helpLink"), spanning its column; clicked calls `callback`. The title is
// shown as written ("&" included).
QPushButton* create_help_link(const QString& title, std::function<void()> callback);
