/*
 * Runs Pipeline against small shell scripts that stand in for the real steps, and checks what it
 * reports and leaves behind. A run sends status and progress through callbacks, appends to a log
 * file, and writes its outcome to state.json, from which a later Pipeline reads its error list.
 * The table test compares these outputs for success, stop and failure; the others cover odd
 * project paths, missing folders, kept state, parsing of labels and sizes, and killing a step from
 * another thread. Tests that touch files work in a temporary folder of their own, so none depends
 * on another.
 */
#include "app/core/pipeline.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>

using utils_paths::ProjectFolders;

namespace {

// Puts the shell line in front of the body and adds the execute bits to the permissions the file
// already has.
void write_script(const QString& path, const QByteArray& body) {
    testenv::write_file(path, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// Every fake step script first records its name and arguments in calls.txt in
// the project root, then runs the row's body.
const QByteArray RECORD_CALL =
    "{ printf '%s' \"$(basename \"$0\")\"; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; echo; }"
    " >> \"$1/calls.txt\"\n";

// Splits text into lines and drops the one empty piece after a closing line break: "a\n" gives one
// line, "a\n\n" gives "a" and an empty line. Empty input gives an empty list, which is how a run
// that called no script matches an empty expectation.
QStringList lines_of(const QByteArray& bytes) {
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The rows are built before the temporary folder exists, so they hold {root} and {bats} where the
// real paths belong. The list is taken by value, which leaves the caller's copy unchanged.
QStringList fill(QStringList lines, const QString& root, const QString& bats) {
    for (QString& line : lines) {
        line.replace(QStringLiteral("{root}"), root);
        line.replace(QStringLiteral("{bats}"), bats);
    }
    return lines;
}

// Collects what a run reports as plain strings that can be compared as lists. The callbacks
// capture this object's address, so it must outlive the run that uses them.
struct Recorder {
    QStringList statuses;
    QStringList progress;
    Pipeline::ProgressCallback progress_cb() {
        return [this](int idx, int total, const QString& label, const QString& file) {
            // Label and file are filled in by one call, so a percent sign in the label is not
            // taken for a placeholder. An empty file name shows as [], for example "1/3 Rename
            // Only []".
            progress << QStringLiteral("%1/%2 %3 [%4]").arg(idx).arg(total).arg(label, file);
        };
    }
    Pipeline::StatusCallback status_cb() {
        return [this](const QString& s) { statuses << s; };
    }
};

// Only names the paths and creates nothing, which the test without steps relies on.
ProjectFolders folders_for(const QString& root) {
    return ProjectFolders{root, root + QStringLiteral("/input"), root + QStringLiteral("/logs"),
                          root + QStringLiteral("/state.json")};
}

}  // namespace

class TestPipeline : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the steps, the script bodies and the moment of a stop, then everything the
    // run must produce. Log and call lists are complete, so an extra or missing line fails the
    // row.
    void run_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QVariantMap>("scripts");   // file name -> body after the call record
        QTest::addColumn<QString>("stop_after");    // status after which the stop flag is true; "*" always
        QTest::addColumn<bool>("skip_existing");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QStringList>("progress");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("run");       // status, stage, error
        QTest::addColumn<QStringList>("errors");    // source, stage, error

        // The starting set in which every script succeeds. Rows that need a failure change or
        // remove one entry in a copy.
        const QVariantMap all_ok{{"RUN_RENAME_ONLY.sh", "echo renamed 2"},
                                 {"RUN_RESIZE_ONLY.sh", "echo resized 2"},
                                 {"RUN_RENAME_RESIZE.sh", "echo both 2"},
                                 {"RUN_CROP.sh", "echo cropped"}};
        // The log opens with these three lines, the last one blank. In the rows below, a step
        // whose script ran is closed by a blank line too.
        const QStringList header{"=== Morel Image Tool Run ===", "Workdir: {root}", ""};
        const QString failed = QStringLiteral("Failed (see Error Queue).");

        // Shows which options go to which step: the resizing steps get the longest side and
        // --prevent_upscale, while the renaming step gets only the skip option.
        QTest::newRow("three steps succeed")
            << QStringList{"rename_only", "resize_only", "rename_resize"} << all_ok << QString() << true
            << QStringList{"Step 1/3: Rename Only", "Step 2/3: Resize Only", "Step 3/3: Rename Resize", "Done."}
            << QStringList{"1/3 Rename Only []", "2/3 Resize Only []", "3/3 Rename Resize []"}
            << header + QStringList{"--- Step 1/3: Rename Only ---",
                                    "> Running: /bin/sh {bats}/RUN_RENAME_ONLY.sh {root} --skip_existing",
                                    "renamed 2",
                                    "",
                                    "--- Step 2/3: Resize Only ---",
                                    "> Running: /bin/sh {bats}/RUN_RESIZE_ONLY.sh {root} --skip_existing "
                                    "--max_side 2048 --prevent_upscale",
                                    "resized 2",
                                    "",
                                    "--- Step 3/3: Rename Resize ---",
                                    "> Running: /bin/sh {bats}/RUN_RENAME_RESIZE.sh {root} --skip_existing "
                                    "--max_side 2048 --prevent_upscale",
                                    "both 2",
                                    "",
                                    "Run completed successfully."}
            << QStringList{"RUN_RENAME_ONLY.sh [{root}] [--skip_existing]",
                           "RUN_RESIZE_ONLY.sh [{root}] [--skip_existing] [--max_side] [2048] [--prevent_upscale]",
                           "RUN_RENAME_RESIZE.sh [{root}] [--skip_existing] [--max_side] [2048] [--prevent_upscale]"}
            << QStringList{"ok", "done", ""} << QStringList();

        // Crop gets the padding but no size. Turning skipping off passes an option of its own,
        // --no_skip_existing, and does not merely leave the other one out.
        QTest::newRow("crop gets the padding, skip off")
            << QStringList{"crop"} << all_ok << QString() << false
            << QStringList{"Step 1/1: Crop", "Done."} << QStringList{"1/1 Crop []"}
            << header + QStringList{"--- Step 1/1: Crop ---",
                                    "> Running: /bin/sh {bats}/RUN_CROP.sh {root} --no_skip_existing --pad 30",
                                    "cropped", "", "Run completed successfully."}
            << QStringList{"RUN_CROP.sh [{root}] [--no_skip_existing] [--pad] [30]"}
            << QStringList{"ok", "done", ""} << QStringList();

        // The flag is already true when the run begins, so no step is announced and no script is
        // called. The log is still opened, and the record names the step that would have come
        // first.
        QTest::newRow("stop before the first step")
            << QStringList{"rename_only", "resize_only"} << all_ok << QStringLiteral("*") << true
            << QStringList{"Stopped."} << QStringList() << header + QStringList{"Stopped by user."} << QStringList()
            << QStringList{"stopped", "rename_only", "Stopped by user."} << QStringList();

        // The flag turns true when the first step is announced, yet that script runs to its end
        // and its output is logged. The stop takes effect before the second step, so the record
        // names resize_only. A stop adds no entry to the error list.
        QTest::newRow("stop during the first of two steps")
            << QStringList{"rename_only", "resize_only"} << all_ok << QStringLiteral("Step 1/2: Rename Only") << true
            << QStringList{"Step 1/2: Rename Only", "Stopped."} << QStringList{"1/2 Rename Only []"}
            << header + QStringList{"--- Step 1/2: Rename Only ---",
                                    "> Running: /bin/sh {bats}/RUN_RENAME_ONLY.sh {root} --skip_existing",
                                    "renamed 2", "", "Stopped by user."}
            << QStringList{"RUN_RENAME_ONLY.sh [{root}] [--skip_existing]"}
            << QStringList{"stopped", "resize_only", "Stopped by user."} << QStringList();

        // No step follows at which the flag could take effect, so the run counts as completed.
        QTest::newRow("stop during the last step changes nothing")
            << QStringList{"rename_only", "resize_only"} << all_ok << QStringLiteral("Step 2/2: Resize Only") << true
            << QStringList{"Step 1/2: Rename Only", "Step 2/2: Resize Only", "Done."}
            << QStringList{"1/2 Rename Only []", "2/2 Resize Only []"}
            << header + QStringList{"--- Step 1/2: Rename Only ---",
                                    "> Running: /bin/sh {bats}/RUN_RENAME_ONLY.sh {root} --skip_existing",
                                    "renamed 2",
                                    "",
                                    "--- Step 2/2: Resize Only ---",
                                    "> Running: /bin/sh {bats}/RUN_RESIZE_ONLY.sh {root} --skip_existing "
                                    "--max_side 2048 --prevent_upscale",
                                    "resized 2",
                                    "",
                                    "Run completed successfully."}
            << QStringList{"RUN_RENAME_ONLY.sh [{root}] [--skip_existing]",
                           "RUN_RESIZE_ONLY.sh [{root}] [--skip_existing] [--max_side] [2048] [--prevent_upscale]"}
            << QStringList{"ok", "done", ""} << QStringList();

        QVariantMap second_fails = all_ok;
        // Both output streams and a nonzero exit code. The error text is standard output, a blank
        // line, then standard error: "partial\n\nbroken". The log has it twice, once as the step's
        // output and once after ERROR. The third step does not start.
        second_fails["RUN_RESIZE_ONLY.sh"] = "echo partial; echo broken >&2; exit 4";
        QTest::newRow("second step fails with output")
            << QStringList{"rename_only", "resize_only", "rename_resize"} << second_fails << QString() << true
            << QStringList{"Step 1/3: Rename Only", "Step 2/3: Resize Only", failed}
            << QStringList{"1/3 Rename Only []", "2/3 Resize Only []"}
            << header + QStringList{"--- Step 1/3: Rename Only ---",
                                    "> Running: /bin/sh {bats}/RUN_RENAME_ONLY.sh {root} --skip_existing",
                                    "renamed 2",
                                    "",
                                    "--- Step 2/3: Resize Only ---",
                                    "> Running: /bin/sh {bats}/RUN_RESIZE_ONLY.sh {root} --skip_existing "
                                    "--max_side 2048 --prevent_upscale",
                                    "partial",
                                    "",
                                    "broken",
                                    "",
                                    "ERROR: partial",
                                    "",
                                    "broken"}
            << QStringList{"RUN_RENAME_ONLY.sh [{root}] [--skip_existing]",
                           "RUN_RESIZE_ONLY.sh [{root}] [--skip_existing] [--max_side] [2048] [--prevent_upscale]"}
            << QStringList{"failed", "resize_only", "partial\n\nbroken"}
            << QStringList{"Batch Run", "resize_only", "partial\n\nbroken"};

        QVariantMap silent_fail = all_ok;
        // With no output to quote, the error text is made from the script name and the exit code,
        // here "RUN_RESIZE_ONLY.sh failed (3)".
        silent_fail["RUN_RESIZE_ONLY.sh"] = "exit 3";
        QTest::newRow("exit code 3 without output")
            << QStringList{"resize_only"} << silent_fail << QString() << true
            << QStringList{"Step 1/1: Resize Only", failed} << QStringList{"1/1 Resize Only []"}
            << header + QStringList{"--- Step 1/1: Resize Only ---",
                                    "> Running: /bin/sh {bats}/RUN_RESIZE_ONLY.sh {root} --skip_existing "
                                    "--max_side 2048 --prevent_upscale",
                                    "", "ERROR: RUN_RESIZE_ONLY.sh failed (3)"}
            << QStringList{"RUN_RESIZE_ONLY.sh [{root}] [--skip_existing] [--max_side] [2048] [--prevent_upscale]"}
            << QStringList{"failed", "resize_only", "RUN_RESIZE_ONLY.sh failed (3)"}
            << QStringList{"Batch Run", "resize_only", "RUN_RESIZE_ONLY.sh failed (3)"};

        QVariantMap stderr_only = all_ok;
        // The exit code alone decides between success and failure; text on standard error is only
        // copied to the log.
        stderr_only["RUN_RENAME_ONLY.sh"] = "echo 'warning only' >&2";
        QTest::newRow("standard error only with exit 0 succeeds")
            << QStringList{"rename_only"} << stderr_only << QString() << true
            << QStringList{"Step 1/1: Rename Only", "Done."} << QStringList{"1/1 Rename Only []"}
            << header + QStringList{"--- Step 1/1: Rename Only ---",
                                    "> Running: /bin/sh {bats}/RUN_RENAME_ONLY.sh {root} --skip_existing",
                                    "warning only", "", "Run completed successfully."}
            << QStringList{"RUN_RENAME_ONLY.sh [{root}] [--skip_existing]"} << QStringList{"ok", "done", ""}
            << QStringList();

        QVariantMap no_crop = all_ok;
        // The script is missed only when its step is reached, so the first step has already run.
        // The second is announced, but no Running line follows because no command was started.
        no_crop.remove("RUN_CROP.sh");
        QTest::newRow("missing step script")
            << QStringList{"rename_only", "crop"} << no_crop << QString() << true
            << QStringList{"Step 1/2: Rename Only", "Step 2/2: Crop", failed}
            << QStringList{"1/2 Rename Only []", "2/2 Crop []"}
            << header + QStringList{"--- Step 1/2: Rename Only ---",
                                    "> Running: /bin/sh {bats}/RUN_RENAME_ONLY.sh {root} --skip_existing",
                                    "renamed 2", "", "--- Step 2/2: Crop ---",
                                    "ERROR: Missing BAT file: {bats}/RUN_CROP.sh"}
            << QStringList{"RUN_RENAME_ONLY.sh [{root}] [--skip_existing]"}
            << QStringList{"failed", "crop", "Missing BAT file: {bats}/RUN_CROP.sh"}
            << QStringList{"Batch Run", "crop", "Missing BAT file: {bats}/RUN_CROP.sh"};

        // An unknown key ends the run before that step is announced: no status, no progress and no
        // step heading for it, and its log line has no ERROR in front. The steps after it do not
        // run.
        QTest::newRow("unknown step key second")
            << QStringList{"rename_only", "sharpen", "resize_only"} << all_ok << QString() << true
            << QStringList{"Step 1/3: Rename Only", failed} << QStringList{"1/3 Rename Only []"}
            << header + QStringList{"--- Step 1/3: Rename Only ---",
                                    "> Running: /bin/sh {bats}/RUN_RENAME_ONLY.sh {root} --skip_existing",
                                    "renamed 2", "", "Unknown step: sharpen"}
            << QStringList{"RUN_RENAME_ONLY.sh [{root}] [--skip_existing]"}
            << QStringList{"failed", "sharpen", "Unknown step: sharpen"}
            << QStringList{"Batch Run", "sharpen", "Unknown step: sharpen"};
    }

    // Sets up the scripts of one row, runs the steps, and then compares callbacks, log, recorded
    // calls, run record and error list in turn.
    void run() {
        QFETCH(QStringList, steps);
        QFETCH(QVariantMap, scripts);
        QFETCH(QString, stop_after);
        QFETCH(bool, skip_existing);
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, progress);
        QFETCH(QStringList, log);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, run);
        QFETCH(QStringList, errors);

        QTemporaryDir tmp;
        // Paths are compared as text, so links in the temporary path are resolved first; otherwise
        // the same folder could appear under two names.
        const QString base = QDir(tmp.path()).canonicalPath();
        const QString bats = base + QStringLiteral("/bats");
        const QString root = base + QStringLiteral("/job");
        QDir().mkpath(root);
        // The recording part goes first, so a call is noted even when the row's body ends with an
        // error.
        for (auto it = scripts.cbegin(); it != scripts.cend(); ++it)
            write_script(bats + '/' + it.key(), RECORD_CALL + it.value().toString().toUtf8());

        Recorder rec;
        // The row "*" starts with the flag set. Other rows set it from the status callback below,
        // and an empty stop_after matches none of the expected statuses.
        bool stop = stop_after == QLatin1String("*");
        // Setting the flag inside the callback ties the stop to a known point of the run, without
        // threads or waiting.
        const auto status_cb = [&](const QString& s) {
            rec.statuses << s;
            if (s == stop_after) stop = true;
        };
        // The size is given as text with a leading blank and a unit and must reach the scripts as
        // 2048. Both 2048 and 30 differ from the 1600 and 24 used in other tests, so the rows show
        // that the given values are passed on.
        Pipeline pipeline(folders_for(root), QStringLiteral(" 2048 px"), 30, bats);
        // There is no log name until a run begins.
        QVERIFY(pipeline.log_file().isEmpty());
        pipeline.run_steps(steps, rec.progress_cb(), status_cb, [&] { return stop; }, skip_existing);

        QCOMPARE(rec.statuses, statuses);
        QCOMPARE(rec.progress, progress);

        // The rest of the name changes from run to run, so only its start is fixed here. The next
        // check makes sure the run left exactly one log file.
        QVERIFY(pipeline.log_file().startsWith(root + QStringLiteral("/logs/run_")));
        QCOMPARE(QDir(root + QStringLiteral("/logs")).entryList(QDir::Files), QStringList{QFileInfo(pipeline.log_file()).fileName()});
        QCOMPARE(lines_of(testenv::read_file(pipeline.log_file())), fill(log, root, bats));
        QCOMPARE(lines_of(testenv::read_file(root + QStringLiteral("/calls.txt"))), fill(calls, root, bats));

        // The run record, both in memory and on disk, and the error list of a fresh pipeline.
        const QStringList expected_run = fill(run, root, bats);
        const project_state::Json on_disk = project_state::load_state(root + QStringLiteral("/state.json"));
        // The record in memory and the one on disk must agree, as a later pipeline has only the
        // file to go by.
        for (const project_state::Json& state : {pipeline.state(), on_disk}) {
            const auto& r = state["run"];
            // The extra parentheses are needed because the macro would otherwise split its
            // arguments at the commas inside the braces.
            QCOMPARE((QStringList{json_text::to_qstring(r["status"]), json_text::to_qstring(r["stage"]),
                                  json_text::to_qstring(r["error"])}),
                     expected_run);
        }
        QStringList got_errors;
        // A second Pipeline has run nothing, so its errors can come only from state.json. Its
        // different size and padding do not matter. An entry becomes three strings: source, stage
        // and error.
        for (const auto& e : Pipeline(folders_for(root), 1600, 24, bats).get_error_list())
            got_errors << e.source << e.stage << e.error;
        QCOMPARE(got_errors, fill(errors, root, bats));
    }

    // A line break or an escape in the project path is written escaped, so
    // the run log keeps one entry per line and never moves a terminal's cursor.
    void control_characters_in_the_project_path_are_escaped() {
        QTemporaryDir tmp;
        const QString base = QDir(tmp.path()).canonicalPath();
        const QString bats = base + QStringLiteral("/bats");
        // Only the project folder has the control characters. The script folder lies beside it, so
        // its path appears unchanged in the log.
        const QString root = base + QStringLiteral("/job\nnext\x1b[2J");
        QVERIFY(QDir().mkpath(root));
        write_script(bats + QStringLiteral("/RUN_RENAME_ONLY.sh"), "echo renamed");
        Recorder rec;
        Pipeline pipeline(folders_for(root), 1600, 24, bats);
        // The skip argument is left out here; the --skip_existing expected below shows that
        // skipping is on by default.
        pipeline.run_steps({QStringLiteral("rename_only")}, rec.progress_cb(), rec.status_cb(), [] { return false; });
        const QString shown = base + QStringLiteral("/job\\x0anext\\x1b[2J");
        const QStringList log = lines_of(testenv::read_file(pipeline.log_file()));
        // The log lines are the title, the workdir, a blank, the step heading and the command, so
        // the workdir is at index 1 and the command at index 4. An unescaped line break would
        // split the workdir entry and shift the rest.
        QCOMPARE(log.value(1), QStringLiteral("Workdir: ") + shown);
        QCOMPARE(log.value(4), QStringLiteral("> Running: /bin/sh ") + bats + QStringLiteral("/RUN_RENAME_ONLY.sh ") + shown +
                                   QStringLiteral(" --skip_existing"));
    }

    // An empty step list ends with a single status before anything is written: no log, no logs
    // folder and no state file.
    void no_steps_touches_nothing() {
        QTemporaryDir tmp;
        const QString root = tmp.path();
        Recorder rec;
        Pipeline pipeline(folders_for(root), 1600, 24, root + QStringLiteral("/bats"));
        pipeline.run_steps({}, rec.progress_cb(), rec.status_cb(), [] { return false; });
        QCOMPARE(rec.statuses, QStringList{QStringLiteral("No steps selected.")});
        QVERIFY(rec.progress.isEmpty());
        QVERIFY(pipeline.log_file().isEmpty());
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/logs")));
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/state.json")));
        QVERIFY(pipeline.get_error_list().isEmpty());
    }

    void missing_project_root() {
        QTemporaryDir tmp;
        const QString base = QDir(tmp.path()).canonicalPath();
        const QString bats = base + QStringLiteral("/bats");
        write_script(bats + QStringLiteral("/RUN_RENAME_ONLY.sh"), "echo ran > \"$HOME/ran.txt\"");
        // Logs and state lie beside the missing root, not in it, so the failure can still be
        // recorded.
        ProjectFolders f{base + QStringLiteral("/gone"), QString(), base + QStringLiteral("/logs"),
                         base + QStringLiteral("/state.json")};
        Recorder rec;
        Pipeline pipeline(f, 1600, 24, bats);
        pipeline.run_steps({QStringLiteral("rename_only")}, rec.progress_cb(), rec.status_cb(), [] { return false; });
        QCOMPARE(rec.statuses.last(), QStringLiteral("Failed (see Error Queue)."));
        const QString message = QStringLiteral("Missing workdir: ") + base + QStringLiteral("/gone");
        QCOMPARE(lines_of(testenv::read_file(pipeline.log_file())).last(), QStringLiteral("ERROR: ") + message);
        // Here the same object that ran the steps reports the error, without a new pipeline
        // reading it back.
        QCOMPARE(pipeline.get_error_list(),
                 (QList<Pipeline::ErrorEntry>{{QStringLiteral("Batch Run"), QStringLiteral("rename_only"), message}}));
    }

    void state_keeps_loaded_members_and_fresh_pipeline_reports_last_run() {
        QTemporaryDir tmp;
        const QString root = QDir(tmp.path()).canonicalPath();
        const QString bats = root + QStringLiteral("/bats");
        write_script(bats + QStringLiteral("/RUN_CROP.sh"), "exit 0");
        // An earlier failed run, with a member "mine" that the run does not use. The file has to
        // be there before the pipeline that is to report it.
        testenv::write_file(root + QStringLiteral("/state.json"),
                            "{\"created\": \"2025-03-01T14:05:09\", \"files\": {}, \"last_run\": null, \"mine\": 7, "
                            "\"run\": {\"status\": \"failed\", \"stage\": \"crop\", \"error\": \"old\"}}");
        Recorder rec;
        Pipeline before(folders_for(root), 1600, 24, bats);
        // Nothing has run in this object yet, so the one entry comes from the loaded record.
        QCOMPARE(before.get_error_list().size(), 1);
        before.run_steps({QStringLiteral("crop")}, rec.progress_cb(), rec.status_cb(), [] { return false; });
        QVERIFY(before.get_error_list().isEmpty());
        const QByteArray text = testenv::read_file(root + QStringLiteral("/state.json"));
        // The whole file is compared byte for byte. Members other than "run" keep their values and
        // their order, while the run record is replaced, with the old error emptied. The text is
        // indented by two spaces and has no closing line break.
        QCOMPARE(text, QByteArray("{\n  \"created\": \"2025-03-01T14:05:09\",\n  \"files\": {},\n  \"last_run\": null,\n"
                                  "  \"mine\": 7,\n  \"run\": {\n    \"status\": \"ok\",\n    \"stage\": \"done\",\n"
                                  "    \"error\": \"\"\n  }\n}"));
    }

    // A second run must not overwrite the log of the first, whichever way the file names fall out.
    void two_runs_in_one_object_append_or_open_new_logs() {
        QTemporaryDir tmp;
        const QString root = QDir(tmp.path()).canonicalPath();
        const QString bats = root + QStringLiteral("/bats");
        write_script(bats + QStringLiteral("/RUN_CROP.sh"), "echo one");
        Recorder rec;
        Pipeline pipeline(folders_for(root), 1600, 24, bats);
        pipeline.run_steps({QStringLiteral("crop")}, rec.progress_cb(), rec.status_cb(), [] { return false; });
        const QString first = pipeline.log_file();
        pipeline.run_steps({QStringLiteral("crop")}, rec.progress_cb(), rec.status_cb(), [] { return false; });
        // Same second: one file holding both runs; otherwise two files of one run each.
        int headers = 0;
        for (const QString& name : QDir(root + QStringLiteral("/logs")).entryList(QDir::Files)) {
            // Counting the title line over all log files gives 2 in both cases, so the test does
            // not depend on the clock.
            headers += lines_of(testenv::read_file(root + QStringLiteral("/logs/") + name))
                           .count(QStringLiteral("=== Morel Image Tool Run ==="));
        }
        QCOMPARE(headers, 2);
        QVERIFY(first.startsWith(root + QStringLiteral("/logs/run_")));
    }

    void step_labels_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("rename_resize") << "rename_resize" << "Rename Resize";
        QTest::newRow("crop") << "crop" << "Crop";
        // The underscore becomes a blank, a letter at the start or after a non-letter becomes
        // upper case, and the others lower case. So "rE" gives "Re", and the x after the digit in
        // "size2x" gives "Size2X".
        QTest::newRow("mixed case and digits") << "rE_size2x" << "Re Size2X";
    }
    void step_labels() {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(Pipeline::step_label(key), label);
    }

    // Leading blanks are skipped and the digits that follow are read up to the first other
    // character. Without digits at that point the result is 1600, even if a number comes later, as
    // in "Large (2400)". The 2048 row tells a number that was read from that default.
    void max_side_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("label after the number") << "1600 px (Standard Default)" << 1600;
        QTest::newRow("blank around") << "  2048  " << 2048;
        QTest::newRow("no leading digits") << "Large (2400)" << 1600;
        QTest::newRow("empty") << "" << 1600;
    }
    void max_side_text() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(Pipeline::parse_max_side(text), value);
        QTemporaryDir tmp;
        // The constructor that takes text must come to the same number as the static function.
        QCOMPARE(Pipeline(folders_for(tmp.path()), text).max_side(), value);
    }

    void hostile_root_reaches_the_script_as_one_argument() {
        QTemporaryDir tmp;
        const QString base = QDir(tmp.path()).canonicalPath();
        const QString bats = base + QStringLiteral("/bats");
        // Holds a blank, shell operators, a command substitution and both kinds of quote. If a
        // shell read this path as code, it would be split into words or create a file named pwned.
        const QString root = base + QStringLiteral("/a b&c;$(touch pwned)'\"");
        QVERIFY(QDir().mkpath(root));
        // Writes down how many arguments arrived and the exact text of the first.
        write_script(bats + QStringLiteral("/RUN_RENAME_ONLY.sh"),
                     "printf '%s' \"$#\" > \"$1/argc.txt\"; printf '%s' \"$1\" > \"$1/arg1.txt\"");
        Recorder rec;
        Pipeline pipeline(utils_paths::ensure_project_folders(root), 1600, 24, bats);
        pipeline.run_steps({QStringLiteral("rename_only")}, rec.progress_cb(), rec.status_cb(), [] { return false; });
        QCOMPARE(rec.statuses.last(), QStringLiteral("Done."));
        // The two arguments are the project path and --skip_existing; a path split at its blank
        // would raise the count.
        QCOMPARE(testenv::read_file(root + QStringLiteral("/argc.txt")), QByteArray("2"));
        QCOMPARE(QString::fromUtf8(testenv::read_file(root + QStringLiteral("/arg1.txt"))), root);
        const QStringList log = lines_of(testenv::read_file(pipeline.log_file()));
        // The log joins the arguments with blanks and adds no quotes, so this line is for reading
        // and not a command to be run again.
        QVERIFY(log.contains(QStringLiteral("> Running: /bin/sh ") + bats + QStringLiteral("/RUN_RENAME_ONLY.sh ") +
                             root + QStringLiteral(" --skip_existing")));
        // A substituted command would create its file in the shell's current folder, so the likely
        // ones are checked.
        for (const QString& dir : {base, root, QDir::currentPath(), bats})
            QVERIFY2(!QFileInfo::exists(dir + QStringLiteral("/pwned")), qPrintable(dir));
    }

    // The two rows end the step by the two available ways: a call on the pipeline, or a flag the
    // caller owns and the pipeline watches.
    void kill_from_another_thread_ends_the_running_step_data() {
        QTest::addColumn<bool>("external_flag");
        QTest::newRow("kill_running_step") << false;
        QTest::newRow("owner's kill flag") << true;
    }
    void kill_from_another_thread_ends_the_running_step() {
        QFETCH(bool, external_flag);
        QTemporaryDir tmp;
        const QString root = QDir(tmp.path()).canonicalPath();
        const QString bats = root + QStringLiteral("/bats");
        // The marker file tells the test that the step is running. With exec the shell becomes the
        // sleep, so ending that one process ends the step.
        write_script(bats + QStringLiteral("/RUN_RESIZE_ONLY.sh"), "echo started > \"$1/started\"; exec sleep 60");
        write_script(bats + QStringLiteral("/RUN_CROP.sh"), "echo ran > \"$1/crop_ran\"");
        Recorder rec;
        // Declared before the pipeline, which keeps its address, so that it outlives it. It is
        // atomic because one thread sets it while another is running the steps.
        std::atomic<bool> owner_flag{false};
        Pipeline pipeline(folders_for(root), 1600, 24, bats);
        if (external_flag) pipeline.set_kill_flag(&owner_flag);
        // run_steps returns only when the run is over, so it needs its own thread. Until the join
        // only that thread touches rec.
        std::thread worker([&] {
            pipeline.run_steps({QStringLiteral("resize_only"), QStringLiteral("crop")}, rec.progress_cb(),
                               rec.status_cb(), [] { return false; });
        });
        // Waits until the script has really started, so the kill meets a running step and not the
        // time before it.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(root + QStringLiteral("/started")), 20000);
        if (external_flag)
            owner_flag.store(true);
        else
            pipeline.kill_running_step();
        // If the kill had no effect, this would last the full 60 seconds of the sleep. The
        // recorded statuses may be read only after it.
        worker.join();
        // A killed step is a stop, not a failure.
        QCOMPARE(rec.statuses.last(), QStringLiteral("Stopped."));
        QVERIFY(pipeline.get_error_list().isEmpty());
        const auto run = pipeline.state().at("run");
        QCOMPARE(json_text::to_qstring(run.at("status")), QStringLiteral("stopped"));
        // The stage is the step that was killed, unlike a stop between steps, which names the step
        // that was to come next.
        QCOMPARE(json_text::to_qstring(run.at("stage")), QStringLiteral("resize_only"));
        QCOMPARE(json_text::to_qstring(run.at("error")), QStringLiteral("Stopped by user."));
        QCOMPARE(project_state::load_state(folders_for(root).state).at("run"), run);
        // The stop callback returned false all along, so it is the kill alone that keeps the next
        // step from starting.
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/crop_ran")));
    }

    // Without a folder given, the scripts are looked for beside the running
    // executable, not in the current folder.
    void default_script_folder_is_beside_the_executable() {
        QTemporaryDir tmp;
        const QString root = QDir(tmp.path()).canonicalPath();
        // A working script placed where a search from the current folder would find it. If it were
        // used, the step would succeed and there would be no error to compare.
        write_script(root + QStringLiteral("/engine/bats/RUN_CROP.sh"), "exit 0");
        const QString previous = QDir::currentPath();
        QDir::setCurrent(root);
        Pipeline pipeline(folders_for(root));
        pipeline.run_steps({QStringLiteral("crop")}, [](int, int, const QString&, const QString&) {},
                           [](const QString&) {}, [] { return false; });
        // Restored before the comparison, because a failing QCOMPARE leaves the function at once.
        QDir::setCurrent(previous);
        const QString expected = QDir(QCoreApplication::applicationDirPath()).canonicalPath() +
                                 QStringLiteral("/engine/bats/RUN_CROP.sh");
        // The test counts on there being no such script beside the test program. value(0) gives an
        // empty entry when the list is empty, so a wrong lookup shows as a failed comparison and
        // not as an access out of range.
        QCOMPARE(pipeline.get_error_list().value(0).error, QStringLiteral("Missing BAT file: ") + expected);
    }
};

MOREL_TEST_MAIN(TestPipeline)
#include "test_pipeline.moc"
