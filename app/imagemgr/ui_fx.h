#pragma once
// Small cosmetic routines for the image manager's buttons. Interface thread.
class QPushButton;

namespace ui_fx {

// Gives `btn` a light-blue pressed cue for `ms` milliseconds by appending a
// rule to its own style sheet; returns at once. Overlapping calls all restore
// the sheet the button had before the first pending cue (never a flashed
// one); a restore never touches a destroyed button.
void flash_button(QPushButton* btn, int ms = 120);

}  // namespace ui_fx

using ui_fx::flash_button;
