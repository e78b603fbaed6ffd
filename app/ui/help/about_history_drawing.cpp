/*
 * Builds one help page as an HTML string, joining fixed text with a heading made from a shared
 * name and with a back link at both the top and the bottom.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"

namespace help {

// Goes into the heading as UTF-8 and without HTML escaping, so a character such as & must be
// written here as an entity. The lower-case "the" suits its place after "About ".
const char* const HISTORY_DRAWING_NAME = "the Built-in Drawing Program";

QString get_about_history_drawing_text() {
    // Only the heading takes its name from the constant; the paragraphs spell it out, so a new
    // name has to be changed in both places.
    return QStringLiteral("<h2>About ") + QString::fromUtf8(HISTORY_DRAWING_NAME) + QStringLiteral("</h2>\n") +
           back_link() +
           QStringLiteral(
               "<p>The Built-in Drawing Program stands here for the simple drawing program that has come with the "
               "operating system for decades. For many people it was the first program they ever drew with.</p>\n"
               "<h3>Key Features</h3>\n<ul>\n"
               "<li>Freehand drawing with pencil and brush.</li>\n"
               "<li>Lines, rectangles, ellipses and other shapes.</li>\n"
               "<li>Fill with colour and a colour picker.</li>\n"
               "<li>Text on the picture.</li>\n"
               "<li>Select, crop, resize and rotate.</li>\n"
               "<li>Saving in the common picture formats.</li>\n"
               "</ul>\n"
               "<h3>The 3D Drawing Successor</h3>\n"
               "<p>The 3D Drawing Successor, a newer drawing program with layers and simple three-dimensional shapes was offered as its "
               "successor, yet the classic program stayed with the system.</p>\n"
               "<h3>Why It Endures</h3>\n"
               "<p>It opens at once and does the small jobs &mdash; an arrow, a caption, a quick crop &mdash; "
               "without a learning curve. Morel Image Tool's Visual Editor is made for the same kind of "
               "work.</p>\n") +
           back_link();
}

}  // namespace help
