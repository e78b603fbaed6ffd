#pragma once
// Shared style texts of the image manager and the help pages.
#include <QString>

namespace file_styles {

// The viewer tool panel's look: light left-aligned buttons, coloured buttons
// by object name (btnApply, btnRotateLeft, ...) or by the dynamic text
// property `morel_role` ("info", "secondary", ...), rounded tabs and slim dark
// scroll bars. Set by a widget on itself, so it reaches all its children.
extern const QString TOOLS_PANEL_STYLES;

// The HTML style block that help pages put in front of their body: a line
// break and four blanks, a <style> element, a line break and four blanks.
// The same text at every call.
QString help_css();

}  // namespace file_styles
