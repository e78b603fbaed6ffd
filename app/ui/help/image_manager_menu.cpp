/*
 * Builds the reference page for the Image Manager's menus, with one section for each of File,
 * Edit, View, Folders, Tools and Help. Sections made of item and description go through row and
 * menu_table, which fix the two-column layout in one place; the Edit section has a third column
 * for shortcuts and fills its Table directly. The page is put together from top to bottom in a
 * local string, closed with a link to the overview and passed through topic_page.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"

namespace help {

namespace {

// Gives the two-column menu tables the same headers and the same 38% first column, so a change
// here reaches the File, View, Folders, Tools and Help sections together. The members of Table
// after the rows are not set and keep the type's defaults. `rows` is taken by value and moved on,
// so the list is handed over rather than shared with a second copy.
Table menu_table(QList<QStringList> rows) {
    return {{QStringLiteral("Menu Item"), QStringLiteral("What it does")}, {QStringLiteral("38%")}, std::move(rows)};
}

// Makes one row of two cells, matching the two headers of menu_table. `item` is read as UTF-8 and
// kept as HTML, so "Sort By &rarr; Name" shows an arrow and a plain & would have to be written as
// an entity. `what` is a QString rather than a char pointer so that callers can pass text joined
// at run time, as the Help section does.
QStringList row(const char* item, const QString& what) {
    return {QString::fromUtf8(item), what};
}

}  // namespace

// Takes no `launcher` flag, unlike the two content functions for the Image Manager, so the link
// back to the overview is always there and the result has already been through topic_page. The
// sections are appended in the order in which they are to be read.
QString get_image_manager_menu_text() {
    QString c = QStringLiteral(
        "<h1>Image Manager &mdash; Menu Options</h1>\n"
        "<p>A reference for every menu item of the Image Manager window. Some items stay greyed out until a folder "
        "is open or images are selected.</p>\n<h2>File</h2>\n");
    c += table(menu_table(
        {row("Open Folder&hellip;", QStringLiteral("Opens a folder chooser and loads that folder's images into the "
                                                   "viewer at once.")),
         row("Add Folder to Library&hellip;", QStringLiteral("Adds a folder to the persistent library so that it "
                                                             "shows in the left sidebar on every launch.")),
         row("Remove Folder from Library&hellip;", QStringLiteral("Removes a folder from the library sidebar; the "
                                                                  "folder and its files are not deleted."))}));
    c += QStringLiteral(
        "<h2>Edit</h2>\n<p>Most Edit items are <b>selection-based</b>: they stay greyed out until one or more images "
        "are selected in the grid.</p>\n");
    // Filler for the Shortcut cell of items that have no shortcut. Such a row still needs three
    // cells: "Move to Folder" is name, filler, description. If the filler were left out, the
    // description would move into the Shortcut column.
    const QString none = QStringLiteral("&nbsp;");
    // Filled directly because menu_table and row allow only two columns. The widths cover the
    // first two of the three headers, 38% and 15%, which leaves 47% of the table for the
    // descriptions. A new item needs its three cells in the order item, shortcut, description.
    c += table({{QStringLiteral("Menu Item"), QStringLiteral("Shortcut"), QStringLiteral("What it does")},
                {QStringLiteral("38%"), QStringLiteral("15%")},
                {{QStringLiteral("Edit Selected&hellip;"), QStringLiteral("Ctrl+E"),
                  QStringLiteral("Opens the selected image(s) in the editor panel.")},
                 {QStringLiteral("Resize Selected&hellip;"), QStringLiteral("Ctrl+R"),
                  QStringLiteral("Opens the resize dialog for the selected image(s).")},
                 {QStringLiteral("Cut"), QStringLiteral("Ctrl+X"),
                  QStringLiteral("Cuts the selected image(s) to the clipboard for moving.")},
                 {QStringLiteral("Copy"), QStringLiteral("Ctrl+C"),
                  QStringLiteral("Copies the selected image(s) to the clipboard.")},
                 {QStringLiteral("Paste"), QStringLiteral("Ctrl+V"),
                  QStringLiteral("Pastes cut or copied image(s) into the current folder.")},
                 {QStringLiteral("Delete Selected"), QStringLiteral("Del"),
                  QStringLiteral("Deletes the selected image(s) after a confirmation.")},
                 {QStringLiteral("Rename Selected&hellip;"), QStringLiteral("F2"),
                  QStringLiteral("Renames the selected image file.")},
                 {QStringLiteral("Move to Folder&hellip;"), none,
                  QStringLiteral("Moves the selected image(s) to a chosen folder.")},
                 {QStringLiteral("Copy to Folder&hellip;"), none,
                  QStringLiteral("Copies the selected image(s) to a chosen folder; the source files stay where "
                                 "they are.")},
                 {QStringLiteral("Select All"), QStringLiteral("Ctrl+A"),
                  QStringLiteral("Selects all images in the current view.")},
                 {QStringLiteral("Deselect All"), QStringLiteral("Ctrl+D"), QStringLiteral("Clears the selection.")},
                 {QStringLiteral("Invert Selection"), none,
                  QStringLiteral("Selects the unselected images and deselects the selected ones.")}}});
    c += QStringLiteral("<h2>View</h2>\n");
    // Submenu entries are written as a path, with the submenu name, an arrow entity and the item,
    // because the table is flat and has no nesting. The "(Default)" marks stand in the description
    // text and are not read from any setting, so they must be edited by hand if a default changes.
    c += table(menu_table(
        {row("Library View", QStringLiteral("Switches to the library view of all folders in the library.")),
         row("Sort By &rarr; Name", QStringLiteral("Sorts images alphabetically by file name. (Default)")),
         row("Sort By &rarr; Date Modified", QStringLiteral("Sorts by last-modified date.")),
         row("Sort By &rarr; File Size",
             QStringLiteral("Sorts by file size, smallest or largest first by the sort order.")),
         row("Sort Order &rarr; Ascending", QStringLiteral("A to Z, oldest first or smallest first. (Default)")),
         row("Sort Order &rarr; Descending", QStringLiteral("Z to A, newest first or largest first."))}));
    c += tip(QStringLiteral("Sort By and Sort Order are greyed out until a folder is open."));
    c += QStringLiteral(
        "<h2>Folders</h2>\n<p>These items act on the folder selected in the left sidebar and are greyed out until "
        "one is selected.</p>\n");
    // Rows are listed by hand and cover the same four actions as the Managing Folders list of the
    // overview page. This one names the second item with its "(Remove No-Scan)" suffix.
    c += table(menu_table(
        {row("Exclude From Scan (No-Scan)", QStringLiteral("Marks the selected folder to be skipped by library "
                                                           "scans, for system or temporary folders.")),
         row("Scan This Folder (Remove No-Scan)",
             QStringLiteral("Removes the No-Scan flag so that the folder is scanned again.")),
         row("Manage No-Scan Folders&hellip;",
             QStringLiteral("Opens a dialog to review and manage all No-Scan folders.")),
         row("Rescan Selected Folder", QStringLiteral("Forces a fresh scan of the selected folder."))}));
    c += QStringLiteral("<h2>Tools</h2>\n");
    // A table of one row: the outer braces are the list of rows and row() supplies its two cells.
    // Another Tools item is added as a second row() inside the same braces.
    c += table(menu_table({row("Clear Thumbnail Cache",
                               QStringLiteral("Deletes the stored thumbnail cache; thumbnails are made again the "
                                              "next time folders are opened. Use it for outdated or corrupted "
                                              "thumbnails."))}));
    c += QStringLiteral("<h2>Help</h2>\n");
    // Fetched once and used in two rows below, so both show the same host. The paths joined to it
    // begin with a slash; a value that ended in one would show a double slash.
    const QString host = site_host();
    c += table(menu_table(
        {row("Overview", QStringLiteral("Opens the Image Manager overview page: setup, layout and key features.")),
         row("Viewing and Editing", QStringLiteral("Opens the full editing reference: Basic Fixes, Tuning, Tools, "
                                                   "the AI tab and the Apply/Cancel/Undo workflow.")),
         row("Feature Reference", QStringLiteral("Opens the complete feature reference of the Image Manager.")),
         row("Report a Problem", QStringLiteral("Opens ") + host + QStringLiteral("/support to report a problem.")),
         row("Check for Updates",
             QStringLiteral("Opens ") + host + QStringLiteral("/download to look for a newer version.")),
         row("Open Logs Folder",
             QStringLiteral("Opens the logs folder in the file manager to review run logs and errors."))}));
    // Has to be appended before topic_page is called, since that call takes the finished body and
    // its result is returned directly.
    c += parent_link(QStringLiteral("image_manager"), QStringLiteral("&larr; Back to Image Manager"));
    return topic_page(c);
}

}  // namespace help
