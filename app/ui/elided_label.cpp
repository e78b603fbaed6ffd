/*
 * Draws text cut to the label's present width while QLabel keeps the full string. setText() stores
 * it, and each paintEvent() asks shown_text() for a fresh cut, so a resize leaves no stale result
 * behind. The line limit feeds both the cut and the size hints, so its setter also updates the
 * geometry; the elide mode changes only the painting.
 */
#include "app/ui/elided_label.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

namespace {
// Room for a short head and tail around the ellipsis.
constexpr int MIN_SHOWN_CHARS = 12;
}  // namespace

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setText(text);
}

void ElidedLabel::setText(const QString& text) {
    QLabel::setText(text);
    setToolTip(text);
}

QSize ElidedLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    const int width = fontMetrics().averageCharWidth() * MIN_SHOWN_CHARS;
    // Line spacing counts between lines only: with three lines, spacing 20 and height 17, the text
    // needs 2 * 20 + 17 = 57 pixels plus margins.
    return QSize(width + m.left() + m.right(), fontMetrics().lineSpacing() * (_max_lines - 1) + fontMetrics().height() +
                                                   m.top() + m.bottom());
}

QSize ElidedLabel::sizeHint() const { return minimumSizeHint(); }

QString ElidedLabel::shown_text() const {
    const int width = contentsRect().width();
    const QString whole = text();
    if (_max_lines <= 1 || fontMetrics().horizontalAdvance(whole) <= width)
        return fontMetrics().elidedText(whole, _elide_mode, width);
    // Whole lines at word breaks (anywhere in a word longer than a line),
    // then the rest elided into the last line.
    QTextLayout layout(whole, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int rest_at = 0;
    layout.beginLayout();
    // Stops one short of the limit, keeping the last line for the elided rest.
    while (lines.size() < _max_lines - 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(width, 1));
        lines << whole.mid(line.textStart(), line.textLength()).trimmed();
        // Counts the untrimmed length, so spaces trimmed from a shown line cannot shift where the
        // rest begins.
        rest_at = line.textStart() + line.textLength();
    }
    layout.endLayout();
    const QString rest = whole.mid(rest_at).trimmed();
    if (!rest.isEmpty()) lines << fontMetrics().elidedText(rest, _elide_mode, width);
    return lines.join(QLatin1Char('\n'));
}

void ElidedLabel::set_max_lines(int lines) {
    // Zero or a negative count becomes 1, which keeps the height hint from shrinking below one
    // line.
    _max_lines = std::max(1, lines);
    updateGeometry();
    update();
}

void ElidedLabel::set_elide_mode(Qt::TextElideMode mode) {
    _elide_mode = mode;
    update();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    // Draws the cut text directly, since QLabel's own painting would use the whole text().
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown_text(), foregroundRole());
}
