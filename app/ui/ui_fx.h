#pragma once
// Small cosmetic routines for the image manager's buttons. Interface thread.
class QAction;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QString;
class QPoint;
class QPushButton;

namespace ui_fx {

// Gives `btn` a light-blue pressed cue for `ms` milliseconds by appending a
// rule to its own style sheet; returns at once. Overlapping calls all restore
// the sheet the button had before the first pending cue (never a flashed
// one); a restore never touches a destroyed button.
void flash_button(QPushButton* btn, int ms = 120);

// Shows a context menu modally at `global_pos`, then releases it once its
// events are done. The picked entry runs inside; it may delete the menu's
// owner, and the menu with it, which is why the menu is watched.
void run_context_menu(QMenu* menu, const QPoint& global_pos);

// Makes `item` the current tile of `list` for its context menu. A tile that is
// already selected leaves the selection as it is (the menu's commands act on
// all of it; QListWidget::setCurrentItem would drop the last selected tile
// when the selection was made without a current one); any other tile becomes
// selected, as setCurrentItem does.
void make_menu_tile_current(QListWidget* list, QListWidgetItem* item);

// Adds an entry showing `text` as written (an "&" is doubled, so it is shown
// rather than taken as a shortcut mark) and returns it.
QAction* add_menu_entry(QMenu* menu, const QString& text);

}  // namespace ui_fx

using ui_fx::flash_button;
