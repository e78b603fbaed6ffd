// The lot renamer dialog driven in-process through the recording seam:
// start state, marks, preview, apply, undo, row deletion, thumbnails.
#include "app/launcher/dialog_lot_renamer.h"
#include "app/ui/ui_seam.h"
#include "support/hostile_files.h"
#include "support/test_env.h"
#include "support/seam_calls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include <vips/vips8>

namespace {

// A small real image, so the thumbnail load has something to read.
void make_image(const QString& path, int w = 40, int h = 30) {
    // The folder is made first, so callers may pass nested names such as "input/a.jpg". The format
    // is forced, so "c.png" gets JPEG bytes under a PNG name. A failed QVERIFY leaves only this
    // helper: the test is marked as failed, but the caller runs on.
    QDir().mkpath(QFileInfo(path).path());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 80, 40));
    QVERIFY(img.save(path, "JPEG"));
}

// The preview's largest size on the screen the tests run on (one device
// pixel per pixel), as a click on a row's thumbnail asks for it.
QSize preview_largest() {
    // The value depends on the screen of the machine, so tests compare against this result and not
    // against fixed numbers.
    return ImagePreviewDialog::largest_size_for(QGuiApplication::primaryScreen()->availableGeometry().size());
}

// Whether a click on the thumbnail of `path` opens a preview, as the click
// does it: the preview's own decode, then the dialog fed with what it made;
// nothing opens when the decode fails.
bool preview_opens(const QString& path) {
    // The && stops at a failed decode, so value() is read only when there is a picture.
    const platform::Result<QImage> decoded = ImagePreviewDialog::decode(path, preview_largest());
    return decoded && ImagePreviewDialog(path, decoded.value()).has_image();
}

QStringList column(const QTableWidget* t, int col) {
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) out << (t->item(r, col) ? t->item(r, col)->text() : QStringLiteral("<none>"));
    return out;
}

// The tick state of each row. Unlike column(), this reads column 0 without a null check, so each
// row must already have its item there.
QList<bool> checks(const QTableWidget* t) {
    QList<bool> out;
    for (int r = 0; r < t->rowCount(); ++r) out << (t->item(r, 0)->checkState() == Qt::Checked);
    return out;
}

// Plain files only, sorted by name, so subfolders such as lot_cards do not show up in the result.
// A folder that does not exist also gives an empty list.
QStringList names_in(const QString& dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// The pause after an edit of the listing options before the folder is listed.
QTimer* listing_timer(const LotRenamerDialog& d) {
    // Found by object name, so renaming the timer in the dialog makes this return null, and the
    // callers use the pointer unchecked.
    return d.findChild<QTimer*>(QStringLiteral("listingTimer"));
}

// Marks a row as a user would, through the real widgets. The row is selected and the lot typed
// before the click, because the button works on what is selected and typed at that moment. A
// refusal arrives as a message in the seam, not as a return value.
void mark(LotRenamerDialog& d, int row, const QString& lot) {
    d.table->selectRow(row);
    d.lot_input->setText(lot);
    d.btn_mark->click();
}

// The wait keeps the event loop turning, so results queued by the load reach the dialog meanwhile.
// It gives up after 20 seconds.
void wait_for_thumbs(LotRenamerDialog& d) {
    QTRY_VERIFY_WITH_TIMEOUT(!d.thumb_load_running(), 20000);
}

}  // namespace

// The tests drive real dialogs over temporary folders and check three things: the table, the files
// on disk and the calls recorded by one seam that all tests share. The seam answers message boxes
// from its queue of buttons, so a test that expects a question queues the answer before the click
// that raises it.
class TestDialogLotRenamer : public QObject {
    Q_OBJECT

    ui_seam::RecordingUiSeam seam;
    // Declared after the seam it points to, so it is destroyed first even if cleanupTestCase() has
    // not run.
    std::unique_ptr<ui_seam::ScopedUiSeam> scoped;

    // The last message since init() reset the seam: argument 0 is the title and argument 1 the
    // text. With no message recorded, both helpers give an empty string, so a comparison fails
    // cleanly instead of reading a missing call.
    QString message_title() const { return seam.last("message") ? SEAM_LAST(seam, "message").args.value(0) : QString(); }
    QString message_text() const { return seam.last("message") ? SEAM_LAST(seam, "message").args.value(1) : QString(); }

private Q_SLOTS:
    void initTestCase() { scoped = std::make_unique<ui_seam::ScopedUiSeam>(&seam); }
    // Qt Test runs this before each test function and again before each data row, so calls
    // recorded by one row do not count in the next.
    void init() { seam.reset(); }
    void cleanupTestCase() { scoped.reset(); }

    void start_without_job_root();
    void start_with_job_root();
    void minimum_size_data();
    void minimum_size();
    void thumb_size_steps_data();
    void thumb_size_steps();
    void oversized_headers_are_refused_with_the_cause_data();
    void oversized_headers_are_refused_with_the_cause();
    void row_thumbnail_opens_regular_files_only_data();
    void row_thumbnail_opens_regular_files_only();
    void listing_options_list_once_after_a_burst();
    void preview_of_one_mark();
    void mark_refuses_unsafe_lot_data();
    void mark_refuses_unsafe_lot();
    void mark_apply_and_undo_restore_every_name();
    void blocked_apply_moves_nothing();
    void marks_follow_their_files_after_delete_and_apply();
    void unchecked_lot_start_keeps_its_card();
    void double_click_opens_only_images();
    void preview_largest_size_data();
    void preview_largest_size();
    void image_preview_shows_and_closes();
    void click_preview_stands_upright();
    void two_quick_size_changes_keep_the_last_size();
    void close_and_escape_mid_load_data();
    void close_and_escape_mid_load();
    void names_the_undo_cannot_reverse_are_refused_and_shown();
    void marks_follow_a_moved_file_that_stays_listed();
    void labels_show_whole_at_the_minimum_size();
    void enter_in_a_field_presses_no_button();
    void thumbnails_load_while_the_shared_pool_is_busy();
    void reload_shows_only_the_new_rows_data();
    void reload_shows_only_the_new_rows();
};

// A listing is built out of sight; whatever the new folder holds, the table
// is in view again afterwards, with no button of the old rows left showing.
void TestDialogLotRenamer::reload_shows_only_the_new_rows_data() {
    QTest::addColumn<QString>("second");  // the folder of the second listing
    QTest::addColumn<int>("rows");
    QTest::newRow("another folder") << QStringLiteral("two") << 2;
    // No folder of this name is made in the test, so the second listing has nothing to show and
    // the three rows of "one" must go.
    QTest::newRow("no folder") << QStringLiteral("missing") << 0;
}

void TestDialogLotRenamer::reload_shows_only_the_new_rows() {
    QFETCH(QString, second);
    QFETCH(int, rows);
    QTemporaryDir dir;
    for (const char* n : {"one/a.jpg", "one/b.jpg", "one/c.jpg", "two/d.jpg", "two/e.jpg"}) make_image(dir.filePath(n));
    LotRenamerDialog d;
    d.show();
    d.folder_edit->setText(dir.filePath("one"));
    d.load_files(false);
    d.folder_edit->setText(dir.filePath(second));
    d.load_files(false);
    QCOMPARE(d.table->rowCount(), rows);
    QVERIFY(d.table->viewport()->isVisible());
    int shown = 0;
    // The row buttons are cell widgets, which Qt parents to the viewport. An old button may still
    // exist there while it waits for deferred deletion, so the count goes by visibility: one shown
    // button for each new row.
    for (QToolButton* b : d.table->viewport()->findChildren<QToolButton*>()) shown += b->isVisible() ? 1 : 0;
    QCOMPARE(shown, rows);
    d.reject();  // closing stops the load
    // No events are processed between the close and this check, so reject() itself must have ended
    // the load by the time it returns.
    QVERIFY(!d.thumb_load_running());
}

// Qt paints large areas on the application's shared thread pool and waits
// for it: thumbnails decoded there froze the window until the whole folder
// was read. With every shared thread held, the thumbnails still arrive.
void TestDialogLotRenamer::thumbnails_load_while_the_shared_pool_is_busy() {
    QTemporaryDir dir;
    // Larger than the thumbnail box: the image library alone makes them.
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) make_image(dir.filePath(n), 400, 300);
    LotRenamerDialog d;
    QThreadPool* shared = QThreadPool::globalInstance();
    QSemaphore gate;
    const int held = shared->maxThreadCount();
    // One blocking task for each thread the pool may have, so no thread is left for other work
    // until the gate is released.
    for (int i = 0; i < held; ++i) shared->start([&gate] { gate.acquire(); });
    // Declared after the dialog, the semaphore and the tasks, so its destructor runs before
    // theirs, even when a failed check returns early. It releases one permit per task and then
    // waits for the pool, because the tasks hold a reference to the semaphore on this stack.
    struct Release {  // before the dialog goes, whatever the outcome
        QSemaphore& gate;
        int count;
        ~Release() {
            gate.release(count);
            QThreadPool::globalInstance()->waitForDone();
        }
    } release{gate, held};
    // Loading starts only once the pool is known to be full; otherwise a thumbnail could slip
    // through on a free shared thread and the test would prove nothing.
    QTRY_COMPARE(shared->activeThreadCount(), held);

    d.folder_edit->setText(dir.path());
    d.load_files(false);
    QTRY_VERIFY_WITH_TIMEOUT(!d.thumb_load_running(), 20000);
    QCOMPARE(d._thumb_cache.size(), 3);
    for (int r = 0; r < 3; ++r) QVERIFY(!d.table->item(r, 2)->icon().isNull());
}

// Enter after typing a folder or a lot number: Qt would press the dialog's
// first button and put up the folder chooser.
void TestDialogLotRenamer::enter_in_a_field_presses_no_button() {
    LotRenamerDialog d(nullptr, QString());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Return is the main key and Enter the one on the keypad; Qt reports them as different keys,
    // so each field gets both.
    for (QLineEdit* field : {d.folder_edit, d.lot_input, d.sep_edit}) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter);
    }
    // Still visible means that no key press accepted or closed the dialog; an empty call list
    // means that none raised a box through the seam.
    QVERIFY(d.isVisible());
    QCOMPARE(seam.calls.size(), 0);
}

void TestDialogLotRenamer::start_without_job_root() {
    // Both ways of passing no root must leave job_root unset and give the same start state.
    for (const QString& root : {QString(), QString("")}) {
        LotRenamerDialog d(nullptr, root);
        QVERIFY(!d.job_root);
        QCOMPARE(d.windowTitle(), QStringLiteral("Lot Renamer"));
        QCOMPARE(d.folder_edit->text(), QString());
        QCOMPARE(d.folder_edit->placeholderText(), QStringLiteral("Select a folder (e.g., job folder input/)"));
        QCOMPARE(d.table->rowCount(), 0);
        QCOMPARE(d.table->columnCount(), 8);
        // Setting the start values of the widgets must not leave a listing pending.
        QVERIFY(!listing_timer(d)->isActive());
        QCOMPARE(d.status->text(), QStringLiteral("Choose a valid folder to preview."));
        QCOMPARE(d.status->styleSheet(), QStringLiteral("color: palette(window-text);"));
        QCOMPARE(d.digits_spin->value(), 2);
        QCOMPARE(d.digits_spin->minimum(), 1);
        QCOMPARE(d.digits_spin->maximum(), 6);
        QCOMPARE(d.sep_edit->text(), QStringLiteral("_"));
        QCOMPARE(d.sep_edit->maximumWidth(), 60);
        QCOMPARE(d.thumb_spin->value(), 150);
        QCOMPARE(d.pattern_combo->currentText(), QStringLiteral("*"));
        QVERIFY(d.images_only_chk->isChecked() && d.normalize_ext_chk->isChecked() && d.move_cards_chk->isChecked());
        QCOMPARE(d.btn_apply->toolTip(), QStringLiteral("Apply the rename to selected rows only"));
        QCOMPARE(d.table->horizontalHeaderItem(0)->text(), QStringLiteral("✓"));
        QVERIFY(!d.thumb_load_running());
    }
    QCOMPARE(seam.calls.size(), 0);
}

void TestDialogLotRenamer::start_with_job_root() {
    QTemporaryDir dir;
    // Written out of order, so the sorted column below shows the dialog's own ordering and not the
    // order of creation.
    for (const char* n : {"b.jpg", "a.jpg", "c.png"}) make_image(dir.filePath(QStringLiteral("input/") + n));
    LotRenamerDialog d(nullptr, dir.path());
    QCOMPARE(d.folder_edit->text(), QDir::toNativeSeparators(dir.filePath("input")));
    QVERIFY(!listing_timer(d)->isActive());  // listed once, not again by the timer
    QCOMPARE(column(d.table, 1), (QStringList{"1", "2", "3"}));
    QCOMPARE(column(d.table, 3), (QStringList{"a.jpg", "b.jpg", "c.png"}));
    // The row height and the thumbnail column are the thumbnail size plus 8: 150 + 8 = 158.
    QCOMPARE(d.table->rowHeight(0), 158);
    QCOMPARE(d.table->columnWidth(2), 158);
    // A fresh listing selects its first row, so a lot can be marked without choosing a row first.
    const QModelIndexList selected = d.table->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), 0);
    QCOMPARE(d.status->text(), QStringLiteral("Mark at least one row as Lot Start (select row → enter lot # → Mark)."));
    QCOMPARE(d.status->styleSheet(), QStringLiteral("color: palette(window-text);"));
    QCOMPARE(checks(d.table), (QList<bool>{false, false, false}));
    wait_for_thumbs(d);
    QVERIFY(!d.table->item(0, 2)->icon().isNull());
    QCOMPARE(d._thumb_cache.size(), 3);
    // The lot cards go to the job root, beside input.
    mark(d, 0, QStringLiteral("7"));
    d.btn_select_all->click();
    d.btn_apply->click();
    QCOMPARE(names_in(dir.filePath("lot_cards")), QStringList{"7_card.jpg"});
    QVERIFY(!QFileInfo::exists(dir.filePath("input/lot_cards")));
}

void TestDialogLotRenamer::minimum_size_data() {
    // The expected sizes are the smaller of 1100 x 650 and the available size less 100 each way.
    // For 1280 x 680 that is min(1100, 1180) = 1100 by min(650, 580) = 580; for 1024 x 600 both
    // sides come from the screen, 924 x 500.
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("full hd") << QSize(1920, 1040) << QSize(1100, 650);
    QTest::newRow("short") << QSize(1280, 680) << QSize(1100, 580);
    QTest::newRow("small") << QSize(1024, 600) << QSize(924, 500);
}

void TestDialogLotRenamer::minimum_size() {
    QFETCH(QSize, available);
    QFETCH(QSize, expected);
    QCOMPARE(LotRenamerDialog::minimum_size_for(available), expected);
}

void TestDialogLotRenamer::thumb_size_steps_data() {
    // One step is 16, starting from 150: 150 + 16 = 166, 150 - 16 = 134, 150 + 48 = 198. Four
    // steps up would be 214 and stop at 200; twenty down would be below zero and stop at 32.
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("expected");
    QTest::newRow("one up") << 1 << 166;
    QTest::newRow("one down") << -1 << 134;
    QTest::newRow("three up") << 3 << 198;
    QTest::newRow("four up stops at 200") << 4 << 200;
    QTest::newRow("far down stops at 32") << -20 << 32;
}

void TestDialogLotRenamer::thumb_size_steps() {
    QFETCH(int, steps);
    QFETCH(int, expected);
    QTemporaryDir dir;
    make_image(dir.filePath("a.jpg"), 100, 50);
    LotRenamerDialog d;
    d.folder_edit->setText(dir.path());
    d.load_files(false);
    // stepBy() changes the value as the arrows do, and the size checks below run with no event
    // loop in between, so the table must be resized within this call.
    d.thumb_spin->stepBy(steps);
    QCOMPARE(d.thumb_size, expected);
    QCOMPARE(d.table->iconSize(), QSize(expected, expected));
    QCOMPARE(d.table->columnWidth(2), expected + 8);
    QCOMPARE(d.table->rowHeight(0), expected + 8);
    wait_for_thumbs(d);
    // An image of 100 x 50 fills the box's width.
    const QImage thumb = ThumbnailWorker::make_thumbnail(dir.filePath("a.jpg"), expected).value();
    // The picture is enlarged as well as shrunk: for 166 it becomes 166 x 83. The expected sizes
    // are all even, so halving them loses nothing.
    QCOMPARE(thumb.size(), QSize(expected, expected / 2));
}

void TestDialogLotRenamer::oversized_headers_are_refused_with_the_cause_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("side");
    // GIFs are not listed; their thumbnail is refused all the same.
    QTest::newRow("35-byte gif") << "b.gif" << testenv::gif_claiming(65535, 65535) << 65535;
    // 65500 x 65500 is about 4290 megapixels, far over the limit of 250 named in the message,
    // although the file itself is tiny.
    QTest::newRow("progressive jpeg") << "b.jpg" << testenv::jpeg_claiming(65500, 65500, true) << 65500;
}

// A header claiming a picture no decode may hold: the row shows no picture
// and says why, and the preview shows nothing; a good row beside it loads.
void TestDialogLotRenamer::oversized_headers_are_refused_with_the_cause() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, side);
    QTemporaryDir dir;
    make_image(dir.filePath("a.jpg"), 100, 50);
    testenv::write_file(dir.filePath(name), bytes);
    // One arg() call fills both %1 places, giving "65500 x 65500" for the JPEG row.
    const QString cause = QStringLiteral("image too large (%1 x %1 pixels; at most 250 megapixels)").arg(side);
    // The worker is called directly first, so the cause and path are checked without the dialog.
    // The same cause text must then turn up as the tooltip of the row.
    const platform::Result<QImage> made = ThumbnailWorker::make_thumbnail(dir.filePath(name), 150);
    QVERIFY(!made.ok());
    QCOMPARE(made.error().cause(), cause);
    QCOMPARE(made.error().path(), dir.filePath(name));
    LotRenamerDialog d;
    d.folder_edit->setText(dir.path());
    d.load_files(false);
    wait_for_thumbs(d);
    QCoreApplication::processEvents();
    QVERIFY(!preview_opens(dir.filePath(name)));
    // The GIF has no row in the table, so the row checks below apply to the JPEG only.
    if (name.endsWith(".gif")) return;
    QCOMPARE(d.table->rowCount(), 2);
    // Row 0 is a.jpg and row 1 the refused b.jpg. The good row must have a picture and no tooltip,
    // so one bad file neither stops the load nor leaves its message on a neighbour.
    QVERIFY(!d.table->item(0, 2)->icon().isNull());
    QVERIFY(d.table->item(0, 2)->toolTip().isEmpty());
    QVERIFY(d.table->item(1, 2)->icon().isNull());
    QCOMPARE(d.table->item(1, 2)->toolTip(), cause);
}

void TestDialogLotRenamer::row_thumbnail_opens_regular_files_only_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO named like a picture") << "fifo";
    QTest::newRow("link to /dev/zero named like a picture") << "zero";
}

// A FIFO would block the open for ever and /dev/zero never ends: the row
// refuses both at once, saying what they are. Tried first in a child
// process, so a hang fails the test instead of stopping it.
void TestDialogLotRenamer::row_thumbnail_opens_regular_files_only() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IMG_0001.jpg"));
    // QVERIFY expands to a single statement, which is why the else can follow it without braces.
    if (kind == QLatin1String("fifo")) QVERIFY(testenv::make_fifo(path));
    else QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    const pid_t child = ::fork();
    // The child reports through its exit code: 0 when the decode refused the file, 1 when it made
    // a picture. It leaves by _exit(), which skips destructors; a normal return would delete the
    // temporary folder that the parent still uses and carry on with the test run a second time.
    if (child == 0) {
        const platform::Result<QImage> made = ThumbnailWorker::make_thumbnail(path, 150);
        ::_exit(made.ok() ? 1 : 0);
    }
    int status = 0;
    bool ended = false;
    // Polls up to 200 times with 50 ms between, about 10 seconds. With WNOHANG, waitpid() returns
    // 0 while the child runs and its pid once it has ended.
    for (int i = 0; i < 200 && !ended; ++i) {
        ended = ::waitpid(child, &status, WNOHANG) == child;
        if (!ended) QTest::qWait(50);
    }
    // The stuck child is killed and then waited for, so it does not stay behind as a zombie when
    // QFAIL leaves the test.
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        QFAIL("the row's decode waited on a file that is not a regular file");
    }
    // A child killed by a signal, such as a crash in the decoder, fails here, since WIFEXITED is
    // then false.
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Run in this process only now that the child has shown the call returns; the cause and path
    // could not be read from an exit code.
    const platform::Result<QImage> made = ThumbnailWorker::make_thumbnail(path, 150);
    QVERIFY(!made.ok());
    QCOMPARE(made.error().path(), path);
    QCOMPARE(made.error().cause(), QStringLiteral("not a regular file"));
}

void TestDialogLotRenamer::listing_options_list_once_after_a_burst() {
    QTemporaryDir dir;
    make_image(dir.filePath("x/a.jpg"));
    LotRenamerDialog d;
    int listings = 0;
    // Slots run in the order they were connected. This counter is connected after the dialog was
    // built, so it runs after what the constructor connected, and the table can be read as soon as
    // the count is 1.
    connect(listing_timer(d), &QTimer::timeout, this, [&listings] { ++listings; });
    // Each character is a key event of its own, so the path alone is a long burst of edits, and
    // the sort and pattern changes extend it.
    QTest::keyClicks(d.folder_edit, dir.filePath("x"));
    d.sort_combo->setCurrentIndex(1);
    d.pattern_combo->setEditText(QStringLiteral("*.jpg"));
    QCOMPARE(d.table->rowCount(), 0);  // nothing listed while the burst goes on
    QTRY_COMPARE(listings, 1);
    QCOMPARE(d.table->rowCount(), 1);
    // Leaves time for a second, unwanted timeout to show itself before the count is checked again.
    QTest::qWait(500);
    QCOMPARE(listings, 1);
    // Naming options re-plan at once and never list.
    d.digits_spin->setValue(4);
    d.sep_edit->setText(QStringLiteral("-"));
    d.normalize_ext_chk->setChecked(false);
    QVERIFY(!listing_timer(d)->isActive());
    // So does a typed lot number.
    d.lot_input->setText(QStringLiteral("9"));
    // Typing a lot number marks nothing; only the Mark button makes a lot start.
    QVERIFY(d.lot_starts().isEmpty());
}

void TestDialogLotRenamer::preview_of_one_mark() {
    QTemporaryDir dir;
    for (int i = 0; i < 6; ++i) make_image(dir.filePath(QStringLiteral("f%1.jpg").arg(i)));
    LotRenamerDialog d;
    d.folder_edit->setText(dir.path());
    d.load_files(false);
    // A listing pending from the folder edit would run in the middle of the checks, so it is
    // called off.
    listing_timer(d)->stop();
    // The blanks round the number are trimmed: the lot column shows "12". The lot runs from the
    // marked row to the end, row 2 being the card and rows 3 to 5 getting 12_01 to 12_03, while
    // rows 0 and 1 belong to no lot.
    mark(d, 2, QStringLiteral(" 12 "));
    QCOMPARE(column(d.table, 4), (QStringList{"", "", "Yes", "", "", ""}));
    QCOMPARE(column(d.table, 5), (QStringList{"", "", "12", "12", "12", "12"}));
    QCOMPARE(column(d.table, 6), (QStringList{"", "", "(skip/move lot card)", "12_01.jpg", "12_02.jpg", "12_03.jpg"}));
    // The listing's preview cleared every box and no preview ticks one again.
    QCOMPARE(checks(d.table), (QList<bool>(6, false)));
    // All six boxes are ticked, then the preview clears rows 0 and 1, which are outside the lot.
    // That leaves the four rows counted in the status: the card and three pictures.
    d.btn_select_all->click();
    d.btn_preview->click();
    QCOMPARE(checks(d.table), (QList<bool>{false, false, true, true, true, true}));
    QVERIFY(d.status->text().endsWith(QStringLiteral("Assigned rows (incl. lot cards): 4.")));
    QCOMPARE(d.lot_starts(), (lot_renamer::LotStarts{{2, QStringLiteral("12")}}));

    // Digits re-plan at once, without listing again.
    d.digits_spin->setValue(3);
    QCOMPARE(d.table->item(3, 6)->text(), QStringLiteral("12_001.jpg"));
    QVERIFY(!listing_timer(d)->isActive());

    // Unmarking empties the plan; the Preview button warns.
    d.table->selectRow(2);
    d.btn_unmark->click();
    QVERIFY(d.lot_starts().isEmpty());
    QCOMPARE(d.status->styleSheet(), QStringLiteral("color:#b00020; background:#fdecea;"));
    QCOMPARE(column(d.table, 6), (QStringList{"", "", "", "", "", ""}));
    // The warning about the empty plan stays in the status line; no message box goes with it.
    QCOMPARE(seam.calls.size(), 0);
}

void TestDialogLotRenamer::mark_refuses_unsafe_lot_data() {
    QTest::addColumn<QString>("lot");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("title");
    // The title names the field at fault: "Lot #" for a bad lot and "Sep" for a bad separator. The
    // separator row uses a good lot, 12, so only the separator can cause its refusal.
    QTest::newRow("slash") << "../up" << "_" << "Lot #";
    QTest::newRow("backslash") << "a\\b" << "_" << "Lot #";
    QTest::newRow("dot dot") << ".." << "_" << "Lot #";
    QTest::newRow("control") << QStringLiteral("1\t2") << "_" << "Lot #";
    QTest::newRow("separator") << "12" << "/" << "Sep";
    QTest::newRow("empty lot") << "   " << "_" << "Lot #";
}

void TestDialogLotRenamer::mark_refuses_unsafe_lot() {
    QFETCH(QString, lot);
    QFETCH(QString, sep);
    QFETCH(QString, title);
    QTemporaryDir dir;
    make_image(dir.filePath("a.jpg"));
    make_image(dir.filePath("b.jpg"));
    LotRenamerDialog d;
    d.folder_edit->setText(dir.path());
    d.load_files(false);
    // The separator is set before the mark because marking checks it too, along with the lot.
    d.sep_edit->setText(sep);
    mark(d, 0, lot);
    QCOMPARE(message_title(), title);
    QVERIFY(d.lot_starts().isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath("lot_cards")));
}

void TestDialogLotRenamer::mark_apply_and_undo_restore_every_name() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("job/input");
    // Already in name order, so names_in() can be compared with this list directly. The .jpeg file
    // becomes 7_02.jpg on apply, so the undo must bring back the old extension as well as the
    // name.
    const QStringList originals = {"a.jpg", "b.jpg", "c.jpeg", "d.jpg", "e.jpg", "f.jpg"};
    for (const QString& n : originals) make_image(folder + u'/' + n);
    LotRenamerDialog d(nullptr, dir.filePath("job"));
    QCOMPARE(d.table->rowCount(), 6);
    // Row 0 opens lot 7 and row 3 lot 8. a.jpg and d.jpg become the cards, b and c become 7_01 and
    // 7_02, e and f become 8_01 and 8_02: two cards and four pictures make the six changes
    // reported.
    mark(d, 0, QStringLiteral("7"));
    mark(d, 3, QStringLiteral("8"));
    d.btn_select_all->click();
    d.btn_apply->click();
    QCOMPARE(message_title(), QStringLiteral("Done"));
    QVERIFY2(message_text().startsWith(QStringLiteral("Applied changes: 6\nUndo log: ") + dir.filePath("job/logs/lot_rename_undo_")),
             qPrintable(message_text()));
    QCOMPARE(names_in(folder), (QStringList{"7_01.jpg", "7_02.jpg", "8_01.jpg", "8_02.jpg"}));
    QCOMPARE(names_in(dir.filePath("job/lot_cards")), (QStringList{"7_card.jpg", "8_card.jpg"}));
    QCOMPARE(d.table->rowCount(), 4);
    QVERIFY(d.lot_starts().isEmpty());  // the marked cards left the folder

    // Undo asks before it acts, and this is the answer it will get. Each question uses up one
    // queued button, so the second undo below queues its own.
    seam.buttons << QMessageBox::Yes;
    d.folder_edit->clear();  // the job root alone finds the log
    d.btn_undo->click();
    QCOMPARE(message_title(), QStringLiteral("Undo complete"));
    QCOMPARE(message_text(), QStringLiteral("Undid changes: 6"));
    QCOMPARE(names_in(folder), originals);
    QVERIFY(names_in(dir.filePath("job/lot_cards")).isEmpty());

    // A second undo takes the same log and finds every file back already:
    // no issue, each counted as already undone.
    seam.buttons << QMessageBox::Yes;
    d.btn_undo->click();
    QVERIFY2(message_text().startsWith(QStringLiteral("Undid changes: 0\n\nAlready undone (the file is at its old name): 6\n")),
             qPrintable(message_text()));
    QVERIFY(!message_text().contains(QStringLiteral("Issues")));
    QCOMPARE(names_in(folder), originals);

    // Answered No: nothing more.
    const int calls = int(seam.calls.size());
    d.btn_undo->click();
    // The one new call is the question itself; after a No, no result message follows.
    QCOMPARE(int(seam.calls.size()), calls + 1);
}

void TestDialogLotRenamer::blocked_apply_moves_nothing() {
    QTemporaryDir dir;
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) make_image(dir.filePath(n));
    LotRenamerDialog d;
    d.folder_edit->setText(dir.path());
    d.load_files(false);
    mark(d, 0, QStringLiteral("5"));
    mark(d, 2, QStringLiteral("5"));  // both cards want 5_card.jpg
    d.btn_select_all->click();
    d.btn_apply->click();
    QCOMPARE(message_title(), QStringLiteral("Apply blocked"));
    QVERIFY2(message_text().startsWith(QStringLiteral("Collision planned: ")), qPrintable(message_text()));
    QCOMPARE(names_in(dir.path()), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
    // The collision is found before anything is written, so there is not even a log folder, and
    // the marks stay for the user to correct.
    QVERIFY(!QFileInfo::exists(dir.filePath("logs")));
    QCOMPARE(column(d.table, 4), (QStringList{"Yes", "", "Yes", ""}));
}

void TestDialogLotRenamer::marks_follow_their_files_after_delete_and_apply() {
    QTemporaryDir dir;
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"}) make_image(dir.filePath(n));
    LotRenamerDialog d;
    d.folder_edit->setText(dir.path());
    d.load_files(false);
    // With card moving off, lot starts stay in the folder under their own names, so their marks
    // must survive the relisting after an apply.
    d.move_cards_chk->setChecked(false);
    mark(d, 1, QStringLiteral("1"));
    mark(d, 4, QStringLiteral("2"));

    // Delete row 2 (c.jpg): the mark of e.jpg moves up with it to row 3.
    seam.buttons << QMessageBox::Yes;
    // Column 7 holds the delete button of each row. On success the question is the last message;
    // no further box confirms the delete.
    qobject_cast<QToolButton*>(d.table->cellWidget(2, 7))->click();
    QCOMPARE(message_title(), QStringLiteral("Delete Image"));
    QCOMPARE(message_text(), QStringLiteral("Delete this file?\n\nc.jpg"));
    QCOMPARE(names_in(dir.path()), (QStringList{"a.jpg", "b.jpg", "d.jpg", "e.jpg", "f.jpg"}));
    QCOMPARE(d.lot_starts(), (lot_renamer::LotStarts{{1, "1"}, {3, "2"}}));
    QCOMPARE(d.table->item(3, 4)->text(), QStringLiteral("Yes"));

    // Apply: the lot starts keep their names and stay marked on their files.
    d.btn_select_all->click();
    d.btn_apply->click();
    QCOMPARE(message_title(), QStringLiteral("Done"));
    QCOMPARE(names_in(dir.path()), (QStringList{"1_01.jpg", "2_01.jpg", "a.jpg", "b.jpg", "e.jpg"}));
    // d.jpg became 1_01.jpg and f.jpg became 2_01.jpg, and both now sort to the top. That pushes
    // b.jpg from row 1 to row 3 and e.jpg from row 3 to row 4, and the marks follow the files and
    // not the row numbers.
    QCOMPARE(d.lot_starts(), (lot_renamer::LotStarts{{3, "1"}, {4, "2"}}));
    // A second apply finds nothing new to do rather than renaming into wrong lots.
    d.btn_select_all->click();
    d.btn_apply->click();
    // After the new sort, e.jpg follows b.jpg directly and nothing follows e.jpg, so both lots
    // hold only their start and there is nothing to rename. Marks left at rows 1 and 3 would have
    // put other files into the lots.
    QCOMPARE(names_in(dir.path()), (QStringList{"1_01.jpg", "2_01.jpg", "a.jpg", "b.jpg", "e.jpg"}));

    // A failed delete names the cause and keeps the rows.
    QFile::remove(dir.filePath("a.jpg"));
    // Row 2 is a.jpg by now. It was removed behind the dialog's back, so the row still exists but
    // the delete has no file to work on.
    seam.buttons << QMessageBox::Yes;
    const int rows = d.table->rowCount();
    qobject_cast<QToolButton*>(d.table->cellWidget(2, 7))->click();
    QCOMPARE(message_title(), QStringLiteral("Delete Failed"));
    QVERIFY(message_text().contains(QStringLiteral("a.jpg")));
    QCOMPARE(d.table->rowCount(), rows);
}

void TestDialogLotRenamer::unchecked_lot_start_keeps_its_card() {
    QTemporaryDir dir;
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) make_image(dir.filePath(n));
    LotRenamerDialog d;
    d.folder_edit->setText(dir.path());
    d.load_files(false);
    mark(d, 0, QStringLiteral("3"));
    d.btn_select_all->click();
    // Unticking the start leaves its file alone but does not end the lot: b.jpg and c.jpg are
    // still numbered 3_01 and 3_02.
    d.table->item(0, 0)->setCheckState(Qt::Unchecked);
    d.btn_apply->click();
    QCOMPARE(message_text().section(u'\n', 0, 0), QStringLiteral("Applied changes: 2"));
    QCOMPARE(names_in(dir.path()), (QStringList{"3_01.jpg", "3_02.jpg", "a.jpg"}));
    QVERIFY(names_in(dir.filePath("lot_cards")).isEmpty());
    // Only rows outside every lot checked: nothing to do.
    d.btn_select_none->click();
    d.btn_apply->click();
    QCOMPARE(message_title(), QStringLiteral("Nothing to do"));
}

void TestDialogLotRenamer::double_click_opens_only_images() {
    QTemporaryDir dir;
    make_image(dir.filePath("a.jpg"));
    testenv::write_file(dir.filePath("run.sh"), "#!/bin/sh\n");
    LotRenamerDialog d;
    // Switched off so that the script is listed at all; the refusal to open it must then come from
    // the double click and not from the filter.
    d.images_only_chk->setChecked(false);
    d.folder_edit->setText(dir.path());
    d.load_files(false);
    QCOMPARE(column(d.table, 3), (QStringList{"a.jpg", "run.sh"}));
    // The signal is emitted directly, so the connected slot runs before the next line and no mouse
    // position has to be worked out.
    Q_EMIT d.table->itemDoubleClicked(d.table->item(1, 3));
    QCOMPARE(seam.count("open_url"), 0);
    Q_EMIT d.table->itemDoubleClicked(d.table->item(0, 3));
    QCOMPARE(seam.count("open_url"), 1);
    QCOMPARE(SEAM_LAST(seam, "open_url").args.value(0), QUrl::fromLocalFile(dir.filePath("a.jpg")).toString());
}

void TestDialogLotRenamer::preview_largest_size_data() {
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("largest");
    // The largest size is 85 percent of the available one, cut to whole pixels: 1366 x 0.85 =
    // 1161.1 gives 1161, and 728 x 0.85 = 618.8 gives 618 and not 619.
    QTest::newRow("1000x800") << QSize(1000, 800) << QSize(850, 680);
    QTest::newRow("fractions dropped") << QSize(1366, 728) << QSize(1161, 618);
}

void TestDialogLotRenamer::preview_largest_size() {
    QFETCH(QSize, available);
    QFETCH(QSize, largest);
    QCOMPARE(ImagePreviewDialog::largest_size_for(available), largest);
}

void TestDialogLotRenamer::image_preview_shows_and_closes() {
    QTemporaryDir dir;
    make_image(dir.filePath("wide.jpg"), 100, 50);
    const QSize largest = preview_largest();
    // Each way of closing gets a fresh preview; the 0 stands for a click with the right mouse
    // button instead of a key.
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_Space), 0}) {
        const platform::Result<QImage> decoded = ImagePreviewDialog::decode(dir.filePath("wide.jpg"), largest);
        QVERIFY(decoded);
        ImagePreviewDialog p(dir.filePath("wide.jpg"), decoded.value());
        QVERIFY(p.has_image());
        QCOMPARE(p.windowTitle(), QStringLiteral("wide.jpg"));
        // The window takes exactly the size of the picture, scaled to fit the largest size with
        // its 2:1 shape kept.
        QCOMPARE(p.size(), QSize(100, 50).scaled(largest, Qt::KeepAspectRatio));
        p.show();
        if (key)
            QTest::keyClick(&p, Qt::Key(key));
        else
            QTest::mouseClick(&p, Qt::RightButton);
        QVERIFY(!p.isVisible());
    }
    // No picture: no preview, and a click on such a thumbnail returns at once.
    testenv::write_file(dir.filePath("broken.jpg"), "nope");
    QVERIFY(!preview_opens(dir.filePath("broken.jpg")));
    LotRenamerDialog d;
    d.folder_edit->setText(dir.path());
    d.load_files(false);
    QCOMPARE(column(d.table, 3), (QStringList{"broken.jpg", "wide.jpg"}));
    Q_EMIT d.table->cellClicked(0, 2);
    Q_EMIT d.table->cellClicked(1, 3);  // not the thumbnail column
    QCOMPARE(seam.calls.size(), 0);
    // The unreadable file shows no picture and is remembered as such.
    wait_for_thumbs(d);
    QCOMPARE(d._thumb_cache.size(), 2);
    // Cache keys are the thumbnail size, a bar and the path. The fallback is an icon that is not
    // null, so a missing key fails the check: only a stored null icon, the record of a failed
    // load, passes.
    QVERIFY(d._thumb_cache.value(QStringLiteral("150|") + dir.filePath("broken.jpg"), QIcon(QPixmap(1, 1))).isNull());
    QVERIFY(d.table->item(0, 2)->icon().isNull());
    QVERIFY(!d.table->item(1, 2)->icon().isNull());

    // An empty listing still runs (and ends) a load.
    QTemporaryDir empty;
    d.folder_edit->setText(empty.path());
    d.load_files(false);
    QCOMPARE(d.table->rowCount(), 0);
    wait_for_thumbs(d);
}

// A photo stored on its side with EXIF orientation 6 opens upright on a
// click, as its row's thumbnail stands: stored 80 x 40, red left and blue
// right, it shows 40 x 80 with red above and blue below.
void TestDialogLotRenamer::click_preview_stands_upright() {
    QTemporaryDir dir;
    using vips::VImage;
    // Two plain squares of 40 x 40 are joined side by side; "expand" lets the canvas grow to 80 x
    // 40 when blue is inserted at x = 40.
    const VImage red = VImage::black(40, 40, VImage::option()->set("bands", 3)).new_from_image({220, 30, 30});
    const VImage blue = VImage::black(40, 40, VImage::option()->set("bands", 3)).new_from_image({30, 30, 220});
    VImage stored = red.insert(blue, 40, 0, VImage::option()->set("expand", true))
                        .cast(VIPS_FORMAT_UCHAR)
                        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
                        .copy_memory();
    // Only the tag says how to turn the picture; the pixels stay lying down. Orientation 6 means a
    // quarter turn clockwise for display, which takes the left edge to the top. The tag must be
    // set before the write, and "strip" is false so that it reaches the file.
    stored.set(VIPS_META_ORIENTATION, 6);
    stored.write_to_file(QFile::encodeName(dir.filePath("side.jpg")).constData(),
                         VImage::option()->set("strip", false)->set("Q", 95));
    LotRenamerDialog d;
    d.folder_edit->setText(dir.path());
    d.load_files(false);
    wait_for_thumbs(d);
    QCOMPARE(d.table->rowCount(), 1);
    QImage seen;
    QTimer closer;
    closer.setInterval(10);
    // Looks every 10 ms for an open preview, keeps its picture and closes it. It is started before
    // the click because a modal preview may hold the emit below until it is closed, and nothing
    // else here would close it.
    connect(&closer, &QTimer::timeout, this, [&] {
        auto* preview = qobject_cast<ImagePreviewDialog*>(QApplication::activeModalWidget());
        if (!preview) return;
        if (auto* label = preview->findChild<QLabel*>()) seen = label->pixmap().toImage();
        preview->close();
    });
    closer.start();
    Q_EMIT d.table->cellClicked(0, 2);
    // Covers both cases: a preview that opened and closed within the emit, and one that opens
    // later from the event loop.
    QTRY_VERIFY(!seen.isNull());
    closer.stop();
    QVERIFY2(seen.height() > seen.width(), "the preview lies on its side");
    // Sampled at a quarter and three quarters of the height, well away from the seam in the middle
    // where JPEG blends the colours. The limits are loose for the same reason: 220 need only stay
    // above 150, and 30 below 90.
    const QColor top = seen.pixelColor(seen.width() / 2, seen.height() / 4);
    const QColor bottom = seen.pixelColor(seen.width() / 2, seen.height() * 3 / 4);
    QVERIFY2(top.red() > 150 && top.blue() < 90, qPrintable(top.name()));
    QVERIFY2(bottom.blue() > 150 && bottom.red() < 90, qPrintable(bottom.name()));
}

void TestDialogLotRenamer::two_quick_size_changes_keep_the_last_size() {
    QTemporaryDir dir;
    for (int i = 0; i < 12; ++i) make_image(dir.filePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'))), 400, 300);
    LotRenamerDialog d;
    d.folder_edit->setText(dir.path());
    d.load_files(false);
    // From 150 to 166 and then at once to 134. Each step asks for thumbnails of a new size, so the
    // loads for 150 and 166 are overtaken while they may still be running.
    d.thumb_spin->stepBy(1);
    d.thumb_spin->stepBy(-2);
    wait_for_thumbs(d);
    QCoreApplication::processEvents();  // whatever the stopped loads still queued
    QCOMPARE(d.thumb_size, 134);
    QCOMPARE(d._thumb_cache.size(), 12);
    // Each key starts with the size it was made for, so a leftover from 150 or 166 would show up
    // here.
    for (const QString& key : d._thumb_cache.keys()) QVERIFY2(key.startsWith(QStringLiteral("134|")), qPrintable(key));
    for (int r = 0; r < d.table->rowCount(); ++r) {
        const QList<QSize> sizes = d.table->item(r, 2)->icon().availableSizes();
        // A 400 x 300 picture in a box of 134 is 134 wide and 100 high. Having just that one size
        // shows that no earlier picture was added to the icon.
        QCOMPARE(sizes, QList<QSize>{QSize(134, 100)});
    }
    // A result of a stopped load (a thread given up after its wait) is dropped.
    QImage stale(166, 125, QImage::Format_RGB32);
    stale.fill(Qt::black);
    // Each result carries the number of the load that made it. The number before the current one
    // stands for a stopped load, so neither the icon nor the cache may change.
    d._on_thumbnail_ready(0, stale, d._thumb_load - 1);
    QCOMPARE(d.table->item(0, 2)->icon().availableSizes(), QList<QSize>{QSize(134, 100)});
    QCOMPARE(d._thumb_cache.size(), 12);
}

void TestDialogLotRenamer::close_and_escape_mid_load_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("close button") << 0;
    QTest::newRow("escape") << 1;
    QTest::newRow("destroyed") << 2;
}

void TestDialogLotRenamer::close_and_escape_mid_load() {
    QFETCH(int, way);
    QTemporaryDir dir;
    // Many large pictures, so that the load is still going when the dialog is closed; the check of
    // thumb_load_running() below confirms it.
    for (int i = 0; i < 40; ++i) make_image(dir.filePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'))), 1600, 1200);
    {
        // The inner block ends the dialog's life before the last line of the test. In the
        // "destroyed" case nothing closes it first, so the destructor meets a running load.
        LotRenamerDialog d(nullptr, QString());
        d.folder_edit->setText(dir.path());
        d.load_files(false);
        d.show();
        QVERIFY(d.thumb_load_running());
        if (way != 2) {
            if (way == 0) d.btn_close->click();
            if (way == 1) QTest::keyClick(&d, Qt::Key_Escape);
            QVERIFY(!d.isVisible());
            // Checked with no wait: closing must have stopped the load by the time the click or
            // key press returns.
            QVERIFY(!d.thumb_load_running());
        }
    }
    // Delivers what the load had queued. The dialog is gone by now, so a result still aimed at it
    // would crash here.
    QCoreApplication::processEvents();
}


void TestDialogLotRenamer::names_the_undo_cannot_reverse_are_refused_and_shown() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("job/input");
    const QStringList plain = {"a.jpg", "c.jpg", "d.jpg"};
    for (const QString& n : plain) make_image(folder + u'/' + n);
    make_image(folder + QStringLiteral("/b\nline.jpg"));
    // The name is built from bytes because a lone 0xE9 is not valid UTF-8 and would not survive a
    // trip through QString.
    const QByteArray odd = QFile::encodeName(folder) + "/caf\xe9.jpg";
    {
        QFile f;
        // Opened through fopen() so that the raw bytes reach the system unchanged; the handle flag
        // makes QFile close it at the end of the block.
        QVERIFY(f.open(fopen(odd.constData(), "w"), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        f.write("x");
    }
    const QStringList before = names_in(folder);

    LotRenamerDialog d(nullptr, dir.filePath("job"));
    QCOMPARE(d.table->rowCount(), 5);
    // Names that cannot be shown as they are appear with their odd bytes escaped: the line break
    // as \x0a and the bad byte as \xe9.
    QCOMPARE(column(d.table, 3), (QStringList{"a.jpg", "b\\x0aline.jpg", "c.jpg", "d.jpg", "caf\\xe9.jpg"}));
    mark(d, 0, QStringLiteral("9"));
    d.btn_select_all->click();
    // Refused rows use up no number: b is passed over, so c.jpg gets 9_01 and d.jpg gets 9_02.
    // Select all leaves both refused rows unticked.
    QCOMPARE(column(d.table, 6),
             (QStringList{"(skip/move lot card)", "(left as it is: the name holds a control character)", "9_01.jpg",
                          "9_02.jpg", "(left as it is: the name is not valid UTF-8)"}));
    QCOMPARE(checks(d.table), (QList<bool>{true, false, true, true, false}));
    QVERIFY2(d.status->text().startsWith(QStringLiteral("Loaded 5 file(s).")), qPrintable(d.status->text()));
    QVERIFY2(d.status->text().contains(QStringLiteral("Refused: 2")), qPrintable(d.status->text()));

    // The refused rows cannot be ticked back in, nor marked.
    d.table->item(1, 0)->setCheckState(Qt::Checked);
    d.table->selectRow(4);
    d.lot_input->setText(QStringLiteral("3"));
    d.btn_mark->click();
    QVERIFY2(message_text().contains(QStringLiteral("not valid UTF-8")), qPrintable(message_text()));

    d.btn_apply->click();
    QCOMPARE(message_title(), QStringLiteral("Done"));
    // The three changes are the card and two pictures; the row ticked by hand is not among them.
    QVERIFY2(message_text().startsWith(QStringLiteral("Applied changes: 3\n")), qPrintable(message_text()));
    for (const QString& n : {QStringLiteral("9_01.jpg"), QStringLiteral("9_02.jpg"), QStringLiteral("b\nline.jpg")})
        QVERIFY2(names_in(folder).contains(n), qPrintable(n));
    for (const QString& n : plain) QVERIFY2(!names_in(folder).contains(n), qPrintable(n));
    // Asked by raw bytes, for the same reason the file was made that way.
    QCOMPARE(::access(odd.constData(), F_OK), 0);

    seam.buttons << QMessageBox::Yes;
    d.btn_undo->click();
    QCOMPARE(message_text(), QStringLiteral("Undid changes: 3"));
    QCOMPARE(names_in(folder), before);
    QCOMPARE(::access(odd.constData(), F_OK), 0);
    QVERIFY(names_in(dir.filePath("job/lot_cards")).isEmpty());
}

void TestDialogLotRenamer::marks_follow_a_moved_file_that_stays_listed() {
    // Listing the lot-cards folder itself: the card is renamed in place and
    // its mark must follow it to the new name.
    QTemporaryDir dir;
    const QString cards = dir.filePath("job/lot_cards");
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) make_image(cards + u'/' + QString::fromLatin1(n));
    LotRenamerDialog d(nullptr, dir.filePath("job"));
    d.folder_edit->setText(cards);
    d.load_files(false);
    mark(d, 0, QStringLiteral("7"));
    d.btn_select_all->click();
    d.btn_apply->click();
    QCOMPARE(message_title(), QStringLiteral("Done"));
    // a.jpg becomes 7_card.jpg in the same folder, and digits sort before letters, so the card
    // moves from row 0 to row 2 and the mark with it.
    QCOMPARE(names_in(cards), (QStringList{"7_01.jpg", "7_02.jpg", "7_card.jpg"}));
    QCOMPARE(d.lot_starts(), (lot_renamer::LotStarts{{2, "7"}}));
    QCOMPARE(d.table->item(2, 4)->text(), QStringLiteral("Yes"));
}

void TestDialogLotRenamer::labels_show_whole_at_the_minimum_size() {
    QTemporaryDir dir;
    make_image(dir.filePath("input/a.jpg"));
    LotRenamerDialog d(nullptr, dir.path());
    // The minimum on a 1366x768 screen with a task bar.
    const QSize minimum = LotRenamerDialog::minimum_size_for(QSize(1366, 728));
    // For 1366 x 728 the minimum is 1100 x 628: the width is at its cap and the height is 728 less
    // 100.
    d.setMinimumSize(minimum);
    d.resize(minimum);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.size(), minimum);
    // If the layout needed more width than this, widgets would be squeezed or cut off at the size
    // the dialog itself allows.
    QVERIFY2(d.layout()->minimumSize().width() <= d.width(), qPrintable(QString::number(d.layout()->minimumSize().width())));
    const QRect inside = d.rect();
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
        // Hidden buttons and those without text have no label that could be cut.
        if (!b->isVisible() || b->text().isEmpty()) continue;
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
        // mapTo() turns the button's corner into dialog coordinates, so the test also catches a
        // button that is wide enough but sticks out of the window.
        QVERIFY2(inside.contains(QRect(b->mapTo(&d, QPoint(0, 0)), b->size())), qPrintable(b->text()));
    }
    for (QLabel* l : d.findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty() || l == d.status) continue;
        QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
        QVERIFY2(inside.contains(QRect(l->mapTo(&d, QPoint(0, 0)), l->size())), qPrintable(l->text()));
    }
    const QHeaderView* header = d.table->horizontalHeader();
    // Columns 1 to 6 carry the text headings; column 0 has only the tick and column 7 the delete
    // buttons.
    for (int c = 1; c <= 6; ++c)
        QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c), qPrintable(d.table->horizontalHeaderItem(c)->text()));
}

// The class with Q_OBJECT is defined in a .cpp, so its meta-object code has to be included here at
// the end, after the class is complete.
MOREL_TEST_MAIN(TestDialogLotRenamer)
#include "test_dialog_lot_renamer.moc"
