/*
 * Runs bat_runner::run_bat on small shell scripts in a temporary folder. initTestCase writes the
 * scripts once, run_data names them relative to that folder, and run() makes it the current folder
 * for the call. A failure comes back as a std::runtime_error, so a row holds both an expected text
 * and an expected message, and leaves one of them empty. The two tests after that pass absolute
 * paths and cover a folder given as the script and a folder name full of shell characters.
 */
#include "app/core/bat_runner.h"
#include "support/test_env.h"

#include <QDir>
#include <QTemporaryDir>

#include <optional>
#include <stdexcept>

Q_DECLARE_METATYPE(std::optional<QStringList>)

class TestBatRunner : public QObject {
    Q_OBJECT

private:
    // Deleted with its contents when the test object goes, so the scripts last for all the tests.
    QTemporaryDir _tmp;
    QString _base;

private Q_SLOTS:
    void initTestCase() {
        // The temporary path may itself run through a symbolic link; the canonical form is what
        // the rows compare with the folder the script was given.
        _base = QDir(_tmp.path()).canonicalPath();
        QDir().mkpath(_base + QStringLiteral("/work dir"));
        QDir().mkpath(_base + QStringLiteral("/a_folder"));
        // Prints its argument count and each argument in brackets.
        testenv::write_file(_base + QStringLiteral("/args.sh"),
                            "printf '%s' \"$#\"; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; echo\n");
        // The blanks around the word show that the result is trimmed: the row for this script
        // expects plain "warn".
        testenv::write_file(_base + QStringLiteral("/stderr_only.sh"), "echo '  warn  ' >&2\n");
        testenv::write_file(_base + QStringLiteral("/RUN_CROP.sh"), "exit 1\n");
        testenv::write_file(_base + QStringLiteral("/fails.sh"), "echo out; echo err >&2; exit 2\n");
        testenv::write_file(_base + QStringLiteral("/link.sh"), "");
        // QFile::link does not overwrite, so the name has to be free before the link is made.
        QFile::remove(_base + QStringLiteral("/link.sh"));
        QVERIFY(QFile::link(_base + QStringLiteral("/args.sh"), _base + QStringLiteral("/link.sh")));
    }

    void run_data() {
        QTest::addColumn<QString>("bat");
        QTest::addColumn<QString>("workdir");
        QTest::addColumn<std::optional<QStringList>>("extra");
        QTest::addColumn<QString>("result");  // expected text, {base} filled in
        QTest::addColumn<QString>("error");   // expected exception message; empty when it succeeds

        // No list at all, as against the present but empty list of the second row; both leave the
        // script with one argument, the folder.
        const std::optional<QStringList> none;
        QTest::newRow("no extra args") << "args.sh" << "work dir" << none << "1 [{base}/work dir]" << "";
        QTest::newRow("empty extra args") << "args.sh" << "work dir" << std::optional<QStringList>(QStringList())
                                          << "1 [{base}/work dir]" << "";
        // The folder is the first argument, so four extras make 5. The $(x) arriving unexpanded
        // and the empty string arriving as [] show that the list is not read as shell text.
        QTest::newRow("extra args in order, untouched")
            << "args.sh" << "work dir" << std::optional<QStringList>(QStringList{"--pad", "a b", "$(x)", ""})
            << "5 [{base}/work dir] [--pad] [a b] [$(x)] []" << "";
        QTest::newRow("link resolved, relative parts removed")
            << "link.sh" << "a_folder/../work dir" << none << "1 [{base}/work dir]" << "";
        QTest::newRow("standard error only, exit 0") << "stderr_only.sh" << "work dir" << none << "warn" << "";
        // With nothing printed, the message is made from the script's name and exit code.
        QTest::newRow("exit 1 without output") << "RUN_CROP.sh" << "work dir" << none << ""
                                               << "RUN_CROP.sh failed (exit 1)";
        // Both streams go into the message, standard output first and a blank line between them;
        // the exit code is then left out.
        QTest::newRow("exit 2 with output") << "fails.sh" << "work dir" << none << "" << "out\n\nerr";
        QTest::newRow("missing script") << "nope.sh" << "work dir" << none << "" << "Missing BAT: {base}/nope.sh";
        QTest::newRow("missing folder") << "args.sh" << "gone" << none << "" << "Missing workdir: {base}/gone";
        QTest::newRow("both missing: the script is reported") << "nope.sh" << "gone" << none << ""
                                                              << "Missing BAT: {base}/nope.sh";
    }

    void run() {
        QFETCH(QString, bat);
        QFETCH(QString, workdir);
        QFETCH(std::optional<QStringList>, extra);
        QFETCH(QString, result);
        QFETCH(QString, error);
        result.replace(QStringLiteral("{base}"), _base);
        error.replace(QStringLiteral("{base}"), _base);

        // Relative paths are taken against the current folder.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(_base);
        QString got;
        QString got_error;
        try {
            got = bat_runner::run_bat(bat, workdir, extra);
        } catch (const std::runtime_error& e) {
            got_error = QString::fromUtf8(e.what());
        }
        // Put back before the comparisons, since a failing QCOMPARE returns at once and would
        // leave later tests in _base.
        QDir::setCurrent(previous);
        // Compared before the result, so that an unexpected failure shows its message and not just
        // an empty text.
        QCOMPARE(got_error, error);
        QCOMPARE(got, result);
    }

    // A folder passes the existence test; what the interpreter then makes of
    // it is its own affair.
    void folder_as_script_passes_the_existence_test() {
        QString got_error;
        try {
            bat_runner::run_bat(_base + QStringLiteral("/a_folder"), _base + QStringLiteral("/work dir"));
        } catch (const std::runtime_error& e) {
            got_error = QString::fromUtf8(e.what());
        }
        // Success passes too, as got_error is then empty.
        QVERIFY2(!got_error.startsWith(QStringLiteral("Missing")), qPrintable(got_error));
    }

    void hostile_folder_name_is_one_argument() {
        // Holds a blank, &, ;, a command substitution and both quote marks. Were the name read as
        // shell text, touch would leave a file called pwned.
        const QString dir = _base + QStringLiteral("/a b&c;$(touch pwned)'\"");
        QVERIFY(QDir().mkpath(dir));
        QCOMPARE(bat_runner::run_bat(_base + QStringLiteral("/args.sh"), dir), QStringLiteral("1 [") + dir + ']');
        // A relative name lands in whatever folder is current for the command, so the script's
        // folder, the folder passed and the test's own are all searched.
        for (const QString& d : {_base, dir, QDir::currentPath()})
            QVERIFY2(!QFileInfo::exists(d + QStringLiteral("/pwned")), qPrintable(d));
    }
};

MOREL_TEST_MAIN(TestBatRunner)
#include "test_bat_runner.moc"
