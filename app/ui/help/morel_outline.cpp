/*
 * Builds one help page as an HTML string, from the main functions and the job folder through to
 * step lists and links to other topics. The text grows by appending to one QString, so the order
 * of the appends is the order on the page. Headings and paragraphs are raw markup, while lists,
 * tables, tips and links come from the page_form helpers. topic_page() comes last, since it puts
 * the style block, the body element and the index links around the finished string. The wording is
 * fixed text and does not follow changes in the folders and buttons it describes.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"

namespace help {

// Builds the whole page anew on each call and returns it by value, so there is no cache to refresh
// and no state that two callers share.
QString get_morel_outline_text() {
    // Literals and helper arguments alike enter the page unescaped, so dashes and ampersands in
    // visible text are written as HTML entities.
    QString c = QStringLiteral(
        "<h1>Morel Image Tool &mdash; Outline</h1>\n"
        "<p>This page gives a complete overview of how Morel Image Tool is organised.</p>\n"
        "<h2>Main Functions</h2>\n"
        "<p>The core processing functions, each selected by its check box:</p>\n");
    c += list({QStringLiteral("<b>Rename &amp; Resize</b> &mdash; renames and resizes in one step; the most common."),
               QStringLiteral("<b>Rename Only</b> &mdash; renames without resizing."),
               QStringLiteral("<b>Resize Only</b> &mdash; resizes without renaming."),
               QStringLiteral("<b>Crop</b> &mdash; crops whitespace from images."),
               QStringLiteral("<b>Remove BG</b> &mdash; removes backgrounds through an online service; needs an "
                              "internet connection."),
               QStringLiteral("<b>Crop2</b> &mdash; crops images after background removal; an online service.")});
    c += QStringLiteral(
        "<h2>Setting Up a Job Folder</h2>\n"
        "<p>Before anything else, pick the job folder with <b>Select Root Folder</b>. The tool creates these "
        "subfolders in it:</p>\n");
    // Table is filled by position: headers, widths, rows, bottom margin, bold_first. One width
    // serves two headers, so the first column gets 35% and the second no width attribute. The 10
    // replaces the default margin of 14 px, and true sets the folder names in bold. Of the eight
    // rows, the second, fourth, sixth and eighth are shaded.
    c += table({{QStringLiteral("Folder"), QStringLiteral("Used for")},
                {QStringLiteral("35%")},
                {{QStringLiteral("input"), QStringLiteral("Source images added to the job")},
                 {QStringLiteral("renamed_resized"), QStringLiteral("Output of Rename and Resize")},
                 {QStringLiteral("renamed_only"), QStringLiteral("Output of Rename Only")},
                 {QStringLiteral("resized"), QStringLiteral("Output of Resize Only")},
                 {QStringLiteral("cropped"), QStringLiteral("Output of Crop")},
                 {QStringLiteral("bg_png / bg_white"), QStringLiteral("Output of Remove BG (online service)")},
                 {QStringLiteral("Final (bg_png / bg_white)"),
                  QStringLiteral("Output of Crop2 after background removal (online service)")},
                 {QStringLiteral("logs"), QStringLiteral("Run logs and error records")}},
                10,
                true});
    // The count in this sentence is typed by hand and has to agree with the three items of the
    // next list.
    c += QStringLiteral("<h2>Adding Images</h2>\n<p>There are three ways:</p>\n");
    c += list({QStringLiteral("<b>Select Files</b> &mdash; single image files."),
               QStringLiteral("<b>Select Folder</b> &mdash; all images of a folder."),
               QStringLiteral("<b>Drag and drop</b> &mdash; images or folders onto the drop zone.")});
    c += tip(QStringLiteral("Images put straight into the input folder through the file manager appear after the "
                            "job folder is selected again."));
    c += QStringLiteral(
        "<h2>Folder Buttons</h2>\n"
        "<p>The folder shortcut buttons become active once a job folder is selected and open their folder in "
        "the file manager:</p>\n");
    c += list({QStringLiteral("<b>Open Input</b>"), QStringLiteral("<b>Open Renamed/Resized</b>"),
               QStringLiteral("<b>Open Cropped</b>"), QStringLiteral("<b>Open Logs</b>"),
               QStringLiteral("<b>View Last Log</b> &mdash; opens the most recent run log."),
               QStringLiteral("<b>Clear Logs</b> &mdash; deletes all run logs from the logs folder.")});
    // "Four" is plain text as well: adding or removing a run button in the list below means
    // changing it here.
    c += QStringLiteral(
        "<h2>Running Functions</h2>\n<p>Check the functions you want, then use one of four buttons:</p>\n");
    c += list({QStringLiteral("<b>Process (Full Pipeline)</b> &mdash; checks and runs both Rename and Resize and "
                              "Crop."),
               QStringLiteral("<b>Run Selected Steps</b> &mdash; runs only the checked steps."),
               QStringLiteral("<b>Stop</b> &mdash; stops after the current step."),
               QStringLiteral("<b>Resume</b> &mdash; resumes an interrupted run.")});
    c += QStringLiteral(
        "<p>Below the run buttons are the list of images in the input folder, a status bar with the progress and "
        "an <b>Error Queue</b> of the errors met. Errors are also written to the log files.</p>\n"
        "<h2>Background Removal and Crop2 (Online Services)</h2>\n"
        "<p>These two functions use online services and need an internet connection. They can run before or "
        "after the other steps.</p>\n");
    // The items follow the order of work: the source is chosen, Remove BG fills bg_png and
    // bg_white, and Crop2 then reads those two folders.
    c += list({QStringLiteral("<b>BG Source</b> chooses whether Remove BG reads from input or renamed_resized."),
               QStringLiteral("<b>Remove BG</b> sends the images to the online background-removal service; the "
                              "results come back into bg_png and bg_white."),
               QStringLiteral("<b>Crop2</b> crops the background-removed images through the online crop service, "
                              "reading bg_png and bg_white and writing Final bg_png and Final bg_white.")});
    c += QStringLiteral(
        "<h2>Designated Folder Summary</h2>\n<p>Each function reads from and writes to fixed folders:</p>\n");
    // Marker for the online rows of the next table. Its leading space lets it join straight onto a
    // cell text: "bg_png + bg_white" becomes "bg_png + bg_white (online service)", with the
    // bracketed part in italics.
    const QString online = QStringLiteral(" <i>(online service)</i>");
    // Three headers but two widths: the lookup for the third runs past the end and yields an empty
    // string, so that column gets no width attribute. Leaving out the last field keeps bold_first
    // at false, so the function names stay in normal weight, unlike the folder names in the
    // earlier table.
    c += table({{QStringLiteral("Function"), QStringLiteral("Reads from"), QStringLiteral("Results go to")},
                {QStringLiteral("35%"), QStringLiteral("25%")},
                {{QStringLiteral("Rename and Resize"), QStringLiteral("input"), QStringLiteral("renamed_resized")},
                 {QStringLiteral("Rename Only"), QStringLiteral("input"), QStringLiteral("renamed_only")},
                 {QStringLiteral("Resize Only"), QStringLiteral("input"), QStringLiteral("resized")},
                 {QStringLiteral("Rename and Resize + Crop"), QStringLiteral("input"),
                  QStringLiteral("renamed_resized + cropped")},
                 {QStringLiteral("Remove BG"), QStringLiteral("input or renamed_resized"),
                  QStringLiteral("bg_png + bg_white") + online},
                 {QStringLiteral("Crop2"), QStringLiteral("bg_png + bg_white"),
                  QStringLiteral("Final bg_png + Final bg_white") + online}},
                10});
    c += QStringLiteral("<h2>Steps &mdash; Rename and Resize</h2>\n");
    // The ol element numbers the steps, so none is typed and a step can be inserted without
    // renumbering. The third item holds its own line break and grey example: in IMG_7899-100.jpg
    // the part after the hyphen, 100, is the lot number.
    c += ordered_list({QStringLiteral("Select the job folder."), QStringLiteral("Add images to input."),
                       QStringLiteral("Open the input folder and add the lot number to the first image of each "
                                      "lot.<br><span style=\"color:#555;\">Example: IMG_7899-100.jpg, where 100 is "
                                      "the lot number.</span>"),
                       QStringLiteral("Check <b>Rename &amp; Resize</b>."),
                       QStringLiteral("Click <b>Run Selected Steps</b>."),
                       QStringLiteral("The results appear in the renamed_resized folder.")});
    c += QStringLiteral("<h2>Steps &mdash; Background Removal</h2>\n");
    c += ordered_list({QStringLiteral("Select the job folder."), QStringLiteral("Add images to input."),
                       QStringLiteral("Set <b>BG Source</b> to input."),
                       QStringLiteral("Click <b>Remove BG</b> and wait for it to finish."),
                       QStringLiteral("The bg_white and bg_png folders are created."),
                       QStringLiteral("Click <b>Crop2</b> to crop the results."),
                       QStringLiteral("The cropped files appear in the Final folders."),
                       QStringLiteral("Use the file manager to copy or use the Final folders' contents.")});
    c += QStringLiteral("<h2>Steps &mdash; Rename Only / Resize Only</h2>\n");
    c += list({QStringLiteral("<b>Rename Only</b> takes the same steps as Rename and Resize; the results go to the "
                              "renamed_only folder."),
               QStringLiteral("<b>Resize Only</b> takes the same steps without marking or renaming any image "
                              "beforehand.")});
    // The number of tools is written out here and must match the four links that follow.
    c += QStringLiteral(
        "<h2>Advanced Tools</h2>\n<p>The right-hand panel of the launcher holds four more tools:</p>\n");
    // The first argument of help_link() becomes the address after the help scheme, so a misspelt
    // key still compiles and shows only when the link is followed. Each description is joined on
    // outside the link, which leaves just the tool name clickable.
    c += list({help_link(QStringLiteral("advanced_rename"), QStringLiteral("Advanced Rename")) +
                   QStringLiteral(" &mdash; batch rename with pattern-based rules."),
               help_link(QStringLiteral("dir_printer"), QStringLiteral("Directory Printer")) +
                   QStringLiteral(" &mdash; create and export folder listings."),
               help_link(QStringLiteral("image_manager"), QStringLiteral("Image Manager")) +
                   QStringLiteral(" &mdash; the image browser and editor."),
               help_link(QStringLiteral("visual_editor"), QStringLiteral("Visual Editor")) +
                   QStringLiteral(" &mdash; the simple drawing and editing canvas.")});
    c += parent_link(QStringLiteral("getting_started"), QStringLiteral("&larr; Back to Getting Started"));
    // With the default closing gap the bottom index link has its 16 px below it; above it stands
    // the parent link paragraph that ends the content.
    return topic_page(c);
}

}  // namespace help
