#include "app/ui/elided_label.h"

#include <QPainter>
#include <QStyle>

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
    return QSize(width + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom());
}

QSize ElidedLabel::sizeHint() const { return minimumSizeHint(); }

QString ElidedLabel::shown_text() const {
    return fontMetrics().elidedText(text(), _elide_mode, contentsRect().width());
}

void ElidedLabel::set_elide_mode(Qt::TextElideMode mode) {
    _elide_mode = mode;
    update();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown_text(), foregroundRole());
}
