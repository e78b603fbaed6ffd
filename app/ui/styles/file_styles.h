#pragma once
// Shared style texts of the image manager and the help pages.
#include <QColor>
#include <QPalette>
#include <QString>

namespace file_styles {

// The viewer tool panel's look: light left-aligned buttons (every background
// with its text colour, so a dark palette leaves them readable), coloured buttons
// by object name (btnApply, btnRotateLeft, ...) or by the dynamic text
// property `morel_role` ("info", "secondary", ...), rounded tabs and slim dark
// scroll bars. Set by a widget on itself, so it reaches all its children.
extern const QString TOOLS_PANEL_STYLES;

// The HTML style block that help pages put in front of their body: a line
// break and four blanks, a <style> element, a line break and four blanks.
// The same text at every call.
QString help_css();

// `a` blended towards `b`: 0 gives `a`, 1 gives `b`. Quieter texts are the
// palette's text blended towards the surface they sit on, so they stay
// readable on light and dark palettes alike.
QColor blend(const QColor& a, const QColor& b, double towards_b);

// A desktop theme that sets no placeholder colour leaves the default one, dark
// grey, which vanishes in a dark palette's fields: this gives `palette` a
// placeholder of its own text blended towards its base where the one it has
// stands too close to the base.
void mend_placeholder_text(QPalette& palette);

// The application palette's window text blended towards its window colour,
// for notes and captions on a window-coloured surface.
QColor muted_window_text(double towards_window);

}  // namespace file_styles
