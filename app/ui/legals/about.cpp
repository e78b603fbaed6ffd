/*
 * Builds the About page as one complete HTML document in a QString. The head joins the shared
 * style with this page's own rules; the body then runs from the product name and tool list through
 * privacy, support and donations to the component credits and footer. Product details and
 * addresses come from the version constants, and the credits from components(). Some elements are
 * opened in one append and closed in a later one, so the statements depend on their order.
 */
#include "app/ui/legals/legals.h"
#include "app/ui/help/page_form.h"
#include "app/core/version.h"

namespace legals {

namespace {

// The markup below uses each class styled here, so renaming one means changing both places. The
// subtitle and divider classes used there have no rule here; any styling for them has to come from
// base_style().
const char* const ABOUT_STYLE = R"(.version { display: inline-block; background: #00838f; color: #ffffff; font-weight: bold; font-size: 11px; padding: 2px 10px; border-radius: 10px; margin-bottom: 18px; }
.tool-grid { margin: 8px 0 12px 0; }
.tool-row { display: flex; gap: 8px; margin-bottom: 6px; }
.tool-name { font-weight: bold; color: #005f6b; min-width: 180px; }
.tool-desc { color: #333; }
.online-box { background: #f0fafa; border: 1px solid #b2dfdb; border-radius: 5px; padding: 8px 12px; margin: 10px 0 14px 0; font-size: 12px; color: #00595f; }
.online-box a { color: #00838f; font-weight: bold; }
.donate-box { background: #f0fafa; border: 1px solid #b2dfdb; border-radius: 6px; padding: 10px 14px; margin: 10px 0 14px 0; }
.donate-box a { color: #00838f; font-weight: bold; }
.contact-line { margin: 4px 0; }
.contact-line a { color: #00838f; }
.third-party { font-size: 11px; color: #777; line-height: 1.5; }
.third-party b { color: #555; }
)";

// Both arguments go into the markup unchanged after UTF-8 decoding, so an ampersand or less-than
// sign in them has to be written as an entity.
QString tool_row(const char* name, const char* desc) {
    return QStringLiteral("<div class=\"tool-row\"><span class=\"tool-name\">") + QString::fromUtf8(name) +
           QStringLiteral("</span> <span class=\"tool-desc\">") + QString::fromUtf8(desc) +
           QStringLiteral("</span></div>\n");
}

}  // namespace

QString get_about_text() {
    // Paths such as /donate and /terms are added straight onto this address, so it has to end
    // without a slash: with one, the first would come out as //donate.
    const QString site = QString::fromUtf8(version::WEBSITE_URL);
    const QString mail = QString::fromUtf8(version::SUPPORT_EMAIL);
    // The page's own rules follow base_style() because in CSS the later of two equally specific
    // rules wins; swapped, the shared style could override them.
    QString p = QStringLiteral("\n<!DOCTYPE html>\n<html>\n<head>\n<style>\n") + base_style() +
                QString::fromUtf8(ABOUT_STYLE) + QStringLiteral("</style>\n</head>\n<body>\n<h1>") +
                QString::fromUtf8(version::APP_NAME) +
                QStringLiteral("</h1>\n<p class=\"subtitle\">A professional image processing suite for the desktop</p>\n"
                               "<span class=\"version\">Version ") +
                QString::fromUtf8(version::APP_VERSION) + QStringLiteral("</span>\n");
    p += QStringLiteral(
        "<h2>About This Application</h2>\n"
        "<p>Morel Image Tool is a free image-processing suite that works on your own computer, made by <b>") +
         QString::fromUtf8(version::COMPANY_NAME) +
         QStringLiteral("</b> for photographers, auction specialists and anyone who renames, resizes, crops and "
                        "manages images &mdash; without sending files to the cloud.</p>\n"
                        "<h2>Included Tools</h2>\n<div class=\"tool-grid\">\n");
    // The rows are typed by hand, so a new tool needs its own row here, before the append that
    // closes the grid.
    p += tool_row("Initial UI features", "Batch rename, resize and crop of images in a project-based workflow.");
    p += tool_row("Advanced Rename", "Rename files by pattern and sequence rules.");
    p += tool_row("Directory Printer", "Print and export the details of folders, files and folder structures.");
    p += tool_row("Image Manager / Editor",
                  "A photo library browser with viewing, editing, batch operations and assisted tools.");
    p += tool_row("Visual Editor", "A basic image editor for quick edits and annotations.");
    // The first tag closes the tool grid opened before the rows. The privacy paragraph names two
    // things that are sent, the update check and the error report, so a change to what the program
    // sends has to be matched in this text.
    p += QStringLiteral(
             "</div>\n<div class=\"online-box\"><b>&#127760; Background Removal &mdash; Online Service</b><br>\n"
             "Background removal is available now as an online service. Remove backgrounds at ") +
         self_link(site) +
         QStringLiteral(".</div>\n<h2>Privacy</h2>\n"
                        "<p>Your images, file names and folders stay on your computer: the program sends none of them "
                        "to its maker or anybody else, and every core feature works without an internet "
                        "connection. The only things it sends are the launcher's update check, which asks the "
                        "product site for its current version, and, in a packaged build that is configured with a "
                        "reporting address, a report of a program error (its type, message and place in the code, "
                        "with no personal data).</p>\n"
                        "<h2>Support</h2>\n"
                        "<p class=\"contact-line\">For help, questions or to report a problem, write to us:</p>\n"
                        "<p class=\"contact-line\">&#9993; <a href=\"mailto:") +
         mail + QStringLiteral("\">") + mail + QStringLiteral("</a></p>\n<p class=\"contact-line\">&#127760; ") +
         self_link(site) +
         QStringLiteral("</p>\n<p>We aim to reply within 2&ndash;3 business days. The software is free, and support "
                        "is given on a best-effort basis.</p>\n"
                        "<h2>Support the Project</h2>\n<div class=\"donate-box\">\n"
                        "<p>Morel Image Tool is free to use. If it saves you time, please consider supporting its "
                        "further development.</p>\n<p>&#9749; ");
    // The donation box is open at this point: the previous append started its first paragraph, and
    // the next one finishes that paragraph and later closes the box.
    p += help::site_host();
    p += QStringLiteral(" &mdash; <a href=\"") + site +
         QStringLiteral("/donate\">Morel Image Tool's tip page</a> &mdash; one-time tips, no account needed.</p>\n"
                        "<p>&#128179; <a href=\"") +
         QString::fromUtf8(version::DONATE_ALT_URL) +
         QStringLiteral("\">Morel Image Tool's page at our second donation service</a> &mdash; for those who "
                        "prefer another way to give.</p>\n</div>\n"
                        "<hr class=\"divider\">\n<h2>Third-Party Acknowledgments</h2>\n"
                        "<p class=\"third-party\">This program is built on open-source components. Our thanks go to "
                        "their authors.</p>\n<p class=\"third-party\">");
    // The break is written before each entry except the first, so three components give two breaks
    // and none trails the list. With no components the paragraph stays empty.
    bool first = true;
    for (const Component& c : components()) {
        if (!first) p += QStringLiteral("<br>\n");
        first = false;
        p += QStringLiteral("<b>") + QString::fromUtf8(c.name) + QStringLiteral("</b> &mdash; ") +
             QString::fromUtf8(c.licence) + QStringLiteral(" &mdash; ") + QString::fromUtf8(c.role);
    }
    p += QStringLiteral("</p>\n<p class=\"third-party\">Full licence texts: ") + self_link(site + QStringLiteral("/licenses")) +
         QStringLiteral("</p>\n<hr class=\"divider\">\n");
    p += footer(QString::fromUtf8(version::COPYRIGHT) + QStringLiteral("<br>\n<a href=\"") + site +
                QStringLiteral("/privacy\">Privacy Policy</a>&nbsp;&mdash;&nbsp;<a href=\"") + site +
                QStringLiteral("/terms\">Terms of Use</a>&nbsp;&mdash;&nbsp;<a href=\"") + site +
                QStringLiteral("/dmca\">DMCA</a>"));
    // Closes the body and html elements opened in the first append; this page writes its own
    // document frame instead of using topic_page() as the help page does.
    return p + QStringLiteral("</body>\n</html>\n");
}

}  // namespace legals
