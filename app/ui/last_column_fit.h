#pragma once
// A table whose columns fit the width it has: each column as wide as its
// header and cells need, the last one filling what the others leave. Where
// the columns are wider than the table:
// - the last column gives up the room its cells are given but leave blank
//   (a style sheet padding that widens the cells without moving their
//   text), down to its label; nothing is cut;
// - a header label of several words that makes its column wider than the
//   cells do is broken onto two lines, widest saving first; no label is cut
//   or elided;
// - then the columns the caller lets elide (long names, paths) give up
//   width, the widest first, down to their label's width; their text is
//   elided in the middle, and a cell shown cut has its whole text as tooltip.
// Only where even that leaves no room does the table scroll sideways.
// The room beside a header label is the style sheet's padding alone: the
// few pixels a side the widget style adds are dropped, so a short label's
// column is as wide as its text and padding.
// A column the user sized with the mouse keeps that width (by its label)
// through resizes, refills and column changes; the last column is the one
// that follows the table's width. Interface thread only.
#include <functional>

class QTableView;

namespace last_column_fit {

// Whether the column at `logical` may be narrower than its cells.
using Elides = std::function<bool(int logical)>;

// Makes `table` follow the rule from now on, also when its viewport is
// resized; gives the table and its horizontal header a style without
// label margins (style sheets set before or after still apply). The table
// owns what this installs. Without `elides` no column is elided.
void install(QTableView* table, Elides elides = {});

// Applies the rule again, setting every shown column to its fitted width;
// call after the cells or the header labels changed.
void refit(QTableView* table);

}  // namespace last_column_fit
