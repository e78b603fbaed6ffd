/*
 * Returns a help page as one HTML string, made of a heading built from the name constant, a back
 * link under it and a fixed body that ends the page.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"

namespace help {

// Read as UTF-8 and placed between the h2 tags unescaped, so any markup in it would take effect.
// It starts in lower case because it follows "About " in the heading.
const char* const HISTORY_ORGANIZER_NAME = "the Classic Photo Organizer";

QString get_about_history_organizer_text() {
    // The link appears once, between heading and body, so the text closes with the legacy
    // paragraph. That body is a single literal with the name written out, so editing the constant
    // alters the heading but leaves the paragraphs as they are.
    return QStringLiteral("<h2>About ") + QString::fromUtf8(HISTORY_ORGANIZER_NAME) + QStringLiteral("</h2>\n") +
           back_link() +
           QStringLiteral(
               "<p>The Classic Photo Organizer stands here for a kind of program many people once used: a free "
               "desktop application that found the pictures on a computer, sorted them into an album view and "
               "offered simple edits, all without an account or a subscription.</p>\n"
               "<h3>What Made It Popular</h3>\n<ul>\n"
               "<li>It scanned the computer's folders and showed every picture in one place.</li>\n"
               "<li>Thumbnails were grouped by folder and by date.</li>\n"
               "<li>One-click fixes such as auto contrast, red-eye removal and cropping.</li>\n"
               "<li>Edits could be undone, and the original file was kept.</li>\n"
               "<li>Simple slideshows, printing and sharing by e-mail.</li>\n"
               "<li>It was free and ran well on ordinary home computers.</li>\n"
               "</ul>\n"
               "<h3>Discontinuation</h3>\n"
               "<p>As photo collections moved to phones and online services, programs of this kind were retired "
               "by their makers; they stopped receiving updates and were no longer offered for download.</p>\n"
               "<h3>Its Legacy</h3>\n"
               "<p>Many people still look for a fast, local way to browse folders of pictures and make quick fixes. "
               "Morel Image Tool's Image Manager follows the same idea: your files stay in your own folders, on "
               "your own machine.</p>\n");
}

}  // namespace help
