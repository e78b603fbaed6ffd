/*
 * Builds the reference page for the Image Manager's editing panel, tab by tab and then the three
 * buttons below them. two_col gives the tables a common shape, while sliders and workflow notes
 * are written as paragraphs, lists and tips between them. The body depends on a launcher flag and
 * on the host from site_host, which is read while the page is being built.
 * get_image_manager_view_edit_text asks for the launcher's variant and passes it through
 * topic_page.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"

namespace help {

namespace {

// Sets up a table with two headers and a width for the first column only; the second has none of
// its own. The caller chooses the width to suit its labels, from 20% for the short button names at
// the end to 38% for names such as "Rotate Right 90&deg;". The last two values are fixed here, so
// the tables of this page change together. Each row must have two cells.
Table two_col(const QString& first, const QString& second, const QString& width, QList<QStringList> rows) {
    return {{first, second}, {width}, std::move(rows), 14, true};
}

}  // namespace

// Returns the body without topic_page. `launcher` changes two places: the extra sentence about the
// main screen's Remove BG button and the link back at the end. With false, the text mentions
// neither, and the rest is the same.
QString image_manager_view_edit_content(bool launcher) {
    // The header texts are held once because five of the six tables below use them; the Tuning
    // table has headers of its own.
    const QString button = QStringLiteral("Button");
    const QString does = QStringLiteral("What it does");
    QString c = QStringLiteral(
        "<h1>Image Manager &mdash; View and Edit Images</h1>\n"
        "<p>Opening an image in the Image Manager shows the editing panel on the right side of the screen, in four "
        "tabs: <b>Basic Fixes</b>, <b>Tuning</b>, <b>Tools</b> and <b>AI</b>. Three buttons stay visible at its "
        "bottom: <b>Apply</b>, <b>Cancel</b> and <b>Undo</b>.</p>\n");
    // Placed before the tabs because the later sections rely on it: edits are pending until Apply.
    // The crop tip and the table of the three buttons repeat the same rule, so a change in how
    // saving works means changing all three. The <br> makes the line break in the box; the newline
    // after it only keeps the markup readable.
    c += tip(QStringLiteral("<b>Important &mdash; how Apply works</b><br>\nChanges are <b>not saved to disk</b> until "
                            "you click Apply. Try any combination of edits, then commit them with Apply, discard "
                            "them with Cancel, or step back one change at a time with Undo."));
    c += QStringLiteral(
        "<!-- ==================== BASIC FIXES ==================== -->\n"
        "<h2>Tab 1 &mdash; Basic Fixes</h2>\n"
        "<p>One-click automatic corrections; a good starting point before the Tuning sliders.</p>\n");
    c += table(two_col(button, does, QStringLiteral("38%"),
                       {{QStringLiteral("I'm Feeling Lucky"),
                         QStringLiteral("Automatic all-in-one enhancement of contrast, colour and exposure; a good "
                                        "first try.")},
                        {QStringLiteral("Auto Contrast"), QStringLiteral("Adjusts contrast for a better tonal range.")},
                        {QStringLiteral("Auto Color"), QStringLiteral("Corrects colour cast and balance.")},
                        {QStringLiteral("Sharpen (Light)"),
                         QStringLiteral("A light sharpening pass for edge detail, best after other corrections.")},
                        {QStringLiteral("Auto Levels"),
                         QStringLiteral("Stretches the tonal range by setting black and white points.")},
                        {QStringLiteral("Auto White Balance"),
                         QStringLiteral("Removes colour casts from different lighting.")}}));
    // This literal finishes Basic Fixes and also opens Tuning. Anything added to Basic Fixes has
    // to go above the TUNING marker, or it appears under the wrong tab. The ranges differ:
    // Highlight Recovery runs from 0 to 100, so its 0 is one end of the slider, while the other
    // two run from -100 to +100 with 0 in the middle.
    c += QStringLiteral(
        "<p><b>Fill Light slider</b> &mdash; brightens shadow areas without affecting highlights. Range -100 to "
        "+100; the <b>0</b> button resets.</p>\n"
        "<p><b>Highlight Recovery slider</b> &mdash; recovers detail in overexposed areas. Range 0 to 100; the "
        "<b>0</b> button resets.</p>\n"
        "<p><b>Straighten slider</b> &mdash; rotates the image slightly to correct a crooked horizon. Range -100 to "
        "+100; the <b>0</b> button resets to no rotation.</p>\n"
        "<!-- ==================== TUNING ==================== -->\n"
        "<h2>Tab 2 &mdash; Tuning</h2>\n"
        "<p>Fine sliders for manual adjustment, all from -100 to +100 with 0 as the neutral centre. Dragging "
        "previews, releasing commits. <b>Reset Tuning</b> returns all sliders to zero.</p>\n");
    // Each description gives the direction of the slider where it matters, because the paragraph
    // above states the common range of -100 to +100 and only the meaning of the two ends differs.
    // Saturation at -100, for example, is black and white.
    c += table(two_col(QStringLiteral("Slider"), QStringLiteral("What it adjusts"), QStringLiteral("28%"),
                       {{QStringLiteral("Exposure"),
                         QStringLiteral("Overall brightness; positive is brighter, negative darker.")},
                        {QStringLiteral("Highlights"),
                         QStringLiteral("Bright areas only; pull left to recover overexposed highlights.")},
                        {QStringLiteral("Shadows"), QStringLiteral("Dark areas only; push right to lift shadow detail.")},
                        {QStringLiteral("Contrast"), QStringLiteral("The difference between light and dark areas.")},
                        {QStringLiteral("Saturation"), QStringLiteral("Colour intensity; -100 gives black and white.")},
                        {QStringLiteral("Temperature"), QStringLiteral("Warm when positive, cool when negative.")},
                        {QStringLiteral("Tint"), QStringLiteral("Green/magenta balance, for artificial light.")}}));
    c += QStringLiteral(
        "<!-- ==================== TOOLS ==================== -->\n"
        "<h2>Tab 3 &mdash; Tools</h2>\n"
        "<h2>Crop</h2>\n<p>Crop keeps a rectangular area and discards the rest.</p>\n");
    // The entries follow the order of use: preset, drag, check the size, confirm. They must stay
    // in that order even though they are separate strings.
    c += list({QStringLiteral("Choose a <b>Preset</b> aspect ratio: Free, 1:1, 4:3 or 16:9."),
               QStringLiteral("Click <b>Start Crop (Drag on Image)</b> and drag a rectangle on the image."),
               QStringLiteral("The <b>Crop:</b> label shows the current selection size in pixels."),
               QStringLiteral("<b>Apply Crop</b> confirms; <b>Cancel Crop</b> discards.")});
    // Separates two buttons with similar names: Apply Crop only adds the crop to the edit session,
    // and the main Apply writes the file. A reader who stops after Apply Crop has nothing saved
    // yet.
    c += tip(QStringLiteral("Apply Crop commits the crop to the edit session; you still need to click the main "
                            "<b>Apply</b> button at the bottom to save it."));
    c += QStringLiteral("<h2>Rotate / Flip</h2>\n");
    c += table(two_col(button, does, QStringLiteral("38%"),
                       {{QStringLiteral("Rotate Left 90&deg;"), QStringLiteral("Rotates 90 degrees counter-clockwise.")},
                        {QStringLiteral("Rotate Right 90&deg;"), QStringLiteral("Rotates 90 degrees clockwise.")},
                        {QStringLiteral("Flip Horizontal"), QStringLiteral("Mirrors left to right.")},
                        {QStringLiteral("Flip Vertical"), QStringLiteral("Mirrors top to bottom.")}}));
    c += QStringLiteral("<h2>Quick Enhance (Optional)</h2>\n");
    // One row, so the double braces matter: the outer pair is the list of rows and the inner pair
    // the two cells.
    c += table(two_col(button, does, QStringLiteral("38%"),
                       {{QStringLiteral("De-blur (Light)"),
                         QStringLiteral("A light sharpening pass for soft or slightly blurred images.")}}));
    c += QStringLiteral(
        "<h2>Text / Watermark</h2>\n"
        "<p>Type text into the field and click <b>Apply Text</b> to stamp a caption or watermark on the image. The "
        "text is placed in the bottom-right corner.</p>\n"
        "<!-- ==================== AI ==================== -->\n"
        "<h2>Tab 4 &mdash; AI (Optional)</h2>\n"
        "<p>AI enhancements take longer than the other tools, as they use a machine-learning model.</p>\n");
    // Built ahead of the table because this cell is the only one whose text depends on the host
    // and on the flag. The table below then takes it as an ordinary cell.
    QString remove_bg = QStringLiteral("Opens ") + site_host() +
                        QStringLiteral(" in your browser, where images are uploaded and their backgrounds removed "
                                       "by the online service.");
    // The added sentence starts with a space, since the text before it ends in a full stop. With
    // `launcher` true the cell holds two sentences; with false it holds the first only, as the
    // button named here belongs to the launcher's main screen.
    if (launcher)
        remove_bg += QStringLiteral(" For bulk background removal across a whole job, use the <b>Remove BG</b> "
                                    "button of the main screen.");
    c += table(two_col(button, does, QStringLiteral("38%"),
                       {{QStringLiteral("De-noise (Light)"),
                         QStringLiteral("Reduces digital noise and grain with an AI model; best on photos taken in "
                                        "low light.")},
                        {QStringLiteral("Upscale 2x"),
                         QStringLiteral("Doubles the image resolution with AI upscaling; for small images to be "
                                        "printed or shown larger.")},
                        {QStringLiteral("Open Remove BG Online"), remove_bg}}));
    c += tip(QStringLiteral("<b>Open Remove BG Online</b> opens the product web site in your browser for uploading "
                            "and processing images."));
    c += QStringLiteral(
        "<!-- ==================== APPLY ==================== -->\n"
        "<h2>Apply, Cancel and Undo</h2>\n"
        "<p>The three buttons sit at the bottom of the panel and stay visible whatever tab is active.</p>\n");
    // The first column is narrowed to 20% because the labels are single words, which leaves more
    // room for the descriptions. Cancel goes back to the last Apply, while Undo goes back one
    // change, so the two texts are not interchangeable.
    c += table(two_col(button, does, QStringLiteral("20%"),
                       {{QStringLiteral("Apply"),
                         QStringLiteral("Saves all pending changes to the image file; the only action that writes "
                                        "to disk.")},
                        {QStringLiteral("Cancel"),
                         QStringLiteral("Discards all pending changes since the last Apply; the image returns to "
                                        "its last saved state.")},
                        {QStringLiteral("Undo"),
                         QStringLiteral("Steps back one change at a time within the current edit session.")}}));
    c += tip(QStringLiteral("Apply, Cancel and Undo are greyed out while there are no pending changes."));
    // The overview links to this topic and this link leads back to it, so the reader can go both
    // ways. It is left out with `launcher` false, and the page then ends with the tip.
    if (launcher) c += parent_link(QStringLiteral("image_manager"), QStringLiteral("&larr; Back to Image Manager"));
    return c;
}

// Asks for the launcher's variant, so both the Remove BG sentence and the link back are present in
// the result.
QString get_image_manager_view_edit_text() {
    return topic_page(image_manager_view_edit_content(true));
}

}  // namespace help
