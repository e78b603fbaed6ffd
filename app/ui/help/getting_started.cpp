/*
 * Builds the HTML tutorial that takes a new user through a first job. It introduces the processing
 * steps, then follows the job from folder and images through settings, lot marking and the run to
 * the output folders. Short workflows, links to further topics and tips close the page. The text
 * is appended in reading order to one string, with lists, tables and tips coming from shared
 * helpers, and topic_page makes the finished page from it.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"

namespace help {

QString get_getting_started_text() {
    QString c;
    c += QStringLiteral(
        "<h1>Getting Started</h1>\n"
        "<p>Welcome to Morel Image Tool. This guide takes you through your first job from start to finish.</p>\n"
        "<h2>What Morel Image Tool Does</h2>\n"
        "<p>The tool runs batches of product or auction images through a pipeline of steps:</p>\n");
    // These are the separate building blocks of a job. The full pipeline described in step 5
    // covers the first three; background removal is not part of that description, so the two
    // passages have to agree.
    c += list({QStringLiteral("<b>Rename</b> &mdash; gives files consistent names built from the lot numbers you "
                              "supply."),
               QStringLiteral("<b>Resize</b> &mdash; scales images to a target long-edge size (e.g. 1600 px) and "
                              "keeps the aspect ratio."),
               QStringLiteral("<b>Crop</b> &mdash; trims excess whitespace or background around objects, with "
                              "configurable padding."),
               QStringLiteral("<b>Background Removal</b> &mdash; strips backgrounds with an AI model, giving clean "
                              "PNGs and white-background JPGs.")});
    // The closing words promise three ways to add images, so the list that follows has to keep
    // three items or the sentence must change with it.
    c += QStringLiteral(
        "<p>You can run any combination of steps. Nothing ever overwrites the images in your input folder.</p>\n"
        "<h2>Your First Job &mdash; Step by Step</h2>\n"
        "<h2>Step 1 &mdash; Select a Job Folder</h2>\n"
        "<p>Click <b>Select Root Folder</b> at the top of the main screen and choose or create one folder per job "
        "(for example <b>~/AuctionJobs/Sale_June</b>). The tool creates an <b>input</b> subfolder in it, and "
        "other subfolders as each step runs.</p>\n"
        "<h2>Step 2 &mdash; Add Your Images</h2>\n<p>There are three ways:</p>\n");
    c += list({QStringLiteral("Drag and drop image files or a folder onto the drop zone."),
               QStringLiteral("Click <b>Select Files&hellip;</b> to pick single images."),
               QStringLiteral("Click <b>Select Folder&hellip;</b> to import all images of a folder.")});
    c += QStringLiteral(
        "<p>All images are copied into <b>input</b>. The status line at the top shows how many are loaded.</p>\n");
    // Explains why a count can look too low: files placed in the folder by hand do not enter it
    // until the root folder is selected again.
    c += tip(QStringLiteral("Images you put into the input folder by hand through the file manager are counted "
                            "after you click <b>Select Root Folder</b> again."));
    // The defaults of 1600 px and 24 px are written out as text and not read from the settings, so
    // a changed default has to be updated here. In the lot example, IMG_7899.jpg is the first
    // image of lot 100 and becomes IMG_7899-100.jpg; the images after it get no mark of their own
    // and take their names from that number in sequence.
    c += QStringLiteral(
        "<h2>Step 3 &mdash; Choose Your Settings</h2>\n"
        "<p><b>Long Edge Size</b> (default 1600 px) and <b>Crop Pad</b> (default 24 px), at the top of the screen, "
        "apply to the Resize and the Crop step. When unsure, leave them at their defaults.</p>\n"
        "<h2>Step 4 &mdash; Prepare Images for Renaming (if using Rename)</h2>\n"
        "<p>The tool renames by lot number. Mark where each lot starts by adding a hyphen and the lot number to "
        "the file name of the lot's first image in the input folder: if lot 100 starts at <b>IMG_7899.jpg</b>, "
        "rename it <b>IMG_7899-100.jpg</b>. The number after the hyphen names the rest of that lot in "
        "sequence.</p>\n");
    // Placed directly after step 4 because "this step" refers to it; moved elsewhere, the tip
    // would tell the reader to skip something else.
    c += tip(QStringLiteral("If you are only resizing, skip this step and use <b>Resize Only</b>."));
    c += QStringLiteral("<h2>Step 5 &mdash; Run the Pipeline</h2>\n<p>You have two choices:</p>\n");
    // The second item starts with "Or" and offers the alternative to the first, so their order
    // matters, and the lead-in counts exactly two choices.
    c += list({QStringLiteral("<b>Run Full Pipeline</b> runs Rename and Resize followed by Crop in one go &mdash; "
                              "the most common choice for auction work."),
               QStringLiteral("Or tick single boxes under <b>Processing Options</b> and click <b>Run Selected "
                              "Steps</b>.")});
    c += QStringLiteral(
        "<p>A progress bar and status messages show while it runs. Errors are shown in the <b>Error Queue</b> "
        "and recorded in the <b>logs</b> folder.</p>\n"
        "<h2>Step 6 &mdash; Collect Your Output</h2>\n"
        "<p>The folder buttons open the results in the file manager:</p>\n");
    // Which button applies depends on the run. A full pipeline run leads to the renamed and
    // resized images and to the cropped ones, while a run with Resize Only leads to the
    // resized-only images.
    c += list({QStringLiteral("<b>Open Renamed + Resized</b> &mdash; renamed and resized images."),
               QStringLiteral("<b>Open Resized</b> &mdash; resized-only images."),
               QStringLiteral("<b>Open Cropped</b> &mdash; cropped images.")});
    c += QStringLiteral("<h2>Common First-Job Workflows</h2>\n");
    // Both rows condense the steps above. The first needs the lot numbers from step 4 and then the
    // full pipeline; the second leaves step 4 out and uses the single-box route of step 5. Each
    // row has two cells to match the two headings.
    c += table({{QStringLiteral("Goal"), QStringLiteral("What to do")},
                {QStringLiteral("38%")},
                {{QStringLiteral("Rename and resize auction photos"),
                  QStringLiteral("Add lot numbers to the first images, then click <b>Run Full Pipeline</b>.")},
                 {QStringLiteral("Resize only, no renaming"),
                  QStringLiteral("Tick <b>Resize Only</b>, then click <b>Run Selected Steps</b>.")}},
                14});
    c += QStringLiteral("<h2>Next Steps</h2>\n");
    // Each entry joins a link made from a topic key and a label to a description that stays
    // outside the link. The key selects the page, so a label can be reworded freely but a key
    // cannot.
    c += list({help_link(QStringLiteral("projects_explained"), QStringLiteral("How Projects Work")) +
                   QStringLiteral(" &mdash; folders, steps and the full pipeline in detail."),
               help_link(QStringLiteral("morel_outline"), QStringLiteral("Morel Image Tool Overview")) +
                   QStringLiteral(" &mdash; a reference of every function and button."),
               help_link(QStringLiteral("advanced_tools"), QStringLiteral("Advanced Tools")) +
                   QStringLiteral(" &mdash; Directory Printer, and more."),
               help_link(QStringLiteral("background_removal"), QStringLiteral("Background Removal Guide")) +
                   QStringLiteral(" &mdash; step-by-step guide to background removal and Crop2."),
               help_link(QStringLiteral("troubleshoot"), QStringLiteral("Troubleshooting")) +
                   QStringLiteral(" &mdash; solutions to common problems.")});
    // Skipping existing outputs and resuming a previous run are separate controls, so they get
    // separate tips: one is for running a job again partway through, the other for a run that was
    // interrupted.
    c += tip_lines(QStringLiteral("Quick tips"),
                   {QStringLiteral("Make a new job folder for each auction or batch."),
                    QStringLiteral("Use <b>Skip existing outputs (resume)</b> when re-running a job partway "
                                   "through: files already processed are skipped."),
                    QStringLiteral("Use <b>Resume Previous Run</b> after an interrupted run."),
                    QStringLiteral("The <b>logs</b> folder keeps a record of every run; <b>View Last Log</b> "
                                   "shows it after processing.")});
    // The spacing option is passed explicitly here, while the rename, tools and directory listing
    // pages call topic_page with the body alone.
    return topic_page(c, Gap::Above);
}

}  // namespace help
