#pragma once
// Small cosmetic routines for the image manager's buttons. Interface thread.
class QAction;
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

// Adds an entry showing `text` as written (an "&" is doubled, so it is shown
// rather than taken as a shortcut mark) and returns it.
QAction* add_menu_entry(QMenu* menu, const QString& text);

}  // namespace ui_fx

using ui_fx::flash_button;
