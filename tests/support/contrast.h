#pragma once
// Readability of a window's texts: each visible label's and button's text
// colour, as the style resolved it into the widget's palette, against the
// colour behind it (the most common colour of its area in the window's own
// rendering, which the text glyphs never outweigh).
#include <QColor>
#include <QPalette>
#include <QStringList>

class QWidget;

namespace contrast {

// The contrast ratio of two colours (1 for the same, 21 for black on white).
double ratio(const QColor& a, const QColor& b);

// A palette of a dark desktop theme: light text on dark surfaces.
QPalette dark_palette();

// "<class> <object name or text>: <text colour> on <background> (ratio)" for
// each visible, enabled QLabel or QAbstractButton with text inside `window`
// whose text stands at a ratio under `minimum` to its background.
QStringList unreadable_texts(QWidget* window, double minimum);

}  // namespace contrast
