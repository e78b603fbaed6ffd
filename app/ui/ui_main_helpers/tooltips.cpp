/*
 * Holds the tooltip texts in one fixed array and looks them up by key. The array's entries are
 * views of UTF-16 literals, and a QString is made only when a text or key is handed out. find
 * walks the array from the front; at and contains are built on it and so agree on which keys
 * exist, while keys lists the array as it stands. Some texts depend on the platform, but both
 * branches of each #if define the same keys, so callers need no platform test of their own.
 */
#include "app/ui/ui_main_helpers/tooltips.h"

#include <iterator>
#include <stdexcept>

namespace tooltips {

namespace {

// Stored in five groups: main window, image manager, advanced rename, lot
// renamer, directory printer. Some keys are kept although no control reads
// them (run_full_pipeline, lot_renamer, lot_renamer_ocr, im_load_folders,
// im_viewer_revert, im_viewer_slideshow, im_tools_bg_cleanup,
// im_tools_denoise, im_tools_upscale).
constexpr TooltipEntry ENTRIES[] = {
    // main window
    {u"select_root_folder", u"Choose the project root folder for this job"},
    {u"select_files", u"Select individual image files to copy into the input folder"},
    {u"select_folder", u"Select a folder of images to copy into the input folder"},
#if defined(Q_OS_WIN)
    {u"open_input", u"Open the input folder in Explorer"},
    {u"open_renamed_resized", u"Open the renamed & resized output folder in Explorer"},
    {u"open_resized", u"Open the resized-only output folder in Explorer"},
    {u"open_renamed_only", u"Open the renamed-only output folder in Explorer"},
    {u"open_logs", u"Open the logs folder in Explorer"},
#else
    {u"open_input", u"Open the input folder in the file manager"},
    {u"open_renamed_resized", u"Open the renamed & resized output folder in the file manager"},
    {u"open_resized", u"Open the resized-only output folder in the file manager"},
    {u"open_renamed_only", u"Open the renamed-only output folder in the file manager"},
    {u"open_logs", u"Open the logs folder in the file manager"},
#endif
    {u"view_last_log", u"Open the most recent log file"},
    {u"clear_logs", u"Delete all log files from the logs folder"},
    {u"remove_bg", u"Opens Morel Image Tool online background removal service"},
    {u"crop2_browse", u"Select the folder containing BG-removed images (PNG or JPG)"},
    {u"crop2", u"Alpha-crop BG-removed PNGs into cropped_png/ and cropped_jpg/ subfolders"},
    {u"run_full_pipeline", u"Rename, resize, and crop all images in one pass"},
    {u"run_selected_steps", u"Run only the steps checked in Processing Options"},
    {u"stop", u"Stop processing after the current file finishes"},
    {u"resume_previous_run", u"Retry or resume from the last run using selected steps"},
    {u"advanced_rename", u"Rename files using advanced rules"},
    {u"lot_renamer", u"Rename lots using a lot number sequence"},
    {u"lot_renamer_ocr", u"Detect lot numbers from images"},
    {u"directory_printer", u"Print folder image sheets"},
    {u"image_manager", u"Browse, organize, and edit your images with AI-powered tools"},
    {u"visual_editor", u"Basic image editing: mark up, crop, rotate, and annotate an image"},

    // image manager
    {u"im_set_library_root", u"Set the root folder for the image library"},
    {u"im_refresh_folders", u"Refresh the folder tree on the left"},
    {u"im_reset_noscan", u"Clear all No-Scan folder exclusions"},
    {u"im_back_to_feed", u"Return to the folder feed view"},
    {u"im_search", u"Search for images by filename (beginning of words)"},
    {u"im_search_clear", u"Clear the search and return to feed"},
    {u"im_change_root", u"Change the library root folder"},
    {u"im_load_folders", u"Load all folders with images from the library root"},
    {u"im_load_folders_btn", u"Scan the library root and load all folders with images into the feed"},
    {u"im_close_feed", u"Close the current feed view"},
    {u"im_folder_back", u"Go back to the folder feed"},
#if defined(Q_OS_WIN)
    {u"im_folder_explorer", u"Open this folder in Windows Explorer"},
#else
    {u"im_folder_explorer", u"Open this folder in the file manager"},
#endif
    {u"im_hide_empty", u"Hide folders that contain no images"},
    {u"im_unhide_empty", u"Show all folders including empty ones"},
    {u"im_viewer_back", u"Return to the library or search results"},
    {u"im_viewer_prev", u"Previous image (Left arrow key)"},
    {u"im_viewer_next", u"Next image (Right arrow key)"},
    {u"im_viewer_fit", u"Fit image to window"},
    {u"im_viewer_revert", u"Revert to original (overwrites edited file)"},
    {u"im_viewer_slideshow", u"Start or pause slideshow (F5)"},
    {u"im_tools_lucky", u"Auto-enhance brightness, contrast, and color in one step"},
    {u"im_tools_contrast", u"Automatically improve image contrast"},
    {u"im_tools_color", u"Automatically correct image color balance"},
    {u"im_tools_sharpen", u"Apply a light sharpening pass"},
    {u"im_tools_auto_levels", u"Stretch tonal range for a balanced exposure"},
    {u"im_tools_auto_wb", u"Automatically correct white balance"},
    {u"im_tools_bw", u"Convert the image to black and white"},
    {u"im_tools_sepia", u"Give the image a warm sepia tone"},
    {u"im_tools_crop_start", u"Click then drag on the image to draw a crop area"},
    {u"im_tools_crop_apply", u"Crop the image to the selected area"},
    {u"im_tools_crop_cancel", u"Cancel cropping and clear the selection"},
    {u"im_tools_rotate_left", u"Rotate image 90\u00b0 counter-clockwise"},
    {u"im_tools_rotate_right", u"Rotate image 90\u00b0 clockwise"},
    {u"im_tools_flip_h", u"Flip image horizontally (mirror)"},
    {u"im_tools_flip_v", u"Flip image vertically (upside down)"},
    {u"im_tools_deblur", u"Reduce slight blur and bring back fine detail"},
    {u"im_tools_bg_cleanup", u"Clean up leftover background around the subject"},
    {u"im_tools_text_apply", u"Stamp the text as a watermark on the image"},
    {u"im_tools_tune_reset", u"Reset all tuning sliders to zero"},
    {u"im_tools_denoise", u"Reduce grain and noise in the image"},
    {u"im_tools_upscale", u"Upscale image 2x using AI"},
    {u"im_tools_remove_bg", u"Remove the background using AI (creates a transparent PNG)"},
    {u"im_tools_apply", u"Write the edits over the image file now; its first state is kept once, in the "
                        u"\".morel_originals\" folder beside it (Revert brings it back)"},
    {u"im_tools_cancel", u"Cancel all pending edits"},
    {u"im_tools_undo", u"Undo the last applied edit"},
    {u"im_search_open_folder", u"Open this image's folder in the Image Manager"},
#if defined(Q_OS_WIN)
    {u"im_search_open_explorer", u"Open this image's folder in Windows Explorer"},
#else
    {u"im_search_open_explorer", u"Open this image's folder in the file manager"},
#endif
    {u"im_search_open_viewer", u"Open this image in the photo viewer"},

    // advanced rename
    {u"adv_rename_browse", u"Select the folder containing files to rename"},
    {u"adv_rename_preview", u"Preview the new filenames before applying"},
    {u"adv_rename_apply", u"Apply the rename to all files (or selected only)"},
    {u"adv_rename_undo", u"Undo the last rename operation"},
    {u"adv_rename_close", u"Close this dialog"},

    // lot renamer
    {u"lot_browse", u"Select the folder containing images to rename"},
    {u"lot_mark", u"Mark the selected row as the start of a new lot"},
    {u"lot_unmark", u"Remove the lot start mark from the selected row"},
    {u"lot_load", u"Load or refresh the file list from the selected folder"},
    {u"lot_preview", u"Preview the new filenames based on current lot marks"},
    {u"lot_select_all", u"Select all rows in the table"},
    {u"lot_select_none", u"Deselect all rows in the table"},
    {u"lot_apply", u"Apply the rename to selected rows only"},
    {u"lot_undo", u"Undo the last rename operation"},
    {u"lot_close", u"Close this dialog"},

    // directory printer
    {u"dir_choose", u"Select the folder to print a directory listing for"},
    {u"dir_generate", u"Generate the directory listing"},
    {u"dir_save_csv", u"Export the listing as a CSV file"},
    {u"dir_save_txt", u"Export the listing as a plain text file"},
    {u"dir_save_html", u"Export the listing as an HTML file"},
    {u"dir_close", u"Close this dialog"},
};

// Copies the characters, so the result does not depend on the array. The cast relies on QChar and
// char16_t both being one 16-bit UTF-16 unit. The length is passed explicitly and counts units,
// not bytes: "stop" is 4, and the degree sign in the rotate texts is a single unit. QString takes
// a signed size, hence the conversion.
QString to_qstring(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace

// constinit makes the compiler reject any initialisation left to run time, so the table is ready
// even for code that runs while other global objects are still being constructed. It refers to
// ENTRIES rather than copying it, and the count is taken from the array, so adding an entry needs
// no change here.
constinit const TooltipTable TOOLTIPS{ENTRIES, std::size(ENTRIES)};

// Returns a pointer into the table's own array, to be read but not freed, or null when the key is
// absent. Matching is exact and case sensitive over the whole key: looking for "crop2" passes over
// "crop2_browse", which stands just before it, and stops at the next entry.
const TooltipEntry* TooltipTable::find(QStringView key) const {
    // A plain scan, since the entries are grouped by window and not sorted; a binary search would
    // need them in key order. If a key were entered twice, the earlier entry would win and the
    // later text would be unreachable.
    for (std::size_t i = 0; i < _count; ++i) {
        const TooltipEntry& e = _entries[i];
        // Wrapping the stored key in a view compares it in place, without building a QString for
        // each entry passed.
        if (QStringView(e.key.data(), static_cast<qsizetype>(e.key.size())) == key) return &e;
    }
    // An empty key ends here too, as no entry has one.
    return nullptr;
}

// For keys the caller knows to be in the table: an unknown one raises std::out_of_range instead of
// giving an empty tooltip, so a mistyped key shows up at the first lookup. A caller with an
// uncertain key asks contains first or catches the exception.
QString TooltipTable::at(QStringView key) const {
    // The pointer serves as both test and result, so one scan is enough. The returned string is a
    // copy the caller may change freely.
    if (const TooltipEntry* e = find(key)) return to_qstring(e->text);
    // The message carries the key as it was asked for, converted to UTF-8, so the failing lookup
    // can be identified from the exception alone.
    throw std::out_of_range("tooltip key not in TOOLTIPS: " + key.toString().toStdString());
}

// Uses the same scan as at, so a true answer means at returns a text for that key instead of
// throwing. Asking first and fetching afterwards scans the table twice, which is of little weight
// at this size.
bool TooltipTable::contains(QStringView key) const {
    return find(key) != nullptr;
}

// Gives the keys in table order, group by group, including those that no control reads. The list
// is built anew at each call and belongs to the caller. No duplicates are removed, so a key
// entered twice would appear twice here although at reaches only the first.
QStringList TooltipTable::keys() const {
    QStringList out;
    // The final length is known, so the list's storage is allocated once instead of growing during
    // the loop.
    out.reserve(static_cast<qsizetype>(_count));
    for (std::size_t i = 0; i < _count; ++i) out.append(to_qstring(_entries[i].key));
    return out;
}

}  // namespace tooltips
