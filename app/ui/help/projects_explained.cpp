/*
 * Builds the help page that explains the job folder workflow from choosing the folder to
 * collecting the final images. One string is extended section by section, so the source reads in
 * page order, and topic_page() wraps it at the end. Tables carry the facts about folders,
 * functions and buttons, while numbered lists carry the procedures. The same folder names recur in
 * the tables, the steps and the tips, so renaming one means searching the whole function.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"

namespace help {

QString get_projects_explained_text() {
    // Declared ahead of the page text because two tables and the closing step list append it. The
    // leading space lets it follow a full stop or a folder name directly.
    const QString online = QStringLiteral(" <i>(online service)</i>");
    QString c = QStringLiteral(
        "<h1>How Projects Work</h1>\n"
        "<p>Morel Image Tool is built around a job folder workflow: every job gets its own folder, and the program "
        "organises what is inside it. This page explains the workflow from start to finish.</p>\n"
        "<h2>The Job Folder</h2>\n"
        "<p>Before anything else, select or create a <b>Default Job Folder</b>, the job's working directory. The "
        "program creates subfolders in it as each function runs:</p>\n");
    // The margin of 14 equals the default but has to be written, because bold_first comes after it
    // and the fields are filled by position. The online marker goes after the full stop: "When
    // Remove BG runs." turns into "When Remove BG runs. (online service)".
    c += table({{QStringLiteral("Subfolder"), QStringLiteral("Created by")},
                {QStringLiteral("35%")},
                {{QStringLiteral("input"), QStringLiteral("When the job folder is selected; all source images go here.")},
                 {QStringLiteral("renamed_resized"), QStringLiteral("When Rename &amp; Resize runs.")},
                 {QStringLiteral("renamed_only"), QStringLiteral("When Rename Only runs.")},
                 {QStringLiteral("resized"), QStringLiteral("When Resize Only runs.")},
                 {QStringLiteral("cropped"), QStringLiteral("When Crop runs.")},
                 {QStringLiteral("bg_white / bg_png"), QStringLiteral("When Remove BG runs.") + online},
                 {QStringLiteral("Final/bg_white &amp; Final/bg_png"),
                  QStringLiteral("When Crop2 runs after background removal.") + online},
                 {QStringLiteral("logs"), QStringLiteral("Automatically; stores run logs and error records.")}},
                14,
                true});
    // The four ways are both counted and named within this one paragraph, so a new way changes the
    // number as well as the sentence.
    c += QStringLiteral(
        "<h2>Adding Images to a Job</h2>\n"
        "<p>Once a job folder is selected, add source images in any of four ways: <b>Select Files</b> (single "
        "files), <b>Select Folder</b> (all images of a folder), drag and drop of images or folders onto the drop "
        "zone, or copying them into the input folder with the file manager.</p>\n");
    // Applies to the last of the four ways, copying by hand, where the text ties the refresh to
    // selecting the job folder again.
    c += tip(QStringLiteral("After copying files into the input folder with the file manager, select the job folder again "
                            "so that the program refreshes and shows the new files."));
    c += QStringLiteral(
        "<h2>Folder Access Buttons</h2>\n"
        "<p>The folder buttons become active once a job folder is selected and the subfolder exists; each opens its "
        "folder in the file manager:</p>\n");
    c += list({QStringLiteral("<b>Open Input</b>"), QStringLiteral("<b>Open Renamed/Resized</b>"),
               QStringLiteral("<b>Open Cropped</b>"), QStringLiteral("<b>Open Logs</b>"),
               QStringLiteral("<b>View Last Log</b> &mdash; opens the most recent run log."),
               QStringLiteral("<b>Clear Logs</b> &mdash; deletes all run logs of the logs folder.")});
    c += QStringLiteral(
        "<h2>Processing Functions</h2>\n"
        "<p>Choose operations with the check boxes and start them with the run buttons below them.</p>\n");
    // The last row describes an option, not an operation. The 35% first column is the same in the
    // three two-column tables of this page, which keeps their second columns starting at the same
    // place.
    c += table({{QStringLiteral("Function"), QStringLiteral("What it does")},
                {QStringLiteral("35%")},
                {{QStringLiteral("Rename &amp; Resize"),
                  QStringLiteral("Renames and resizes in one step; the most common workflow.")},
                 {QStringLiteral("Rename Only"), QStringLiteral("Renames without resizing.")},
                 {QStringLiteral("Resize Only"), QStringLiteral("Resizes without renaming; no lot-number preparation.")},
                 {QStringLiteral("Crop"), QStringLiteral("Crops whitespace from the images after renaming or resizing.")},
                 {QStringLiteral("Skip existing outputs"),
                  QStringLiteral("Files already processed are skipped rather than overwritten.")}},
                14,
                true});
    c += QStringLiteral("<h2>Run Buttons</h2>\n");
    // Adjacent literals inside one QStringLiteral join at compile time, so the first description
    // is a single cell. The space before the closing quote keeps "step" and "selection" apart.
    c += table({{QStringLiteral("Button"), QStringLiteral("What it does")},
                {QStringLiteral("35%")},
                {{QStringLiteral("Process (Full Pipeline)"),
                  QStringLiteral("Selects and runs Rename &amp; Resize and Crop together, with no manual step "
                                 "selection.")},
                 {QStringLiteral("Run Selected Steps"), QStringLiteral("Runs only the checked steps.")},
                 {QStringLiteral("Stop"), QStringLiteral("Stops after the current step completes.")},
                 {QStringLiteral("Resume"), QStringLiteral("Resumes an interrupted run.")}},
                14,
                true});
    c += QStringLiteral(
        "<p>A status panel shows the progress, the <b>Error Queue</b> lists the errors met, and the log files keep "
        "the full details.</p>\n"
        "<h2>Step-by-Step Workflows</h2>\n"
        "<h2>Rename and Resize</h2>\n");
    // Only the first image of a lot is marked: IMG_7899-100.jpg starts lot 100, the number after
    // the hyphen. The inline style on the span sets the file name in monospace without affecting
    // the rest of the item.
    c += ordered_list({QStringLiteral("Select the job folder."), QStringLiteral("Add images to the input folder."),
                       QStringLiteral("Open the input folder and add the lot number to the first image of each lot: "
                                      "<span style=\"font-family:monospace; color:#555;\">IMG_7899-100.jpg</span> "
                                      "(100 is the lot number)."),
                       QStringLiteral("Check <b>Rename &amp; Resize</b>."),
                       QStringLiteral("Click <b>Run Selected Steps</b>."),
                       QStringLiteral("The results appear in the renamed_resized folder.")});
    // Rename Only and Resize Only are described by their difference from the list above: another
    // result folder and, for Resize Only, no lot-number step. Changing the steps of that list
    // therefore changes what these sentences mean.
    c += QStringLiteral(
        "<h2>Rename Only</h2>\n<p>The same steps; the results go to renamed_only.</p>\n"
        "<h2>Resize Only</h2>\n<p>The same steps without the lot-number preparation; the results go to "
        "resized.</p>\n"
        "<h2>Background Removal (Online Service)</h2>\n"
        "<p>Background removal and Crop2 run as online services and need an internet connection. They can run on "
        "their own or after Rename &amp; Resize.</p>\n");
    // BG Source picks the folder to read, Remove BG writes bg_white and bg_png, and Crop2 turns
    // those into the Final folders. The two button steps must stay in this order, since the second
    // works on the results of the first.
    c += ordered_list({QStringLiteral("Select the job folder."), QStringLiteral("Add images to the input folder."),
                       QStringLiteral("Set <b>BG Source</b> to input or renamed_resized."),
                       QStringLiteral("Click <b>Remove BG</b>: the images go to the online service and the results "
                                      "come back into bg_white and bg_png."),
                       QStringLiteral("Click <b>Crop2</b> to crop the results with the online service."),
                       QStringLiteral("The cropped results appear in Final/bg_white and Final/bg_png."),
                       QStringLiteral("Copy the results out of the Final folders with the file manager.")});
    c += tip(QStringLiteral("Remove BG and Crop2 need no Rename &amp; Resize first: they work on raw input images "
                            "or on renamed and resized ones."));
    c += QStringLiteral("<h2>Where Each Function Reads and Writes</h2>\n");
    // The last two fields are left out, so the defaults apply: 14 px below the table and no bold
    // first column. Two widths serve three headers, which leaves the third column without a width
    // attribute.
    c += table({{QStringLiteral("Function"), QStringLiteral("Reads from"), QStringLiteral("Results go to")},
                {QStringLiteral("35%"), QStringLiteral("28%")},
                {{QStringLiteral("Rename &amp; Resize"), QStringLiteral("input"), QStringLiteral("renamed_resized")},
                 {QStringLiteral("Rename Only"), QStringLiteral("input"), QStringLiteral("renamed_only")},
                 {QStringLiteral("Resize Only"), QStringLiteral("input"), QStringLiteral("resized")},
                 {QStringLiteral("Rename &amp; Resize + Crop"), QStringLiteral("input"),
                  QStringLiteral("renamed_resized + cropped")},
                 {QStringLiteral("Remove BG"), QStringLiteral("input or renamed_resized"),
                  QStringLiteral("bg_white + bg_png") + online},
                 {QStringLiteral("Crop2"), QStringLiteral("bg_white + bg_png"),
                  QStringLiteral("Final/bg_white + Final/bg_png") + online}}});
    c += QStringLiteral(
        "<h2>Typical Full Workflow</h2>\n"
        "<p>Most auction jobs follow this sequence; skip what you do not need:</p>\n");
    // The marker is joined on before ordered_list() is called, so it lands inside the same li
    // element as its step. Only the two online steps, the fourth and fifth, carry it.
    c += ordered_list({QStringLiteral("Select the job folder."), QStringLiteral("Load images into input."),
                       QStringLiteral("Run <b>Rename &amp; Resize</b>."),
                       QStringLiteral("Run <b>Remove BG</b>.") + online, QStringLiteral("Run <b>Crop2</b>.") + online,
                       QStringLiteral("Use the final images from the Final folders.")});
    // tip_lines() puts a line break and a bullet in front of each line itself, so the lines passed
    // here begin with plain text.
    c += tip_lines(QStringLiteral("Tips"),
                   {QStringLiteral("Use a new job folder for each auction or catalogue job."),
                    QStringLiteral("Check <b>Skip existing outputs</b> when re-running a step, so that processed "
                                   "files are not overwritten."),
                    QStringLiteral("When files are missing from the output folders, look at the Error Queue and the "
                                   "logs.")});
    c += parent_link(QStringLiteral("getting_started"), QStringLiteral("&larr; Back to Getting Started"));
    // Has to follow the last append: topic_page() builds a new string from the content as it
    // stands, and later additions to c would not reach it.
    return topic_page(c);
}

}  // namespace help
