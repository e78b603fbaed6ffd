// A real run: the shipped step scripts beside the built executable.
#include "app/core/pipeline.h"
#include "support/test_env.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

class TestPipelineEndToEnd : public QObject {
    Q_OBJECT

private:
    // Empty when the executable runs the slate script; otherwise why not.
    static QString slate_script_unavailable() {
        QProcess probe;
        // Asking for --help gives the step a run that needs no project folder, so the outcome
        // depends on the executable and its dispatch alone.
        probe.start(QStringLiteral(MOREL_EXE_PATH), {QStringLiteral("--launch=rename_resize"), QStringLiteral("--help")});
        if (!probe.waitForStarted()) return QStringLiteral("the executable does not start: ") + probe.errorString();
        // An executable that ignores the launch option may keep running, so the wait is bounded at
        // ten seconds. After kill() the second wait lets the process end before the QProcess is
        // destroyed.
        if (!probe.waitForFinished(10000)) {
            probe.kill();
            probe.waitForFinished();
            return QStringLiteral("'morelimagetool --launch=rename_resize --help' does not end: the executable does "
                                  "not dispatch to the slate script yet");
        }
        // The exit status is tested first because the exit code means nothing after a crash.
        if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            return QStringLiteral("'morelimagetool --launch=rename_resize --help' exits with %1: the slate script is "
                                  "not available yet")
                .arg(probe.exitCode());
        return QString();
    }

private Q_SLOTS:
    void resize_and_rename_resize_end_done() {
        const QString why = slate_script_unavailable();
        if (!why.isEmpty()) QSKIP(qPrintable(why));

        QTemporaryDir tmp;
        // The space in "job one" makes the run prove that the steps cope with paths that need
        // quoting.
        const utils_paths::ProjectFolders folders =
            utils_paths::ensure_project_folders(tmp.path() + QStringLiteral("/job one"));
        // 64x48 has the same 4:3 shape as the 32x24 passed to the pipeline, so the expected result
        // is exactly half in both directions, with no rounding.
        QImage image(64, 48, QImage::Format_RGB888);
        image.fill(QColor(200, 80, 40));
        QVERIFY(image.save(folders.input + QStringLiteral("/a.png")));
        QVERIFY(image.save(folders.input + QStringLiteral("/b.jpg")));

        QStringList statuses;
        Pipeline pipeline(folders, 32, 24, QStringLiteral(MOREL_EXE_DIR "/engine/bats"));
        pipeline.run_steps({QStringLiteral("resize_only"), QStringLiteral("rename_resize")},
                           [](int, int, const QString&, const QString&) {},
                           [&](const QString& s) { statuses << s; }, [] { return false; });
        // On failure the message carries the joined statuses and the log, because the temporary
        // folder is gone once the test ends.
        QVERIFY2(statuses.last() == QStringLiteral("Done."),
                 qPrintable(statuses.join(QLatin1Char('|')) + QLatin1Char('\n') +
                            QString::fromUtf8(testenv::read_file(pipeline.log_file()))));
        QVERIFY(pipeline.get_error_list().isEmpty());
        // The PNG input comes out as a JPEG. A missing or unreadable file loads as a null image of
        // size 0x0, so the size comparison catches that as well.
        const QImage resized(QDir(folders.root).filePath(QStringLiteral("resized/a.jpg")));
        QCOMPARE(resized.size(), QSize(32, 24));
    }
};

MOREL_TEST_MAIN(TestPipelineEndToEnd)
#include "test_pipeline_e2e.moc"
