#pragma once
// Small cosmetic routines for the image manager's buttons. Interface thread.
class QMenu;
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

}  // namespace ui_fx

using ui_fx::flash_button;
