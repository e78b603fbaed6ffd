/*
 * Builds the short HTML page that leads to the separate tool guides, as a heading followed by one
 * list of links.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"

namespace help {

QString get_advanced_tools_text() {
    QString c = QStringLiteral(
        "<h1>Using Advanced Tools</h1>\n"
        "<p>The Advanced Tools panel offers specialised utilities beyond the main pipeline. Pick a tool below "
        "for details.</p>\n<h2>Available Tools</h2>\n");
    // The first argument of help_link is a topic key, matched exactly against the topic table; the
    // description is added after the link and stays outside its clickable text.
    c += list({help_link(QStringLiteral("advanced_rename"), QStringLiteral("Advanced Rename")) +
                   QStringLiteral(" &mdash; rename files by advanced pattern-based rules."),
               help_link(QStringLiteral("dir_printer"), QStringLiteral("Directory Printer")) +
                   QStringLiteral(" &mdash; print and export directory and file listings."),
               help_link(QStringLiteral("image_manager"), QStringLiteral("Image Manager / Editor")) +
                   QStringLiteral(" &mdash; browse and edit images in the image manager's viewer.")});
    return topic_page(c);
}

}  // namespace help
