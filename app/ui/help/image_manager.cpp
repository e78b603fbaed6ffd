/*
 * Builds the Image Manager overview page as one HTML string for the help dialog. The text is
 * appended section by section in reading order, with helpers from page_form.h making the lists,
 * tables, tips and links between the literal pieces of markup. image_manager_content returns the
 * bare body and get_image_manager_text passes it through topic_page, so the body can also be had
 * without that step. No state is kept between calls; a page is built afresh each time.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"

namespace help {

// Returns the page body without topic_page around it. `launcher` decides one thing only, the link
// back to Advanced Tools at the end; the sections and the links to the two Image Manager subpages
// are the same for both values. Text that makes sense only inside the launcher therefore needs its
// own test of the flag.
QString image_manager_content(bool launcher) {
    QString c = QStringLiteral(
        "<h1>Image Manager</h1>\n"
        "<p>The Image Manager is the image browser and editor built into Morel Image Tool. It shows all your "
        "folders and images in one place, opens and edits single images and offers AI tools without leaving the "
        "application.</p>\n"
        "<h2>In This Section</h2>\n");
    // The first argument of help_link is the topic key and the second the visible text. The
    // explanation is joined on after the link, so it stays outside the clickable part. Entries are
    // HTML, as the &mdash; entity shows, so a literal < or & has to be written as an entity.
    c += list({help_link(QStringLiteral("image_manager_view_edit"), QStringLiteral("View and Edit Images")) +
                   QStringLiteral(" &mdash; the editing panel, all four tabs, Apply/Cancel/Undo."),
               help_link(QStringLiteral("image_manager_menu"), QStringLiteral("Menu Options")) +
                   QStringLiteral(" &mdash; a reference for every menu item.")});
    // The HTML comments inside these literals are part of the string and mark the start of a
    // larger section for whoever edits the page; a reader of the dialog doesn't see them.
    c += QStringLiteral(
        "<!-- ==================== GETTING STARTED ==================== -->\n"
        "<h2>Getting Started</h2>\n"
        "<h2>1 &mdash; Set the Library Root</h2>\n"
        "<p>The first time, click <b>Set Library Root&hellip;</b> in the toolbar and choose the top-level folder "
        "that holds all your images (for example <b>~/Pictures</b>). It becomes the library root, "
        "and everything below it can be browsed from the left sidebar.</p>\n");
    c += tip(QStringLiteral("The library root is set once and remembered from one run to the next. Use "
                            "<b>Change&hellip;</b> in the library bar at the top to switch to another root later."));
    c += QStringLiteral(
        "<h2>2 &mdash; Load Folders</h2>\n"
        "<p>After setting the root, click <b>Load Folders</b> in the main area. The Image Manager scans all "
        "subfolders and builds the <b>Folders Feed</b>, a scrollable view of every folder that holds images, with "
        "thumbnails.</p>\n");
    c += list({QStringLiteral("Check <b>Include subfolders</b> to scan recursively."),
               QStringLiteral("The <b>Thumbs</b> slider sets the thumbnail size."),
               QStringLiteral("The feed shows how many items each folder holds."),
               QStringLiteral("<b>Open</b> beside a folder opens it in the viewer."),
               QStringLiteral("The button beside <b>Open</b> shows it in the file manager.")});
    c += QStringLiteral("<!-- ==================== LAYOUT ==================== -->\n<h2>Layout Overview</h2>\n");
    // The braces fill a Table in order: headers, column widths, rows, then two more settings.
    // There are two headers but one width, so 28% belongs to the first column and the second has
    // none of its own. Each row needs two cells in header order, or its text ends up under the
    // wrong heading.
    c += table({{QStringLiteral("Area"), QStringLiteral("What it does")},
                {QStringLiteral("28%")},
                {{QStringLiteral("Left sidebar"),
                  QStringLiteral("Folder tree of all folders under the library root; click a folder to open it. "
                                 "<b>Hide Empty</b> / <b>Unhide Empty</b> hide or show folders without images.")},
                 {QStringLiteral("Folders Feed"),
                  QStringLiteral("The main content area: every folder with images as a card with thumbnails, its "
                                 "path, item count and buttons that open it in the viewer or in the file manager. Scroll to see "
                                 "all.")},
                 {QStringLiteral("Top toolbar"),
                  QStringLiteral("Quick access to Set Library Root, Refresh Folders, Reset No-Scan, Back to Feed, "
                                 "the library/folder view switcher and Search.")},
                 {QStringLiteral("Library bar"),
                  QStringLiteral("The current library root path with a Change button, the Include subfolders "
                                 "check box and the Thumbs size slider.")}},
                14,
                true});
    c += QStringLiteral("<h2>Toolbar Buttons</h2>\n");
    // Same layout as the table above, with a wider first column (32% against 28%) because button
    // names such as "Entire Library / folder dropdown" are longer than the area names.
    c += table({{QStringLiteral("Button"), QStringLiteral("What it does")},
                {QStringLiteral("32%")},
                {{QStringLiteral("Set Library Root&hellip;"),
                  QStringLiteral("Choose the top-level folder of your image library.")},
                 {QStringLiteral("Refresh Folders"),
                  QStringLiteral("Rescan the library root and update the folder tree and the feed after changes "
                                 "made outside the Image Manager.")},
                 {QStringLiteral("Reset No-Scan"),
                  QStringLiteral("Clear all No-Scan flags so that every folder is scanned again.")},
                 {QStringLiteral("Back to Feed"),
                  QStringLiteral("Return to the full Folders Feed after opening a single folder or image.")},
                 {QStringLiteral("Entire Library / folder dropdown"),
                  QStringLiteral("Switch between the feed of the entire library and the view of one folder.")},
                 {QStringLiteral("Search"),
                  QStringLiteral("Search images by name, matching the beginning of words. Type, then click Search "
                                 "or press Enter; <b>X</b> clears the search.")}},
                14,
                true});
    // One paragraph runs across three pieces: the first literal opens it and ends in "See ",
    // help_link supplies the link, and the last literal finishes the sentence and closes the tag.
    // Keep the trailing space of the first piece and the leading space of the last, or the words
    // run into the link. The right-hand side is joined completely before it is appended to `c`.
    c += QStringLiteral(
        "<!-- ==================== VIEWING ==================== -->\n"
        "<h2>Viewing and Editing an Image</h2>\n"
        "<p>Double-click a thumbnail to open the image in the full-screen viewer, with the editing panel on the "
        "right and its four tabs <b>Basic Fixes</b>, <b>Tuning</b>, <b>Tools</b> and <b>AI</b>.</p>\n"
        "<p><b>Apply</b> saves your changes and <b>Cancel</b> discards them. <b>Back to Feed</b> in the toolbar "
        "returns to the folder overview.</p>\n<p>See ") +
         help_link(QStringLiteral("image_manager_view_edit"), QStringLiteral("View and Edit Images")) +
         QStringLiteral(" for the full editing reference.</p>\n"
                        "<h2>Managing Folders</h2>\n"
                        "<p>The <b>Folders</b> menu controls which folders are scanned and included:</p>\n");
    // These four entries use the same names as the Folders menu page in
    // get_image_manager_menu_text, apart from "Scan This Folder", which carries a suffix there. A
    // renamed menu item has to be changed in both texts.
    QStringList folders = {
        QStringLiteral("<b>Exclude From Scan (No-Scan)</b> &mdash; skip a folder during library scans, for system, "
                       "temporary or unwanted folders."),
        QStringLiteral("<b>Scan This Folder</b> &mdash; remove the No-Scan flag."),
        QStringLiteral("<b>Manage No-Scan Folders&hellip;</b> &mdash; review all excluded folders in one place."),
        QStringLiteral("<b>Rescan Selected Folder</b> &mdash; a fresh scan of one folder without rescanning "
                       "everything.")};
    c += QStringLiteral("<ul>\n");
    // Each entry goes between the item tags unescaped, which is what lets the <b> tags and &mdash;
    // entities above take effect. The four entries give four items, and the opening and closing
    // list tags stand outside the loop so that they are written once.
    for (const QString& f : folders) c += QStringLiteral("<li>") + f + QStringLiteral("</li>\n");
    c += QStringLiteral("</ul>\n");
    c += tip(QStringLiteral("<b>Hide Empty</b> under the toolbar keeps the left sidebar tidy by collapsing folders "
                            "without images; <b>Unhide Empty</b> shows them again."));
    c += QStringLiteral("<h2>Tools</h2>\n<p>The <b>Tools</b> menu holds:</p>\n");
    c += list({QStringLiteral("<b>Clear Thumbnail Cache</b> &mdash; deletes the stored thumbnails so that they are "
                              "made afresh on the next load; use it when thumbnails look outdated or show the "
                              "wrong image.")});
    // The first argument is the heading of the box and the braces hold its lines, one string to a
    // line. Where a line is split over two literals, the compiler joins them, so the space before
    // the break has to be kept inside the quotes.
    c += tip_lines(QStringLiteral("Tips"),
                   {QStringLiteral("A library root at your main Pictures folder shows all job folders in one "
                                   "place."),
                    QStringLiteral("<b>Exclude From Scan</b> on large folders you never browse keeps loading fast."),
                    QStringLiteral("The <b>Thumbs</b> slider resizes thumbnails in real time."),
                    QStringLiteral("<b>Back to Feed</b> returns to the full library overview from anywhere.")});
    c += QStringLiteral("<h2>More Help</h2>\n");
    // Repeats the two links from the top for readers who have scrolled to the end. The key
    // image_manager_view_edit is written three times in this function and image_manager_menu
    // twice, so a changed topic key must be replaced in each place.
    c += list({help_link(QStringLiteral("image_manager_view_edit"), QStringLiteral("View and Edit Images")) +
                   QStringLiteral(" &mdash; all editing tools explained."),
               help_link(QStringLiteral("image_manager_menu"), QStringLiteral("Menu Options")) +
                   QStringLiteral(" &mdash; the complete menu reference.")});
    // Added last so that the link closes the page. With `launcher` false the body simply ends
    // after the More Help list, and nothing in it points to the Advanced Tools topic.
    if (launcher) c += parent_link(QStringLiteral("advanced_tools"), QStringLiteral("&larr; Back to Advanced Tools"));
    return c;
}

// The launcher's variant of the page: passing true keeps the link back to Advanced Tools, and
// topic_page is applied once to the finished body.
QString get_image_manager_text() {
    return topic_page(image_manager_content(true));
}

}  // namespace help
