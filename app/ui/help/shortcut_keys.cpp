/*
 * Builds the keyboard shortcut page as one table per window or mode, because the same key can do
 * different things in different places. The page function lists key names and actions as pairs of
 * C strings; keys_table() converts them and passes them to table() for the markup. The page is
 * text alone and binds no key, so a changed shortcut has to be changed here by hand.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"

#include <utility>

namespace help {

namespace {

QString keys_table(std::initializer_list<std::pair<const char*, const char*>> rows) {
    // The rows start empty and are filled below. Only the key column has a width, 30%, and the
    // final true sets the keys in bold.
    Table t{{QStringLiteral("Shortcut"), QStringLiteral("Action")}, {QStringLiteral("30%")}, {}, 14, true};
    // Rows keep the order of the arguments. The text is read as UTF-8 and not escaped, so a key
    // such as the less-than sign would need its entity.
    for (const auto& [keys, action] : rows) t.rows.append({QString::fromUtf8(keys), QString::fromUtf8(action)});
    return table(t);
}

}  // namespace

QString get_shortcut_keys_text() {
    QString c = QStringLiteral(
        "<h1>Keyboard Shortcuts</h1>\n"
        "<p>Morel Image Tool has keyboard shortcuts throughout to speed up common actions.</p>\n"
        "<h2>Main Window</h2>\n");
    c += keys_table({{"Ctrl+O", "Select Root Folder"},
                     {"F5", "Refresh or reload the current job folder"},
                     {"Ctrl+Enter", "Run Full Pipeline"},
                     {"Escape", "Stop the current processing run"}});
    c += QStringLiteral("<h2>Image Manager &mdash; Browsing</h2>\n");
    c += keys_table({{"Ctrl+A", "Select all images in the current view"},
                     {"Ctrl+D", "Deselect all"},
                     {"Ctrl+X", "Cut selected images"},
                     {"Ctrl+C", "Copy selected images"},
                     {"Ctrl+V", "Paste images"},
                     {"Delete", "Delete selected images (confirmation required)"},
                     {"F2", "Rename selected image"},
                     {"Ctrl+E", "Open selected image in the editor"},
                     {"Ctrl+R", "Open the resize dialog for the selected image(s)"},
                     {"Double-click", "Open the image in the full-screen viewer / editor"},
                     {"F5", "Refresh or rescan the current folder"}});
    c += QStringLiteral("<h2>Image Manager &mdash; Viewer and Editor</h2>\n");
    // Escape cancels pending edits here, while in the main window table it stops a processing run.
    c += keys_table({{"Left arrow", "Previous image in the folder"},
                     {"Right arrow", "Next image in the folder"},
                     {"Ctrl+Z", "Undo the last edit"},
                     {"Ctrl+S", "Apply (save changes to disk)"},
                     {"Escape", "Cancel pending changes and return to the browse view"},
                     {"Ctrl++ / Ctrl+scroll up", "Zoom in"},
                     {"Ctrl+- / Ctrl+scroll down", "Zoom out"},
                     {"Ctrl+0", "Fit the image to the window"}});
    c += QStringLiteral("<h2>Visual Editor</h2>\n");
    // Ctrl+O opens an image file here but selects the root folder in the main window, so rows
    // cannot be merged across tables.
    c += keys_table({{"Ctrl+Z", "Undo"},
                     {"Ctrl+S", "Save (overwrite the current file)"},
                     {"Ctrl+Shift+S", "Save As"},
                     {"Ctrl+O", "Open an image file"},
                     {"Ctrl+A", "Select all"},
                     {"Ctrl+C", "Copy the selection"},
                     {"Ctrl+V", "Paste"},
                     {"Ctrl+X", "Cut the selection"},
                     {"Delete", "Clear the selection to the background colour"}});
    c += tip(QStringLiteral("Shortcut keys are shown next to menu items throughout the application. If a key seems "
                            "not to work, the window needs keyboard focus: click the window first."));
    // This page ends with a tip box instead of a parent link, and Gap::Above puts the 16 px
    // between that box and the index link.
    return topic_page(c, Gap::Above);
}

}  // namespace help
