// The install rules: `cmake --install` into a fresh prefix gives a program
// that starts from any folder (its step scripts beside it), a desktop entry
// the desktop accepts, the icon at every hicolor size and AppStream metadata.
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Installs the built tree once into a temporary prefix, then checks what landed there: the program
// is run on a small picture, and the icons, desktop entry and metadata are read back. Qt Test
// calls initTestCase first and skips the remaining tests if it fails, so they can rely on a filled
// prefix; they only look at it and need no order among themselves. Outside programs go through
// run(), which hands back exit status and both output streams.
const QString kAppId = QStringLiteral(MOREL_APP_ID);

struct Outcome {
    // Stays -1 when the program did not start or finish in time, and becomes -2 after a crash, so
    // 0 means a normal exit with code 0.
    int status = -1;
    QString out;
    QString err;
};

Outcome run(const QString& program, const QStringList& args, const QString& cwd = QString()) {
    QProcess p;
    if (!cwd.isEmpty()) p.setWorkingDirectory(cwd);
    p.start(program, args);
    Outcome o;
    // Allows 10 s to start and 300 s to finish. On a timeout both texts stay empty, so the failed
    // check prints no output.
    if (!p.waitForStarted(10000) || !p.waitForFinished(300000)) return o;
    o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

}  // namespace

class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir _prefix;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_prefix.isValid());
        const Outcome o = run(QStringLiteral(MOREL_CMAKE_COMMAND),
                              {"--install", QStringLiteral(MOREL_BINARY_DIR), "--prefix", _prefix.path()});
        QVERIFY2(o.status == 0, qPrintable(o.out + o.err));
    }

    // The installed program, started by its bin/ name from another folder,
    // runs a script there; the project pipeline finds its step scripts.
    void program_runs_from_another_folder() {
        const QString program = _prefix.path() + "/bin/morelimagetool";
        QVERIFY(QFileInfo(program).isExecutable());
        QTemporaryDir elsewhere;
        QImage img(40, 30, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        // The unnamed painter is destroyed at the end of this statement, so painting is over
        // before the image is saved.
        QPainter(&img).fillRect(10, 5, 12, 8, QColor(200, 40, 40));
        QVERIFY(img.save(elsewhere.path() + "/item.png"));
        const Outcome o = run(program, {"--launch=crop2", "--in_dir", ".", "--pad", "2"}, elsewhere.path());
        QVERIFY2(o.status == 0, qPrintable(o.out + o.err));
        // The 12x8 block gains 2 pixels of padding on each side: 12 + 4 = 16 and 8 + 4 = 12.
        QCOMPARE(QImage(elsewhere.path() + "/cropped_png/item.png").size(), QSize(16, 12));
        // Links are resolved first, so the scripts are looked for beside the real program even if
        // the bin/ name is a link.
        const QString program_dir = QFileInfo(program).canonicalPath();
        for (const char* step : {"RUN_CROP.sh", "RUN_RENAME_ONLY.sh", "RUN_RENAME_RESIZE.sh", "RUN_RESIZE_ONLY.sh",
                                 "step_preamble.inc"})
            QVERIFY2(QFileInfo::exists(program_dir + "/engine/bats/" + step), step);
    }

    void icons_at_every_size() {
        const QString hicolor = _prefix.path() + "/share/icons/hicolor";
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString path = QStringLiteral("%1/%2x%2/apps/%3.png").arg(hicolor).arg(size).arg(kAppId);
            // A missing or unreadable icon loads as a null image of size 0x0, so it fails here
            // too.
            QCOMPARE(QImage(path).size(), QSize(size, size));
        }
        QFile svg(hicolor + "/scalable/apps/" + kAppId + ".svg");
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(svg.readAll().contains("<svg"));
    }

    void desktop_entry_is_valid() {
        const QString entry = _prefix.path() + "/share/applications/" + kAppId + ".desktop";
        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // The newlines on both sides demand the whole line; an Exec with extra arguments would not
        // match.
        QVERIFY(text.contains("\nExec=morelimagetool\n"));
        QVERIFY(text.contains("\nIcon=" + kAppId + "\n"));
        QVERIFY(text.contains("\nCategories=Graphics;Photography;\n"));
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (validator.isEmpty()) QSKIP("desktop-file-validate is not installed (Debian package desktop-file-utils)");
        const Outcome o = run(validator, {entry});
        // Any printed remark fails the test, even with exit status 0.
        QVERIFY2(o.status == 0 && o.out.trimmed().isEmpty(), qPrintable(o.out + o.err));
    }

    void appstream_metadata_is_valid() {
        const QString metainfo = _prefix.path() + "/share/metainfo/" + kAppId + ".metainfo.xml";
        QVERIFY(QFileInfo::exists(metainfo));
        const QString validator = QStandardPaths::findExecutable("appstreamcli");
        if (validator.isEmpty()) QSKIP("appstreamcli is not installed (Debian package appstream)");
        const Outcome o = run(validator, {"validate", "--no-net", metainfo});
        QVERIFY2(o.status == 0, qPrintable(o.out + o.err));
    }
};

MOREL_TEST_MAIN(TestInstall)
#include "test_install.moc"
