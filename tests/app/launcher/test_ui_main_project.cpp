// The launcher's job runner with a real temporary project: root, images into
// input, counts, folders and logs, the step run with Stop, Crop2, the export.
#include "app/core/paths.h"
#include "app/core/pipeline.h"
#include "app/ui/ui_seam.h"
#include "app/core/prefs.h"
#include "app/core/state.h"
#include "app/launcher/ui_main.h"
#include "app/launcher/ui_main_widgets.h"
#include "app/core/version.h"
#include "support/launcher_root.h"
#include "support/test_env.h"
#include "support/seam_calls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdio>
#include <memory>

namespace {

// Window for tests that start child processes. It redirects the two places the launcher looks for
// programs, so a test can put shell scripts there. Tests that start no step or Crop2 process can
// use MainWindow itself.
class TestWindow : public MainWindow {
public:
    // Program started for Crop2. Left empty, the override falls back to MainWindow's own answer,
    // so a test sets it before the Crop2 button is clicked.
    QString exe;
    // Folder holding the step scripts. Unlike `exe` it has no fallback: an empty value is handed
    // on as it is, so a test that runs steps must set it first.
    QString steps_dir;

protected:
    QString _get_exe_path() const override { return exe.isEmpty() ? MainWindow::_get_exe_path() : exe; }
    QString _step_scripts_dir() const override { return steps_dir; }
};

// Writes a real 24 x 16 picture, with the format chosen by the suffix of `path`. The parent
// folders are made first because QImage::save does not create them. By default a failed QVERIFY
// leaves just this helper, marks the test as failed and lets the caller go on.
void make_image(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(24, 16, QImage::Format_RGB888);
    image.fill(QColor(30, 120, 200));
    QVERIFY(image.save(path));
}

// The file has to exist before its permissions are read, so the text is written first. The execute
// bits are added to the present ones, which keeps the file readable and writable; a later call on
// the same path replaces the script.
void make_executable(const QString& path, const QByteArray& text) {
    testenv::write_file(path, text);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// Step scripts standing in for the real ones: each notes that it ran, then
// waits for `gate` (when given) and exits with `code`.
QString fake_steps(const QString& dir, const QString& gate, int code) {
    QDir().mkpath(dir);
    // Going through the pipeline's own table gives a script to each step it lists, under the file
    // name it lists, so a step added there needs no change here.
    for (const auto& [step, file] : Pipeline::STEP_BATS()) {
        // `$1` is the job root the pipeline passes to the script. The marker is touched before any
        // waiting, so `ran_<step>` says that the step started, not that it finished.
        QByteArray text = "#!/bin/sh\ntouch \"$1/ran_" + step.toUtf8() + "\"\n";
        // The gate is polled about every 20 ms. It is a file, so the test can hold a step in the
        // middle for as long as it likes and let it go by writing the file; a gate that is already
        // there does not hold up later steps.
        if (!gate.isEmpty()) text += "while [ ! -e '" + gate.toUtf8() + "' ]; do sleep 0.02; done\n";
        text += "exit " + QByteArray::number(code) + "\n";
        make_executable(QDir(dir).filePath(file), text);
    }
    // Handing back `dir` lets a test build the scripts and set `steps_dir` in one statement.
    return dir;
}

// Step scripts that each add their step's name to `order` under the job root.
QString ordered_steps(const QString& dir) {
    QDir().mkpath(dir);
    // The name is appended with `>>`, so the file keeps the order in which the steps ran, and a
    // step run twice would show twice.
    for (const auto& [step, file] : Pipeline::STEP_BATS())
        make_executable(QDir(dir).filePath(file), "#!/bin/sh\necho " + step.toUtf8() + " >> \"$1/order\"\n");
    return dir;
}

// Reads what the scripts of ordered_steps() wrote. A file that is not there yet gives an empty
// list instead of a failure, so the call can be polled while the run is starting.
QStringList steps_run(const QString& root) {
    QFile f(QDir(root).filePath("order"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Each echo ends in a newline, so two steps leave an empty third part after the split;
    // skipping empty parts gives exactly two names.
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Runs the resize-only step of a project under `tmp` holding one picture,
// `image`, through `script` (a stand-in that fails), and waits until the
// window says the run failed.
bool failed_resize_only(TestWindow& w, ui_seam::RecordingUiSeam& seam, const QTemporaryDir& tmp, const QByteArray& script,
                        const QString& image) {
    // First come working scripts for the whole table, then the resize-only one is overwritten. The
    // other way round, fake_steps() would replace the failing script with one that exits 0.
    w.steps_dir = fake_steps(tmp.filePath("steps"), QString(), 0);
    make_executable(tmp.filePath("steps/RUN_RESIZE_ONLY.sh"), script);
    testenv::choose_root(w, seam, tmp.filePath("job"));
    make_image(tmp.filePath("job/input/" + image));
    w.cb_resize_only->setChecked(true);
    w.btn_run_selected->click();
    // The QTRY macros return without a value and cannot be used in a function returning bool,
    // hence qWaitFor. The status text can appear before the window has finished tidying up, so
    // callers still wait for the button or the error table before they look further.
    return QTest::qWaitFor([&] { return w.status->text() == QStringLiteral("Failed (see Error Queue)."); }, 10000);
}

// The run record of the project at `root`: status, stage, error.
QStringList run_record(const QString& root) {
    // Read back from state.json on disk and not from the window, so it also works after the window
    // has been deleted. Callers rely on the positions: 0 is the status, 1 the stage, 2 the error.
    const auto state = project_state::load_state(QDir(root).filePath("state.json"));
    const auto run = state.at("run");
    return {json_text::to_qstring(run.at("status")), json_text::to_qstring(run.at("stage")),
            json_text::to_qstring(run.at("error"))};
}

// Lists the entries in archive order. An entry that is not deflated gets "!stored" added to its
// name, so comparing with plain names checks the compression as well: a stored b.png would come
// back as "b.png!stored". An archive that cannot be opened gives an empty list.
QStringList zip_names(const QString& path) {
    QStringList names;
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive) return names;
    // libzip counts entries with a signed type, where -1 means no archive, but takes an unsigned
    // index; hence the cast in the call below.
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        names << QString::fromUtf8(st.name) + (st.comp_method == ZIP_CM_DEFLATE ? "" : "!stored");
    }
    zip_close(archive);
    return names;
}

// Empty when the executable runs the slate script; otherwise why not.
QString slate_script_unavailable() {
    QProcess probe;
    // `--help` makes the script answer and exit without needing a project, so the probe leaves no
    // files to clear away.
    probe.start(QStringLiteral(MOREL_EXE_PATH), {QStringLiteral("--launch=rename_resize"), QStringLiteral("--help")});
    if (!probe.waitForStarted()) return QStringLiteral("the executable does not start");
    // A program that is still running after ten seconds is taken as not knowing the launch option.
    // It is killed and then waited for, because a QProcess must not be destroyed while its child
    // is still running.
    if (!probe.waitForFinished(10000)) {
        probe.kill();
        probe.waitForFinished();
        return QStringLiteral("the executable does not run the slate script yet");
    }
    // The exit code has a meaning only after a normal exit, so the exit status is tested before
    // it.
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("the slate script is not available yet (exit %1)").arg(probe.exitCode());
    return QString();
}

}  // namespace

// The tests share one recording seam: message boxes, folder choosers and opened addresses land in
// it as calls, and answers are queued in it beforehand. A test therefore has the shape queue an
// answer, act on the window, wait for the job, then compare the window, the disk and the recorded
// calls. A `_data` slot feeds rows to the slot of the same name.
class TestUiMainProject : public QObject {
    Q_OBJECT

    ui_seam::RecordingUiSeam seam;
    // Declared after `seam`, so it is destroyed first and the recorder it points to outlives it.
    std::unique_ptr<ui_seam::ScopedUiSeam> scoped;

private Q_SLOTS:
    // Runs once, before the first test. The folders and the preference are set before a window is
    // built, and the seam stays in place for the life of this object.
    void initTestCase() {
        paths::ensure_dirs();
        prefs().set_show_welcome(false);
        scoped = std::make_unique<ui_seam::ScopedUiSeam>(&seam);
    }
    // Qt calls this before each test function and again before each data row, so the call counts
    // in a test start from zero.
    void init() { seam.reset(); }

    void status_text_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("white space runs become one blank") << "  one\n\ntwo \t three\n" << "one two three";
        // The limit is 140 characters with the dots included: 141 are cut to 137 plus "...", which
        // makes 140 again. The next row shows that exactly 140 is left alone.
        QTest::newRow("141 characters cut") << QString(141, 'a') << QString(137, 'a') + "...";
        QTest::newRow("140 characters whole") << QString(140, 'b') << QString(140, 'b');
        // 70 + 71 = 141 characters, so the text is cut to 70 + 67 + 3 = 140. The second kind of
        // character takes three bytes in UTF-8, so a limit counted in bytes would cut the text
        // much earlier.
        QTest::newRow("code points counted") << QString(70, 'c') + QString(71, QChar(0x263A)) << QString(70, 'c') + QString(67, QChar(0x263A)) + "...";
    }
    void status_text() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        MainWindow w;
        // Any text but the background tool's own goes to the status line as given.
        w.on_status(in);
        QCOMPARE(w.status->text(), out);
    }

    void on_status_texts_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("outputs") << "Outputs: x" << "Preparing BG output folders...";
        // The text contains both the model phrase and the outputs phrase. Which test comes first
        // decides the answer, so the order of those tests in on_status matters.
        QTest::newRow("loading model wins") << "Loading model; outputs: x" << "Loading BG model...";
        QTest::newRow("running") << "RUNNING: job" << "Starting background task...";
        // Pipeline texts share the same entry point as those of the background tool. One that
        // matches no phrase passes through, losing just the blanks around it.
        QTest::newRow("pipeline status unchanged") << "  Step 1/1: Crop " << "Step 1/1: Crop";
    }
    void on_status_texts() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        MainWindow w;
        w.on_status(in);
        QCOMPARE(w.status->text(), out);
    }

    void script_progress_data() {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("text");
        QTest::newRow("3 of 10") << 3 << 10 << 10 << "Crop2 (alpha): 3/10 (30%)";
        // 1 of 3 is 33.33 percent and shows as a whole number, 33.
        QTest::newRow("1 of 3 truncates") << 1 << 3 << 3 << "Crop2 (alpha): 1/3 (33%)";
        // A maximum of 0 turns a QProgressBar into its moving busy display. The total is not known
        // here, so the text gives a plain count and no percentage, which would need a division by
        // zero.
        QTest::newRow("0 of 0 busy") << 0 << 0 << 0 << "Crop2 (alpha) running... 0 done";
    }
    void script_progress() {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(int, maximum);
        QFETCH(QString, text);
        MainWindow w;
        // The last argument is the file being worked on; the expected texts show that it does not
        // reach the status line.
        w.on_script_progress(done, total, "Crop2 (alpha)", "x.png");
        QCOMPARE(w.progress->maximum(), maximum);
        QCOMPARE(w.status->text(), text);
    }

    void long_edge_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max_side");
        QTest::newRow("default item") << "1600 px (Standard Default)" << 1600;
        // The prompt text has no number in it, so it gives the default of 1600, just as the empty
        // text does.
        QTest::newRow("select or type") << "Select or Type" << 1600;
        QTest::newRow("typed with unit") << "1800px" << 1800;
        QTest::newRow("blanks around") << "  2400  " << 2400;
        // The number has to come first, after blanks at most. Digits behind other text are not
        // searched for, so this gives 1600 and not 2000.
        QTest::newRow("unit first") << "px 2000" << 1600;
        QTest::newRow("empty") << "" << 1600;
        // A typed zero is a number and is kept as 0; the default replaces a missing number, not a
        // small one.
        QTest::newRow("zero") << "0" << 0;
        // The value is far beyond the 2147483647 an int can hold. It is clamped to that limit and
        // does not wrap round to a wrong or negative size.
        QTest::newRow("huge saturates") << "99999999999999" << INT_MAX;
    }
    void long_edge() {
        QFETCH(QString, text);
        QFETCH(int, max_side);
        MainWindow w;
        w.quality->setEditText(text);
        QCOMPARE(ui_main::detail::parse_max_side(w.quality->currentText()), max_side);
        // Typed text must stay in the edit field and not become a new entry in the list, which
        // keeps its four items.
        QCOMPARE(w.quality->count(), 4);
    }

    // The ticked steps run in their fixed order, whatever order they were
    // ticked in; crop is not run but answered with its message.
    void step_order_and_exclusion() {
        QTemporaryDir tmp;
        const QString root = tmp.filePath("job");
        TestWindow w;
        w.steps_dir = ordered_steps(tmp.filePath("steps"));
        testenv::choose_root(w, seam, root);
        make_image(root + "/input/a.jpg");
        // Ticked in the order crop, resize, rename on purpose: the expected run is rename, then
        // resize, so following the order of the ticks would fail the comparison.
        w.cb_crop->setChecked(true);
        w.cb_resize_only->setChecked(true);
        w.cb_rename_only->setChecked(true);
        // Choosing the root records calls of its own; clearing them lets the count below speak for
        // the click alone.
        seam.calls.clear();
        w.btn_run_selected->click();
        // Compared without waiting: the message for crop is already there when click() returns,
        // while the other steps still run on the worker.
        QCOMPARE(seam.count("message"), 1);
        QCOMPARE(SEAM_LAST(seam, "message").args.value(0), ui_crop_tools::CROP_MESSAGE_TITLE);
        QTRY_COMPARE_WITH_TIMEOUT(steps_run(root), (QStringList{"rename_only", "resize_only"}), 10000);
        // The `order` file can be complete while the worker is still ending. The second click
        // needs the first run to be fully over, so this waits for the worker to be gone.
        QTRY_VERIFY(!w.jobs().worker());
        // The combined step does the work of the two single ones, so ticking it both unticks and
        // disables them.
        w.cb_rename_resize->setChecked(true);
        QVERIFY(!w.cb_rename_only->isChecked() && !w.cb_rename_only->isEnabled());
        QVERIFY(!w.cb_resize_only->isChecked() && !w.cb_resize_only->isEnabled());
        // The scripts append to this file. Without the removal the second list would begin with
        // the two names of the first run.
        QVERIFY(QFile::remove(root + "/order"));
        w.btn_run_selected->click();
        // Crop is still ticked from before, so the second run answers with its message again.
        QCOMPARE(seam.count("message"), 2);
        QTRY_COMPARE_WITH_TIMEOUT(steps_run(root), QStringList{"rename_resize"}, 10000);
        QTRY_VERIFY(!w.jobs().worker());
        // Unticking the combined step enables the single ones again but does not bring back their
        // ticks.
        w.cb_rename_resize->setChecked(false);
        QVERIFY(w.cb_rename_only->isEnabled() && !w.cb_rename_only->isChecked());
        QVERIFY(w.cb_resize_only->isEnabled());
    }

    void choosing_a_root() {
        QTemporaryDir tmp;
        // The blank in the name checks that the path comes through whole.
        const QString root = tmp.filePath("job one");
        QDir().mkpath(root);
        // The picture is there before the root is chosen, so the counts and the file list have to
        // come from reading the folder and not from adding files.
        make_image(root + "/input/old.jpg");
        MainWindow w;
        // Queues the answer for the next folder chooser. With no path queued a chooser counts as
        // cancelled.
        seam.paths << root;
        w.select_root();
        QCOMPARE(SEAM_LAST(seam, "existing_directory").args.value(0), QString("Select Project Root Folder"));
        QCOMPARE(w.project_root, root);
        QVERIFY(w.folders);
        // Just `input` existed before; the other folders must have been made when the root was
        // chosen.
        for (const char* sub : {"input", "logs", "renamed_only", "resized", "renamed_resized", "cropped"})
            QVERIFY2(QFileInfo(QDir(root).filePath(sub)).isDir(), sub);
        QCOMPARE(w.lbl_root->text(), "Project Root: " + root);
        QCOMPARE(w.lbl_counts->text(), QString("Input: 1 | RenamedResized: 0 | Cropped: 0 | Logs: 0"));
        // The window lists canonical paths. Comparing with the canonical form keeps the test right
        // where the temporary folder is reached through a link.
        QCOMPARE(w.get_current_files(), QStringList{QFileInfo(root + "/input/old.jpg").canonicalFilePath()});
        QCOMPARE(w.status->text(), QString("Ready. Add images by drag & drop or Select Files\u2026 / Select Folder\u2026"));
        for (QPushButton* b : {w.btn_add_files, w.btn_add_folder, w.btn_remove_bg, w.btn_crop2, w.btn_open_input,
                               w.btn_clear_logs})
            QVERIFY(b->isEnabled());
        QCOMPARE(json_text::to_qstring(prefs().get("last_project_dir")), root);
        // The next chooser starts there.
        w.select_root();
        // Argument 1 is the folder the chooser starts in. No answer is queued this time, so the
        // second chooser is cancelled, but its start folder is recorded all the same.
        QCOMPARE(SEAM_LAST(seam, "existing_directory").args.value(1), root);
    }

    void adding_images_copies_and_counts() {
        QTemporaryDir tmp;
        const QString src = tmp.filePath("src");
        make_image(src + "/a.jpg");
        make_image(src + "/deep/er/b.PNG");
        make_image(src + "/other/a.jpg");  // same name: skipped
        testenv::write_file(src + "/notes.txt", "x");
        // Three days back, so a copy that took the current time could not match by chance.
        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        {
            // setFileTime needs an open file. The inner block closes it again before the copy
            // reads it.
            QFile f(src + "/a.jpg");
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        MainWindow w;
        testenv::choose_root(w, seam, tmp.filePath("job"));
        // Placed after the root was chosen, so the window has not counted it yet; it must appear
        // in the total once the copy has finished.
        make_image(tmp.filePath("job/input/already.png"));
        // a.jpg is reached twice, through the folder and by its own path, but is taken once. That
        // leaves three files: a.jpg and b.PNG are copied, and other/a.jpg is skipped because its
        // name is taken. So the status says 2 copied and 1 skipped, and the bar runs to 3.
        w.handle_drop({src, src + "/a.jpg"});
        // The copy runs off the interface thread.
        QVERIFY(w.jobs().file_job());
        QTRY_VERIFY(!w.jobs().file_job());
        const QString input = tmp.filePath("job/input");
        QCOMPARE(w.status->text(), QString("Copied: 2 | Skipped (duplicates/errors): 1 | Into: ") + input);
        // The finished copy stands full, over the three files it went through.
        QCOMPARE(w.progress->maximum(), 3);
        QCOMPARE(w.progress->value(), 3);
        QCOMPARE(w.progress->text(), QString("100%"));
        // Hidden files are listed too, so a temporary file left behind by the copy would show up
        // here.
        QCOMPARE(QDir(input).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"a.jpg", "already.png", "b.PNG"}));
        // The copy keeps the time of its source. Whole seconds are compared because file systems
        // differ in how finely they store it.
        QCOMPARE(QFileInfo(input + "/a.jpg").lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
        QCOMPARE(w.lbl_counts->text(), QString("Input: 3 | RenamedResized: 0 | Cropped: 0 | Logs: 0"));
        QCOMPARE(w.get_current_files().size(), 3);

        // Everything again: all duplicates.
        w.handle_drop({src});
        // The same three images are found again. Their names are all present in `input` now, so
        // none is copied and three are skipped.
        QTRY_VERIFY(!w.jobs().file_job());
        QCOMPARE(w.status->text(), QString("Copied: 0 | Skipped (duplicates/errors): 3 | Into: ") + input);

        // Nothing that is an image.
        w.handle_drop({src + "/notes.txt"});
        QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"No Images Found", "No image files were found in what you selected."}));

        // A text file and a sub-folder in input: the file counts, the folder not.
        testenv::write_file(input + "/readme.txt", "x");
        QDir().mkpath(input + "/sub");
        // The files were written behind the window's back, so the counts have to be refreshed by
        // hand. The input count takes files of any kind: three images and the text file make 4.
        w.refresh_counts();
        QCOMPARE(w.lbl_counts->text(), QString("Input: 4 | RenamedResized: 0 | Cropped: 0 | Logs: 0"));
    }

    void drop_before_root_asks_for_one() {
        QTemporaryDir tmp;
        make_image(tmp.filePath("src/x.jpg"));
        // Emptied first, so that the check at the end can tell whether the drop wrote the
        // preference.
        prefs().set_last_project_dir(QString());
        TestWindow w;
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(tmp.filePath("src"))});
        auto* zone = w.findChild<QFrame*>("dropZone");
        QVERIFY(zone);

        // A drop always follows its drag's entry.
        const auto drag_in = [&] {
            // The drop zone has to accept the entry, since Qt delivers no drop to a widget that
            // refused the drag.
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(zone, &enter);
            QVERIFY(enter.isAccepted());
        };
        // Cancelled chooser: nothing happens.
        drag_in();
        QDropEvent cancelled(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone, &cancelled);
        // No path was queued, so the chooser returned nothing. The one recorded call shows that it
        // was opened, and `folders` stays unset.
        QCOMPARE(seam.count("existing_directory"), 1);
        QVERIFY(!w.folders);

        // Same drop again, now with an answer waiting: the chosen folder becomes the root and the
        // dropped images go straight into its input.
        seam.paths << tmp.filePath("job");
        drag_in();
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone, &drop);
        QVERIFY(drop.isAccepted());
        // The first recorded call is from the cancelled drop: the explanation comes before the
        // folder chooser.
        QCOMPARE(seam.calls[0].args.value(0), QString("Select Project Root"));
        QCOMPARE(seam.calls[0].args.value(1),
                 QString("First choose a Project Root folder (this is your job folder).\nThen drop images/folders and "
                         "they will be copied into ProjectRoot/input/."));
        QCOMPARE(w.project_root, tmp.filePath("job"));
        QTRY_VERIFY(!w.jobs().file_job());
        QVERIFY(QFileInfo::exists(tmp.filePath("job/input/x.jpg")));
        // A root chosen by way of a drop is not stored as the last project, unlike one chosen
        // through select_root() in choosing_a_root.
        QCOMPARE(json_text::to_qstring(prefs().get("last_project_dir")), QString());
    }

    void run_checks_in_order_data() {
        QTest::addColumn<bool>("with_root");
        QTest::addColumn<QString>("input_file");
        QTest::addColumn<bool>("step");
        QTest::addColumn<QString>("status");  // empty: the root box
        // Root, image and step are all missing in this row, and the root message is the one
        // expected, so that check has to come first.
        QTest::newRow("no root") << false << "" << false << "";
        QTest::newRow("empty input") << true << "" << true << "No images in input folder. Add images first.";
        QTest::newRow("tiff does not count") << true << "a.tif" << true << "No images in input folder. Add images first.";
        QTest::newRow("image in a sub-folder does not count")
            << true << "sub/a.jpg" << true << "No images in input folder. Add images first.";
        // "@" makes a link to a file that does not exist.
        QTest::newRow("dangling link does not count")
            << true << "@a.jpg" << true << "No images in input folder. Add images first.";
        // The suffix in capitals counts as an image, so this row gets past the image check and
        // reaches the one for the steps.
        QTest::newRow("no step") << true << "A.JPG" << false << "No steps selected. Check at least one step to run.";
    }
    void run_checks_in_order() {
        QFETCH(bool, with_root);
        QFETCH(QString, input_file);
        QFETCH(bool, step);
        QFETCH(QString, status);
        QTemporaryDir tmp;
        MainWindow w;
        if (with_root) testenv::choose_root(w, seam, tmp.filePath("job"));
        // The "@" is dropped by mid(1), so "@a.jpg" becomes a link named a.jpg. It looks like an
        // image by its name, but its target is missing.
        if (input_file.startsWith('@'))
            QVERIFY(QFile::link(tmp.filePath("missing.jpg"), tmp.filePath("job/input/") + input_file.mid(1)));
        else if (!input_file.isEmpty())
            make_image(tmp.filePath("job/input/") + input_file);
        if (step) w.cb_resize_only->setChecked(true);
        // Removes the calls made by choosing the root; otherwise the count of 0 messages below
        // could not hold.
        seam.calls.clear();
        w.btn_run_selected->click();
        if (status.isEmpty()) {
            QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"Select Root Folder", "Please select a Project Root folder first."}));
        } else {
            QCOMPARE(w.status->text(), status);
            QCOMPARE(seam.count("message"), 0);
        }
        // A refused run must leave no trace: no worker was made, Run can still be clicked and Stop
        // stays off.
        QVERIFY(!w.jobs().worker());
        QVERIFY(w.btn_run_selected->isEnabled() && !w.btn_stop->isEnabled());
    }

    // After a failed run the bar shows the steps done, not the one that failed.
    void failed_second_step_leaves_the_first_done() {
        QTemporaryDir tmp;
        TestWindow w;
        w.steps_dir = fake_steps(tmp.filePath("steps"), QString(), 0);
        // Replaces the working script written one line above. rename_only still exits 0, so the
        // run gets through one step and fails in the second.
        make_executable(tmp.filePath("steps/RUN_RESIZE_ONLY.sh"), "#!/bin/sh\necho 'broken' >&2\nexit 1\n");
        testenv::choose_root(w, seam, tmp.filePath("job"));
        make_image(tmp.filePath("job/input/a.jpg"));
        w.cb_rename_only->setChecked(true);
        w.cb_resize_only->setChecked(true);
        w.btn_run_selected->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.status->text(), QString("Failed (see Error Queue)."), 10000);
        QTRY_VERIFY(w.btn_run_selected->isEnabled());
        QVERIFY(QFileInfo::exists(tmp.filePath("job/ran_rename_only")));
        QCOMPARE(w.progress->maximum(), 2);
        // One step of two was finished, so the bar stands at 1 of 2, or 50%.
        QCOMPARE(w.progress->value(), 1);
        QCOMPARE(w.progress->text(), QString("50%"));
    }

    // Where the failed step's output counts its files, the bar shows the
    // files it got through: four of five, not "no step done".
    void failed_step_shows_the_files_it_got_through() {
        QTemporaryDir tmp;
        TestWindow w;
        // The script says it found five files, prints four OK lines and then fails on the fifth.
        // The bar takes its maximum from the first line and its value from the OK lines, giving 4
        // of 5, or 80%, although the run had a single step.
        QVERIFY(failed_resize_only(w, seam, tmp,
                                   "#!/bin/sh\necho 'Mode=resize_only | Found 5 file(s) in x'\n"
                                   "for f in a b c d; do echo \"OK   $f.jpg -> $f.jpg\"; done\n"
                                   "echo 'e.jpg: VipsJpeg: Premature end of input file' >&2\nexit 1\n",
                                   "a.jpg"));
        QTRY_VERIFY(w.btn_run_selected->isEnabled());
        QCOMPARE(w.progress->maximum(), 5);
        QCOMPARE(w.progress->value(), 4);
        QCOMPARE(w.progress->text(), QString("80%"));
    }

    void stop_ends_the_run_before_the_next_step() {
        QTemporaryDir tmp;
        TestWindow w;
        // The file does not exist yet, so the first step starts and then waits. That gives the
        // test time to click Stop while a step is surely running.
        const QString gate = tmp.filePath("gate");
        w.steps_dir = fake_steps(tmp.filePath("steps"), gate, 0);
        testenv::choose_root(w, seam, tmp.filePath("job"));
        make_image(tmp.filePath("job/input/a.jpg"));
        w.cb_rename_only->setChecked(true);
        w.cb_resize_only->setChecked(true);
        w.btn_run_selected->click();
        // The worker exists and the buttons have switched as soon as click() returns, so a second
        // run cannot be started in between.
        QVERIFY(w.jobs().worker());
        QVERIFY(!w.btn_run_selected->isEnabled() && !w.btn_retry_failed->isEnabled() && w.btn_stop->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(w.status->text(), QString("Rename Only: 1/2"), 10000);
        QCOMPARE(w.progress->maximum(), 2);
        QCOMPARE(w.progress->value(), 1);
        w.btn_stop->click();
        // Set at the click itself. The step is still held at the gate, so nothing has ended yet.
        QCOMPARE(w.status->text(), QString("Stopping after current step..."));
        // Opens the gate. The first step may finish normally; the stop takes effect between steps,
        // before resize_only is started.
        testenv::write_file(gate, "");
        QTRY_COMPARE_WITH_TIMEOUT(w.status->text(), QString("Stopped."), 10000);
        // The recorded stage is the step that was about to run, not the one that finished.
        QCOMPARE(run_record(w.project_root), (QStringList{"stopped", "resize_only", "Stopped by user."}));
        QTRY_VERIFY(w.btn_run_selected->isEnabled());
        QCOMPARE(w.progress->value(), 1);  // the step before the stop was done
        QVERIFY(w.btn_retry_failed->isEnabled() && !w.btn_stop->isEnabled());
        QVERIFY(QFileInfo::exists(tmp.filePath("job/ran_rename_only")));
        QVERIFY(!QFileInfo::exists(tmp.filePath("job/ran_resize_only")));
        // A stop asked for by the user is not an error, so the table stays hidden.
        QVERIFY(w.err->isHidden());
        QTRY_VERIFY(!w.jobs().worker());  // released once its thread has ended

        // The next run is not stopped at once.
        w.cb_rename_only->setChecked(false);
        // The gate file is still there, so the script does not wait this time. Reaching "Done."
        // shows that the earlier stop request does not carry over into a new run.
        w.btn_retry_failed->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.status->text(), QString("Done."), 10000);
        QVERIFY(QFileInfo::exists(tmp.filePath("job/ran_resize_only")));
    }

    void failed_run_shows_the_error_table() {
        QTemporaryDir tmp;
        TestWindow w;
        // The scripts exit with 4 and print nothing, so the failure has to be recognised from the
        // exit code alone.
        w.steps_dir = fake_steps(tmp.filePath("steps"), QString(), 4);
        testenv::choose_root(w, seam, tmp.filePath("job"));
        make_image(tmp.filePath("job/input/a.png"));
        w.cb_resize_only->setChecked(true);
        w.cb_crop->setChecked(true);
        w.run_selected_steps();
        // The crop step is not run; its message is shown at once.
        QCOMPARE(SEAM_LAST(seam, "message").args.value(0), QString("Crop \u2014 Use Image Manager"));
        QTRY_COMPARE_WITH_TIMEOUT(w.status->text(), QString("Failed (see Error Queue)."), 10000);
        QTRY_VERIFY(w.btn_run_selected->isEnabled());
        QVERIFY(!w.err->isHidden());
        QCOMPARE(w.err->rowCount(), 1);
        // The first column names the run as a whole, as no single file can be blamed; the second
        // holds the step that failed.
        QCOMPARE(w.err->item(0, 0)->text(), QString("Batch Run"));
        QCOMPARE(w.err->item(0, 1)->text(), QString("resize_only"));
        QVERIFY(!QFileInfo::exists(tmp.filePath("job/ran_crop")));
        // The failed run wrote a log too, and the counts were refreshed after it.
        QCOMPARE(w.lbl_counts->text(), QString("Input: 1 | RenamedResized: 0 | Cropped: 0 | Logs: 1"));
    }

    // In a 900-wide window the table's column is narrow: every cell, the
    // long cause above all, is wrapped into a row tall enough to read it
    // whole, also once the window is made wider.
    void failed_run_cause_reads_whole_in_a_narrow_window() {
        QTemporaryDir tmp;
        TestWindow w;
        // Shown as a normal window first, so that the size set next applies and is not overruled
        // by a maximised state.
        w.showNormal();
        w.resize(900, 780);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(failed_resize_only(w, seam, tmp,
                                   "#!/bin/sh\n"
                                   "echo 'File name(s) not valid UTF-8 in /tmp/a project/input: p bad\\\\xff name.jpg. "
                                   "Rename them and run again.' >&2\nexit 1\n",
                                   "a.png"));
        QTRY_VERIFY(!w.err->isHidden());
        const auto every_cell_reads_whole = [&] {
            // Item views keep the focus frame margin plus one pixel free on either side of the
            // text. The width left for the text is the cell's width less this margin.
            const int margin = 2 * (w.err->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w.err) + 1);
            for (int column = 0; column < 3; ++column) {
                const QTableWidgetItem* cell = w.err->item(0, column);
                const QRect shown = w.err->visualItemRect(cell);
                // Measures the text wrapped to that width. The height of 10000 is just ample room,
                // and wrapping anywhere covers long paths that have no blank to break at.
                const QRect needed = w.err->fontMetrics().boundingRect(
                    QRect(0, 0, shown.width() - margin, 10000), Qt::TextWordWrap | Qt::TextWrapAnywhere, cell->text());
                if (needed.height() > shown.height() || needed.width() > shown.width() - margin) return false;
            }
            // The row shows inside the table.
            return w.err->visualItemRect(w.err->item(0, 2)).bottom() < w.err->viewport()->height();
        };
        // Row heights settle after later layout events, so this is polled and not checked once.
        QTRY_VERIFY(every_cell_reads_whole());
        // The row must really have grown. If the text fitted in one line, the checks above would
        // pass without any wrapping.
        QVERIFY(w.err->rowHeight(0) > w.err->verticalHeader()->defaultSectionSize());
        w.resize(1300, 780);
        // Widening the window changes where the lines break, so the cells are measured again at
        // the new width.
        QTRY_VERIFY(every_cell_reads_whole());
    }

    // On a screen too low for the page the table opens below the visible
    // part: the page scrolls to it.
    void failed_run_scrolls_to_the_error_table() {
        QTemporaryDir tmp;
        TestWindow w;
        // A height of 480 is meant to be too little for the whole page, so the table has to be
        // scrolled to.
        w.resize(w.width(), 480);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* page = w.findChild<QScrollArea*>(QStringLiteral("pageScroll"));
        QVERIFY(page);
        // The page starts at the top, so a later position can only come from scrolling after the
        // failure.
        QCOMPARE(page->verticalScrollBar()->value(), 0);
        QVERIFY(failed_resize_only(w, seam, tmp, "#!/bin/sh\necho 'a.png: damaged' >&2\nexit 1\n", "a.png"));
        QTRY_VERIFY(!w.err->isHidden());
        const auto err_in_view = [&] {
            // Mapped into the viewport, the rectangle already includes the scroll position. The
            // whole table has to lie inside, not just its upper edge.
            const QRect shown(w.err->mapTo(page->viewport(), QPoint(0, 0)), w.err->size());
            return page->viewport()->rect().contains(shown);
        };
        QTRY_VERIFY(err_in_view());
    }

    // The error cell leads with the line that names the cause; the cells are
    // read-only and the whole text is the tooltip. Another project clears the
    // table and the progress bar.
    void failed_run_shows_its_cause() {
        QTemporaryDir tmp;
        TestWindow w;
        QVERIFY(failed_resize_only(w, seam, tmp,
                                   "#!/bin/sh\n"
                                   "echo 'Mode=resize_only | Found 4 file(s)'\n"
                                   "echo 'IMG_0001.jpg -> IMG_0001.jpg'\n"
                                   "echo 'IMG_0003.jpg: VipsJpeg: Premature end of input file' >&2\n"
                                   "echo '(process:4711): VIPS-WARNING **: 10:01:02.345: error in tile 0 x 72' >&2\n"
                                   "exit 1\n",
                                   "a.png"));
        QTRY_VERIFY(!w.err->isHidden());
        QCOMPARE(w.err->rowCount(), 1);
        QTableWidgetItem* cell = w.err->item(0, 2);
        // The cause is neither the first nor the last line of the output: the progress lines
        // before it and the library warning after it are both passed over.
        QCOMPARE(cell->text(), QString("IMG_0003.jpg: VipsJpeg: Premature end of input file"));
        QVERIFY2(cell->toolTip().startsWith("Mode=resize_only | Found 4 file(s)\nIMG_0001.jpg"), qPrintable(cell->toolTip()));
        QVERIFY(cell->toolTip().contains("Premature end of input file"));
        // Checked in two places: the items lack the editable flag, and the table has no trigger
        // that would start an edit.
        for (int column = 0; column < 3; ++column) QVERIFY(!(w.err->item(0, column)->flags() & Qt::ItemIsEditable));
        QCOMPARE(w.err->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The run record keeps the whole output.
        QCOMPARE(run_record(w.project_root).value(0), QString("failed"));
        QVERIFY(run_record(w.project_root).value(2).startsWith("Mode=resize_only"));
        // The one step failed: nothing was done.
        QCOMPARE(w.progress->value(), 0);
        QCOMPARE(w.progress->text(), QString("0%"));

        testenv::choose_root(w, seam, tmp.filePath("other"));
        QVERIFY(w.err->isHidden());
        QCOMPARE(w.err->rowCount(), 0);
        // A QProgressBar that has been reset holds a value one below its minimum and shows no
        // text. That differs from 0%, which would look like a run that had started.
        QCOMPARE(w.progress->value(), w.progress->minimum() - 1);
        QCOMPARE(w.progress->text(), QString());
    }

    // A file that cannot be copied is named with its cause at the end; the
    // others are copied.
    void failed_copy_into_input_is_named() {
        QTemporaryDir tmp;
        make_image(tmp.filePath("src/good.jpg"));
        // Reading fails with an I/O error, for root too.
        QVERIFY(QFile::link("/proc/self/mem", tmp.filePath("src/bad.jpg")));
        MainWindow w;
        testenv::choose_root(w, seam, tmp.filePath("job"));
        seam.calls.clear();
        w.handle_drop({tmp.filePath("src")});
        QTRY_VERIFY(!w.jobs().file_job());
        const QString input = tmp.filePath("job/input");
        // The failed file is counted with the skipped ones, so copied and skipped add up to the
        // two files found.
        QCOMPARE(w.status->text(), QString("Copied: 1 | Skipped (duplicates/errors): 1 | Into: ") + input);
        const auto* box = seam.last("message");
        QVERIFY(box);
        QCOMPARE(box->icon, QMessageBox::Warning);
        QCOMPARE(box->args.value(0), QString("Add Images"));
        const QString text = box->args.value(1);
        QVERIFY2(text.startsWith("1 file(s) could not be copied into " + input + ":\n\n"), qPrintable(text));
        // Added files are named by their real path.
        const QString bad = QFileInfo(tmp.filePath("src/bad.jpg")).canonicalFilePath();
        QVERIFY2(text.contains(bad) && text.contains("Input/output error"), qPrintable(text));
        // The failed copy leaves no partial file under its name and no hidden one either.
        QCOMPARE(QDir(input).entryList(QDir::Files | QDir::Hidden), QStringList{"good.jpg"});
    }

    // GIFs of an added folder are not taken into a project: counted among the
    // skipped and named, with or without other images beside them.
    void gifs_of_an_added_folder_are_named_data() {
        QTest::addColumn<bool>("with_good");
        QTest::newRow("beside another image") << true;
        QTest::newRow("alone") << false;
    }
    void gifs_of_an_added_folder_are_named() {
        QFETCH(bool, with_good);
        QTemporaryDir tmp;
        const QString src = tmp.filePath("src");
        if (with_good) make_image(src + "/good.jpg");
        // The suffix is in capitals and the file lies in a sub-folder, so both the comparison of
        // suffixes and the search below the added folder are exercised.
        testenv::write_file(src + "/deep/anim.GIF", "GIF89a");
        MainWindow w;
        testenv::choose_root(w, seam, tmp.filePath("job"));
        seam.calls.clear();
        w.handle_drop({src});
        QTRY_VERIFY(!w.jobs().file_job());
        const QString input = tmp.filePath("job/input");
        // last() gives a pointer, which is checked before use, so a missing box fails the test
        // instead of crashing it.
        const auto* box = seam.last("message");
        QVERIFY(box);
        QCOMPARE(box->icon, QMessageBox::Warning);
        QCOMPARE(box->args.value(1), "1 file(s) could not be copied into " + input +
                                         ":\n\nNot a kind of picture a project takes (GIF): '" + src +
                                         "/deep/anim.GIF'");
        if (with_good) QCOMPARE(w.status->text(), QString("Copied: 1 | Skipped (duplicates/errors): 1 | Into: ") + input);
        // With nothing else to copy, `input` stays empty: the GIF is reported but not taken in.
        QCOMPARE(QDir(input).entryList(QDir::Files | QDir::Hidden), with_good ? QStringList{"good.jpg"} : QStringList{});
    }

    // An image whose name is not valid UTF-8 cannot be copied; it is named
    // with the cause instead of being left out without a word.
    void undecodable_names_are_named_data() {
        QTest::addColumn<bool>("with_good");  // a copyable image beside it
        QTest::newRow("beside another image") << true;
        QTest::newRow("alone") << false;
    }
    void undecodable_names_are_named() {
        QFETCH(bool, with_good);
        QTemporaryDir tmp;
        const QString src = tmp.filePath("src");
        if (with_good) make_image(src + "/good.jpg");
        QDir().mkpath(src + "/deep");
        // Built as bytes because a QString cannot carry this name unchanged. The byte 0xE9 opens a
        // three-byte sequence in UTF-8, and the dot after it cannot continue one, so the name does
        // not decode.
        const QByteArray bad = QFile::encodeName(src + "/deep/") + QByteArray("caf\xe9.jpg");
        {
            // The C function takes the raw bytes as they are, whereas QFile would convert the name
            // from a QString.
            FILE* f = std::fopen(bad.constData(), "wb");
            QVERIFY(f);
            std::fputs("x", f);
            std::fclose(f);
        }
        MainWindow w;
        testenv::choose_root(w, seam, tmp.filePath("job"));
        seam.calls.clear();
        w.handle_drop({src});
        QTRY_VERIFY(!w.jobs().file_job());
        const QString input = tmp.filePath("job/input");
        const auto* box = seam.last("message");
        QVERIFY(box);
        QCOMPARE(box->icon, QMessageBox::Warning);
        QCOMPARE(box->args.value(0), QString("Add Images"));
        // The box shows the bad byte as the four characters \xe9, so the user can tell which file
        // to rename.
        QCOMPARE(box->args.value(1), "1 file(s) could not be copied into " + input +
                                         ":\n\nName not valid UTF-8 (rename the file to add it): '" + src +
                                         "/deep/caf\\xe9.jpg'");
        if (with_good) QCOMPARE(w.status->text(), QString("Copied: 1 | Skipped (duplicates/errors): 1 | Into: ") + input);
        QCOMPARE(QDir(input).entryList(QDir::Files | QDir::Hidden), with_good ? QStringList{"good.jpg"} : QStringList{});
    }

    void closing_during_a_run_does_not_crash() {
        QTemporaryDir tmp;
        // Created with new because the window has to be deleted in the middle of the test, while
        // the worker is still alive.
        auto* w = new TestWindow;
        // The gate file `never` is not written at any point, so the first step cannot end by
        // itself; it has to be killed.
        w->steps_dir = fake_steps(tmp.filePath("steps"), tmp.filePath("never"), 0);
        testenv::choose_root(*w, seam, tmp.filePath("job"));
        make_image(tmp.filePath("job/input/a.png"));
        w->cb_rename_only->setChecked(true);
        w->cb_resize_only->setChecked(true);
        w->btn_run_selected->click();
        // A QPointer turns null when its object is destroyed, so the test can watch the worker's
        // end without owning it.
        QPointer<Worker> worker = w->jobs().worker();
        QVERIFY(worker);
        // Waits until the first step has really started. Closing earlier might stop the run before
        // there is a child process to kill.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(tmp.filePath("job/ran_rename_only")), 10000);
        QVERIFY(w->close());
        // Closing asks for the stop but does not wait for the worker, which is what makes deleting
        // the window next a real test.
        QVERIFY(w->jobs().stop_requested());
        delete w;
        // The killed step stops the run; the worker ends and releases itself.
        QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 10000);
        QVERIFY(!QFileInfo::exists(tmp.filePath("job/ran_resize_only")));
        // Here the stage is the step that was killed, while a stop between steps records the next
        // one. The record is read from the temporary folder because the window is gone.
        QCOMPARE(run_record(tmp.filePath("job")), (QStringList{"stopped", "rename_only", "Stopped by user."}));
    }

    void run_through_the_real_step_scripts() {
        const QString why = slate_script_unavailable();
        // Skipped, not failed, where the program cannot run the script. The reason goes into the
        // test output.
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        QTemporaryDir tmp;
        TestWindow w;
        w.steps_dir = QStringLiteral(MOREL_EXE_DIR "/engine/bats");
        testenv::choose_root(w, seam, tmp.filePath("job"));
        // A slate image (its name ends in "-" and the lot number) opens lot 101.
        make_image(tmp.filePath("job/input/a-101.jpg"));
        make_image(tmp.filePath("job/input/b.jpg"));
        make_image(tmp.filePath("job/input/c.png"));
        w.quality->setEditText("32 px");
        w.cb_rename_resize->setChecked(true);
        w.run_selected_steps();
        // Up to a minute is allowed because the real program does the work. The button is disabled
        // at the start of the run and enabled again when it has ended, whether it worked or not,
        // so the status is compared afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(w.btn_run_selected->isEnabled(), 60000);
        QCOMPARE(w.status->text(), QString("Done."));
        // Three images go in and two come out: the slate names the lot and gets no output of its
        // own. The other two are numbered 1 and 2 within lot 101, and the PNG comes out as JPEG.
        QCOMPARE(QDir(tmp.filePath("job/renamed_resized")).entryList(QDir::Files),
                 (QStringList{"101_1.jpg", "101_2.jpg"}));
        QCOMPARE(w.lbl_counts->text(), QString("Input: 3 | RenamedResized: 2 | Cropped: 0 | Logs: 1"));
    }

    // Each file Crop2 could not crop is in view at once, up to five.
    void error_table_shows_each_failed_file() {
        QTemporaryDir tmp;
        const QString folder = tmp.filePath("bg");
        QDir().mkpath(folder);
        TestWindow w;
        w.exe = tmp.filePath("fake_crop2.sh");
        // The script exits with 0 although each file failed: failures of single files are read
        // from the FAIL lines, and the run as a whole still counts as finished.
        make_executable(w.exe, "#!/bin/sh\necho 'FILES: 3'\necho 'FAIL a.png: bad'\necho 'FAIL b.png: bad'\n"
                               "echo 'FAIL c.png: bad'\nexit 0\n");
        w.txt_crop2_folder->setText(folder);
        w.btn_crop2->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.status->text(), QString("Crop2 finished. OK: 0 | Failed: 3"), 10000);
        QCOMPARE(w.err->rowCount(), 3);
        // The table has to be at least as high as its header and three rows, so that no row is
        // hidden behind a scroll bar.
        QVERIFY(w.err->height() >= w.err->horizontalHeader()->sizeHint().height() + 3 * w.err->rowHeight(0));
    }

    void crop2_from_the_launcher() {
        QTemporaryDir tmp;
        const QString folder = tmp.filePath("bg removed");
        QDir().mkpath(folder);
        TestWindow w;
        w.exe = tmp.filePath("fake_crop2.sh");
        // Writes the arguments one to a line into the working directory. Finding args.txt in the
        // chosen folder later shows that the program was started there, and the blank in the
        // folder's name shows that it arrived as one argument.
        make_executable(w.exe, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > args.txt\n"
                               "echo 'FILES: 2'\necho 'OK a.png'\necho 'FAIL b.png: bad'\nexit 0\n");
        // Zero is a real choice: it must still be passed as `--pad 0` and not be dropped as if it
        // were unset.
        w.spin_crop_pad->setValue(0);

        w.on_crop2_clicked();
        QCOMPARE(SEAM_LAST(seam, "message").args,
                 (QStringList{"Select Folder", "Please select a folder containing BG-removed PNG files first."}));

        // Browse: cancel in the explanation box opens no chooser; OK does.
        w.on_crop2_browse_clicked();
        QCOMPARE(seam.count("existing_directory"), 0);
        // Without a queued button the box counted as cancelled, so the chooser stayed closed. Now
        // OK is queued for the box and a path for the chooser that follows it.
        seam.buttons << QMessageBox::Ok;
        seam.paths << folder;
        w.on_crop2_browse_clicked();
        QCOMPARE(SEAM_LAST(seam, "existing_directory").args.value(0), QString("Select Folder with Background-Removed Images"));
        QCOMPARE(w.txt_crop2_folder->text(), folder);

        seam.calls.clear();
        w.btn_crop2->click();
        // Both buttons are disabled at once, so neither a second run nor a change of folder can
        // come in while this one is working.
        QVERIFY(!w.btn_crop2->isEnabled() && !w.btn_crop2_browse->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(w.status->text(), QString("Crop2 finished. OK: 1 | Failed: 1"), 10000);
        QVERIFY(w.btn_crop2->isEnabled() && w.btn_crop2_browse->isEnabled());
        // Finished: the bar stands full over the two files.
        QCOMPARE(w.progress->maximum(), 2);
        QCOMPARE(w.progress->value(), 2);
        QCOMPARE(w.progress->text(), QString("100%"));
        // The order of the arguments is checked too, with the launch option in front of those for
        // the script.
        QCOMPARE(QString::fromUtf8(testenv::read_file(folder + "/args.txt")),
                 QString("--launch=crop2\n--in_dir\n%1\n--pad\n0\n").arg(folder));
        QCOMPARE(seam.count("message"), 0);
        // The file it could not crop stays named with its cause.
        QVERIFY(!w.err->isHidden());
        QCOMPARE(w.err->rowCount(), 1);
        // The line "FAIL b.png: bad" is taken apart into the file name and the cause, with the
        // step name between them.
        QCOMPARE(QStringList({w.err->item(0, 0)->text(), w.err->item(0, 1)->text(), w.err->item(0, 2)->text()}),
                 (QStringList{"b.png", "crop2", "bad"}));

        // A folder that has gone.
        QDir(folder).removeRecursively();
        w.on_crop2_clicked();
        QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"Folder Not Found", "The selected folder does not exist:\n" + folder}));
    }

    // A Crop2 run that fails as a whole: its cause, which went by on the
    // status line, stays in the error table.
    void failed_crop2_keeps_its_cause() {
        QTemporaryDir tmp;
        TestWindow w;
        w.exe = tmp.filePath("fake_crop2.sh");
        // Exit code 1 and no FAIL line: the run failed as a whole, so the last thing it printed is
        // all there is to explain it.
        make_executable(w.exe, "#!/bin/sh\necho 'File name(s) not valid UTF-8 in /x: e\\xff.png. Rename them and run again.'\n"
                               "exit 1\n");
        w.txt_crop2_folder->setText(tmp.path());
        w.btn_crop2->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.status->text(), QString("Crop2 failed. See output above."), 10000);
        QVERIFY(!w.err->isHidden());
        QCOMPARE(w.err->rowCount(), 1);
        // With no file to name, the first column holds the tool. For a single failed file it holds
        // the file's name instead.
        QCOMPARE(w.err->item(0, 0)->text(), QString("Crop2"));
        QCOMPARE(w.err->item(0, 2)->text(), QString("File name(s) not valid UTF-8 in /x: e\\xff.png. Rename them and run again."));
    }

    void crop2_from_the_launcher_with_the_real_script() {
        QTemporaryDir tmp;
        const QString folder = tmp.filePath("cut outs");
        QDir().mkpath(folder);
        QImage cut(40, 30, QImage::Format_ARGB32);
        // A new QImage has undefined contents, so it is cleared before the opaque square is drawn.
        cut.fill(Qt::transparent);
        // The square covers x 5 to 14 and y 10 to 19, which is 10 x 10 pixels with room around it.
        for (int y = 10; y < 20; ++y)
            for (int x = 5; x < 15; ++x) cut.setPixel(x, y, qRgba(200, 10, 10, 255));
        QVERIFY(cut.save(folder + "/item.png"));

        TestWindow w;
        w.exe = QStringLiteral(MOREL_EXE_PATH);
        w.spin_crop_pad->setValue(2);
        w.txt_crop2_folder->setText(folder);
        w.btn_crop2->click();
        // With no failures the status leaves out the "Failed" part altogether.
        QTRY_COMPARE_WITH_TIMEOUT(w.status->text(), QString("Crop2 finished. OK: 1"), 60000);
        QCOMPARE(w.progress->text(), QString("100%"));
        QCOMPARE(seam.count("message"), 0);
        // The 10 pixels of the square plus a pad of 2 on either side make 14 each way. The pad
        // fits inside the 40 x 30 picture, so no edge cuts it short.
        QCOMPARE(QImage(folder + "/cropped_png/item.png").size(), QSize(14, 14));
        QCOMPARE(QDir(folder + "/cropped_jpg").entryList(QDir::Files), QStringList{"item.jpg"});
    }

    void remove_bg_opens_the_site_only_on_open_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("opened");
        QTest::newRow("Open") << int(QMessageBox::Open) << 1;
        // OK closes the box without agreeing to anything, so no address may be opened; Open is the
        // one answer here that does.
        QTest::newRow("OK") << int(QMessageBox::Ok) << 0;
    }
    void remove_bg_opens_the_site_only_on_open() {
        QFETCH(int, answer);
        QFETCH(int, opened);
        MainWindow w;
        seam.buttons << QMessageBox::StandardButton(answer);
        w.on_remove_bg_clicked();
        QCOMPARE(SEAM_LAST(seam, "message").args.value(0), QString("Background Removal \u2014 Online Service"));
        QCOMPARE(seam.count("open_url"), opened);
        if (opened) QCOMPARE(SEAM_LAST(seam, "open_url").args.value(0), QString::fromUtf8(version::WEBSITE_URL));
    }

    void folders_and_logs() {
        QTemporaryDir tmp;
        MainWindow w;
        // Qt ignores click() on a disabled button. The function is therefore called directly on
        // the next line to reach its own check for a root.
        w.btn_open_input->click();  // disabled: nothing
        w.open_folder_key("input");
        QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"Select Root Folder", "Please select a Project Root folder first."}));
        w.view_last_log();
        QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"View Last Log", "No project folder selected."}));

        testenv::choose_root(w, seam, tmp.filePath("job"));
        const QString logs = tmp.filePath("job/logs");
        // A folder that was removed after the root was chosen is made again before it is opened.
        QDir(tmp.filePath("job/renamed_resized")).removeRecursively();
        w.btn_open_renamed_resized->click();
        QVERIFY(QFileInfo(tmp.filePath("job/renamed_resized")).isDir());
        QCOMPARE(SEAM_LAST(seam, "open_url").args.value(0), QUrl::fromLocalFile(tmp.filePath("job/renamed_resized")).toString());

        w.view_last_log();
        QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"View Last Log", "No log files found."}));
        testenv::write_file(logs + "/run_20250101_000000.txt", "run");
        testenv::write_file(logs + "/zz_newer.txt", "other");
        QFile newer(logs + "/zz_newer.txt");
        QVERIFY(newer.open(QIODevice::ReadWrite));
        // Dated a minute ahead, so this is clearly the newest file in the folder. The run log
        // still has to be chosen, because its name marks it as one.
        QVERIFY(newer.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        newer.close();
        w.view_last_log();
        QCOMPARE(SEAM_LAST(seam, "open_url").args.value(0),
                 QUrl::fromLocalFile(QFileInfo(logs + "/run_20250101_000000.txt").canonicalFilePath()).toString());

        // Clear Logs: No deletes nothing; Yes deletes only the run logs.
        seam.buttons << QMessageBox::No;
        w.btn_clear_logs->click();
        QVERIFY(QFileInfo::exists(logs + "/run_20250101_000000.txt"));
        seam.buttons << QMessageBox::Yes;
        w.btn_clear_logs->click();
        QCOMPARE(w.status->text(), QString("Cleared 1 log file(s)."));
        QCOMPARE(QDir(logs).entryList(QDir::Files), QStringList{"zz_newer.txt"});
        // With the run logs gone, the remaining text file is opened instead of reporting that
        // there are none.
        w.view_last_log();
        QCOMPARE(SEAM_LAST(seam, "open_url").args.value(0),
                 QUrl::fromLocalFile(QFileInfo(logs + "/zz_newer.txt").canonicalFilePath()).toString());

        // No program takes the log: said as for a folder that cannot be opened.
        const int messages = seam.count("message");
        // From here the desktop refuses to open anything, so opening the log and opening the
        // folder both have to report it themselves.
        seam.desktop_answer = false;
        w.view_last_log();
        QCOMPARE(seam.count("message"), messages + 1);
        QCOMPARE(SEAM_LAST(seam, "message").icon, QMessageBox::Warning);
        QCOMPARE(SEAM_LAST(seam, "message").args,
                 (QStringList{"Open Log Failed", "The system could not open the log " +
                                                     QFileInfo(logs + "/zz_newer.txt").canonicalFilePath() + "."}));
        w.btn_open_input->click();
        QCOMPARE(SEAM_LAST(seam, "message").args.value(0), QString("Open Folder Failed"));
        // The seam is shared by the tests, so the answer is put back here for those that follow.
        seam.desktop_answer = true;
    }

    void zip_export() {
        QTemporaryDir tmp;
        MainWindow w;
        // The name is a valid one, yet the missing root is what gets reported: the root is checked
        // first.
        w.export_zip_from("Cropped");
        QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"Export", "Select a Project Root first."}));
        const QString root = tmp.filePath("job");
        testenv::choose_root(w, seam, root);
        // The names of the sources are case-sensitive: "cropped" is unknown while "Cropped" is
        // accepted.
        w.export_zip_from("cropped");
        QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"Export", "Unknown export source: cropped"}));
        // A GIF does not count as an image for the export, so the folder is treated as empty.
        testenv::write_file(root + "/cropped/a.gif", "gif");
        w.export_zip_from("Cropped");
        QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"Export", "No images found in:\n" + root + "/cropped"}));

        make_image(root + "/renamed_resized/A.JPG");
        make_image(root + "/renamed_resized/b.png");
        // Sub-folders are not searched. With the text file and the broken link left out as well,
        // two of the five entries remain.
        make_image(root + "/renamed_resized/sub/c.jpg");
        testenv::write_file(root + "/renamed_resized/d.txt", "x");
        QVERIFY(QFile::link(tmp.filePath("gone.jpg"), root + "/renamed_resized/e.jpg"));  // not a regular file
        w.export_zip_from("RenamedResized");
        QTRY_VERIFY(!w.jobs().file_job());
        const QStringList archives = QDir(root).entryList({"export_renamed_resized_*.zip"}, QDir::Files);
        QCOMPARE(archives.size(), 1);
        // The name ends in eight digits for the date and six for the time.
        QVERIFY(QRegularExpression("^export_renamed_resized_\\d{8}_\\d{6}\\.zip$").match(archives[0]).hasMatch());
        QStringList names = zip_names(root + "/" + archives[0]);
        // The order inside the archive is not part of what is promised here, so the names are
        // sorted before the comparison.
        names.sort();
        QCOMPARE(names, (QStringList{"A.JPG", "b.png"}));
        QCOMPARE(SEAM_LAST(seam, "message").args, (QStringList{"Export", "Created ZIP:\n" + root + "/" + archives[0]}));
        QCOMPARE(w.status->text(), "Exported 2 file(s) \u2192 " + archives[0]);
        // No temporary file is left beside it.
        QCOMPARE(QDir(root).entryList(QDir::Files | QDir::Hidden), archives);
    }
};

// The test class is declared in a source file and uses Q_OBJECT, so its generated moc code has to
// be included at the end, after the class.
MOREL_TEST_MAIN(TestUiMainProject)
#include "test_ui_main_project.moc"
