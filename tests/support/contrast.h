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

// What the window paints, measured on its own rendering: the most common
// colour of an area is its background, the colour that stands out most
// from it is the ink of its text (the core of the glyphs). Each list names
// the faults as unreadable_texts does.
//
// Every visible line edit (editable combo boxes included) with a text or a
// placeholder: its ink against its field.
QStringList unreadable_fields(QWidget* window, double minimum);
// Every visible item view: the cells with letters or digits in the rows in
// view (alternating rows included), ink against the cell.
QStringList unreadable_cells(QWidget* window, double minimum);
// Every visible, enabled check box and radio button, each painted checked
// and unchecked (its signals blocked, its state put back): its text against
// the surface, its indicator's frame against the surface around it (at
// least `frame_minimum`), and the two states told apart by a mark that
// stands at least `minimum` from what the unchecked indicator shows there.
QStringList unreadable_indicators(QWidget* window, double minimum, double frame_minimum);

}  // namespace contrast
