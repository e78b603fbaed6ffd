// The advanced rename dialog's preview refresh, folder choice, Apply and
// Undo Last, driven through the dialog seam with the exact box texts.
#include "app/ui/dialog_bulk_rename.h"
#include "app/core/json_text.h"
#include "app/ui/ui_seam.h"
#include "support/preview_cells.h"
#include "support/test_env.h"

#include <fstream>
#include "tools/bulk_rename.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>

namespace {

using Call = ui_seam::RecordingUiSeam::Call;

// The folder must exist already. Tests also call this in the middle of a run to put new files
// beside ones that a preview has already listed. A name that is already there is simply written
// again with the same single byte.
void make_files(const QString& dir, const QStringList& names) {
    for (const QString& n : names) testenv::write_file(dir + u'/' + n, QByteArray("x"));
}

// Lists plain files only, so the "logs" folder that Apply may leave behind doesn't show up in
// comparisons. The result is sorted by name, so expected lists have to be written in that order,
// not in the order the files were made.
QStringList names_in(const QString& dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// Joins one recorded message box into "icon|title|text", so a test can compare a whole box as one
// string. value() gives an empty string for a missing argument or an unlisted icon, so an odd call
// yields something like "|title|" and fails the comparison instead of crashing.
QString box(const Call& c) {
    static const QMap<QMessageBox::Icon, QString> icons = {{QMessageBox::Information, "information"},
                                                           {QMessageBox::Warning, "warning"},
                                                           {QMessageBox::Critical, "critical"},
                                                           {QMessageBox::Question, "question"}};
    return icons.value(c.icon) + u'|' + c.args.value(0) + u'|' + c.args.value(1);
}

// A report as its box shows it: lines longer than 100 characters are broken
// every 100, so a long path (a deep temporary folder) is never cut off.
QString wrapped(const QString& text) {
    QStringList out;
    for (const QString& line : text.split(u'\n')) {
        // Emits a full piece only while more than 100 characters remain after `at`. A line of 250
        // gives the pieces at 0 and 100 here and leaves the rest, from 200 on, to the statement
        // below.
        for (qsizetype at = 0; at + 100 < line.size(); at += 100) out << line.mid(at, 100);
        // The tail starts at the last multiple of 100 below the length: 250 gives 249 / 100 * 100
        // = 200. Taking one off first matters for exact multiples: a line of 200 starts its tail
        // at 100, where 200 / 100 * 100 would add an empty line. Short and empty lines pass
        // through whole, so blank lines in a report survive.
        out << line.mid(line.size() <= 100 ? 0 : (line.size() - 1) / 100 * 100);
    }
    return out.join(u'\n');
}

// Keeps only the message boxes, in the order they were shown. Calls of another kind, such as the
// folder chooser, are dropped, so a test that wants no interaction whatsoever checks `seam.calls`
// itself.
QStringList boxes(const ui_seam::RecordingUiSeam& seam) {
    QStringList out;
    for (const Call& c : seam.calls)
        if (c.kind == QStringLiteral("message")) out << box(c);
    return out;
}

// status_line() compares the complete style sheet with these two, so a change of font size fails
// there as well as a change of colour. Other tests look only for the colour #b00020.
const QString WARN_STYLE = QStringLiteral("color: #b00020; font-size: 12px;");
const QString NORMAL_STYLE = QStringLiteral("color: #333; font-size: 12px;");

}  // namespace

// Qt Test runs the private slots as test functions, and a slot ending in _data fills the table for
// the slot of the same name without that ending. The tests install the recording seam before they
// build the dialog. Locals are destroyed in reverse order, so the dialog goes first, then the
// seam, and the temporary folder last.
class TestDialogBulkRenameCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void status_line_data();
    void status_line();
    void row_looks();
    void keystroke_sees_folder_changes();
    void browse_folder();
    void early_stops_data();
    void early_stops();
    void apply_all_then_undo();
    void apply_no_change_confirmed();
    void apply_blocked_by_collision();
    void apply_blocked_when_logs_cannot_be_made();
    void apply_selected_rows_with_numbering();
    void apply_selected_rows_with_a_link_data();
    void apply_selected_rows_with_a_link();
    void project_root_collects_logs();
    void undo_stops_data();
    void undo_stops();
    void undo_after_an_interruption_counts_pairs_never_done_apart();
    void invalid_prefix_typed_shows_no_box();
    void control_character_name_blocks_nothing_else();
    void undecodable_name_is_named_as_left_out();
    void errors_end_in_a_box();
    void enter_in_a_field_presses_no_button();
};

void TestDialogBulkRenameCommands::status_line_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("folder");  // relative to the temporary folder; "" for an empty field
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("prefix");
    // Passed straight to refresh_preview(). It changes only how an empty result looks: the same
    // sentence is in the normal style when true and in the warning style when false. A collision
    // is in the warning style even when this is true.
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("warn");
    QTest::addColumn<int>("rows");

    const QString no_folder = QStringLiteral("Choose a valid folder to preview.");
    const QString no_files = QStringLiteral("No files found with current filter.");
    QTest::newRow("empty_field_auto") << QStringList{} << "" << "*" << "" << true << no_folder << false << 0;
    QTest::newRow("empty_field_preview") << QStringList{} << "" << "*" << "" << false << no_folder << true << 0;
    // The path exists but is a file, and it gets the same answer as an empty field: existence
    // alone isn't enough for a folder.
    QTest::newRow("field_names_a_file") << QStringList{"f.jpg"} << "f.jpg" << "*" << "" << false << no_folder << true
                                        << 0;
    QTest::newRow("no_match_auto") << QStringList{"a.txt"} << "." << "*.png" << "" << true << no_files << false << 0;
    QTest::newRow("no_match_preview") << QStringList{"a.txt"} << "." << "*.png" << "" << false << no_files << true
                                      << 0;
    // The folder field keeps its surrounding spaces and must still be found, and a filter that is
    // blank after trimming lists both files, as "*" would.
    QTest::newRow("filter_of_spaces_lists_all")
        << QStringList{"a.txt", "b.jpg"} << " . " << "   " << "" << false
        << "Previewing 2 file(s). No collisions detected." << false << 2;
    // U+001C to U+001F count as white space too, like every other trim of the tool.
    QTest::newRow("control_separators_trimmed")
        << QStringList{"a.txt", "b.jpg"} << QStringLiteral("\u001c.\u001f") << QStringLiteral("\u001e*.jpg\u001d ")
        << "" << false << "Previewing 1 file(s). No collisions detected." << false << 1;
    // With the prefix "x", a.jpg becomes xa.jpg, a name already on disk. It counts as a collision
    // even though xa.jpg would itself move on to xxa.jpg in the same batch.
    QTest::newRow("collision_exists_auto")
        << QStringList{"a.jpg", "xa.jpg"} << "." << "*" << "x" << true
        << QString::fromUtf8("Previewing 2 file(s). COLLISIONS DETECTED \u2014 Apply will be blocked.") << true << 2;
}

void TestDialogBulkRenameCommands::status_line() {
    QFETCH(QStringList, files);
    QFETCH(QString, folder);
    QFETCH(QString, filter);
    QFETCH(QString, prefix);
    QFETCH(bool, automatic);
    QFETCH(QString, status);
    QFETCH(bool, warn);
    QFETCH(int, rows);
    QTemporaryDir dir;
    make_files(dir.path(), files);
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    // An empty folder means the field is left as the constructor set it.
    if (!folder.isEmpty()) {
        const QString trimmed = bulk_rename::trim_white_space(folder);
        const QString path = trimmed == "." ? dir.path() : dir.filePath(trimmed);
        // Only the trimmed part is swapped for the real path, so the white space around it stays
        // in the field: " . " becomes the temporary path with a space on either side. Setting the
        // bare path would leave the dialog's own trimming untested.
        d.folder_edit->setText(folder.replace(trimmed, path));
    }
    d.pattern_combo->setCurrentText(filter);
    d.prefix_edit->setText(prefix);
    // The edits above already refresh the preview as they change, so this explicit call comes
    // last: it is the one that decides which style the row sees.
    d.refresh_preview(automatic);
    QCOMPARE(d.status_label->text(), status);
    QCOMPARE(d.status_label->styleSheet(), warn ? WARN_STYLE : NORMAL_STYLE);
    QCOMPARE(testenv::preview_rows(d), rows);
    // Even the results in the warning style stay in the status line; a preview refresh opens no
    // box.
    QCOMPARE(seam.calls.size(), 0);
}

// The cells are read as (row, column): column 0 holds the tick, 1 the present name, 2 the arrow
// and 3 the new name. KEEP.txt is row 0 and stays as it is, Up.JPG is row 1 and changes, so the
// two looks can be compared side by side.
void TestDialogBulkRenameCommands::row_looks() {
    QTemporaryDir dir;
    make_files(dir.path(), {"KEEP.txt", "Up.JPG"});
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    d.folder_edit->setText(dir.path());
    testenv::op_list(d)->on_op_clicked(10);  // extensions lower-cased: only Up.JPG changes
    QCOMPARE(testenv::preview_rows(d), 2);
    QCOMPARE(testenv::PreviewCell(d, 0, 1).text(), QStringLiteral("KEEP.txt"));
    QCOMPARE(testenv::PreviewCell(d, 1, 3).text(), QStringLiteral("Up.jpg"));

    // Changed: green and bold; unchanged: default look.
    QCOMPARE(testenv::PreviewCell(d, 1, 3).foreground().color(), QColor("#2e7d32"));
    QVERIFY(testenv::PreviewCell(d, 1, 3).font().bold());
    // NoBrush means that no colour was set on the cell, so the view's own text colour applies.
    // Comparing with black would tie the test to a palette.
    QCOMPARE(testenv::PreviewCell(d, 0, 3).foreground().style(), Qt::NoBrush);
    QVERIFY(!testenv::PreviewCell(d, 0, 3).font().bold());
    // Check cell ticked and shaded; names without a background of their own outside the mode.
    QCOMPARE(testenv::PreviewCell(d, 0, 0).checkState(), Qt::Checked);
    // The exact set of flags matters: ItemIsEditable is missing, so the cell can be ticked and
    // selected but not typed into.
    QCOMPARE(testenv::PreviewCell(d, 0, 0).flags(), Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    QCOMPARE(testenv::PreviewCell(d, 0, 0).background().color(), QColor("#e6f4f5"));
    QCOMPARE(testenv::PreviewCell(d, 0, 1).background().style(), Qt::NoBrush);
    QCOMPARE(testenv::PreviewCell(d, 0, 2).text(), QStringLiteral("\u2192"));
    QCOMPARE(testenv::PreviewCell(d, 0, 2).foreground().color(), QColor("#bbb"));
    // The first number counts the listed rows and the second only those whose name changes, here
    // Up.JPG alone.
    QCOMPARE(testenv::preview_count(d)->text(), QStringLiteral("2 files  \u2022  1 will change"));

    // In the selected-rows mode a rebuild shades the names and sets the dark text.
    d.chk_selected_only->setChecked(true);
    d.refresh_preview(true);
    // The dark text takes the place of the green, so in this mode bold type is what still marks a
    // changed name.
    QCOMPARE(testenv::PreviewCell(d, 1, 3).foreground().color(), QColor("#222"));
    QVERIFY(testenv::PreviewCell(d, 1, 3).font().bold());
    QCOMPARE(testenv::PreviewCell(d, 1, 1).background().color(), QColor("#e6f4f5"));
}

void TestDialogBulkRenameCommands::keystroke_sees_folder_changes() {
    QTemporaryDir dir;
    make_files(dir.path(), {"a.jpg", "b.jpg"});
    // A folder last changed long ago, so its listing may be reused between keystrokes.
    std::filesystem::last_write_time(std::filesystem::path(dir.path().toStdString()),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    d.folder_edit->setText(dir.path());
    // No refresh_preview() call follows in this test: the row counts show that setting a field is
    // enough to rebuild the table.
    d.prefix_edit->setText(QStringLiteral("x"));
    QCOMPARE(testenv::preview_rows(d), 2);

    // Creating a file moves the folder's modification time to now. A listing kept from the earlier
    // keystroke is then out of date, and the next keystroke has to read the folder again to reach
    // three rows.
    make_files(dir.path(), {"c.jpg"});
    d.prefix_edit->setText(QStringLiteral("xy"));
    QCOMPARE(testenv::preview_rows(d), 3);
    QFile::remove(dir.filePath("a.jpg"));
    d.prefix_edit->setText(QStringLiteral("xyz"));
    QCOMPARE(testenv::preview_rows(d), 2);
    // With a.jpg gone, b.jpg moves up to row 0, so this checks both that the right file left the
    // table and that the newest prefix is applied.
    QCOMPARE(testenv::PreviewCell(d, 0, 3).text(), QStringLiteral("xyzb.jpg"));
    // Another filter is another listing.
    d.pattern_combo->setCurrentText(QStringLiteral("c*"));
    QCOMPARE(testenv::preview_rows(d), 1);

    // A target that shows up on disk between keystrokes is seen, though the
    // folder's names were read for the keystroke before.
    const auto long_ago = [&] {
        std::filesystem::last_write_time(std::filesystem::path(dir.path().toStdString()),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    };
    // Adding c.jpg and removing a.jpg touched the folder, so its time has to be put back before
    // the listing can again count as old enough to reuse.
    long_ago();
    // Two different prefixes in a row: "v" is previewed once while its target is still free, then
    // "w" moves the preview away, so that typing "v" again below is a real change of the field.
    d.prefix_edit->setText(QStringLiteral("v"));
    d.prefix_edit->setText(QStringLiteral("w"));
    QCOMPARE(d.status_label->text(), QStringLiteral("Previewing 1 file(s). No collisions detected."));
    // vc.jpg doesn't match the filter "c*", so it never becomes a row. It matters only as the name
    // c.jpg would take with the prefix "v", which means the collision check has to look beyond the
    // filtered list.
    make_files(dir.path(), {"vc.jpg"});
    // Set back once more so that the folder looks long unchanged although vc.jpg is new. The
    // collision must be found without help from a recent modification time.
    long_ago();
    d.prefix_edit->setText(QStringLiteral("v"));
    QVERIFY2(d.status_label->text().contains(QStringLiteral("COLLISIONS DETECTED")), qPrintable(d.status_label->text()));
}

void TestDialogBulkRenameCommands::browse_folder() {
    QTemporaryDir dir;
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d(nullptr, dir.path());
    const QString before = d.folder_edit->text();
    // No path is queued in the seam yet, so the chooser returns as if cancelled, and the field
    // must keep its text.
    testenv::button(d, QStringLiteral("Browse\u2026"))->click();  // cancelled
    QCOMPARE(d.folder_edit->text(), before);
    seam.paths << dir.path();
    testenv::button(d, QStringLiteral("Browse\u2026"))->click();
    QCOMPARE(d.folder_edit->text(), dir.path());
    const Call* c = seam.last(QStringLiteral("existing_directory"));
    QVERIFY(c);
    // The recorded arguments are the chooser's title and the folder it starts in.
    QCOMPARE(c->args, (QStringList{QStringLiteral("Choose Folder"), dir.path()}));
}

// `setup` is a keyword that early_stops() turns into a state of the dialog and the disk;
// `expected` is the single box that Apply must show, in the form box() builds.
void TestDialogBulkRenameCommands::early_stops_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no_folder") << "no_folder" << "warning|Folder|Please choose a valid folder.";
    QTest::newRow("folder_removed_after_preview") << "remove_folder" << "warning|Folder|Please choose a valid folder.";
    QTest::newRow("files_removed_after_preview") << "remove_files" << "information|Nothing to do|No matching files.";
    QTest::newRow("nothing_checked")
        << "none_checked"
        << "information|Nothing checked|No rows are checked.\n\nTick the rows you want to rename, or uncheck\n'Rename "
           "selected rows only' to rename all files.";
    // The box is the same as for no ticks at all: the one ticked file has vanished, and the file
    // still in the folder isn't ticked, so nothing is left to rename.
    QTest::newRow("checked_files_gone")
        << "checked_gone"
        << "information|Nothing checked|No rows are checked.\n\nTick the rows you want to rename, or uncheck\n'Rename "
           "selected rows only' to rename all files.";
    QTest::newRow("no_change_answered_no")
        << "no_change" << "question|No changes detected|Your settings produce no filename changes.\nContinue anyway?";
}

void TestDialogBulkRenameCommands::early_stops() {
    QFETCH(QString, setup);
    QFETCH(QString, expected);
    QTemporaryDir root;
    // A subfolder is used so that one setup can delete the whole folder while the temporary root
    // stays in place.
    const QString folder = root.filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    make_files(folder, {"a.jpg", "b.jpg"});
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    if (setup != "no_folder") d.folder_edit->setText(folder);
    // An empty prefix leaves both names as they are, which leads to the question about no changes.
    // The other setups get a real prefix so that they can't end in that question by mistake.
    d.prefix_edit->setText(setup == "no_change" ? QString() : QStringLiteral("p_"));
    // The deletions happen after the preview was built. Apply has to look at the disk again,
    // because the table still shows the old rows.
    if (setup == "remove_folder") QVERIFY(QDir(folder).removeRecursively());
    if (setup == "remove_files") {
        QFile::remove(folder + "/a.jpg");
        QFile::remove(folder + "/b.jpg");
    }
    if (setup == "none_checked" || setup == "checked_gone") {
        d.chk_selected_only->setChecked(true);
        if (setup == "none_checked") d.btn_select_none->click();
        if (setup == "checked_gone") {
            // Rows start ticked, so this click unticks row 1, b.jpg, and leaves a.jpg as the only
            // choice just before it is deleted.
            testenv::click_cell(d, 1, 1);
            QFile::remove(folder + "/a.jpg");
        }
    }
    const QString status = d.status_label->text();
    const QStringList before = QFileInfo::exists(folder) ? names_in(folder) : QStringList();
    // Queued for every setup, though only the no_change row asks a question. There the answer No
    // must end Apply without a second box.
    seam.buttons << QMessageBox::No;
    d.apply_rename();
    QCOMPARE(boxes(seam), QStringList{expected});
    // The guard is for the setup that deleted the folder; there is nothing to compare then.
    if (QFileInfo::exists(folder)) QCOMPARE(names_in(folder), before);
    // A stop must come before the logs folder is made, or a cancelled Apply would leave an empty
    // folder among the user's files.
    QVERIFY(!QFileInfo::exists(folder + "/logs"));
    QCOMPARE(d.status_label->text(), status);  // no refresh after an early stop
}

void TestDialogBulkRenameCommands::apply_all_then_undo() {
    QTemporaryDir dir;
    make_files(dir.path(), {"a.jpg", "b.png"});
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    d.folder_edit->setText(dir.path());
    // Both a.jpg and b.png count as images, so the option drops neither; it is set so that the
    // log's meta data below has a true value to record.
    d.images_only_chk->setChecked(true);
    d.prefix_edit->setText(QStringLiteral("LOT1_"));
    d.apply_rename();

    QCOMPARE(names_in(dir.path()), (QStringList{"LOT1_a.jpg", "LOT1_b.png"}));
    const auto log = bulk_rename::find_latest_undo_log(dir.path());
    QVERIFY(log);
    // The log path lies in the temporary folder and can pass 100 characters, so the expected
    // report goes through wrapped(). The undo question further down is compared with the path
    // unbroken.
    QCOMPARE(boxes(seam),
             QStringList{"information|Done|" + wrapped("Renamed: 2\nUndo log: " + QDir::toNativeSeparators(*log))});
    // The preview was refreshed in the manual style.
    QCOMPARE(testenv::PreviewCell(d, 0, 1).text(), QStringLiteral("LOT1_a.jpg"));
    QCOMPARE(d.status_label->text(), QStringLiteral("Previewing 2 file(s). No collisions detected."));

    const auto doc = json_text::read_file(*log, json_text::Expect::Object);
    QVERIFY(doc);
    // The dump is compared as text, so the order of the keys counts as well as their values. "%1"
    // is replaced by the folder path.
    QCOMPARE(QString::fromStdString(doc.value()["meta"].dump()),
             QStringLiteral(R"({"operation":"prefix","params":{"prefix":"LOT1_"},"folder":"%1","pattern":"*",)"
                            R"("images_only":true,"selected_only":false,"pair_count":2})")
                 .arg(dir.path()));

    // Drops the box from Apply so that the list below starts with the undo question.
    seam.calls.clear();
    seam.buttons << QMessageBox::Yes;
    d.undo_last();
    QCOMPARE(boxes(seam), (QStringList{"question|Undo last rename|Undo using:\n" + QDir::toNativeSeparators(*log) +
                                           "\n\nProceed?",
                                       "information|Undo complete|Undid: 2"}));
    QCOMPARE(names_in(dir.path()), (QStringList{"a.jpg", "b.png"}));

    // A second undo finds the same log with every file back at its old
    // name: already undone, no issue.
    seam.calls.clear();
    seam.buttons << QMessageBox::Yes;
    d.undo_last();
    const QStringList second = boxes(seam);
    QCOMPARE(second.size(), 2);
    // The count of files moved is 0, and the two files are listed from the last pair to the first:
    // b.png was renamed after a.jpg and so is named before it.
    QCOMPARE(second.at(1),
             QStringLiteral("information|Undo complete|Undid: 0\n\nAlready undone (the file is at its old name): 2\n"
                            "b.png\na.jpg"));
}

void TestDialogBulkRenameCommands::apply_no_change_confirmed() {
    QTemporaryDir dir;
    make_files(dir.path(), {"a.jpg"});
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    d.folder_edit->setText(dir.path());
    // Selected-only mode changes the wording of the report to "0 of 1 selected file(s)"; without
    // it the report gives a plain count, as in apply_all_then_undo().
    d.chk_selected_only->setChecked(true);
    seam.buttons << QMessageBox::Yes;
    d.apply_rename();
    QCOMPARE(boxes(seam),
             (QStringList{"question|No changes detected|Your settings produce no filename changes.\nContinue anyway?",
                          "information|Done|Renamed: 0 of 1 selected file(s)"}));
    // No file was renamed, so there is nothing to undo: no logs folder is made, and the report has
    // no line naming an undo log.
    QVERIFY(!QFileInfo::exists(dir.filePath("logs")));
}

void TestDialogBulkRenameCommands::apply_blocked_by_collision() {
    QTemporaryDir dir;
    QStringList files;
    // Thirty files that all become "f.jpg": more messages than the box lists.
    for (int i = 0; i < 30; ++i) files << QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    make_files(dir.path(), files);
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    d.folder_edit->setText(dir.path());
    testenv::op_list(d)->on_op_clicked(13);
    // Cutting two characters off the end of the name before its extension turns f00 and f29 alike
    // into "f", which gives thirty files one target.
    d.trim_end_spin->setValue(2);
    QVERIFY(d.status_label->text().contains(QStringLiteral("COLLISIONS DETECTED")));
    const QString status = d.status_label->text();

    d.apply_rename();
    QCOMPARE(seam.calls.size(), 1);
    const Call& c = seam.calls.first();
    QCOMPARE(c.icon, QMessageBox::Critical);
    QCOMPARE(c.args.value(0), QStringLiteral("Rename blocked"));
    const QStringList lines = c.args.value(1).split(u'\n');
    // The text stops at 25 lines, so a large batch can't make a box taller than the screen.
    QCOMPARE(lines.size(), 25);
    QVERIFY(lines.first().startsWith(QStringLiteral("Collision: ")));
    // A collision blocks the whole batch: not even the first file, whose target would have been
    // free, is renamed.
    QCOMPARE(names_in(dir.path()), files);
    QCOMPARE(d.status_label->text(), status);
}

void TestDialogBulkRenameCommands::apply_blocked_when_logs_cannot_be_made() {
    QTemporaryDir dir;
    make_files(dir.path(), {"a.jpg"});
    testenv::write_file(dir.filePath("logs"), "not a folder");  // a file where the logs folder belongs
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    d.folder_edit->setText(dir.path());
    // Keeps the plain file "logs" out of the batch. With "*" it would be renamed along with a.jpg,
    // and the obstacle would be part of the rename.
    d.pattern_combo->setCurrentText(QStringLiteral("*.jpg"));
    d.prefix_edit->setText(QStringLiteral("p_"));
    d.apply_rename();
    QCOMPARE(seam.calls.size(), 1);
    QCOMPARE(seam.calls.first().icon, QMessageBox::Critical);
    QCOMPARE(seam.calls.first().args.value(0), QStringLiteral("Rename blocked"));
    // Names the folder that could not be made and why.
    const QString text = seam.calls.first().args.value(1);
    QVERIFY2(text.startsWith(QStringLiteral("Nothing renamed: Cannot create the folder '") + dir.filePath("logs") + "': "),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("is not a folder")), qPrintable(text));
    // a.jpg still has its old name, so the place for the undo log is settled before the first
    // rename. The other order could leave renamed files that Undo Last knows nothing about.
    QVERIFY(QFileInfo::exists(dir.filePath("a.jpg")));
}

void TestDialogBulkRenameCommands::apply_selected_rows_with_numbering() {
    QTemporaryDir dir;
    make_files(dir.path(), {"a.jpg", "b.jpg", "c.jpg"});
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    d.folder_edit->setText(dir.path());
    testenv::op_list(d)->on_op_clicked(16);
    d.rn_base_edit->setText(QStringLiteral("item"));
    d.chk_selected_only->setChecked(true);
    testenv::click_cell(d, 0, 1);
    testenv::click_cell(d, 1, 1);  // only c.jpg stays ticked
    d.apply_rename();

    // c.jpg keeps the number of its place in the whole listing.
    QCOMPARE(names_in(dir.path()), (QStringList{"a.jpg", "b.jpg", "item_003.jpg"}));
    const auto log = bulk_rename::find_latest_undo_log(dir.path());
    QVERIFY(log);
    QCOMPARE(boxes(seam), QStringList{"information|Done|" + wrapped("Renamed: 1 of 1 selected file(s)\nUndo log: " +
                                                                     QDir::toNativeSeparators(*log))});
    const auto doc = json_text::read_file(*log, json_text::Expect::Object);
    QVERIFY(doc);
    QCOMPARE(doc.value()["meta"]["selected_only"].get<bool>(), true);
    // The log holds only the pair that was renamed, not the two rows that were unticked.
    QCOMPARE(doc.value()["meta"]["pair_count"].get<int>(), 1);
    // After the rename the new name comes back unticked; the others keep their state.
    QCOMPARE(testenv::PreviewCell(d, 2, 1).text(), QStringLiteral("item_003.jpg"));
    QVERIFY(!testenv::row_ticked(d, 2));
}

void TestDialogBulkRenameCommands::apply_selected_rows_with_a_link_data() {
    QTest::addColumn<int>("ticked");  // the one row left ticked: a.jpg, b.jpg, l.jpg (a link to b.jpg)
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("renamed");
    // A row stands for the file it names: a link and its file go together.
    QTest::newRow("a file alone") << 0 << QStringList{"b.jpg", "l.jpg", "p_a.jpg"} << 1;
    QTest::newRow("a file takes the link to it along") << 1 << QStringList{"a.jpg", "p_b.jpg", "p_l.jpg"} << 2;
    QTest::newRow("a link takes its file along") << 2 << QStringList{"a.jpg", "p_b.jpg", "p_l.jpg"} << 2;
}

void TestDialogBulkRenameCommands::apply_selected_rows_with_a_link() {
    QFETCH(int, ticked);
    QFETCH(QStringList, after);
    QFETCH(int, renamed);
    QTemporaryDir dir;
    make_files(dir.path(), {"a.jpg", "b.jpg"});
    // The link's target is the bare name b.jpg, which is resolved in the link's own folder, so the
    // link becomes row 2 of the table beside the real files.
    QVERIFY(QFile::link(QStringLiteral("b.jpg"), dir.path() + QStringLiteral("/l.jpg")));
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    d.folder_edit->setText(dir.path());
    d.prefix_edit->setText(QStringLiteral("p_"));
    d.chk_selected_only->setChecked(true);
    // Unticks the two other rows, since the rows start out ticked.
    for (int row = 0; row < 3; ++row)
        if (row != ticked) testenv::click_cell(d, row, 1);
    d.apply_rename();

    // names_in() isn't used here because QDir::Files alone skips links whose target is missing. A
    // link that still says b.jpg after that file has become p_b.jpg points nowhere; QDir::System
    // lists it all the same.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System, QDir::Name), after);
    QCOMPARE(boxes(seam).size(), 1);
    // One arg() call fills both places marked %1, so the row with 2 expects "2 of 2 selected": the
    // partner that goes along counts as selected although its own row was unticked.
    QVERIFY2(boxes(seam).at(0).startsWith(QStringLiteral("information|Done|Renamed: %1 of %1 selected").arg(renamed)),
             qPrintable(boxes(seam).at(0)));
}

void TestDialogBulkRenameCommands::project_root_collects_logs() {
    QTemporaryDir root;
    QTemporaryDir elsewhere;  // the renamed folder lies outside the project root
    make_files(elsewhere.path(), {"a.jpg"});
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d(nullptr, root.path());
    d.folder_edit->setText(elsewhere.path());
    d.suffix_edit->setText(QStringLiteral("_s"));
    // The suffix is typed before its operation is chosen, so choosing it must pick up the text
    // already in the field. The result a_s.jpg also shows that the suffix goes before the
    // extension.
    testenv::op_list(d)->on_op_clicked(1);
    d.apply_rename();
    QCOMPARE(names_in(elsewhere.path()), QStringList{"a_s.jpg"});
    // The log belongs under the project root given to the constructor, even when the renamed files
    // live in another folder.
    QVERIFY(!QFileInfo::exists(elsewhere.filePath("logs")));
    const auto log = bulk_rename::find_latest_undo_log(root.path());
    QVERIFY(log);

    // The folder field moves on (or the dialog is opened again): Undo Last
    // still replays the newest log of the project root.
    QTemporaryDir other;
    d.folder_edit->setText(other.path());
    // This dialog is never told about the folder of the renamed files. It finds the log through
    // the root alone, and the file's place has to come from the log.
    AdvancedRenameDialog reopened(nullptr, root.path());
    seam.calls.clear();
    seam.buttons << QMessageBox::Yes;
    reopened.undo_last();
    // Entry 0 is the question and entry 1 the result. value() returns an empty string if the
    // second box never came, so a failure is reported as a mismatch.
    QCOMPARE(boxes(seam).value(1), QStringLiteral("information|Undo complete|Undid: 1"));
    QCOMPARE(names_in(elsewhere.path()), QStringList{"a.jpg"});
}

void TestDialogBulkRenameCommands::undo_stops_data() {
    QTest::addColumn<QString>("setup");
    // Each text is compared as the start of a box, so plain "question" accepts any question
    // whatever log path it contains.
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no_base_folder") << "none"
                                    << QStringList{"warning|Undo|Choose a valid folder (or set job root) first."};
    QTest::newRow("no_log") << "folder" << QStringList{"information|Undo|No undo logs found."};
    QTest::newRow("answered_no") << "log" << QStringList{"question"};
}

void TestDialogBulkRenameCommands::undo_stops() {
    QFETCH(QString, setup);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    make_files(dir.path(), {"a.jpg"});
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    // With neither a folder in the field nor a root given to the constructor, Undo Last has no
    // place to look for logs.
    if (setup != "none") d.folder_edit->setText(dir.path());
    if (setup == "log") {
        d.prefix_edit->setText(QStringLiteral("x"));
        // A real Apply creates the log. Its own box is then cleared so that only the undo's boxes
        // are counted.
        d.apply_rename();
        seam.calls.clear();
    }
    const QStringList before = names_in(dir.path());
    d.undo_last();  // a question is answered No by the recording seam
    const QStringList got = boxes(seam);
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) QVERIFY2(got.at(i).startsWith(expected.at(i)), qPrintable(got.at(i)));
    QCOMPARE(names_in(dir.path()), before);
}

// The log of a batch killed after its first rename: Undo Last moves that one
// back and says the other was never renamed, which is no issue.
void TestDialogBulkRenameCommands::undo_after_an_interruption_counts_pairs_never_done_apart() {
    QTemporaryDir dir;
    // The disk as the interruption left it: a.jpg is already x.jpg, while b.jpg still has its old
    // name and y.jpg doesn't exist.
    make_files(dir.path(), {"x.jpg", "b.jpg"});
    QDir().mkpath(dir.path() + "/logs");
    json_text::Json pairs = json_text::Json::array();
    for (const auto& [o, n] : {std::pair{"a.jpg", "x.jpg"}, std::pair{"b.jpg", "y.jpg"}})
        pairs.push_back({{"old", (dir.path() + "/" + o).toStdString()}, {"new", (dir.path() + "/" + n).toStdString()}});
    // Written by hand, since a finished Apply can't leave this state. `pairs` lists both intended
    // renames with full paths, though only the first one happened.
    json_text::Json doc = {{"created_local", "20240101_000000"}, {"meta", json_text::Json::object()},
                           {"pairs", pairs}, {"planned", true}};
    testenv::write_file(dir.path() + "/logs/rename_undo_20240101_000000.json", QByteArray::fromStdString(doc.dump()));
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    d.folder_edit->setText(dir.path());
    seam.calls.clear();
    seam.buttons << QMessageBox::Yes;
    d.undo_last();
    // The pair never carried out gets the wording for files already undone, because on disk the
    // two cases look the same: the old name is there and the new one isn't.
    QCOMPARE(boxes(seam).value(1),
             QStringLiteral("information|Undo complete|Undid: 1\n\nAlready undone (the file is at its old name): "
                            "1\nb.jpg"));
    QCOMPARE(names_in(dir.path()), (QStringList{"a.jpg", "b.jpg"}));
}

// Typing "a/x" into the prefix letter by letter: no box at any keystroke; the
// status line says why while the prefix cannot work, and the table is empty.
void TestDialogBulkRenameCommands::invalid_prefix_typed_shows_no_box() {
    QTemporaryDir dir;
    make_files(dir.path(), {"a.jpg", "b.jpg"});
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    d.folder_edit->setText(dir.path());
    QCOMPARE(testenv::preview_rows(d), 2);
    // Sent as key events, unlike setText() elsewhere, so the preview runs on the half-typed values
    // just as it does for a user.
    QTest::keyClicks(d.prefix_edit, QStringLiteral("a"));
    QCOMPARE(testenv::preview_rows(d), 2);
    QTest::keyClicks(d.prefix_edit, QStringLiteral("/"));
    QCOMPARE(testenv::preview_rows(d), 0);
    QVERIFY2(d.status_label->text().contains(QStringLiteral("path separator")), qPrintable(d.status_label->text()));
    // The refusal must replace the usual summary; an empty table with "No collisions" beside it
    // would read as permission to apply.
    QVERIFY(!d.status_label->text().contains(QStringLiteral("No collisions")));
    QVERIFY(d.status_label->styleSheet().contains(QStringLiteral("#b00020")));
    QTest::keyClicks(d.prefix_edit, QStringLiteral("x"));
    QCOMPARE(testenv::preview_rows(d), 0);
    QCOMPARE(seam.calls.size(), 0);
    // Two steps back remove "x" and then "/", which leaves the valid prefix "a". The rows must
    // return without any other action.
    QTest::keyClick(d.prefix_edit, Qt::Key_Backspace);
    QTest::keyClick(d.prefix_edit, Qt::Key_Backspace);
    QCOMPARE(testenv::preview_rows(d), 2);
    QVERIFY(d.status_label->text().contains(QStringLiteral("No collisions detected.")));
}

// One name holding a control character among good ones: its row says why it
// is refused, the others preview, and Apply renames them and names it.
void TestDialogBulkRenameCommands::control_character_name_blocks_nothing_else() {
    QTemporaryDir dir;
    // The bad name sorts between the two good ones, so the test also shows that the row after it
    // is still worked out.
    make_files(dir.path(), {"a.jpg", QStringLiteral("b\u0001.jpg"), "c.jpg"});
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    d.folder_edit->setText(dir.path());
    d.prefix_edit->setText(QStringLiteral("p_"));
    QCOMPARE(seam.calls.size(), 0);
    QCOMPARE(testenv::preview_rows(d), 3);
    QCOMPARE(testenv::PreviewCell(d, 0, 3).text(), QStringLiteral("p_a.jpg"));
    // The table shows the character as the four visible characters \x01, while the name on disk
    // keeps the real one, as the listing after Apply confirms.
    QCOMPARE(testenv::PreviewCell(d, 1, 1).text(), QStringLiteral("b\\x01.jpg"));
    // For a refused file the new-name column holds the reason in place of a name.
    QVERIFY2(testenv::PreviewCell(d, 1, 3).text().contains(QStringLiteral("control character")),
             qPrintable(testenv::PreviewCell(d, 1, 3).text()));
    QCOMPARE(testenv::PreviewCell(d, 2, 3).text(), QStringLiteral("p_c.jpg"));
    QVERIFY(d.status_label->text().contains(QStringLiteral("1 file(s) left as they are")));

    d.apply_rename();
    QCOMPARE(names_in(dir.path()), (QStringList{QStringLiteral("b\u0001.jpg"), "p_a.jpg", "p_c.jpg"}));
    const Call* done = seam.last(QStringLiteral("message"));
    QVERIFY(done);
    // The count covers only the two files that were renamed, and the report goes on to name the
    // one left alone, so a partial result isn't mistaken for a full one.
    QVERIFY2(done->args.value(1).startsWith(QStringLiteral("Renamed: 2")), qPrintable(done->args.value(1)));
    QVERIFY2(done->args.value(1).contains(QStringLiteral("b\\x01.jpg")), qPrintable(done->args.value(1)));
}

// A name that is not valid UTF-8 cannot be listed: the status line says it is
// left out, by name with its undecodable byte escaped.
void TestDialogBulkRenameCommands::undecodable_name_is_named_as_left_out() {
    QTemporaryDir dir;
    make_files(dir.path(), {"a.jpg"});
    {
        // The path is put together from raw bytes, because a QString would be written out as valid
        // UTF-8 and the bad name would never reach the disk. The escape ends at the dot, which
        // isn't a hex digit, so it stands for the single byte E9. The inner braces close the
        // stream before the dialog reads the folder.
        std::ofstream raw((QFile::encodeName(dir.path()) + "/caf\xE9.jpg").toStdString());
        raw << "x";
    }
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    d.folder_edit->setText(dir.path());
    QCOMPARE(testenv::preview_rows(d), 1);
    QVERIFY2(d.status_label->text().contains(QStringLiteral("Left out (name not valid UTF-8): caf\\xe9.jpg")),
             qPrintable(d.status_label->text()));
    QCOMPARE(seam.calls.size(), 0);
    // In a narrow window the line is shortened in the middle, never cut at
    // its end: the names left out stay readable, the whole text in the tooltip.
    d.resize(700, 500);
    d.show();
    // The label has no dependable width until the window has been laid out, and the checks below
    // depend on that width.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The label must not ask for more room than it has; otherwise a long status text would push
    // the window wider instead of being shortened.
    QVERIFY(d.status_label->minimumSizeHint().width() <= d.status_label->width());
    // shown_text() is what the label draws and text() the full sentence. Since they can differ, a
    // test of what the user can read must use the former.
    QVERIFY2(d.status_label->shown_text().endsWith(QStringLiteral("caf\\xe9.jpg")),
             qPrintable(d.status_label->shown_text()));
    QCOMPARE(d.status_label->toolTip(), d.status_label->text());
    // At its width on a 1366 x 768 screen the line breaks in two and shows
    // every word (it was cut to "No collisions detec…t (name not valid …").
    d.resize(960, 640);
    QTRY_COMPARE(d.status_label->width() > 0, true);
    // Lets the pending layout events of the new size run, so that the label has worked out its
    // lines again before they are read.
    QCoreApplication::processEvents();
    const QString shown = d.status_label->shown_text();
    QVERIFY2(shown.contains(u'\n'), qPrintable(shown));
    // Turning the line break back into a space must give the full text, which proves that the
    // break replaced a space and that no word was dropped.
    QCOMPARE(shown.split(u'\n').join(u' '), d.status_label->text());
    // Two lines of text are of no use if the layout still gives the label the height of one.
    QVERIFY(d.status_label->height() >= 2 * d.status_label->fontMetrics().height());
}

void TestDialogBulkRenameCommands::errors_end_in_a_box() {
    QTemporaryDir dir;
    make_files(dir.path(), {"a.jpg"});
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    // Shown here so that the later isVisible() check means something: it proves that the error box
    // didn't take the dialog down with it.
    d.show();
    d.folder_edit->setText(dir.path());
    // A filter that is not relative to the folder: the engine refuses it. The
    // preview says so in its status line (error colour) over an empty
    // table; only Apply opens a box.
    d.pattern_combo->setCurrentText(QStringLiteral("/x"));
    QCOMPARE(seam.calls.size(), 0);
    // The message has to quote the filter, so the user can tell which field is to blame.
    QVERIFY2(d.status_label->text().contains(QStringLiteral("/x")), qPrintable(d.status_label->text()));
    QVERIFY(d.status_label->styleSheet().contains(QStringLiteral("#b00020")));
    QCOMPARE(testenv::preview_rows(d), 0);

    d.apply_rename();
    QCOMPARE(seam.calls.size(), 1);
    QCOMPARE(seam.calls.first().icon, QMessageBox::Critical);
    QVERIFY(d.isVisible());
    QVERIFY(QFileInfo::exists(dir.filePath("a.jpg")));

    // The dialog goes on working once the filter is fixed.
    seam.calls.clear();
    d.pattern_combo->setCurrentText(QStringLiteral("*"));
    QCOMPARE(seam.calls.size(), 0);
    QCOMPARE(testenv::preview_rows(d), 1);
}

// Enter after typing a folder or a prefix: Qt would press the dialog's first
// button, "Browse…", and put up the folder chooser.
void TestDialogBulkRenameCommands::enter_in_a_field_presses_no_button() {
    QTemporaryDir dir;
    make_files(dir.path(), {"a.jpg"});
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d(nullptr, dir.path());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.folder_edit->setText(dir.path());
    // Both keys are sent to each field because Qt reports the main Return key and the keypad's
    // Enter as different keys, and a dialog reacts to either.
    for (QLineEdit* field : {d.folder_edit, d.prefix_edit}) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter);
    }
    // Still visible means that the key didn't accept or close the dialog either. An opened chooser
    // would have been recorded in the seam, and a triggered Apply would have shown in the seam or
    // in the file names.
    QVERIFY(d.isVisible());
    QCOMPARE(seam.calls.size(), 0);
    QCOMPARE(names_in(dir.path()), QStringList{"a.jpg"});
}

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included at the end, after the class is complete.
MOREL_TEST_MAIN(TestDialogBulkRenameCommands)
#include "test_dialog_bulk_rename_commands.moc"
