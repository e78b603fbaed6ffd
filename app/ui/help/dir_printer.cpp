/*
 * Builds the HTML guide to listing a folder's contents and exporting the result. Fixed headings
 * and paragraphs alternate with fragments from the shared list, table and tip helpers, all
 * appended to one string in reading order. The ten steps follow the order in which a user works,
 * from choosing a folder to saving a file. The collected body then gets its parent link and passes
 * through topic_page.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"

namespace help {

QString get_dir_printer_text() {
    // The step numbers are part of the heading text and are not generated, so inserting or
    // removing a step means renumbering the later headings by hand.
    QString c = QStringLiteral(
        "<h1>Directory Printer</h1>\n"
        "<p>Directory Printer makes a clean listing of a folder's files and/or subfolders, shows it in a table "
        "and exports it to CSV, TXT or HTML (print-friendly).</p>\n"
        "<h2>Step-by-Step Use</h2>\n"
        "<h2>1 &mdash; Open Directory Printer</h2>\n"
        "<p>Click <b>Directory Printer</b> in the Advanced Tools panel of the main screen.</p>\n"
        "<h2>2 &mdash; Choose a Folder</h2>\n"
        "<p>Click <b>Choose Folder&hellip;</b> and pick the folder to list (a job, image or project folder). Its "
        "path shows at the top next to <b>Folder:</b>.</p>\n"
        "<h2>3 &mdash; Pick What to List (Print Options)</h2>\n<p>Under <b>Print Options</b> choose one:</p>\n");
    c += list({QStringLiteral("<b>File info only</b> &mdash; files, no folders."),
               QStringLiteral("<b>Folder info only</b> &mdash; folders only."),
               QStringLiteral("<b>Both Files &amp; Folders</b> &mdash; everything; the most common choice.")});
    c += QStringLiteral("<h2>4 &mdash; Subfolders</h2>\n");
    // The second item describes the unchecked state of the option named in the first, so it makes
    // sense only directly after it.
    c += list({QStringLiteral("<b>Search Sub-Folders</b> checked includes everything inside subfolders "
                              "(recursive)."),
               QStringLiteral("Unchecked, only the top-level contents are listed.")});
    c += tip(QStringLiteral("For large folders, start with <b>Search Sub-Folders</b> unchecked to confirm your "
                            "settings, then enable it for the full scan."));
    c += QStringLiteral("<h2>5 &mdash; File Filter (optional)</h2>\n<p>Under <b>File Filter</b>:</p>\n");
    // The image extensions are plain text, not read from the filter itself; if the set of accepted
    // types changes, this line has to be edited too.
    c += list({QStringLiteral("<b>All files (*.*)</b> &mdash; all file types."),
               QStringLiteral("<b>Images only</b> &mdash; jpg, jpeg, png, webp, tif, tiff, bmp."),
               QStringLiteral("<b>Custom&hellip;</b> &mdash; your own patterns.")});
    // The table is built in place. Its second member is left empty, and each row gives two strings
    // to match the two headings. The first row joins three patterns with semicolons, the syntax
    // that the tip below explains with the same example.
    c += table({{QStringLiteral("Custom Pattern Example"), QStringLiteral("What It Includes")},
                {},
                {{QStringLiteral("*.jpg;*.png;*.webp"), QStringLiteral("Common image formats")},
                 {QStringLiteral("*.pdf;*.txt"), QStringLiteral("Documents only")},
                 {QStringLiteral("*.csv"), QStringLiteral("CSV files only")}},
                10});
    c += tip(QStringLiteral("Separate several patterns with semicolons, for example <b>*.jpg;*.png;*.webp</b>."));
    // This paragraph covers the checked state, the list after it names the totals, and the next
    // block opens with "When unchecked". The three parts read as one passage and cannot be
    // reordered separately.
    c += QStringLiteral(
        "<h2>6 &mdash; Folder Total Footers</h2>\n"
        "<p>When <b>Folder Total Footers</b> is checked, the status line and the HTML export include totals:</p>\n");
    c += list({QStringLiteral("Number of files"), QStringLiteral("Number of folders"),
               QStringLiteral("Total bytes of all files")});
    c += QStringLiteral(
        "<p>When unchecked, only the mode and filter summary shows.</p>\n"
        "<h2>7 &mdash; Sort the Results</h2>\n<p>Use the <b>Sort by</b> drop-down:</p>\n");
    // The bold entries are the literal names offered in the drop-down, underscores included, so
    // they should not be reworded into ordinary English.
    c += list({QStringLiteral("<b>rel_path</b> &mdash; by relative path (recommended)."),
               QStringLiteral("<b>name</b> &mdash; alphabetically by file name."),
               QStringLiteral("<b>modified</b> &mdash; by last modified date."),
               QStringLiteral("<b>size_bytes</b> &mdash; by file size.")});
    c += QStringLiteral(
        "<p>Then choose <b>Ascending</b> or <b>Descending</b> order.</p>\n"
        "<h2>8 &mdash; Generate the List</h2>\n"
        "<p>Click <b>Generate List</b> to fill the table from your settings.</p>\n"
        "<h2>9 &mdash; Choose Columns to Display</h2>\n"
        "<p>On the right under <b>File Info Columns</b>, check the fields shown in the table and included in "
        "exports:</p>\n");
    // These columns affect both the table and the exports, as the paragraph before says, which is
    // why they come before the export step.
    c += list({QStringLiteral("<b>Type</b> (FILE or DIR)"), QStringLiteral("<b>File Name</b>"),
               QStringLiteral("<b>Relative Path</b>"), QStringLiteral("<b>Extension</b>"),
               QStringLiteral("<b>File Size (bytes)</b>"), QStringLiteral("<b>Date Created</b>"),
               QStringLiteral("<b>Date Last Modified</b>"),
               QStringLiteral("<b>Full Name (Path + File)</b> &mdash; useful for debugging")});
    c += QStringLiteral("<h2>10 &mdash; Export the List</h2>\n<p>After generating:</p>\n");
    // The three formats are also named in the introduction at the top of the page; adding or
    // dropping one means changing both places.
    c += list({QStringLiteral("<b>Save CSV&hellip;</b> &mdash; for spreadsheets and later sorting."),
               QStringLiteral("<b>Save TXT&hellip;</b> &mdash; a simple text list to mail or paste."),
               QStringLiteral("<b>Save HTML&hellip;</b> &mdash; for printing or sharing a clean report; opens in "
                              "any browser.")});
    // The second tip ties the steps together: settings changed after step 8 call for another click
    // on Generate List before exporting in step 10.
    c += tip_lines(QStringLiteral("Tips"),
                   {QStringLiteral("Use <b>Images only</b> for auction photo folders."),
                    QStringLiteral("After changing print options, columns or filters, click <b>Generate List</b> "
                                   "again."),
                    QStringLiteral("For a printable report, save HTML and print from your browser."),
                    QStringLiteral("There is no undo because exports only read your files and never modify "
                                   "them.")});
    // The key leads back to the page that lists this tool. The link belongs to the body, so it has
    // to be appended before topic_page is called.
    c += parent_link(QStringLiteral("advanced_tools"), QStringLiteral("&larr; Back to Advanced Tools"));
    return topic_page(c);
}

}  // namespace help
