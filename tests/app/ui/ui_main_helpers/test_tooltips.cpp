/*
 * Pins down the tooltip table: which keys it has, how they are grouped and ordered, and the
 * wording of most texts. group_of sorts a key into a group by its name, and the count and order
 * cases both rest on it. The rows of looked_up_keys name all 92 keys, so adding or removing an
 * entry means changing its row, the count of its group and the total together. The last case
 * covers keys that are not in the table.
 */
#include "app/ui/ui_main_helpers/tooltips.h"
#include "support/test_env.h"

#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

using tooltips::TOOLTIPS;

namespace {

// The groups are told apart by prefix, except for three main-window keys
// that look like other groups' keys.
QString group_of(const QString& key) {
    // Has to be asked before the prefixes: "lot_renamer" and "lot_renamer_ocr" begin with "lot_"
    // and would otherwise make 12 keys in that group and 21 in the main one. "directory_printer"
    // does not begin with "dir_" and would end up in the main group either way.
    static const QSet<QString> main_window_lookalikes = {QStringLiteral("lot_renamer"),
                                                         QStringLiteral("lot_renamer_ocr"),
                                                         QStringLiteral("directory_printer")};
    if (main_window_lookalikes.contains(key)) return QStringLiteral("main");
    if (key.startsWith(QLatin1String("im_"))) return QStringLiteral("im");
    // The underscore at the end matters: the main-window key "advanced_rename" does not match, nor
    // does "image_manager" match "im_" above. No two of these prefixes fit the same key, so their
    // order is free.
    if (key.startsWith(QLatin1String("adv_rename_"))) return QStringLiteral("adv_rename");
    if (key.startsWith(QLatin1String("lot_"))) return QStringLiteral("lot");
    if (key.startsWith(QLatin1String("dir_"))) return QStringLiteral("dir");
    // Everything unmatched lands here, so a key with a new prefix shows up as one too many in the
    // main group.
    return QStringLiteral("main");
}

}  // namespace

class TestTooltips : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void group_counts_data() {
        // Holds the short names that group_of returns; the row names are just labels for the test
        // output.
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("count");
        // The 20 "launcher" rows below and three of the "unread" ones: run_full_pipeline,
        // lot_renamer and lot_renamer_ocr.
        QTest::newRow("main_window") << "main" << 23;
        // From the rows below: 7 imgmgr, 2 stack, 2 folder_view, 2 tree, 4 viewer, 22 tools, 3
        // search and 6 unread.
        QTest::newRow("image_manager") << "im" << 48;
        QTest::newRow("advanced_rename") << "adv_rename" << 5;
        QTest::newRow("lot_renamer") << "lot" << 10;
        QTest::newRow("directory_printer") << "dir" << 6;
    }
    void group_counts() {
        QFETCH(QString, group);
        QFETCH(int, count);
        int n = 0;
        // The comparison adds 1 for a key of this group and 0 for others.
        for (const QString& key : TOOLTIPS.keys()) n += (group_of(key) == group);
        QCOMPARE(n, count);
    }

    // Relies on keys() giving the entries in the order they are stored, and shortens each run of
    // keys of one group to a single name.
    void groups_stored_one_after_another() {
        QStringList order;
        for (const QString& key : TOOLTIPS.keys()) {
            const QString g = group_of(key);
            // Compares with the last name and not with all names so far, so a group that is
            // interrupted appears twice. An "im_" key put after the "lot_" ones would give main,
            // im, adv_rename, lot, im, dir.
            if (order.isEmpty() || order.last() != g) order.append(g);
        }
        QCOMPARE(order, (QStringList{"main", "im", "adv_rename", "lot", "dir"}));
    }

    void keys_unique_and_texts_single_line() {
        const QStringList keys = TOOLTIPS.keys();
        // Two ways of asking for the size must agree before the number itself is checked.
        QCOMPARE(static_cast<qsizetype>(TOOLTIPS.size()), keys.size());
        // The sum of the group counts above: 23 + 48 + 5 + 10 + 6.
        QCOMPARE(keys.size(), 92);
        // A set drops repeats, so a key entered twice makes it smaller than the list.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
        // Lower-case letters and digits in parts joined by single underscores: "crop2_browse"
        // fits, while "im__search", "stop_" and "Stop" do not.
        static const QRegularExpression key_form(QStringLiteral("^[a-z0-9]+(_[a-z0-9]+)*$"));
        for (const QString& key : keys) {
            QVERIFY2(key_form.match(key).hasMatch(), qPrintable(key));
            const QString text = TOOLTIPS.at(key);
            // Trimmed first, so a text made of blanks counts as empty.
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(key));
            // Rejects line breaks inside the text as well as blanks at either end.
            QVERIFY2(!text.contains(QLatin1Char('\n')) && text == text.trimmed(), qPrintable(key));
        }
    }

    // Every key a window, dialog or panel reads, with the text where the
    // reader relies on it. Rows are named reader/key.
    void looked_up_keys_data() {
        // A failing row is reported under its reader and key, which tells at once whose tooltip is
        // affected.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");  // empty: wording is free
        // Leaving out the third argument gives an empty text, which looked_up_keys takes as "the
        // key must exist, its words may change".
        auto row = [](const char* reader, const char* key, const QString& text = QString()) {
            // The row name is built from reader and key, so a key could be listed for two readers
            // without the names clashing.
            QTest::addRow("%s/%s", reader, key) << QString::fromLatin1(key) << text;
        };
        // launcher start-up tail
        row("launcher", "select_root_folder", "Choose the project root folder for this job");
        row("launcher", "select_files", "Select individual image files to copy into the input folder");
        row("launcher", "select_folder", "Select a folder of images to copy into the input folder");
        row("launcher", "open_input", "Open the input folder in the file manager");
        row("launcher", "open_renamed_resized", "Open the renamed & resized output folder in the file manager");
        row("launcher", "open_resized", "Open the resized-only output folder in the file manager");
        row("launcher", "open_renamed_only", "Open the renamed-only output folder in the file manager");
        row("launcher", "open_logs", "Open the logs folder in the file manager");
        row("launcher", "view_last_log", "Open the most recent log file");
        row("launcher", "clear_logs", "Delete all log files from the logs folder");
        row("launcher", "remove_bg", "Opens Morel Image Tool online background removal service");
        row("launcher", "crop2_browse", "Select the folder containing BG-removed images (PNG or JPG)");
        row("launcher", "crop2", "Alpha-crop BG-removed PNGs into cropped_png/ and cropped_jpg/ subfolders");
        row("launcher", "run_selected_steps", "Run only the steps checked in Processing Options");
        row("launcher", "stop", "Stop processing after the current file finishes");
        row("launcher", "resume_previous_run", "Retry or resume from the last run using selected steps");
        row("launcher", "advanced_rename", "Rename files using advanced rules");
        row("launcher", "directory_printer", "Print folder image sheets");
        // No text given: rewording this tooltip or the next one breaks nothing here.
        row("launcher", "image_manager");
        row("launcher", "visual_editor");
        // image manager window
        row("imgmgr", "im_set_library_root", "Set the root folder for the image library");
        // The reader is a label in the row name and nothing more. Keys of several readers share
        // the "im_" prefix and are counted as one group.
        row("imgmgr", "im_refresh_folders", "Refresh the folder tree on the left");
        row("imgmgr", "im_reset_noscan", "Clear all No-Scan folder exclusions");
        row("imgmgr", "im_back_to_feed", "Return to the folder feed view");
        row("imgmgr", "im_search", "Search for images by filename (beginning of words)");
        row("imgmgr", "im_search_clear", "Clear the search and return to feed");
        row("imgmgr", "im_change_root", "Change the library root folder");
        // content stack, folder view, tree, viewer
        row("stack", "im_load_folders_btn", "Scan the library root and load all folders with images into the feed");
        // The two "stack" keys belong to the image manager's group although another reader looks
        // them up.
        row("stack", "im_close_feed", "Close the current feed view");
        row("folder_view", "im_folder_back", "Go back to the folder feed");
        row("folder_view", "im_folder_explorer", "Open this folder in the file manager");
        row("tree", "im_hide_empty", "Hide folders that contain no images");
        row("tree", "im_unhide_empty", "Show all folders including empty ones");
        row("viewer", "im_viewer_back", "Return to the library or search results");
        row("viewer", "im_viewer_prev", "Previous image (Left arrow key)");
        row("viewer", "im_viewer_next", "Next image (Right arrow key)");
        row("viewer", "im_viewer_fit", "Fit image to window");
        // viewer tools panel
        row("tools", "im_tools_apply",
            "Write the edits over the image file now; its first state is kept once, in the \".morel_originals\" "
            "folder beside it (Revert brings it back)");
        // From here on the rows fix the exact wording, down to case and punctuation, wherever a
        // text is given.
        row("tools", "im_tools_cancel", "Cancel all pending edits");
        row("tools", "im_tools_undo", "Undo the last applied edit");
        row("tools", "im_tools_lucky", "Auto-enhance brightness, contrast, and color in one step");
        row("tools", "im_tools_contrast", "Automatically improve image contrast");
        row("tools", "im_tools_color", "Automatically correct image color balance");
        row("tools", "im_tools_sharpen", "Apply a light sharpening pass");
        row("tools", "im_tools_auto_levels", "Stretch tonal range for a balanced exposure");
        row("tools", "im_tools_auto_wb", "Automatically correct white balance");
        row("tools", "im_tools_bw");
        row("tools", "im_tools_sepia");
        row("tools", "im_tools_crop_start", "Click then drag on the image to draw a crop area");
        row("tools", "im_tools_crop_apply");
        row("tools", "im_tools_crop_cancel");
        // The degree sign is written as an escape in a UTF-16 literal, so it does not depend on
        // how the source file is encoded.
        row("tools", "im_tools_rotate_left", QStringLiteral("Rotate image 90\u00b0 counter-clockwise"));
        row("tools", "im_tools_rotate_right");
        row("tools", "im_tools_flip_h");
        row("tools", "im_tools_flip_v");
        row("tools", "im_tools_deblur");
        row("tools", "im_tools_text_apply", "Stamp the text as a watermark on the image");
        row("tools", "im_tools_tune_reset", "Reset all tuning sliders to zero");
        row("tools", "im_tools_remove_bg", "Remove the background using AI (creates a transparent PNG)");
        // search result rows
        row("search", "im_search_open_folder", "Open this image's folder in the Image Manager");
        // Differs from the row above in its target: the file manager here, the program's own
        // window there. Fixing both texts keeps them from being swapped.
        row("search", "im_search_open_explorer", "Open this image's folder in the file manager");
        row("search", "im_search_open_viewer", "Open this image in the photo viewer");
        // advanced rename
        row("adv_rename", "adv_rename_browse", "Select the folder containing files to rename");
        // With the row above and the three below, this makes the five keys counted for adv_rename.
        row("adv_rename", "adv_rename_preview", "Preview the new filenames before applying");
        row("adv_rename", "adv_rename_apply", "Apply the rename to all files (or selected only)");
        row("adv_rename", "adv_rename_undo", "Undo the last rename operation");
        row("adv_rename", "adv_rename_close", "Close this dialog");
        // lot renamer
        row("lot", "lot_browse", "Select the folder containing images to rename");
        // One of ten rows that together make the "lot" count.
        row("lot", "lot_mark", "Mark the selected row as the start of a new lot");
        row("lot", "lot_unmark", "Remove the lot start mark from the selected row");
        row("lot", "lot_load", "Load or refresh the file list from the selected folder");
        row("lot", "lot_preview", "Preview the new filenames based on current lot marks");
        row("lot", "lot_select_all", "Select all rows in the table");
        row("lot", "lot_select_none", "Deselect all rows in the table");
        row("lot", "lot_apply", "Apply the rename to selected rows only");
        row("lot", "lot_undo", "Undo the last rename operation");
        // The same words stand under adv_rename_close and dir_close. Keys must be unique, texts
        // need not be.
        row("lot", "lot_close", "Close this dialog");
        // directory printer
        row("dir", "dir_choose", "Select the folder to print a directory listing for");
        // One of six rows that together make the "dir" count.
        row("dir", "dir_generate", "Generate the directory listing");
        row("dir", "dir_save_csv", "Export the listing as a CSV file");
        row("dir", "dir_save_txt", "Export the listing as a plain text file");
        row("dir", "dir_save_html", "Export the listing as an HTML file");
        row("dir", "dir_close", "Close this dialog");
        // kept although no control reads them
        row("unread", "run_full_pipeline", "Rename, resize, and crop all images in one pass");
        // These nine "unread" rows are part of the 92; without their entries the table would have
        // 83 and two group counts would drop.
        row("unread", "lot_renamer", "Rename lots using a lot number sequence");
        row("unread", "lot_renamer_ocr", "Detect lot numbers from images");
        // A different key from "im_load_folders_btn", which the stack reads. Lookups are exact, so
        // neither can stand in for the other.
        row("unread", "im_load_folders");
        row("unread", "im_viewer_revert", "Revert to original (overwrites edited file)");
        row("unread", "im_viewer_slideshow", "Start or pause slideshow (F5)");
        row("unread", "im_tools_bg_cleanup");
        row("unread", "im_tools_denoise");
        row("unread", "im_tools_upscale", "Upscale image 2x using AI");
    }
    void looked_up_keys() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        // Comes before at(), which throws on an unknown key. A missing key thus fails here with
        // its name and leaves the slot.
        QVERIFY2(TOOLTIPS.contains(key), qPrintable(key));
        // An empty text skips the comparison, as in the "image_manager" row.
        if (!text.isEmpty()) QCOMPARE(TOOLTIPS.at(key), text);
    }

    void unknown_key_throws_naming_it() {
        // Makes sure the key is really absent, so that the throw expected below has the right
        // cause.
        QVERIFY(!TOOLTIPS.contains(u"im_viewer_zoom"));
        try {
            // The result is dropped on purpose; what counts is that the call does not return.
            TOOLTIPS.at(u"im_viewer_zoom");
            QFAIL("lookup of an unknown key returned");
        } catch (const std::out_of_range& e) {
            // The message has to name the key, so that a mistyped lookup can be found from the
            // error alone.
            QVERIFY(QString::fromUtf8(e.what()).contains(QLatin1String("im_viewer_zoom")));
        }
        // Lookups are exact: no case folding, no prefix match.
        QVERIFY(!TOOLTIPS.contains(u"STOP"));
        // "stop" is in the table, so "sto" is a true prefix of a key and "STOP" above differs from
        // it in case alone.
        QVERIFY(!TOOLTIPS.contains(u"sto"));
    }
};

MOREL_TEST_MAIN(TestTooltips)
#include "test_tooltips.moc"
