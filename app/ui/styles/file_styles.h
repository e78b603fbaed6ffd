#pragma once
// Shared style texts of the image manager and the help pages.
#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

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

// The contrast ratio of two colours: 1 for the same, 21 for black on white.
double contrast(const QColor& a, const QColor& b);

// A plain light palette: black text on white fields, light grey surfaces,
// dark grey placeholders and indicator frames.
QPalette light_palette();

// For a window drawn light by its own style sheets (white panels, fields and
// tables): it keeps the light palette whatever the desktop's, so the parts
// its sheets leave to the palette (typed text, placeholders, alternating
// rows, check marks) stay dark on its white. Message boxes and choosers it
// opens are windows of their own and keep the desktop's palette. Called once
// the window's widgets are built and in it.
void keep_light(QWidget* window);
// A widget that gets a style sheet of its own before it joins such a window
// keeps, under every later polish, the palette it had when the sheet was
// first set: it takes the light palette first.
void light_before_sheet(QWidget* widget);

// Installs, once, the program's style over the desktop's: the same look, with
// the frame of check boxes and radio buttons drawn in the palette's text
// blended towards its field, so that it shows on any surface. A dark
// palette's own frame colour all but vanishes on its dark fields (a box and
// its empty field read as one black square), a light one's is faint.
void install_app_style();

// The application palette's window text blended towards its window colour,
// for notes and captions on a window-coloured surface.
QColor muted_window_text(double towards_window);

// The same for notes on a field-coloured surface (palette(base) or
// palette(alternate-base)): the palette's text blended towards its base.
QColor muted_base_text(double towards_base);

}  // namespace file_styles
