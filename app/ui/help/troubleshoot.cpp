/*
 * Builds the troubleshooting page as a run of symptoms, each a heading with a bulleted list of
 * things to check. topic() makes one such block, and the page function appends the blocks under
 * section headings for processing, background removal, the Image Manager and general issues. The
 * help address and the web site come from the version constants, and the contact links use them at
 * the end. Formats, button names and defaults are typed into the text, so a change in the program
 * has to be repeated here.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"
#include "app/core/version.h"

namespace help {

namespace {

// The heading is read as UTF-8 and inserted unescaped, so it may hold entities. It has the same h2
// level as the section headings, which means that only the order on the page shows which section a
// topic belongs to. The bullets pass straight to list() and are read before the call returns, so
// the temporary strings of the caller live long enough.
QString topic(const char* heading, std::initializer_list<QString> bullets) {
    return QStringLiteral("<h2>") + QString::fromUtf8(heading) + QStringLiteral("</h2>\n") + list(bullets);
}

}  // namespace

QString get_troubleshoot_text() {
    const QString mail = QString::fromUtf8(version::HELP_EMAIL);
    const QString site = QString::fromUtf8(version::WEBSITE_URL);
    // This literal already ends with the heading of the first section, so the topics on processing
    // must follow directly. The later sections append their headings on their own.
    QString c = QStringLiteral(
        "<h1>Troubleshooting</h1>\n"
        "<p>Most problems with Morel Image Tool fall into a few categories. Find your symptom below and follow the "
        "steps.</p>\n<h2>Pipeline and Processing Issues</h2>\n");
    // The list of formats is fixed text and not taken from the code that loads images, so a new
    // format has to be added here too.
    c += topic("No images appear after selecting a job folder",
               {QStringLiteral("The <b>input</b> subfolder must hold image files."),
                QStringLiteral("After adding files with the file manager, click <b>Select Root Folder</b> again."),
                QStringLiteral("Supported formats: JPG, JPEG, PNG, TIFF, TIF, BMP and WEBP.")});
    // The bullets go from finding the cause to changing something: the error list and the log come
    // first, then the folder, and the skip option last, since it can leave files untouched by a
    // run.
    c += topic("Output folder is empty after running",
               {QStringLiteral("The <b>Error Queue</b> at the bottom of the main screen lists errors during and "
                               "after processing."),
                QStringLiteral("<b>View Last Log</b> opens the run log with the failed files and the reasons."),
                QStringLiteral("The job folder must be writable: use a folder under your documents rather than a "
                               "system folder."),
                QStringLiteral("With <b>Skip existing outputs (resume)</b> checked, files already in the output "
                               "folder are skipped; uncheck it and re-run to overwrite them.")});
    c += topic("Some images processed but others are missing from output",
               {QStringLiteral("Look for error entries in the run log."),
                QStringLiteral("Corrupt or truncated files cannot be processed; open them in the Image Manager or "
                               "another viewer to check."),
                QStringLiteral("Very long or unusual file names can cause trouble; clean them first with "
                               "<b>Advanced Rename &rarr; Sanitize filenames</b>.")});
    // Together these bullets give the rules for marking lots: the number follows a hyphen, must be
    // numeric, and does not reach back to images before the first mark. In IMG_001-100.jpg the 001
    // belongs to the name and 100 is the lot. File order therefore matters, which is why the last
    // bullet deals with sorting.
    c += topic("Renaming is not working as expected",
               {QStringLiteral("Put the lot number on the first image of each lot as a hyphen-separated suffix, e.g. "
                               "<b>IMG_001-100.jpg</b> for lot 100."),
                QStringLiteral("Images before the first marked image get no lot and are not renamed."),
                QStringLiteral("Lot numbers must be numeric; text after the hyphen that is not a number is not "
                               "recognised."),
                QStringLiteral("File names must sort in the right order (IMG_9 sorts before IMG_10); otherwise use "
                               "the sort-by-modified-time option, or rename to a padded sequence first with Advanced "
                               "Rename.")});
    c += topic("Processing stops partway through",
               {QStringLiteral("<b>Resume Previous Run</b> continues where processing stopped; progress is recorded, "
                               "so completed files are not repeated."),
                QStringLiteral("If that fails, the Error Queue and the logs show the cause."),
                QStringLiteral("On very large batches, make sure the computer does not go to sleep (power "
                               "settings).")});
    c += QStringLiteral("<h2>Background Removal Issues</h2>\n");
    // The second and third bullets separate two places that offer the function: a single image in
    // the Image Manager goes through the browser, while the button on the main screen reports
    // through the Error Queue and the log.
    c += topic("Remove BG or Crop2 button does nothing / shows an error",
               {QStringLiteral("An internet connection is needed: Remove BG and Crop2 are online services and cannot "
                               "run offline."),
                QStringLiteral("For a single image in the Image Manager, <b>Open Remove BG Online</b> on the AI tab "
                               "opens the product web site in your browser for uploading and processing."),
                QStringLiteral("For the main screen's Remove BG button, the Error Queue and the run log (<b>View Last "
                               "Log</b>) give the message.")});
    c += topic("Remove BG produces poor results (ragged edges, missing parts)",
               {QStringLiteral("Clear separation between object and background works best; plain, uniform "
                               "backgrounds (white, grey, neutral) give the best results."),
                QStringLiteral("Very fine details (fur, hair, transparent glass) vary."),
                QStringLiteral("Running on resized images (after Rename &amp; Resize) rather than on the "
                               "full-resolution camera files can help.")});
    // The skip option gets the opposite advice from the topic on empty output folders. There it is
    // unchecked to overwrite old results; here it is ticked, so that a second run leaves finished
    // images alone.
    c += topic("Remove BG is slow or times out",
               {QStringLiteral("Speed depends on your connection and the number of images; a slow or unstable "
                               "connection slows upload and processing."),
                QStringLiteral("After a timeout, tick <b>Skip existing outputs (resume)</b> and re-run, so that "
                               "completed images are skipped.")});
    // The default of 24 px is written into the sentence and not read from a setting. The
    // non-breaking space entity keeps the number and its unit on one line.
    c += topic("Crop2 is not cropping tightly enough (or too tightly)",
               {QStringLiteral("Adjust <b>Crop Pad</b> at the top of the main screen (default 24&nbsp;px): smaller "
                               "crops closer, larger leaves more space."),
                QStringLiteral("Crop2 reads from the bg_png and bg_white folders; if they are empty, run <b>Remove "
                               "BG</b> first.")});
    c += QStringLiteral("<h2>Image Manager Issues</h2>\n");
    // Menu paths repeat the labels of the application by hand, with arrows and ellipses as
    // entities, so a renamed menu entry needs a change here.
    c += topic("Image Manager is not showing my folders or images",
               {QStringLiteral("Check the top-level folder with <b>Set Library Root&hellip;</b>."),
                QStringLiteral("<b>Refresh Folders</b> in the toolbar rescans the library root."),
                QStringLiteral("A missing folder may be marked No-Scan; review and clear it under <b>Folders &rarr; "
                               "Manage No-Scan Folders&hellip;</b>."),
                QStringLiteral("<b>Include subfolders</b> must be checked to see images in subfolders of the library "
                               "root.")});
    // A topic with one bullet takes the same path as the others and yields a list with a single
    // item.
    c += topic("Thumbnails look wrong or show the old version of an image",
               {QStringLiteral("Use <b>Tools &rarr; Clear Thumbnail Cache</b>; thumbnails are made again the next "
                               "time folders are opened.")});
    c += topic("Edits in the Image Manager are not saving",
               {QStringLiteral("Editor changes reach the disk only through <b>Apply</b> at the bottom of the editing "
                               "panel."),
                QStringLiteral("Cancel, or switching images without Apply, discards pending changes.")});
    c += QStringLiteral("<h2>General Issues</h2>\n");
    c += topic("Morel Image Tool is running slowly",
               {QStringLiteral("Close other applications to free memory and processor time.")});
    c += topic("A feature mentioned in Help does not appear in the application",
               {QStringLiteral("Make sure you have the latest version, through <b>Help &rarr; Check for "
                               "Updates</b> in the Image Manager or the product web site.")});
    // The literal and the contact list are joined first and then appended as one piece. The mail
    // address is used twice, as the link target and as the visible text. The site link keeps the
    // full address as its target but shows the shorter result of site_host(), which falls back to
    // the full text when no host can be read from it.
    c += QStringLiteral(
             "<h2>Where to Find Logs</h2>\n"
             "<p>Every processing run writes a log file into the <b>logs</b> subfolder of the job folder. <b>View "
             "Last Log</b> on the main screen opens the most recent one, and <b>Open Logs</b> browses them all. Logs "
             "record the processed files, the errors and the timing.</p>\n"
             "<h2>Still Need Help?</h2>\n<p>If your problem is not listed here, get in touch:</p>\n") +
         list({QStringLiteral("E-mail: <a href=\"mailto:") + mail + QStringLiteral("\">") + mail +
                   QStringLiteral("</a>"),
               QStringLiteral("<a href=\"") + site + QStringLiteral("\">") + site_host() +
                   QStringLiteral("</a> &mdash; the latest documentation and updates.")});
    // The content ends with a list and has no parent link, so the bottom index link takes its 16
    // px above it.
    return topic_page(c, Gap::Above);
}

}  // namespace help
