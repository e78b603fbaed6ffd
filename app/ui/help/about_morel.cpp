/*
 * Produces the help page about the application itself as HTML, with all its wording fixed except
 * the host name of the online service, which is asked for whenever the page is built.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"

namespace help {

// Unlike a page with a name constant, this one has its title inside the literal and adds no back
// link of its own. The folder names, the pipeline steps and the example size of 1600 px are plain
// text too, so they do not follow changes made elsewhere in the program.
QString get_about_morel_text() {
    // The text is split in two only to let site_host() in. The spaces around the host belong to
    // the literals, one after "service on" and one before "that gives", so the host should bring
    // none. It is inserted unescaped, as part of the HTML.
    return QStringLiteral(
        "<h2>About Morel Image Tool</h2>\n"
        "<p>Morel Image Tool is a desktop utility for photographers, auction houses, resellers and anyone who "
        "processes large batches of product images. It brings the whole image-preparation pipeline into one "
        "interface.</p>\n"
        "<h3>What It Does</h3>\n<ul>\n"
        "<li><b>Rename</b> &mdash; consistent, structured names across hundreds of files at once, built from lot "
        "numbers.</li>\n"
        "<li><b>Resize</b> &mdash; to a target long-edge size (e.g. 1600 px), keeping the aspect ratio, for sharp, "
        "web-ready output.</li>\n"
        "<li><b>Crop</b> &mdash; trims excess whitespace or background around objects, with configurable padding "
        "so nothing is clipped.</li>\n"
        "<li><b>Background Removal</b> &mdash; an online service on ") +
           site_host() +
           QStringLiteral(" that gives transparent PNGs "
        "and white-background JPGs for auction listings and catalogues. It needs an internet connection; single "
        "images can also be sent from the Image Manager's AI tab.</li>\n"
        "<li><b>Crop2</b> &mdash; a second crop pass after background removal that trims the remaining space of "
        "background-removed images into the Final output folders; an online service.</li>\n"
        "</ul>\n"
        "<h3>How It Is Organised</h3>\n"
        "<p>Every job works from a Project Root folder in which the tool creates and manages its subfolders: "
        "input/, renamed_resized/, cropped/, bg_white/, bg_png/, Final/ and logs/. Nothing overwrites your "
        "source images, and the output of every stage stays separate and traceable.</p>\n"
        "<h3>Advanced Tools</h3>\n"
        "<p>The right-hand sidebar gives quick access to the Advanced Rename dialog (rule-based batch renaming), "
        "the Directory Printer (folder listings), the Image Manager (browsing and editing your photo library) and "
        "the Visual Editor (direct image work).</p>\n"
        "<h3>Designed for Batch Work</h3>\n"
        "<p>Drop a folder of raw images in, set the options once and run. The pipeline handles rename, resize and "
        "crop in sequence, and the resume and skip-existing options make a re-run partway through safe.</p>\n");
}

}  // namespace help
