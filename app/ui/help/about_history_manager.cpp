/*
 * Assembles the HTML of a single help page on each call, with the program's name set into the
 * heading and the same navigation link placed before and after the body.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"

namespace help {

// Must stay valid UTF-8 and valid inside HTML, because it is decoded and then inserted as it
// stands. The heading becomes "About the Bundled Picture Manager".
const char* const HISTORY_MANAGER_NAME = "the Bundled Picture Manager";

QString get_about_history_manager_text() {
    // QStringLiteral accepts only literals, so the name and the link are joined between the fixed
    // pieces with +. The body repeats the name by hand and does not follow the constant.
    return QStringLiteral("<h2>About ") + QString::fromUtf8(HISTORY_MANAGER_NAME) + QStringLiteral("</h2>\n") +
           back_link() +
           QStringLiteral(
               "<p>The Bundled Picture Manager stands here for a basic picture viewer and editor that came with "
               "an office suite. It was meant for everyday office work with images rather than for "
               "photographers.</p>\n"
               "<h3>Key Features</h3>\n<ul>\n"
               "<li>Browsing picture folders with thumbnails.</li>\n"
               "<li>Quick edits: crop, rotate, flip, brightness and contrast.</li>\n"
               "<li>Resizing and compressing pictures for documents, presentations and e-mail.</li>\n"
               "<li>Working on several pictures at once.</li>\n"
               "<li>Renaming and converting files between common formats.</li>\n"
               "</ul>\n"
               "<h3>Discontinuation</h3>\n"
               "<p>Later editions of the suite dropped the program, and users were pointed to the picture tools "
               "of the operating system instead.</p>\n"
               "<h3>Its Place in the Ecosystem</h3>\n"
               "<p>It filled the gap between a plain picture viewer and a full photo editor: fast batch jobs such "
               "as resize and compress, which Morel Image Tool's Image Manager also offers.</p>\n") +
           back_link();
}

}  // namespace help
