/*
 * Builds the instruction page for renaming auction images by lot: a short summary, eight numbered
 * steps, a worked example and tips. The text is gathered in one local string from literals and
 * page_form.h helpers, with mono_list added here for file names in a fixed-width font. The example
 * ties two lists together, the names before and after renaming, so they have to be edited as a
 * pair. The page ends with a link to Advanced Tools and goes through topic_page.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"

namespace help {

namespace {

// Writes a bulleted list in a monospace font so that file names line up when compared from one
// list to the next. Items are read as UTF-8 and inserted without escaping, so a name containing &
// or < would need entities. An empty list gives a list element with no items.
QString mono_list(std::initializer_list<const char*> items) {
    QString out = QStringLiteral("<ul style=\"font-family:monospace; font-size:14px;\">\n");
    for (const char* item : items) out += QStringLiteral("<li>") + QString::fromUtf8(item) + QStringLiteral("</li>\n");
    return out + QStringLiteral("</ul>\n");
}

}  // namespace

// Takes no flag: the link to Advanced Tools is part of the page for every caller, and the returned
// text has already been through topic_page.
QString get_lot_renamer_text() {
    // The "Where to find it" paragraph describes the state of the build in fixed text. It isn't
    // computed from the panel, so it must be edited when a button for the tool is added.
    QString c = QStringLiteral(
        "<h1>Lot Renamer</h1>\n"
        "<p>The Lot Renamer serves auction workflows in which images are grouped and renamed by lot number. "
        "Instead of renaming by hand, you mark where each lot begins and the tool assigns the file names.</p>\n"
        "<p><b>Where to find it:</b> this build has no button that opens the Lot Renamer. For renaming by "
        "pattern use <b>Advanced Rename</b> on the Advanced Tools panel.</p>\n"
        "<h2>Basic Workflow Overview</h2>\n");
    // A five-line summary of the eight steps below. It leaves out adjusting the settings, choosing
    // the rows and undoing, so its entries don't match the step numbers.
    c += list({QStringLiteral("Choose the image folder."), QStringLiteral("Load the images."),
               QStringLiteral("Mark where each lot starts."), QStringLiteral("Preview the assigned lot numbers."),
               QStringLiteral("Apply the rename.")});
    // Step numbers are typed into the headings, and the eight steps are spread over three
    // literals: 1 and 2 here, 3 and 4 after the settings table, 5 to 8 after the example marking.
    // Inserting a step means renumbering the later ones by hand.
    c += QStringLiteral(
        "<h2>Step-by-Step Instructions</h2>\n"
        "<h2>1 &mdash; Choose Target Folder</h2>\n"
        "<p>Under <b>Target Folder</b> click <b>Browse&hellip;</b> and select the folder holding the auction images. "
        "Its path is shown in the <b>Folder</b> field.</p>\n"
        "<h2>2 &mdash; Adjust Settings (if needed)</h2>\n<p>Under <b>Settings</b>:</p>\n");
    // Fills Table directly with one width for two headers, like the toolbar tables of the Image
    // Manager overview, but with 10 in place of their 14 as the value after the rows.
    c += table({{QStringLiteral("Setting"), QStringLiteral("What it does")},
                {QStringLiteral("22%")},
                {{QStringLiteral("Sort"),
                  QStringLiteral("The order in which images are processed. The typical choice is <b>Filename "
                                 "order</b>; use modified-time order when the capture sequence matters.")},
                 {QStringLiteral("Pattern"),
                  QStringLiteral("Which files load: <b>*</b> all files, <b>*.jpg</b> only JPG images.")},
                 {QStringLiteral("Images only"),
                  QStringLiteral("Usually checked for auction work, so that only image files load.")},
                 {QStringLiteral("Digits"),
                  QStringLiteral("Numbering format: 2 digits give 01, 02, 03; 3 digits give 001, 002, 003.")},
                 {QStringLiteral("Sep (Separator)"),
                  QStringLiteral("The character between lot number and image number, e.g. Lot01_01.jpg, "
                                 "Lot01-01.jpg, Lot01 01.jpg.")},
                 {QStringLiteral("Thumb"),
                  QStringLiteral("Thumbnail preview size in pixels; larger is easier to see but slower to load.")},
                 {QStringLiteral("Normalize extension"),
                  QStringLiteral("Makes extensions consistent: .JPG to .jpg, .PNG to .png.")},
                 {QStringLiteral("Move lot-card images"),
                  QStringLiteral("Moves lot-card images into a /lot_cards subfolder.")}},
                10,
                true});
    c += QStringLiteral(
        "<h2>3 &mdash; Load Images</h2>\n"
        "<p>Click <b>Load / Refresh</b>. The table shows thumbnails, row numbers and file names; double-click a row "
        "to open the image for checking.</p>\n"
        "<h2>4 &mdash; Mark Lot Starts</h2>\n<p>This is the most important step.</p>\n");
    // The order matters to the reader: the row is selected first because the marking button acts
    // on the selected row and takes its number from the Lot # box.
    c += list({QStringLiteral("Click the row where a new lot begins."),
               QStringLiteral("Enter the lot number in the <b>Lot #</b> box."),
               QStringLiteral("Click <b>Mark selected row as Lot Start</b>."),
               QStringLiteral("Repeat for each lot.")});
    c += QStringLiteral("<p>Remove a mark with <b>Remove Lot Start mark</b>.</p>\n");
    // A mark holds until the next one, so in this example rows 1 to 5 belong to lot 101, rows 6 to
    // 11 to lot 102, and rows from 12 on to lot 103.
    c += tip(QStringLiteral("<b>Example marking:</b><br>\n&bull; Row 1 &rarr; Lot 101<br>\n&bull; Row 6 &rarr; Lot "
                            "102<br>\n&bull; Row 12 &rarr; Lot 103"));
    c += QStringLiteral(
        "<h2>5 &mdash; Preview Rename Results</h2>\n"
        "<p>Click <b>Preview</b>. The <b>Preview New Name</b> column shows the final file names and the "
        "<b>Assigned Lot</b> column the lot of each image. Check the grouping before applying.</p>\n"
        "<h2>6 &mdash; Select Files to Rename</h2>\n"
        "<p>The check boxes of the first column choose the rows: <b>Select all</b> checks all, <b>Select none</b> "
        "unchecks all, or toggle rows by hand. Rows with no assigned lot are unchecked automatically.</p>\n"
        "<h2>7 &mdash; Apply Rename</h2>\n"
        "<p>Click <b>Apply Rename (selected only)</b>. Only checked rows are renamed, and an undo log is saved "
        "automatically.</p>\n"
        "<h2>8 &mdash; Undo if Needed</h2>\n"
        "<p><b>Undo Last</b> reverts the previous rename; it works for the most recent action only.</p>\n"
        "<h2>Example Auction Workflow</h2>\n<p>A folder holds five files:</p>\n");
    // Source names for the example. The count must agree with the "five files" in the paragraph
    // above and with the result list below.
    c += mono_list({"IMG_001.jpg", "IMG_002.jpg", "IMG_003.jpg", "IMG_004.jpg", "IMG_005.jpg"});
    c += QStringLiteral(
        "<p>IMG_001 is marked as the start of lot 101 and IMG_003 as the start of lot 102. The result:</p>\n");
    // Image numbers restart at each lot start. IMG_001 and IMG_002 become 101_01 and 101_02;
    // IMG_003 starts lot 102 and becomes 102_01, followed by 102_02 and 102_03. Two digits and an
    // underscore are used, which are among the choices in the settings table. The entries stand in
    // the same order as the source names so that the two lists can be read side by side.
    c += mono_list({"101_01.jpg", "101_02.jpg", "102_01.jpg", "102_02.jpg", "102_03.jpg"});
    c += QStringLiteral("<h2>Common Uses</h2>\n");
    c += list({QStringLiteral("Auction lot grouping"), QStringLiteral("Estate sale photo organisation"),
               QStringLiteral("Catalogue image preparation"), QStringLiteral("Automatic lot numbering")});
    // The first tip fits the marking step: with the lot card photo first, the row to mark as the
    // lot start is easy to spot in the thumbnails.
    c += tip_lines(QStringLiteral("Tips"),
                   {QStringLiteral("Put the lot card photo first in each lot."),
                    QStringLiteral("Always preview before applying."),
                    QStringLiteral("Sort the images before loading for predictable results."),
                    QStringLiteral("Keep the separator and digit settings the same across jobs.")});
    // Leads to the panel topic that also covers the Advanced Rename alternative named in the
    // introduction, and is appended before topic_page takes the finished body.
    c += parent_link(QStringLiteral("advanced_tools"), QStringLiteral("&larr; Back to Advanced Tools"));
    return topic_page(c);
}

}  // namespace help
