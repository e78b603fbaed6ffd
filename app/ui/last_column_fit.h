#pragma once
// A table whose last column fills the width the others leave, yet is never
// cut narrower than its header and cells: where no width is left, the last
// column keeps the width it needs and the table scrolls sideways. Interface
// thread only.
class QTableView;

namespace last_column_fit {

// Makes `table` follow the rule from now on, also when its viewport is
// resized. The table owns what this installs.
void install(QTableView* table);

// Applies the rule again; call after the columns were fitted to new contents.
void refit(QTableView* table);

}  // namespace last_column_fit
