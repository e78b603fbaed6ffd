#pragma once
// A one-line plain-text label for outside text (paths, names, status): it
// shows its whole text when there is room and otherwise elides it in the
// middle, so both ends of a path stay readable (or at the end, for a line
// whose start matters most); the whole text is its
// tooltip. Its size hints never depend on the text's length, so a long text
// never sets its window's width. text() is always the whole text.
// Interface thread only.
#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    // Hides QLabel::setText: the tooltip follows the text.
    void setText(const QString& text);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The text as painted at the current width; a subclass may cut it elsewhere.
    virtual QString shown_text() const;
    // Where the text is cut when it does not fit (Qt::ElideMiddle unless set).
    void set_elide_mode(Qt::TextElideMode mode);
    // Lets the text break onto up to `lines` lines (1 unless set) before the
    // rest is elided into the last one; the height hints make room for them.
    void set_max_lines(int lines);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode _elide_mode = Qt::ElideMiddle;
    int _max_lines = 1;
};
