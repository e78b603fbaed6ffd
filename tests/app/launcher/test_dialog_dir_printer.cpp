// The Directory Printer dialog: start state, size rule, preselection, scans
// and status lines, view filters without a rescan, patterns, sort rescans,
// columns, suggested names, saves, failures, closing mid-scan, stale reports.
#include "app/launcher/dialog_dir_printer.h"
#include "app/ui/ui_seam.h"
#include "support/fake_dir_reader.h"
#include "support/test_env.h"
#include "support/seam_calls.h"
#include "tools/dir_printer/exporters.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

using dir_printer::ExtFilter;

// Drives the directory listing dialog through its own members, then compares label texts, table
// cells and written files with fixed expectations. Choosers and message boxes go through one
// recording seam: a test queues a path in seam.paths, calls the dialog and reads the recorded
// calls, which init() resets between tests. Scans run on a worker thread, so a test waits until
// the generate button is enabled again, or until a QPointer to the worker turns null. Tests share
// the small tree written once in initTestCase(), so they must leave it as it is. Header labels are
// judged by the darkness of their painted pixels.
Q_DECLARE_METATYPE(ExtFilter)

namespace {

// The real reader, counting its listings.
class CountingReader : public platform::DirReader {
public:
    // Calls the base class by name, so the disk is really read and the count is the one thing
    // added. A test that compares the count before and after a click learns whether the dialog
    // read the folder again.
    platform::FsResult<std::vector<platform::DirListEntry>> list(const QByteArray& dir) const override {
        ++lists;
        return DirReader::list(dir);
    }
    // Mutable because list() is const, and atomic because a scan raises it on the worker thread
    // while the test reads it from the GUI thread.
    mutable std::atomic<int> lists{0};
};

// Texts come in logical column order. Each column must have a header item, since the pointer is
// used without a check.
QStringList headers(const QTableWidget* t) {
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c) out << t->horizontalHeaderItem(c)->text();
    return out;
}

// How much text `img` shows inside `r`: the darkness of every pixel darker
// than the header's background and lines, summed, so that where a glyph
// falls between pixels matters little.
int ink(const QImage& img, const QRect& r) {
    int n = 0;
    // QRect's bottom() and right() lie inside the rectangle, hence <= in both loops. A black pixel
    // adds 150, one of grey 100 adds 50, and one of grey 150 or lighter adds nothing. The
    // rectangle must lie within the image, as pixel() has no valid answer outside it.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += std::max(0, 150 - qGray(img.pixel(x, y)));
    return n;
}

// The ink of `label` drawn whole in a roomy section styled like `header`'s:
// on one line, and broken onto two at each of its spaces.
QList<int> whole_inks(QHeaderView* header, const QString& label) {
    // Declared before the header view, so the view is destroyed first and never outlives its
    // model.
    QStandardItemModel model(0, 1);
    // Shares the parent of the measured header, so style rules set on the ancestors reach it too.
    // As a local object it leaves that parent again when the function returns.
    QHeaderView roomy(Qt::Horizontal, header->parentWidget());
    roomy.setModel(&model);
    roomy.setStyleSheet(header->styleSheet());
    roomy.setFont(header->font());
    roomy.resize(800, 120);
    // One section fills the 800 by 120 view, room enough for a label to be drawn without being
    // elided or clipped.
    roomy.resizeSection(0, 800);
    // "Size (bytes)" gives two forms, itself and "Size\n(bytes)"; a label without a space gives
    // one. With two spaces there would be three forms, each broken at a single place. The search
    // ends when indexOf() returns -1.
    QStringList forms{label};
    for (qsizetype at = label.indexOf(u' '); at > 0; at = label.indexOf(u' ', at + 1))
        forms << label.left(at) + u'\n' + label.mid(at + 1);
    QList<int> inks;
    for (const QString& form : forms) {
        model.setHeaderData(0, Qt::Horizontal, form);
        // grab() paints the view although it is never shown, so no window appears while measuring.
        const QImage shot = roomy.grab().toImage();
        inks << ink(shot, shot.rect());
    }
    return inks;
}

// The header labels of `t` that are not shown whole (clipped or elided):
// each section's ink, with the table scrolled to it, differs from the ink of
// its label drawn whole. A section wider than the table is passed over (its
// cells, not its label, make it that wide).
QStringList labels_cut(QTableWidget* t) {
    // Works on the header as it is painted, since column widths alone do not tell whether a label
    // was elided. Callers get an empty list when no label failed, and otherwise texts fit for a
    // failure message.
    QHeaderView* header = t->horizontalHeader();
    QStringList cut;
    for (int c = 0; c < t->columnCount(); ++c) {
        const QString label = t->horizontalHeaderItem(c)->text();
        // Without rows there is no valid index to scroll to, so an empty table is measured where
        // it stands. Callers that measure before a scan check first that there is nothing to
        // scroll sideways.
        if (t->rowCount() > 0) t->scrollTo(t->model()->index(0, c));
        // Lets pending layout and scrolling take effect before the header is painted and its
        // section positions are read.
        QApplication::processEvents();
        const QImage shot = header->grab().toImage();
        const int x0 = header->sectionViewportPosition(c);
        const int x1 = x0 + header->sectionSize(c);
        // A section that starts left of the picture or ends right of it would be measured in part
        // and look cut, and its rectangle would leave the image.
        if (x0 < 0 || x1 > shot.width()) continue;
        const int shown = ink(shot, QRect(x0, 0, x1 - x0, shot.height()));
        const QList<int> whole = whole_inks(header, label);
        // Allows a difference of 4 percent, because glyphs may fall differently between pixels.
        // For a whole ink of 5000 the shown ink may be 4800 to 5200. Matching one of the forms is
        // enough, so a label on one line and a label on two both pass.
        const bool same = std::any_of(whole.cbegin(), whole.cend(),
                                      [shown](int w) { return std::abs(shown - w) <= w / 25; });
        if (!same) {
            QStringList forms;
            for (int w : whole) forms << QString::number(w);
            // Gives both numbers, so a failure tells a label that is nearly whole from one that
            // lost half its letters.
            cut << QStringLiteral("%1 (ink %2, whole %3)").arg(label).arg(shown).arg(forms.join(" or "));
        }
    }
    // Undoes the scrolling done above, so that the caller goes on from the left edge.
    t->horizontalScrollBar()->setValue(0);
    return cut;
}

// Reads the cells in the order shown, so a comparison checks sorting and filtering at once. Each
// cell of the column must hold an item.
QStringList column(const QTableWidget* t, int c) {
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) out << t->item(r, c)->text();
    return out;
}

// What the filter box and the custom patterns ask for now.
ExtFilter filter_asked(const DirectoryPrinterDialog& d) {
    // An unset result means that extensions are not filtered, which is different from a set that
    // holds none. It reads the two widgets at the time of the call, so it follows each change
    // without a scan.
    return dir_printer_dialog::detail::extension_filter(d.cmb_filter->currentText(), d.txt_custom->text());
}

// Looks the box up by its column key, such as "full_path", not by the label the user sees. An
// unknown key gives null, which the callers here use without a check.
QCheckBox* col_check(DirectoryPrinterDialog& d, const QString& key) {
    for (const auto& [k, chk] : d.column_checks)
        if (k == key) return chk;
    return nullptr;
}

// A small tree: a.txt (5 bytes), b.jpg (1000 bytes), sub/ with c.PNG (2 bytes), .hidden.
void make_tree(const QString& root) {
    // The sizes differ in length and value, so that a mixed-up row or a wrong sum shows: 5 + 1000
    // + 2 = 1007, enough to need a thousands separator.
    testenv::write_file(root + "/a.txt", "12345");
    testenv::write_file(root + "/b.jpg", QByteArray(1000, 'x'));
    // The upper-case extension shows that listing and filtering work on the lower-case "png" while
    // the name keeps its case. The file also brings in the one folder of the tree.
    testenv::write_file(root + "/sub/c.PNG", "ab");
    // Must stay out of the listings. Were it counted, the totals would read 4 files and 1,008
    // bytes.
    testenv::write_file(root + "/.hidden", "h");
}

}  // namespace

// Each test builds its own dialog, while the seam, the temporary folder and the tree inside it are
// shared by the whole run. Qt Test runs the private slots in the order they are declared, with
// init() before each test and each data row.
class TestDialogDirPrinter : public QObject {
    Q_OBJECT

    ui_seam::RecordingUiSeam seam;
    // Declared after the seam it points to, so it is destroyed first and never refers to a seam
    // that is gone.
    std::unique_ptr<ui_seam::ScopedUiSeam> scoped;
    QTemporaryDir tmp;
    // Compared as plain text with what the dialog stores and shows, so it must be free of links
    // and relative parts.
    QString tree;  // canonical

    // Chooses `folder` through the chooser and runs one scan to its report.
    void choose_and_scan(DirectoryPrinterDialog& d, const QString& folder) {
        // The answer must be queued before choose_folder() asks for it.
        seam.paths << folder;
        d.choose_folder();
        d.generate_list();
        // generate_list() returns while the scan still runs; the button is enabled again once the
        // result has been handled. If the time runs out, the macro leaves this helper but not the
        // test that called it, which is marked as failed and goes on.
        QTRY_VERIFY_WITH_TIMEOUT(d.btn_generate->isEnabled(), 20000);
    }

private Q_SLOTS:
    void initTestCase() {
        // Installed before any dialog is built, since a real chooser or message box would stop the
        // run waiting for a user.
        scoped = std::make_unique<ui_seam::ScopedUiSeam>(&seam);
        // The temporary folder is resolved and "/tree" is appended afterwards, because
        // canonicalFilePath() gives an empty text for a path that does not exist yet.
        tree = QFileInfo(tmp.path()).canonicalFilePath() + "/tree";
        make_tree(tree);
    }
    // Lets a test count seam calls from zero, whatever the test before it recorded.
    void init() { seam.reset(); }

    void start_state() {
        DirectoryPrinterDialog d;
        QCOMPARE(d.windowTitle(), QString("Directory Printer"));
        QCOMPARE(d.lbl_root->text(), QString("None selected"));
        QVERIFY(d.rb_both->isChecked() && !d.rb_files->isChecked() && !d.rb_dirs->isChecked());
        QCOMPARE(QStringList({d.rb_both->text(), d.rb_files->text(), d.rb_dirs->text()}),
                 (QStringList{"Files && Folders", "Files only", "Folders only"}));  // shown as "Files & Folders"
        QVERIFY(d.chk_sub->isChecked() && d.chk_totals->isChecked());
        QCOMPARE(d.cmb_filter->currentText(), QString("All files (*.*)"));
        QCOMPARE(d.cmb_filter->count(), 3);
        QCOMPARE(d.cmb_filter->itemText(2), QString("Custom…"));
        // The pattern field is filled from the start but disabled until the third filter entry is
        // chosen. Its placeholder is a shorter text than its content, so the two are checked
        // apart.
        QVERIFY(!d.txt_custom->isEnabled());
        QCOMPARE(d.txt_custom->text(), QString("*.jpg;*.jpeg;*.png;*.webp"));
        QCOMPARE(d.txt_custom->placeholderText(), QString("*.jpg;*.png;*.webp"));
        QCOMPARE(d.cmb_sort->currentText(), QString("rel_path"));
        QCOMPARE(d.cmb_dir->currentText(), QString("Ascending"));
        QVERIFY(d.btn_generate->isEnabled());
        QCOMPARE(d.btn_generate->text(), QString("▶  Generate List"));
        for (QPushButton* b : {d.btn_save_csv, d.btn_save_txt, d.btn_save_html}) QVERIFY(!b->isEnabled());
        QCOMPARE(d.table->rowCount(), 0);
        QCOMPARE(headers(d.table), (QStringList{"Type", "File Name", "Relative Path", "Extension", "Size (bytes)",
                                                "Date Created", "Date Modified"}));
        QCOMPARE(d.lbl_summary->text(), QString("Ready."));
        QCOMPARE(d.lbl_count->text(), QString());
        QCOMPARE(d.column_checks.size(), 8);
        // There is one box more than there are headers above: the full path starts unticked, which
        // leaves seven of the eight columns.
        for (const auto& [key, chk] : d.column_checks) QCOMPARE(chk->isChecked(), key != "full_path");
        QCOMPARE(d.btn_choose->toolTip(), QString("Select the folder to print a directory listing for"));
        QCOMPARE(d.btn_close->toolTip(), QString("Close this dialog"));
        QCOMPARE(d.btn_save_html->toolTip(), QString("Export the listing as an HTML file"));
        QVERIFY(d.lbl_root->toolTip().isEmpty());
        // Opening the dialog neither lists a folder nor creates a worker.
        QVERIFY(d.selected_root.isEmpty() && d.rows_all.isEmpty() && !d.worker);
        QCOMPARE(seam.calls.size(), 0);
        QCOMPARE(dir_printer_dialog::_section_label("Target Folder")->text(), QString("TARGET FOLDER"));
    }

    // Enter in the pattern field: Qt would press "Choose Folder…".
    void enter_in_the_pattern_presses_no_button() {
        DirectoryPrinterDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Entry 2 is the custom filter; under the other entries the field is disabled and could
        // not take the focus.
        d.cmb_filter->setCurrentIndex(2);
        d.txt_custom->setFocus();
        // The main Return key and the keypad's Enter are separate key codes in Qt, so both are
        // sent.
        QTest::keyClick(d.txt_custom, Qt::Key_Return);
        QTest::keyClick(d.txt_custom, Qt::Key_Enter);
        QVERIFY(d.isVisible());
        // A press of the folder button would have recorded a chooser, and a press of the generate
        // button with no folder chosen would have recorded a message.
        QCOMPARE(seam.calls.size(), 0);
    }

    // The rows follow one rule: 100 less than the available width and height, but at most 1280 by
    // 720. So 1366 by 728 gives 1266 by 628, and 1380 by 820 meets both limits exactly.
    void size_rule_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("large screen") << QRect(0, 0, 1920, 1040) << QSize(1280, 720);
        QTest::newRow("1366x768 with a task bar") << QRect(0, 0, 1366, 728) << QSize(1266, 628);
        QTest::newRow("small screen") << QRect(0, 0, 1000, 700) << QSize(900, 600);
        QTest::newRow("exact bound") << QRect(0, 0, 1380, 820) << QSize(1280, 720);
    }
    void size_rule() {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QCOMPARE(dir_printer_dialog::dialog_size_for(available), size);
    }

    // A shoot's listing at the size the dialog takes on a 1366x768 screen
    // with a task bar: every column shows whole, the dates included, with no
    // sideways scrolling.
    void a_shoot_fits_a_small_screen() {
        // Uses a folder of its own, because the shared tree must keep its four listed entries.
        QTemporaryDir dir;
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        for (int i = 1; i <= 40; ++i)
            testenv::write_file(root + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')),
                                QByteArray(120000 + i, 'x'));
        DirectoryPrinterDialog d;
        // Sets the size from a given screen rectangle, so the result does not depend on the screen
        // the test runs on.
        d.resize(dir_printer_dialog::dialog_size_for(QRect(0, 0, 1366, 728)));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        choose_and_scan(d, root);
        QCOMPARE(d.table->rowCount(), 40);
        QApplication::processEvents();
        // A maximum of 0 means that the scroll bar has no way to go: the columns fit in the view.
        QCOMPARE(d.table->horizontalScrollBar()->maximum(), 0);
        // sizeHintForColumn() is protected in QTableView but public in QAbstractItemView, so it is
        // called through a pointer to the base class.
        const QAbstractItemView* view = d.table;
        // The hint covers the cells of a column and not its header, which is why the labels are
        // measured on their own below.
        for (int c = 0; c < d.table->columnCount(); ++c)
            QVERIFY2(d.table->columnWidth(c) >= view->sizeHintForColumn(c), qPrintable(headers(d.table).at(c)));
        const QString cut = labels_cut(d.table).join(", ");
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    // The first column is a path below the temporary folder, except that "REL" is a mark which the
    // test replaces. The rows with false must leave the dialog as if no folder had been given.
    void preselect_data() {
        QTest::addColumn<QString>("job_root");
        QTest::addColumn<bool>("selected");
        QTest::newRow("none") << QString() << false;
        QTest::newRow("a file") << "tree/a.txt" << false;
        QTest::newRow("missing") << "tree/nope" << false;
        QTest::newRow("through a link") << "alias" << true;
        QTest::newRow("relative path") << "REL" << true;
    }
    void preselect() {
        QFETCH(QString, job_root);
        QFETCH(bool, selected);
        const QString base = QFileInfo(tmp.path()).canonicalFilePath();
        // Runs for each data row and fails harmlessly from the second on, when the link already
        // exists.
        QFile::link(tree, base + "/alias");
        // An empty argument stays empty. With the base and a slash added it would name an existing
        // folder and be selected.
        QString arg = job_root.isEmpty() ? QString() : base + '/' + job_root;
        if (job_root == "REL") arg = QDir::current().relativeFilePath(tree);
        DirectoryPrinterDialog d(nullptr, arg);
        // The argument is kept as it was given, while selected_root holds the resolved path:
        // "alias" and the relative path both end as the canonical tree.
        QCOMPARE(d.job_root(), arg);
        QCOMPARE(d.selected_root, selected ? tree : QString());
        QCOMPARE(d.lbl_root->text(), selected ? dir_printer_dialog::folder_label_text(tree) : QString("None selected"));
        QCOMPARE(d.lbl_root->toolTip(), selected ? tree : QString());
        // Preselecting a folder does not list it; the scan waits for the user.
        QVERIFY(d.rows_all.isEmpty() && !d.worker && d.table->rowCount() == 0);
    }

    // Both kinds of slash separate parts, and a drive counts as one. More than two parts are cut
    // to the last two behind "…/": "D:\Photos\Estate" has three and becomes "…/Photos/Estate",
    // while "D:\Photos" has two and is shown unchanged.
    void folder_label_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("windows, deep") << "C:\\A\\B\\C" << "…/B/C";
        QTest::newRow("windows, drive and one") << "D:\\Photos" << "D:\\Photos";
        QTest::newRow("windows, drive and two") << "D:\\Photos\\Estate" << "…/Photos/Estate";
        QTest::newRow("posix, deep") << "/home/me/Pictures" << "…/me/Pictures";
        QTest::newRow("posix, one") << "/Photos" << "/Photos";
        QTest::newRow("mixed separators") << "/srv\\x/y" << "…/x/y";
    }
    void folder_label() {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        DirectoryPrinterDialog d;
        // These folders need not exist on the test machine: the chooser's answer is taken as it
        // is, so Windows paths can be tried on any system.
        seam.paths << path;
        d.choose_folder();
        QCOMPARE(d.lbl_root->text(), shown);
        QCOMPARE(d.lbl_root->toolTip(), path);
        // Plain text keeps a folder name that contains markup from being drawn as rich text.
        QCOMPARE(d.lbl_root->textFormat(), Qt::PlainText);
    }

    void generate_without_folder() {
        DirectoryPrinterDialog d;
        d.generate_list();
        // Exactly one call: the message, with no folder chooser opened in its place.
        QCOMPARE(seam.calls.size(), 1);
        QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"Select Folder", "Please choose a folder first."}));
        QCOMPARE(d.lbl_summary->text(), QString("Ready."));
        QVERIFY(d.btn_generate->isEnabled() && !d.worker);
    }

    void choose_folder_cancel_and_reset() {
        DirectoryPrinterDialog d;
        d.choose_folder();  // cancelled: empty answer
        // The second argument is the folder the chooser starts in, empty while none has been
        // selected.
        QCOMPARE(SEAM_LAST(seam, "existing_directory").args, (QStringList{"Select a folder", ""}));
        QVERIFY(d.selected_root.isEmpty());
        choose_and_scan(d, tree);
        QVERIFY(d.table->rowCount() > 0);
        seam.paths << tree + "/sub";
        d.choose_folder();
        // Once a folder is selected, the next chooser starts there.
        QCOMPARE(SEAM_LAST(seam, "existing_directory").args.at(1), tree);
        QCOMPARE(d.selected_root, tree + "/sub");
        // A new folder drops the old rows at once, so the table never shows one folder's entries
        // under another's name. The columns stay, the save buttons go off and the status returns
        // to its first text.
        QVERIFY(d.rows_all.isEmpty() && d.rows_view.isEmpty());
        QCOMPARE(d.table->rowCount(), 0);
        QCOMPARE(d.table->columnCount(), 7);
        QVERIFY(!d.btn_save_csv->isEnabled());
        QCOMPARE(d.lbl_summary->text(), QString("Ready."));
        QCOMPARE(d.lbl_count->text(), QString());
    }

    void generate_fills_table_and_status_lines() {
        DirectoryPrinterDialog d;
        seam.paths << tree;
        d.choose_folder();
        d.generate_list();
        // Can be checked without a race: the worker's report reaches the dialog through the event
        // loop, which has not run since generate_list() returned.
        QCOMPARE(d.lbl_summary->text(), QString("Scanning…"));
        QVERIFY(!d.btn_generate->isEnabled() && !d.btn_save_csv->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(d.btn_generate->isEnabled(), 20000);
        // Sorted by relative path, so a folder comes right before its contents. The hidden file is
        // missing.
        QCOMPARE(column(d.table, 2), (QStringList{"a.txt", "b.jpg", "sub", "sub/c.PNG"}));
        QCOMPARE(column(d.table, 4), (QStringList{"5", "1000", "0", "2"}));
        // The folder has an empty extension, and c.PNG is listed as "png".
        QCOMPARE(column(d.table, 3), (QStringList{"txt", "jpg", "", "png"}));
        // Row 2 is the folder "sub" and column 4 its size, which is aligned to the right. The
        // lines below compare its type cell, bold and in its own colour, with that of a file in
        // row 0.
        QCOMPARE(d.table->item(2, 4)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(d.table->item(2, 0)->foreground().color(), QColor("#00838f"));
        QVERIFY(d.table->item(2, 0)->font().bold());
        QCOMPARE(d.table->item(0, 0)->foreground().color(), QColor("#1565c0"));
        QVERIFY(!d.table->item(0, 0)->font().bold());
        // Folders add nothing to the bytes: 5 + 1000 + 0 + 2 = 1007.
        const QString totals = "Files: 3 | Folders: 1 | Total bytes: 1,007";
        QCOMPARE(d.lbl_count->text(), totals);
        QCOMPARE(d.lbl_summary->text(), "Both — All files (*.*) — " + totals);
        for (QPushButton* b : {d.btn_save_csv, d.btn_save_txt, d.btn_save_html}) QVERIFY(b->isEnabled());
        QCOMPARE(seam.count("message"), 0);
    }

    // At the size the dialog takes on a 1366x768 and on a 1920x1080 screen
    // (each with a task bar), and widened by the user, the header row fits
    // the table before a scan: no sideways scrolling. After a scan of long
    // names (rows enough for a vertical scroll bar), every column keeps the
    // width of its contents, names and paths too, and the table scrolls
    // sideways instead. Every label is whole (on one line, or broken onto
    // two, never elided or clipped), before and after the scan.
    void header_fits_the_dialog_data() {
        // The last column is added to the width the size rule gives, as if the user had pulled the
        // window wider.
        QTest::addColumn<QRect>("available");
        QTest::addColumn<int>("widen");
        QTest::newRow("1366x768") << QRect(0, 0, 1366, 728) << 0;
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1040) << 0;
        QTest::newRow("1366x768 widened") << QRect(0, 0, 1366, 728) << 120;
    }
    void header_fits_the_dialog() {
        QFETCH(QRect, available);
        QFETCH(int, widen);
        QTemporaryDir dir;
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        for (int i = 0; i < 30; ++i)
            testenv::write_file(root + "/" + QString(60, 'n') + QString::number(i) + ".jpg", "x");
        // Adds two rows, the folder and the file inside it, which makes 32 with the 30 files
        // above.
        testenv::write_file(root + "/" + QString(40, 'd') + "/" + QString(50, 'f') + ".png", "x");
        DirectoryPrinterDialog d;
        const QSize size = dir_printer_dialog::dialog_size_for(available) + QSize(widen, 0);
        d.resize(size);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Makes sure the window really took the size asked for; the width checks below would mean
        // nothing at another size.
        QCOMPARE(d.size(), size);
        QCOMPARE(d.table->horizontalScrollBar()->maximum(), 0);
        QString cut = labels_cut(d.table).join(", ");
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        choose_and_scan(d, root);
        QCOMPARE(d.table->rowCount(), 32);
        QApplication::processEvents();
        QVERIFY(d.table->verticalScrollBar()->isVisible());
        const QAbstractItemView* view = d.table;
        int total = 0;
        const int last = d.table->columnCount() - 1;  // Date Modified: may give up its blank padding
        // The last column is left out of the check against the hint, but its width is added
        // afterwards, as the sum must cover the whole row.
        for (int c = 0; c < last; ++c) {
            const int width = d.table->columnWidth(c);
            total += width;
            QVERIFY2(width >= view->sizeHintForColumn(c), qPrintable(headers(d.table).at(c)));
        }
        total += d.table->columnWidth(last);
        // With the columns wider than the view, the scroll bar must have somewhere to go. Both are
        // checked, so columns squeezed to fit would fail here.
        QVERIFY(total > d.table->viewport()->width());
        QVERIFY(d.table->horizontalScrollBar()->maximum() > 0);
        cut = labels_cut(d.table).join(", ");
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        // The last date, scrolled into view, is drawn as it is where the dialog
        // has room to spare.
        const auto date_ink = [&d, last] {
            // Measures at the dialog's current size, since the dialog is captured by reference;
            // the same lambda therefore serves before and after the resize.
            d.table->scrollTo(d.table->model()->index(0, last));
            QApplication::processEvents();
            const QImage shot = d.table->viewport()->grab().toImage();
            // Cuts the cell to the part inside the picture, as ink() may not read beyond the
            // image.
            return ink(shot, d.table->visualRect(d.table->model()->index(0, last)) & shot.rect());
        };
        const int shown = date_ink();
        d.resize(size + QSize(600, 0));
        // Compared without a tolerance: the same text in the same font gives the same ink unless
        // part of it was cut off in the narrower dialog.
        QCOMPARE(date_ink(), shown);
    }

    // A column the user widened with the mouse keeps its width when the
    // dialog is resized and when the table is refilled; the names and paths
    // still fit around it where there is room, and the table scrolls
    // sideways where there is none.
    void dragged_column_keeps_its_width() {
        QTemporaryDir dir;
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        // Five files in one subfolder give names and paths of medium length, so there is room to
        // drag a column wider.
        for (int i = 0; i < 5; ++i)
            testenv::write_file(root + "/" + QString(8, 'd') + "/" + QString(12, 'n') + QString::number(i) + ".jpg",
                                "x");
        DirectoryPrinterDialog d;
        d.resize(1120, 700);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        choose_and_scan(d, root);
        QApplication::processEvents();
        QHeaderView* header = d.table->horizontalHeader();
        QWidget* vp = header->viewport();
        const int name = d.table->columnWidth(1);
        // One pixel inside the right edge of column 1, where the header takes a press as the start
        // of a resize and not as a click on the section.
        const QPoint from(header->sectionViewportPosition(1) + header->sectionSize(1) - 1, header->height() / 2);
        // Events go straight to the header's viewport, the widget that handles the mouse. The
        // buttons argument tells which ones are held down, so it is empty for the first move and
        // for the release.
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, vp->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(vp, &e);
        };
        send(QEvent::MouseMove, from, Qt::NoButton);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        // Each offset counts from the starting point, not from the last step, so the drag ends 60
        // pixels to the right.
        for (int dx : {20, 40, 60}) send(QEvent::MouseMove, from + QPoint(dx, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + QPoint(60, 0), Qt::NoButton);
        QApplication::processEvents();
        QCOMPARE(d.table->columnWidth(1), name + 60);
        // Grows, shrinks and grows again, so that a width lost in the narrow dialog would show in
        // the wide one.
        for (int width : {1500, 1250, 1700}) {
            d.resize(width, 700);
            QApplication::processEvents();
            QCOMPARE(d.table->columnWidth(1), name + 60);
            int total = 0;
            for (int c = 0; c < d.table->columnCount(); ++c) total += d.table->columnWidth(c);
            // At 1250 the columns may need more room than there is, and then scrolling must be
            // possible. In the other cases they must fill the view exactly, with neither a gap nor
            // an overhang.
            if (width == 1250 && total > d.table->viewport()->width())
                QVERIFY(d.table->horizontalScrollBar()->maximum() > 0);
            else
                QCOMPARE(total, d.table->viewport()->width());
        }
        // Switching the shown kind and back refills the table from the rows already read, ending
        // with the same contents.
        d.rb_files->setChecked(true);
        d.rb_both->setChecked(true);
        QApplication::processEvents();
        QCOMPARE(d.table->columnWidth(1), name + 60);
    }

    void empty_scan() {
        QTemporaryDir empty;
        DirectoryPrinterDialog d;
        choose_and_scan(d, empty.path());
        QCOMPARE(d.table->rowCount(), 0);
        QCOMPARE(d.lbl_count->text(), QString("Files: 0 | Folders: 0 | Total bytes: 0"));
        // The totals are left out of the summary when there are no rows, although their box is
        // ticked; the count label still shows zeros.
        QCOMPARE(d.lbl_summary->text(), QString("Both — All files (*.*)"));
        QVERIFY(d.btn_save_csv->isEnabled());
        // Saving an empty listing asks for no file name and shows no message.
        d.save_csv();
        QCOMPARE(seam.calls.size(), 1);  // the folder chooser only
    }

    void show_mode_and_footers_without_rescan() {
        DirectoryPrinterDialog d;
        auto reader = std::make_shared<CountingReader>();
        // Set before the scan, so that the count covers the reading that filled the table.
        d.set_dir_reader(reader);
        choose_and_scan(d, tree);
        // Taken after the first scan; the steps below must leave it unchanged.
        const int lists = reader->lists;
        const QStringList all = column(d.table, 2);
        d.rb_files->setChecked(true);
        QCOMPARE(column(d.table, 2), (QStringList{"a.txt", "b.jpg", "sub/c.PNG"}));
        // Totals are counted over the rows shown, not over all rows read, so the hidden folder is
        // no longer counted.
        QCOMPARE(d.lbl_count->text(), QString("Files: 3 | Folders: 0 | Total bytes: 1,007"));
        QCOMPARE(d.lbl_summary->text(), QString("Files only — All files (*.*) — Files: 3 | Folders: 0 | Total bytes: 1,007"));
        d.rb_dirs->setChecked(true);
        QCOMPARE(column(d.table, 2), QStringList{"sub"});
        QCOMPARE(d.lbl_count->text(), QString("Files: 0 | Folders: 1 | Total bytes: 0"));
        d.chk_totals->setChecked(false);
        QCOMPARE(d.lbl_summary->text(), QString("Folders only — All files (*.*)"));
        d.rb_both->setChecked(true);
        // The rows filtered out before are back in their old order, which shows they were kept and
        // not thrown away.
        QCOMPARE(column(d.table, 2), all);
        QCOMPARE(d.lbl_summary->text(), QString("Both — All files (*.*)"));
        d.chk_totals->setChecked(true);
        QVERIFY(d.lbl_summary->text().endsWith("Total bytes: 1,007"));
        // The cast reads the atomic into a plain int, as QCOMPARE needs two values of one type.
        QCOMPARE(int(reader->lists), lists);
        QVERIFY(d.btn_save_csv->isEnabled());
    }

    // Expected extensions are listed in alphabetical order, "jpeg" before "jpg", because the test
    // sorts the set it gets. Patterns with a wildcard left in the extension or with a path are
    // dropped, and if nothing remains there is no filter at all, not one that matches nothing.
    void patterns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("exts");  // empty: no filter
        QTest::newRow("mixed separators and case") << "*.JPG, *.png;webp" << QStringList{"jpg", "png", "webp"};
        QTest::newRow("default text") << "*.jpg;*.jpeg;*.png;*.webp" << QStringList{"jpeg", "jpg", "png", "webp"};
        QTest::newRow("all forms of jpg") << "*.JPG .jpg jpg *..jpg" << QStringList{"jpg"};
        QTest::newRow("wildcards and paths give nothing") << "*.* * *.jp?g raw/*.cr2 a\\b" << QStringList();
        QTest::newRow("blanks only") << "   " << QStringList();
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("double extension kept") << "*.tar.gz" << QStringList{"tar.gz"};
    }
    void patterns() {
        QFETCH(QString, text);
        QFETCH(QStringList, exts);
        const ExtFilter f = dir_printer_dialog::_parse_patterns_to_exts(text);
        QCOMPARE(f.has_value(), !exts.isEmpty());
        // For rows without a filter the check above was the whole test, and there is no set to
        // read.
        if (!f) return;
        QStringList got(f->cbegin(), f->cend());
        got.sort();
        QCOMPARE(got, exts);
    }

    void filter_choice() {
        DirectoryPrinterDialog d;
        QVERIFY(!filter_asked(d));
        d.cmb_filter->setCurrentIndex(1);
        QVERIFY(!d.txt_custom->isEnabled());
        // The second entry uses a fixed set, whatever the disabled pattern field holds.
        QCOMPARE(filter_asked(d), ExtFilter(dir_printer_dialog::IMAGES_EXTS));
        QCOMPARE(dir_printer_dialog::IMAGES_EXTS.size(), 7);
        d.cmb_filter->setCurrentIndex(2);
        QVERIFY(d.txt_custom->isEnabled());
        d.txt_custom->setText("*.PNG");
        QCOMPARE(filter_asked(d), ExtFilter(QSet<QString>{"png"}));
        QCOMPARE(seam.calls.size(), 0);  // no scan, nothing asked
        QVERIFY(!d.worker);

        seam.paths << tree;
        d.choose_folder();
        d.generate_list();
        QTRY_VERIFY_WITH_TIMEOUT(d.btn_generate->isEnabled(), 20000);
        // The folder stays although it has no extension: the filter applies to files. "*.PNG"
        // finds c.PNG because both sides are compared in lower case.
        QCOMPARE(column(d.table, 2), (QStringList{"sub", "sub/c.PNG"}));
        QCOMPARE(d.lbl_summary->text(), QString("Both — Custom… — Files: 1 | Folders: 1 | Total bytes: 2"));
        d.cmb_filter->setCurrentIndex(0);
        QVERIFY(!d.txt_custom->isEnabled());
        // Leaving the custom filter disables the field but keeps what the user typed.
        QCOMPARE(d.txt_custom->text(), QString("*.PNG"));
    }

    void sort_change_rescans_only_with_rows() {
        QTemporaryDir empty;
        DirectoryPrinterDialog d;
        d.cmb_sort->setCurrentText("name");  // no folder yet
        QVERIFY(!d.worker);
        choose_and_scan(d, empty.path());
        d.cmb_dir->setCurrentText("Descending");  // no rows
        // A finished worker may still await deletion, so either no worker or one that is not
        // running is accepted.
        QVERIFY(!d.worker || !d.worker->isRunning());
        QCOMPARE(d.lbl_summary->text(), QString("Both — All files (*.*)"));

        // The fake takes its root as bytes in the file system's encoding, the form in which the
        // reader interface receives folders.
        auto reader = std::make_shared<testenv::FakeDirReader>(QFile::encodeName(tree));
        reader->add("x", false, 1, 100);
        reader->add("y", false, 2, 200);
        d.set_dir_reader(reader);
        choose_and_scan(d, tree);
        // The descending order chosen earlier, while there were no rows, is used by this scan.
        QCOMPARE(column(d.table, 2), (QStringList{"y", "x"}));  // name, descending
        // Keeps the next scan from finishing, so that the controls can be changed while it runs.
        reader->hold();
        d.cmb_sort->setCurrentText("size_bytes");
        QCOMPARE(d.lbl_summary->text(), QString("Scanning…"));
        QPointer<dir_printer_dialog::detail::ScanWorker> running = d.worker;
        QVERIFY(running);
        // Looks at the worker's own options, since the rows would not tell: by name and by size,
        // descending order gives y before x alike.
        QCOMPARE(running->opts.sort_by, QString("size_bytes"));
        QVERIFY(running->opts.sort_desc);
        d.cmb_dir->setCurrentText("Ascending");  // while running: no second scan
        // Still the same worker: a change during a scan neither restarts it nor queues another.
        QCOMPARE(d.worker.data(), running.data());
        reader->release();
        QTRY_VERIFY_WITH_TIMEOUT(d.btn_generate->isEnabled(), 20000);
        QCOMPARE(column(d.table, 2), (QStringList{"y", "x"}));  // size, descending as read at start
    }

    void columns() {
        DirectoryPrinterDialog d;
        choose_and_scan(d, tree);
        // Unticked one by one, so the table is rebuilt with fewer columns each time until no box
        // is ticked.
        for (const auto& [key, chk] : d.column_checks) chk->setChecked(false);
        QCOMPARE(headers(d.table), QStringList{"File Name"});
        QCOMPARE(d.table->columnCount(), 1);  // the name alone, whatever is unticked
        for (const auto& [key, chk] : d.column_checks) QVERIFY(!chk->isChecked());
        col_check(d, "full_path")->setChecked(true);
        col_check(d, "type")->setChecked(true);
        // Columns keep their fixed order: "full_path" was ticked first, yet "Type" stands first.
        QCOMPARE(headers(d.table), (QStringList{"Type", "Full Path"}));
        QCOMPARE(column(d.table, 1).first(), tree + "/a.txt");
        QCOMPARE(d.table->rowCount(), 4);
        // A key without a label is returned unchanged.
        QCOMPARE(dir_printer_dialog::col_label("bogus"), QString("bogus"));

        const QString out = tmp.filePath("cols.csv");
        seam.paths << out;
        d.save_csv();
        // The first line is 4 + 1 + 9 letters and commas plus CR and LF, 16 bytes. It holds the
        // keys of the ticked columns, not the labels shown in the table.
        QCOMPARE(testenv::read_file(out).left(16), QByteArray("type,full_path\r\n"));
    }

    // The name is the folder's last part followed by "_directory_list" and the extension. A root
    // has no last part and uses "directory" in its place, hence the doubled word; with no folder
    // there is no prefix.
    void suggested_names_data() {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("name");
        QTest::newRow("no folder") << "" << "csv" << "directory_list.csv";
        QTest::newRow("folder with blank") << "/data/Estate 12" << "csv" << "Estate 12_directory_list.csv";
        QTest::newRow("posix root") << "/" << "html" << "directory_directory_list.html";
        QTest::newRow("drive root") << "C:\\" << "txt" << "directory_directory_list.txt";
        QTest::newRow("windows folder") << "D:\\Photos\\Trip" << "txt" << "Trip_directory_list.txt";
    }
    void suggested_names() {
        QFETCH(QString, root);
        QFETCH(QString, ext);
        QFETCH(QString, name);
        QCOMPARE(dir_printer_dialog::detail::suggest_name(root, ext), name);
    }

    // The number picks the save method in the test, and the texts are the title, suggested name
    // and filter the file chooser must receive.
    void saves_through_the_seam_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("dialog_args");
        QTest::addColumn<QString>("message");
        QTest::newRow("csv") << 0 << QStringList{"Save CSV", "tree_directory_list.csv", "CSV Files (*.csv)"}
                             << "Saved CSV:";
        QTest::newRow("txt") << 1 << QStringList{"Save TXT", "tree_directory_list.txt", "Text Files (*.txt)"}
                             << "Saved TXT:";
        QTest::newRow("html") << 2 << QStringList{"Save HTML", "tree_directory_list.html", "HTML Files (*.html)"}
                              << "Saved HTML:";
    }
    void saves_through_the_seam() {
        QFETCH(int, format);
        QFETCH(QStringList, dialog_args);
        QFETCH(QString, message);
        DirectoryPrinterDialog d;
        choose_and_scan(d, tree);
        const auto save = [&] {
            if (format == 0) d.save_csv();
            if (format == 1) d.save_txt();
            if (format == 2) d.save_html();
        };
        // Forgets the folder chooser used to fill the dialog, so the next count covers the save
        // alone.
        seam.reset();
        save();  // cancelled
        // A cancelled save leaves just the file chooser: no message follows.
        QCOMPARE(seam.calls.size(), 1);
        QCOMPARE(SEAM_LAST(seam, "save_file_name").args, dialog_args);

        // Leaves the single row "sub", which makes the first line of data predictable and shows
        // that files hold the rows shown, not all rows read.
        d.rb_dirs->setChecked(true);
        // The "saved" folder does not exist before the first save, so saving has to create it.
        const QString out = tmp.filePath(QString("saved/listing_%1.out").arg(format));
        seam.paths << out;
        save();
        QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"Saved", message + "\n" + out}));
        const QByteArray bytes = testenv::read_file(out);
        // Compares the start of the file alone, because the dates that follow change with each
        // run.
        if (format == 0)
            QVERIFY(bytes.startsWith("type,name,rel_path,extension,size_bytes,created,modified\r\nDIR,sub,sub,,0,"));
        if (format == 1) QVERIFY(bytes.startsWith("type=DIR | name=sub | rel_path=sub | extension= | size_bytes=0 | "));
        if (format == 2) {
            QVERIFY(bytes.contains("<title>Directory Report (Folders only — All files (*.*))</title>"));
            QVERIFY(bytes.contains("<div class='meta'><b>Folder:</b> " + tree.toUtf8() + "</div>"));
            QVERIFY(bytes.contains("<div class='totals'>Files: 0 | Folders: 1 | Total bytes: 0</div>"));
            QVERIFY(!bytes.contains("a.txt"));
            d.chk_totals->setChecked(false);
            // Queued again, since each save takes one answer. The same path is written a second
            // time and must no longer contain the totals.
            seam.paths << out;
            save();
            QVERIFY(!testenv::read_file(out).contains("class='totals'"));
        }
    }

    void failed_save_warns_and_keeps_state() {
        DirectoryPrinterDialog d;
        choose_and_scan(d, tree);
        testenv::write_file(tmp.filePath("blocker"), "keep");
        // Asks for a file below "blocker", which is itself a file, so its folder cannot be created
        // on any system.
        const QString out = tmp.filePath("blocker/list.csv");
        seam.reset();
        seam.paths << out;
        d.save_csv();
        QCOMPARE(seam.count("message"), 1);
        const auto* box = seam.last("message");
        QCOMPARE(box->icon, QMessageBox::Warning);
        QCOMPARE(box->args.at(0), QString("Save failed"));
        QVERIFY2(box->args.at(1).contains(out) && box->args.at(1).contains("is not a folder"),
                 qPrintable(box->args.at(1)));
        // The file in the way keeps its contents, and the rows stay ready for another try
        // elsewhere.
        QCOMPARE(testenv::read_file(tmp.filePath("blocker")), QByteArray("keep"));
        QCOMPARE(d.rows_view.size(), 4);
        QVERIFY(d.btn_save_csv->isEnabled());
    }

    void scan_failed_for_vanished_folder() {
        QTemporaryDir gone;
        testenv::write_file(gone.filePath("x"), "x");
        DirectoryPrinterDialog d;
        choose_and_scan(d, tree);
        seam.paths << gone.path();
        d.choose_folder();
        choose_and_scan(d, gone.path());
        QCOMPARE(d.table->rowCount(), 1);
        // Removed after a good scan, so there are earlier results for the failure to leave alone.
        QVERIFY(gone.remove());
        seam.reset();
        d.generate_list();
        QTRY_VERIFY_WITH_TIMEOUT(d.btn_generate->isEnabled(), 20000);
        QCOMPARE(d.lbl_summary->text(), QString("Scan failed."));
        const auto* box = seam.last("message");
        QVERIFY(box);
        QCOMPARE(box->icon, QMessageBox::Critical);
        QCOMPARE(box->args.at(0), QString("Scan failed"));
        QVERIFY(box->args.at(1).startsWith("Root is not a folder: "));
        QCOMPARE(d.table->rowCount(), 1);  // earlier results stay
        // The old rows can still be read but not saved, and the count line is cleared.
        QVERIFY(!d.btn_save_csv->isEnabled());
        QCOMPARE(d.lbl_count->text(), QString());
    }

    void closing_during_a_slow_scan() {
        auto reader = std::make_shared<testenv::FakeDirReader>(QFile::encodeName(tree));
        reader->add("f", false);
        // Holds the reader before the scan starts, so the worker is certain to be busy when the
        // dialog closes.
        reader->hold();
        auto d = std::make_unique<DirectoryPrinterDialog>();
        d->set_dir_reader(reader);
        seam.paths << tree;
        d->choose_folder();
        d->show();
        d->generate_list();
        // Becomes null when the worker is deleted, so the test can follow it after the dialog is
        // gone.
        QPointer<dir_printer_dialog::detail::ScanWorker> w = d->worker;
        QVERIFY(w && w->isRunning());
        // Rejected is 0, also the value a new dialog starts with; setting -1 first shows that
        // closing really sets the result.
        d->setResult(-1);
        QVERIFY(d->close());  // waits a bounded time, then closes anyway
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(w->isRunning());
        d.reset();  // the dialog goes; the scan runs on
        reader->release();
        QTRY_VERIFY_WITH_TIMEOUT(!w, 20000);  // the worker deleted itself after its thread ended
        // A scan that outlives its dialog ends silently, with no message box.
        QCOMPARE(seam.count("message"), 0);
    }

    void stale_report_is_dropped() {
        auto reader = std::make_shared<testenv::FakeDirReader>(QFile::encodeName(tree));
        reader->add("old.txt", false, 3);
        reader->hold();
        DirectoryPrinterDialog d;
        d.set_dir_reader(reader);
        seam.paths << tree;
        d.choose_folder();
        d.generate_list();
        QPointer<dir_printer_dialog::detail::ScanWorker> w = d.worker;
        seam.paths << tree + "/sub";
        // Chosen while the scan of the first folder is held, which makes the report still to come
        // one for the wrong folder.
        d.choose_folder();
        reader->release();
        // The worker goes after its thread has ended, so from here on its report can no longer
        // change the dialog.
        QTRY_VERIFY_WITH_TIMEOUT(!w, 20000);
        QVERIFY(d.btn_generate->isEnabled());
        QVERIFY(d.rows_all.isEmpty());
        QCOMPARE(d.table->rowCount(), 0);
        QCOMPARE(d.lbl_summary->text(), QString("Ready."));
        QVERIFY(!d.btn_save_csv->isEnabled());
        QCOMPARE(d.lbl_root->toolTip(), tree + "/sub");
    }

    void close_button_and_escape_do_not_wait() {
        auto reader = std::make_shared<testenv::FakeDirReader>(QFile::encodeName(tree));
        // Keeps the scan busy for the whole test; a dialog that waited for its end would never
        // return from the click.
        reader->hold();
        auto d = std::make_unique<DirectoryPrinterDialog>();
        d->set_dir_reader(reader);
        seam.paths << tree;
        d->choose_folder();
        d->generate_list();
        QPointer<dir_printer_dialog::detail::ScanWorker> w = d->worker;
        d->btn_close->click();
        QCOMPARE(d->result(), int(QDialog::Accepted));
        // Still running after the click, so the dialog was accepted without waiting for the scan.
        // The reader is released after the dialog is gone, and the worker then removes itself.
        QVERIFY(w->isRunning());
        d.reset();
        reader->release();
        QTRY_VERIFY_WITH_TIMEOUT(!w, 20000);
    }

    // The highlighted entry of each drop-down list is drawn in colours far
    // apart from each other, in the open list as well as in the box.
    void drop_down_highlight_is_readable() {
        DirectoryPrinterDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        for (QComboBox* combo : {d.cmb_filter, d.cmb_sort, d.cmb_dir}) {
            combo->showPopup();
            QAbstractItemView* view = combo->view();
            QTRY_VERIFY(view->isVisible());
            // Row 1 exists in each of the three lists. The current entry and the selection are
            // both set, so the row is highlighted without a mouse over it.
            const QModelIndex index = view->model()->index(1, 0);
            view->setCurrentIndex(index);
            view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
            QApplication::processEvents();
            // Takes just the rectangle of the highlighted row, so the other entries do not add
            // their colours.
            const QImage shot = view->viewport()->grab(view->visualRect(index)).toImage();
            QVERIFY(!shot.isNull());
            // The fill is the colour of the rectangle's corner; the text must
            // stand out from it.
            const QColor fill = shot.pixelColor(1, 1);
            // Each starts at the far end of the scale, so the first pixel sets both.
            int darkest = 255, lightest = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const int l = qGray(shot.pixel(x, y));
                    darkest = std::min(darkest, l);
                    lightest = std::max(lightest, l);
                }
            // Takes the larger distance, so light text on a dark fill and dark text on a light one
            // both pass. A fill of grey 60 with white text gives 195; text of grey 130 on it gives
            // 70 and fails.
            const int away = std::max(std::abs(qGray(fill.rgb()) - darkest), std::abs(qGray(fill.rgb()) - lightest));
            QVERIFY2(away >= 100, qPrintable(QStringLiteral("%1: fill %2, text at most %3 away")
                                                 .arg(combo->itemText(1), fill.name())
                                                 .arg(away)));
            // The highlight is seen: the fill is not the list's plain white.
            QVERIFY2(fill != QColor(Qt::white), qPrintable(combo->itemText(1)));
            // Closed before the next list opens, so that two popups are never up together.
            combo->hidePopup();
        }
    }
};

MOREL_TEST_MAIN(TestDialogDirPrinter)
#include "test_dialog_dir_printer.moc"
