// The shipped step scripts, run through the pipeline with stand-in
// executables beside them that record how they were called.
#include "app/core/pipeline.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>

namespace {

void write_executable(const QString& path, const QByteArray& body) {
    testenv::write_file(path, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// Records the program name and each argument in brackets, one call per line.
const QByteArray RECORD =
    "{ printf '%s' \"$(basename \"$0\")\"; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; echo; }"
    " >> \"$CALLS_FILE\"\n";

// A closing newline makes split() yield one empty entry at the end, which is dropped: "a\nb\n"
// gives a, b. Empty input gives an empty list, and blank lines in the middle stay.
QStringList lines_of(const QByteArray& bytes) {
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace

class TestStepScripts : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _tmp;
    QString _exe_dir;
    QString _bats;

private Q_SLOTS:
    void initTestCase() {
        // The space in "app dir" makes every run depend on the scripts quoting their own location.
        _exe_dir = QDir(_tmp.path()).canonicalPath() + QStringLiteral("/app dir");
        _bats = _exe_dir + QStringLiteral("/engine/bats");
        QVERIFY(QDir().mkpath(_bats));
        const QDir shipped(QStringLiteral(MOREL_SOURCE_DIR "/engine/bats"));
        // Pins the exact set of scripts, in the name order entryList() returns, so adding or
        // removing one fails here first.
        QCOMPARE(shipped.entryList({QStringLiteral("*.sh")}, QDir::Files),
                 (QStringList{"RUN_CROP.sh", "RUN_RENAME_ONLY.sh", "RUN_RENAME_RESIZE.sh", "RUN_RESIZE_ONLY.sh"}));
        // Copies every file, not just *.sh, so anything the scripts need beside them comes along.
        for (const QString& name : shipped.entryList(QDir::Files)) QVERIFY(QFile::copy(shipped.filePath(name), _bats + '/' + name));
    }

    void init() {
        QFile::remove(_exe_dir + QStringLiteral("/morelimagetool"));
        QFile::remove(_exe_dir + QStringLiteral("/crop_from_alphaC"));
    }

    void every_step_calls_its_executable() {
        write_executable(_exe_dir + QStringLiteral("/morelimagetool"), RECORD);
        write_executable(_exe_dir + QStringLiteral("/crop_from_alphaC"), RECORD);
        QTemporaryDir tmp;
        // The folder name starts with a dash and holds spaces, shell operators, a command
        // substitution and both kinds of quote. If a shell ever evaluated it, a file named pwned
        // would appear.
        const QString root = QDir(tmp.path()).canonicalPath() + QStringLiteral("/-job a b&c;$(touch pwned)'\"");
        const QString calls = tmp.path() + QStringLiteral("/calls.txt");
        qputenv("CALLS_FILE", QFile::encodeName(calls));

        QStringList statuses;
        // The 2048 and 30 given here must come back below as --max_side and --pad.
        Pipeline pipeline(utils_paths::ensure_project_folders(root), 2048, 30, _bats);
        pipeline.run_steps({QStringLiteral("rename_only"), QStringLiteral("resize_only"),
                            QStringLiteral("rename_resize"), QStringLiteral("crop")},
                           [](int, int, const QString&, const QString&) {},
                           [&](const QString& s) { statuses << s; }, [] { return false; }, false);
        qunsetenv("CALLS_FILE");
        QCOMPARE(statuses.last(), QStringLiteral("Done."));

        // The whole root sits inside one pair of brackets, which proves it arrived as a single
        // argument.
        const QString w = QStringLiteral(" [--workdir=") + root + QStringLiteral("]");
        QCOMPARE(lines_of(testenv::read_file(calls)),
                 (QStringList{
                     "morelimagetool [--launch=rename_only]" + w + " [--mode=rename_only] [--no_skip_existing]",
                     "morelimagetool [--launch=resize_only]" + w +
                         " [--mode=resize_only] [--no_skip_existing] [--max_side] [2048] [--prevent_upscale]",
                     "morelimagetool [--launch=rename_resize]" + w +
                         " [--mode=rename_resize] [--no_skip_existing] [--max_side] [2048] [--prevent_upscale]",
                     "crop_from_alphaC" + w + " [--no_skip_existing] [--pad] [30]",
                 }));
        // A relative touch would land in the working directory of the shell that ran it, so each
        // likely one is searched.
        for (const QString& dir : {root, QFileInfo(root).path(), QDir::currentPath(), _bats})
            QVERIFY2(!QFileInfo::exists(dir + QStringLiteral("/pwned")), qPrintable(dir));
    }

    void exit_status_and_output_pass_through() {
        write_executable(_exe_dir + QStringLiteral("/morelimagetool"), "echo 'Missing input folder' >&2; exit 1");
        QTemporaryDir tmp;
        Pipeline pipeline(utils_paths::ensure_project_folders(tmp.path()), 1600, 24, _bats);
        QStringList statuses;
        pipeline.run_steps({QStringLiteral("resize_only")}, [](int, int, const QString&, const QString&) {},
                           [&](const QString& s) { statuses << s; }, [] { return false; });
        QCOMPARE(statuses.last(), QStringLiteral("Failed (see Error Queue)."));
        // value(0) yields a default entry when the list is empty, so a missing error fails the
        // comparison instead of reading out of range.
        QCOMPARE(pipeline.get_error_list().value(0).error, QStringLiteral("Missing input folder"));
    }

    void missing_executable_is_named() {
        QTemporaryDir tmp;
        Pipeline pipeline(utils_paths::ensure_project_folders(tmp.path()), 1600, 24, _bats);
        pipeline.run_steps({QStringLiteral("crop")}, [](int, int, const QString&, const QString&) {},
                           [](const QString&) {}, [] { return false; });
        const QString error = pipeline.get_error_list().value(0).error;
        QVERIFY2(error.startsWith(QStringLiteral("crop_from_alphaC not found beside the step scripts: ")),
                 qPrintable(error));
    }

    // The scripts hand over to the executable, so killing the step leaves no
    // process behind doing the work.
    void killing_the_step_kills_the_executable() {
        QTemporaryDir tmp;
        const QString marker = tmp.path() + QStringLiteral("/pid");
        // exec keeps the shell's process id, so the number written is that of the sleep. Writing
        // to a temporary name and renaming it means the marker never exists half written.
        write_executable(_exe_dir + QStringLiteral("/morelimagetool"),
                         "echo $$ > \"$PID_FILE.tmp\"; mv \"$PID_FILE.tmp\" \"$PID_FILE\"; exec sleep 60");
        qputenv("PID_FILE", QFile::encodeName(marker));
        Pipeline pipeline(utils_paths::ensure_project_folders(tmp.path() + QStringLiteral("/job")), 1600, 24, _bats);
        QStringList statuses;
        // run_steps blocks until the step ends, so it runs on its own thread while this one waits
        // for the marker and kills the step.
        std::thread worker([&] {
            pipeline.run_steps({QStringLiteral("rename_only")}, [](int, int, const QString&, const QString&) {},
                               [&](const QString& s) { statuses << s; }, [] { return false; });
        });
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 20000);
        pipeline.kill_running_step();
        // statuses is filled on the worker without a lock; joining first makes reading it here
        // free of a race.
        worker.join();
        qunsetenv("PID_FILE");
        // A killed step counts as stopped by the user.
        QCOMPARE(statuses.last(), QStringLiteral("Stopped."));
        const QString pid = QString::fromLatin1(testenv::read_file(marker)).trimmed();
        QVERIFY(!pid.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/") + pid), 5000);
    }
};

MOREL_TEST_MAIN(TestStepScripts)
#include "test_step_scripts.moc"
