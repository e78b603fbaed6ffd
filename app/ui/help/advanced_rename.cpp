/*
 * Builds the HTML help page for renaming files in bulk. One string collects fixed text and the
 * fragments returned by the shared list, table and tip helpers, so the order of the statements is
 * the reading order of the page. A local helper forms the two-cell rows of the operation table.
 * The link to the parent topic joins the body last, before topic_page turns that body into the
 * page returned.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"

namespace help {

namespace {

// Both strings go in as HTML, not as plain text: names with an arrow depend on their entity
// surviving, so a literal ampersand or angle bracket has to be written as an entity. For "Add
// prefix" the second cell becomes the explanation, a line break, then the IMG_001.jpg to
// Lot1_IMG_001.jpg example in italics.
QStringList op(const char* name, const char* what, const char* example = nullptr) {
    QString cell = QString::fromUtf8(what);
    // A null example leaves the explanation alone in the cell; an empty string is not null and
    // would still add the break and an empty italic line.
    if (example) cell += QStringLiteral("<br><i>") + QString::fromUtf8(example) + QStringLiteral("</i>");
    return {QString::fromUtf8(name), cell};
}

}  // namespace

QString get_advanced_rename_text() {
    // The text ends with a lead-in that the list appended next completes, so the two have to stay
    // adjacent. The same pairing recurs down the page.
    QString c = QStringLiteral(
        "<h1>Advanced Rename</h1>\n"
        "<p>Advanced Rename renames large groups of files with common clean-up and formatting operations: "
        "preparing auction images, cleaning up phone file names, or standardising names before upload.</p>\n"
        "<h2>Step-by-Step Use</h2>\n"
        "<h2>1 &mdash; Choose a Folder</h2>\n<p>Under <b>Target Folder</b>:</p>\n");
    c += list({QStringLiteral("Click <b>Browse&hellip;</b>."),
               QStringLiteral("Select the folder that holds the images to rename."),
               QStringLiteral("Its files load for preview automatically.")});
    c += QStringLiteral("<h2>2 &mdash; Set File Filter (optional)</h2>\n<p>Under <b>File Filter</b>:</p>\n");
    // The inner list is joined to the text of the first item, so the three sample patterns appear
    // nested under Pattern, and "Images only" follows as the second item of the outer list.
    c += list({QStringLiteral("<b>Pattern</b> decides which files are included, for example:") +
                   list({QStringLiteral("<b>*</b> &mdash; all files"),
                         QStringLiteral("<b>*.jpg</b> &mdash; only JPG files"),
                         QStringLiteral("<b>*.png</b> &mdash; only PNG files")}),
               QStringLiteral("<b>Images only</b> checked limits the rename to image files.")});
    c += tip(QStringLiteral("Most auction workflows keep Pattern at <b>*</b> with <b>Images only</b> checked."));
    c += QStringLiteral(
        "<h2>3 &mdash; Choose a Rename Operation</h2>\n"
        "<p>Under <b>Operation &rarr; Choose</b>, pick the action to perform:</p>\n");
    // The rows start empty and are assigned in the next statement. Two headings mean two cells per
    // row, which is what op returns.
    Table ops{{QStringLiteral("Operation"), QStringLiteral("What it does / Example")}, {QStringLiteral("38%")}, {}, -1,
              true};
    // The operations are typed in by hand and nothing here reads them from the tool, so a new or
    // renamed operation needs its row changed as well.
    ops.rows = {op("Add prefix", "Adds text before the file name.", "IMG_001.jpg &rarr; Lot1_IMG_001.jpg"),
                op("Add suffix", "Adds text at the end of the file name.", "IMG_001.jpg &rarr; IMG_001_edit.jpg"),
                op("Remove text", "Removes the given text from file names.",
                   "Auction_IMG_001.jpg &rarr; IMG_001.jpg"),
                op("Replace text (custom)", "Replaces one string with another.", "IMG_001.jpg &rarr; Lot_001.jpg"),
                op("Remove spaces", "Removes all spaces.", "Dining Chair 01.jpg &rarr; DiningChair01.jpg"),
                op("Remove iPhone IMG_", "Removes the common phone prefix.", "IMG_1234.jpg &rarr; 1234.jpg"),
                op("Spaces &rarr; _", "Turns spaces into underscores.", "Dining Chair.jpg &rarr; Dining_Chair.jpg"),
                op("Spaces &rarr; -", "Turns spaces into hyphens.", "Dining Chair.jpg &rarr; Dining-Chair.jpg"),
                op("Convert _ &rarr; -", "Turns underscores into hyphens."),
                op("Convert - &rarr; _", "Turns hyphens into underscores."),
                op("Normalize extension", "Changes .jpeg to .jpg and makes extensions lower case."),
                op("Change extension", "Renames the extension only; the file contents are not converted."),
                op("Case changes", "lowercase, UPPERCASE, Title Case or Capitalize first letter."),
                op("Trim characters", "Removes a set number of characters from the start or the end of file names."),
                op("Number files", "Adds sequential numbers by the chosen pattern, start number and digit width."),
                op("Sanitize filenames", "Removes illegal file-name characters, collapses repeats and trims the ends.")};
    c += table(ops);
    c += QStringLiteral(
        "<h2>4 &mdash; Preview Changes</h2>\n"
        "<p>Click <b>Preview</b> to see the result before anything changes. The table shows the current file name "
        "on the left and the new one on the right.</p>\n"
        "<h2>5 &mdash; Apply Rename</h2>\n"
        "<p>Click <b>Apply Rename</b> to rename at once. An undo log is saved automatically.</p>\n"
        "<h2>6 &mdash; Undo Last Rename</h2>\n"
        "<p>Click <b>Undo Last</b> to revert the previous rename. Undo works only for the most recent rename.</p>\n"
        "<h2>Recommended Auction Workflow</h2>\n");
    // Numbered because the sequence matters: IMG_1234.jpg first becomes 1234.jpg and only then
    // gets its lot prefix. The first two entries repeat operation names from the table and should
    // change with them.
    c += ordered_list({QStringLiteral("Remove iPhone IMG_"), QStringLiteral("Remove spaces"),
                       QStringLiteral("Add lot prefix"), QStringLiteral("Apply rename")});
    c += QStringLiteral("<h2>Common Use Cases</h2>\n");
    c += list({QStringLiteral("Auction lot photo clean-up"), QStringLiteral("Standardising upload file names"),
               QStringLiteral("Removing phone camera naming"),
               QStringLiteral("Preparing images for catalogue software")});
    // The advice on previewing and the one-step undo repeats sections 4 and 6, so a change there
    // has to be carried over here.
    c += tip_lines(QStringLiteral("Tips"),
                   {QStringLiteral("Always preview before applying."),
                    QStringLiteral("Work on a copy of the folder when unsure."),
                    QStringLiteral("An operation applies to all files that match the filter."),
                    QStringLiteral("Undo covers only the most recent rename.")});
    c += parent_link(QStringLiteral("advanced_tools"), QStringLiteral("&larr; Back to Advanced Tools"));
    return topic_page(c);
}

}  // namespace help
