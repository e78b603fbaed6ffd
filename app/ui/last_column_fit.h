#pragma once
// A table whose columns fit the width it has: each column as wide as its
// header and cells need, the last one filling what the others leave. Where
// the columns are wider than the table, a header label of several words that
// makes its column wider than the cells do is broken onto two lines, widest
// saving first, until they fit; no label is cut or elided. Where even that
// leaves no room, the last column keeps the width it needs and the table
// scrolls sideways. Interface thread only.
class QTableView;

namespace last_column_fit {

// Makes `table` follow the rule from now on, also when its viewport is
// resized. The table owns what this installs.
void install(QTableView* table);

// Applies the rule again, setting every shown column to its fitted width;
// call after the cells or the header labels changed.
void refit(QTableView* table);

}  // namespace last_column_fit
