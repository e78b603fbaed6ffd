/*
 * Builds the help page for the image editor as one HTML string. The text is appended to a single
 * QString from top to bottom, so the order of the statements is the order on the page. Headings
 * and paragraphs are written as literal markup, while tables, lists, tips and links come back as
 * strings from shared helpers. Nothing is read from the editor itself, so a changed tool, menu or
 * shortcut has to be reworded here by hand.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"

namespace help {

// Keeps no state: each call builds the text afresh. The first literal ends with the Tools heading,
// so the tool table has to be the next thing appended; a section put between them would land under
// the wrong heading.
QString get_visual_editor_text() {
    QString c = QStringLiteral(
        "<h1>Visual Editor</h1>\n"
        "<p>The Visual Editor is a direct image editor inside Morel Image Tool for quick tasks: annotating "
        "screenshots, drawing on photos, adding text, cropping to a size and simple touch-ups, without another "
        "application.</p>\n"
        "<p>Open an image, edit it directly on the canvas and save. There are no layers and no non-destructive "
        "workflow.</p>\n"
        "<h2>Opening the Visual Editor</h2>\n"
        "<p>Click <b>Visual Editor</b> in the Advanced Tools panel of the main screen; the editor opens in its own "
        "window. To open an image use <b>File &rarr; Open&hellip;</b>, or drag and drop an image file onto the "
        "canvas.</p>\n<h2>Tools</h2>\n");
    // Each row pairs a tool with its description to match the two header cells, so a new row needs
    // exactly two strings. The arguments after the rows are given for this table and left out for
    // the canvas table below, which takes their defaults.
    c += table({{QStringLiteral("Tool"), QStringLiteral("What it does")},
                {QStringLiteral("28%")},
                {{QStringLiteral("Pencil"), QStringLiteral("Freehand drawing in the foreground colour.")},
                 {QStringLiteral("Brush"),
                  QStringLiteral("Freehand painting with a wider, softer stroke; adjustable size.")},
                 {QStringLiteral("Fill (Paint Bucket)"),
                  QStringLiteral("Fills a contiguous area of similar colour with the foreground colour.")},
                 {QStringLiteral("Line"),
                  QStringLiteral("A straight line between two points; Shift constrains to 45-degree angles.")},
                 {QStringLiteral("Rectangle"), QStringLiteral("An outline or filled rectangle; Shift draws a square.")},
                 {QStringLiteral("Ellipse"), QStringLiteral("An outline or filled ellipse; Shift draws a circle.")},
                 {QStringLiteral("Text"),
                  QStringLiteral("Click to place, then type; choose font, size and colour before placing.")},
                 {QStringLiteral("Eraser"),
                  QStringLiteral("Erases pixels to the background colour; adjustable size.")},
                 {QStringLiteral("Colour Picker (Eyedropper)"),
                  QStringLiteral("Samples a canvas colour as the foreground colour.")},
                 {QStringLiteral("Select (Rectangle)"),
                  QStringLiteral("Selects a rectangular region for Cut, Copy or Crop to selection.")},
                 {QStringLiteral("Move"), QStringLiteral("Moves a selected region.")}},
                14,
                true});
    c += QStringLiteral("<h2>Colour and Size Controls</h2>\n");
    c += list({QStringLiteral("<b>Foreground colour</b> &mdash; used by the drawing tools; click its swatch to open "
                              "the colour picker."),
               QStringLiteral("<b>Background colour</b> &mdash; used by the eraser and as the fill of new canvas "
                              "areas; click its swatch to change it."),
               QStringLiteral("<b>Brush / Pen size</b> &mdash; the width of pencil, brush and eraser.")});
    c += QStringLiteral("<h2>Canvas Operations</h2>\n");
    // These cells hold markup as well as words: the degree sign and menu arrows are entities, and
    // menu names are in bold tags. New cells need the same form, with a literal ampersand or
    // less-than sign written as an entity.
    c += table({{QStringLiteral("Action"), QStringLiteral("How to do it")},
                {QStringLiteral("38%")},
                {{QStringLiteral("Crop to selection"),
                  QStringLiteral("Draw a selection rectangle, then <b>Image &rarr; Crop to Selection</b>.")},
                 {QStringLiteral("Resize canvas"),
                  QStringLiteral("<b>Image &rarr; Resize&hellip;</b>, with the target size in pixels or as a "
                                 "percentage.")},
                 {QStringLiteral("Rotate 90&deg;"),
                  QStringLiteral("<b>Image &rarr; Rotate Left</b> or <b>Rotate Right</b>.")},
                 {QStringLiteral("Flip"),
                  QStringLiteral("<b>Image &rarr; Flip Horizontal</b> or <b>Flip Vertical</b>.")},
                 {QStringLiteral("Undo last action"), QStringLiteral("<b>Ctrl+Z</b> or <b>Edit &rarr; Undo</b>.")},
                 {QStringLiteral("Copy a region"), QStringLiteral("Select a region, then press <b>Ctrl+C</b>.")},
                 {QStringLiteral("Paste"),
                  QStringLiteral("Press <b>Ctrl+V</b>; the clipboard contents come in as a floating "
                                 "selection.")}}});
    c += QStringLiteral(
        "<h2>Saving Your Work</h2>\n"
        "<p><b>File &rarr; Save</b> (Ctrl+S) saves over the current file; <b>File &rarr; Save As&hellip;</b> saves "
        "to a new file. The editor saves JPEG, PNG or BMP according to the file extension you use.</p>\n");
    // The bold title and its line break are part of this one string; tip_lines() further down
    // takes its title as a separate argument.
    c += tip(QStringLiteral("<b>Important</b><br>\nSaving writes straight to the file; there is no separate Apply "
                            "step. To keep the image as it was, use <b>Save As&hellip;</b> to a new name before "
                            "making changes."));
    c += QStringLiteral("<h2>Common Uses</h2>\n");
    c += list({QStringLiteral("A lot number or price annotation on an image."),
               QStringLiteral("Arrows or circles highlighting details of a product photo."),
               QStringLiteral("Cropping to a size or region."), QStringLiteral("Painting out a small blemish."),
               QStringLiteral("A simple watermark or text label."),
               QStringLiteral("A quick canvas resize of one image without the full pipeline.")});
    // The third tip is joined at run time because QStringLiteral accepts only a literal and the
    // link comes from a function. The spaces around the link sit at the end of the piece before it
    // and the start of the piece after it; dropping either would run two words together.
    c += tip_lines(QStringLiteral("Tips"),
                   {QStringLiteral("Ctrl+Z undoes, with several undo levels."),
                    QStringLiteral("Use the colour picker to match a background colour before using Fill."),
                    QStringLiteral("For batch processing or non-destructive adjustments the ") +
                        help_link(QStringLiteral("image_manager"), QStringLiteral("Image Manager")) +
                        QStringLiteral(" is the better tool, with more editing options and a kept copy of each "
                                       "image as it was before editing.")});
    c += parent_link(QStringLiteral("advanced_tools"), QStringLiteral("&larr; Back to Advanced Tools"));
    // The string holds body markup alone, with no document head or style, so it goes through
    // topic_page() instead of being returned as it stands.
    return topic_page(c, Gap::Above);
}

}  // namespace help
