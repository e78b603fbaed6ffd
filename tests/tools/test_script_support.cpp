// What every batch script shares, run as the real programs: a command line
// that could only be guessed at is refused with status 2 before anything is
// written, and a run whose output lines cannot be written has failed.
#include "support/test_env.h"
#include "tools/script_support.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// MOREL_EXE_DIR has to be defined as a string literal, since it is joined with the slash at
// compile time.
QString exe(const QString& name) { return QStringLiteral(MOREL_EXE_DIR "/") + name; }

// The program and its leading arguments for a script name of the table.
QStringList command(const QString& script) {
    // Two names of the table are not executables here: "crop2" and "slates" are reached through
    // the main program's --launch option, and the case's own arguments are appended after it.
    // Other names are taken as file names in the executables' folder.
    if (script == "crop2") return {QStringLiteral(MOREL_EXE_PATH), "--launch=crop2"};
    if (script == "slates") return {QStringLiteral(MOREL_EXE_PATH), "--launch=rename_resize"};
    return {exe(script)};
}

// A folder that any script would work on if it were taken as the current
// one: a PNG with an opaque square at its top, its copies in input/ and
// renamed_resized/, and a slate before them.
void fill_work_folder(const QString& dir) {
    // The transparent fill leaves only the 12 x 8 square opaque. The painter is a temporary that
    // ends with its statement, so the image is no longer being painted on when it is saved below.
    QImage img(40, 30, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter(&img).fillRect(10, 5, 12, 8, QColor(200, 40, 40));
    // "." puts the pair of files in the folder itself as well, so a script that took an empty path
    // for the current folder would find pictures there. A failed QVERIFY in here returns from this
    // helper only; the calling test goes on.
    for (const QString& sub : {QString("."), QString("input"), QString("renamed_resized")}) {
        QDir().mkpath(dir + "/" + sub);
        QVERIFY(img.save(dir + "/" + sub + "/IMG_0001-101.png"));
        QVERIFY(img.save(dir + "/" + sub + "/IMG_0002.png"));
    }
}

// Lists what is below the folder as sorted relative paths such as "/input/IMG_0002.png", hidden
// entries included, so a leftover dot file shows up too. Sorting is needed because the iterator
// promises no order. Only names are compared, not contents.
QStringList tree(const QString& dir) {
    QStringList all;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) all << it.next().mid(dir.size());
    all.sort();
    return all;
}

struct Outcome {
    // Stays -1 when the program did not start or did not end in time; -2 stands for a crash.
    // Neither can be mistaken for the 0, 1 or 2 the tests expect.
    int status = -1;
    QString out;
    QString err;
};

// Runs the command to its end in cwd, which matters because many cases name "." as their folder.
// With stdout_file given, standard output goes to that file and Outcome::out stays empty, while
// standard error is still collected.
Outcome run(const QStringList& cmd, const QString& cwd, const QString& stdout_file = QString()) {
    QProcess p;
    p.setWorkingDirectory(cwd);
    if (!stdout_file.isEmpty()) p.setStandardOutputFile(stdout_file);
    p.start(cmd.first(), cmd.mid(1));
    Outcome o;
    // False both on a failed start and after two minutes. The QProcess destructor then kills a
    // process that is still running.
    if (!p.waitForFinished(120000)) return o;
    o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

}  // namespace

class TestScriptSupport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refused_command_lines_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");  // the end of the last standard error line
        // Joined after the option's name, so "--in_dir" + empty reads "--in_dir: empty path
        // (...)".
        const QString empty = QStringLiteral(": empty path (name a folder; \".\" is the current one)");
        QTest::newRow("crop2 empty folder") << "crop2" << QStringList{"--in_dir", ""} << "--in_dir" + empty;
        // One argument with nothing after the equals sign has to be refused like the two-argument
        // form above.
        QTest::newRow("crop2 empty after =") << "crop2" << QStringList{"--in_dir="} << "--in_dir" + empty;
        QTest::newRow("slates empty workdir") << "slates" << QStringList{"--workdir", ""} << "--workdir" + empty;
        QTest::newRow("rename-only empty workdir") << "rename_only_from_slates" << QStringList{"--workdir", ""}
                                                   << "--workdir" + empty;
        QTest::newRow("resize-only empty workdir") << "resize_only" << QStringList{"--workdir", ""} << "--workdir" + empty;
        QTest::newRow("unified empty workdir") << "crop_from_alphaC" << QStringList{"--workdir", ""} << "--workdir" + empty;
        // The working folder is valid here, so the empty output folder is the only thing left to
        // refuse.
        QTest::newRow("unified empty output folder") << "crop_from_alphaC" << QStringList{"--workdir", ".", "--out_subdir", ""}
                                                     << "--out_subdir" + empty;
        QTest::newRow("crop2 negative pad") << "crop2" << QStringList{"--in_dir", ".", "--pad", "-5"}
                                            << "--pad: -5 is out of range (0 or more)";
        QTest::newRow("unified negative pad") << "crop_from_alphaC" << QStringList{"--workdir", ".", "--pad", "-1"}
                                              << "--pad: -1 is out of range (0 or more)";
        // Zero lies just below the range, -5 is a value that also starts like an option, and 101
        // lies just above the range.
        for (const char* q : {"0", "-5", "101"}) {
            QTest::newRow(qPrintable(QString("slates quality %1").arg(q)))
                << "slates" << QStringList{"--workdir", ".", "--jpg_quality", q}
                << QString("--jpg_quality: %1 is out of range (1 to 100)").arg(q);
        }
        QTest::newRow("rename-only quality 101") << "rename_only_from_slates" << QStringList{"--workdir", ".", "--jpg_quality", "101"}
                                                 << "--jpg_quality: 101 is out of range (1 to 100)";
        QTest::newRow("resize-only quality 0") << "resize_only" << QStringList{"--workdir", ".", "--jpg_quality=0"}
                                               << "--jpg_quality: 0 is out of range (1 to 100)";
        QTest::newRow("unified quality 101") << "crop_from_alphaC" << QStringList{"--workdir", ".", "--jpg_quality", "101"}
                                             << "--jpg_quality: 101 is out of range (1 to 100)";
    }
    void refused_command_lines() {
        QFETCH(QString, script);
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        QTemporaryDir tmp;
        fill_work_folder(tmp.path());
        // Taken before the run, so that the comparison at the end catches an output folder or file
        // created before the refusal.
        const QStringList before = tree(tmp.path());
        const Outcome o = run(command(script) + args, tmp.path());
        QCOMPARE(o.status, 2);
        // The row holds only the end of the message; the program name in front of "error:" differs
        // between scripts and is left unchecked.
        QVERIFY2(o.err.trimmed().endsWith("error: argument " + error), qPrintable(o.err));
        QVERIFY2(o.err.startsWith("usage: "), qPrintable(o.err));
        QCOMPARE(o.out, QString());
        QCOMPARE(tree(tmp.path()), before);
    }

    // The ends of the ranges are taken.
    void range_ends_accepted_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("quality 1") << "slates" << QStringList{"--workdir", ".", "--jpg_quality", "1"};
        QTest::newRow("quality 100") << "slates" << QStringList{"--workdir", ".", "--jpg_quality", "100"};
        QTest::newRow("pad 0") << "crop2" << QStringList{"--in_dir", ".", "--pad", "0"};
    }
    void range_ends_accepted() {
        QFETCH(QString, script);
        QFETCH(QStringList, args);
        QTemporaryDir tmp;
        fill_work_folder(tmp.path());
        const Outcome o = run(command(script) + args, tmp.path());
        QVERIFY2(o.status == 0, qPrintable(o.err));
        QVERIFY2(o.out.contains("Done"), qPrintable(o.out));
    }

    // Standard output on a full device: the run stops with status 1 and says why.
    void lost_output_fails_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("crop2") << "crop2" << QStringList{"--in_dir", "."};
        QTest::newRow("slates") << "slates" << QStringList{"--workdir", "."};
        QTest::newRow("rename-only") << "rename_only_from_slates" << QStringList{"--workdir", "."};
        QTest::newRow("unified") << "crop_from_alphaC" << QStringList{"--workdir", "."};
        QTest::newRow("help") << "slates" << QStringList{"--help"};
    }
    void lost_output_fails() {
        QFETCH(QString, script);
        QFETCH(QStringList, args);
        // Writes to /dev/full fail with "No space left on device", which gives a full disk without
        // filling one. Systems without the device skip the case.
        if (!QFileInfo(QStringLiteral("/dev/full")).isWritable()) QSKIP("no /dev/full here");
        QTemporaryDir tmp;
        fill_work_folder(tmp.path());
        const Outcome o = run(command(script) + args, tmp.path(), QStringLiteral("/dev/full"));
        QCOMPARE(o.status, 1);
        // For --help only the status is checked, not the wording of the error.
        if (!args.contains("--help"))
            QVERIFY2(o.err.contains("Cannot write to standard output: No space left on device"), qPrintable(o.err));
    }
};

MOREL_TEST_MAIN(TestScriptSupport)
#include "test_script_support.moc"
