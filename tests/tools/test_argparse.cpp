// Option parser behaviour, checked on the slate script's real option set.
#include "support/test_env.h"
#include "tools/argparse.h"
#include "tools/rename_and_resize_from_slates.h"

// The rows of parse_data run against the parser the slate script itself builds, so a new option,
// default or help text there can change what is expected here. real_values builds a small parser
// of its own for the Real kind.
class TestArgparse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void real_values_data();
    void real_values();
    void help_layout();
};

void TestArgparse::parse_data() {
    QTest::addColumn<QStringList>("args");
    // A row with -1 is expected to parse, and its four value columns are compared. Rows with 0
    // (help) or 2 (error) stop earlier in parse(), so their empty mode, 0 and false are fillers
    // that are never looked at.
    QTest::addColumn<int>("status");  // -1: parsed, run
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("max_side");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<bool>("upscale");

    const QString rr = QStringLiteral("rename_resize");
    QTest::newRow("defaults") << QStringList{"--workdir", "W"} << -1 << "" << rr << 1600 << true << false;
    QTest::newRow("equals_value") << QStringList{"--workdir=W", "--max_side=1200", "--mode=rename_only"} << -1 << ""
                                  << "rename_only" << 1200 << true << false;
    // A shortened option is accepted as long as only one option begins with it. "--mo" is enough
    // to tell --mode from --max_side, while "--m" fits both and is refused in a later row.
    QTest::newRow("unique_prefixes") << QStringList{"--work", "W", "--max", "800", "--mo", "resize_only"} << -1 << ""
                                     << "resize_only" << 800 << true << false;
    // "-5" begins with a dash yet is taken as the value, not as an option. The parser applies no
    // lower limit to max_side, unlike jpg_quality, which refuses the same number further down.
    QTest::newRow("negative_number_value") << QStringList{"--workdir", "W", "--max_side", "-5"} << -1 << "" << rr << -5
                                           << true << false;
    QTest::newRow("last_value_wins") << QStringList{"--workdir", "W", "--max_side", "10", "--max_side", "20"} << -1
                                     << "" << rr << 20 << true << false;
    // The two switches write the same value, so the order on the command line decides: the later
    // one wins. The next row has them the other way round and expects false.
    QTest::newRow("skip_pair_last_wins_on") << QStringList{"--workdir", "W", "--no_skip_existing", "--skip_existing"}
                                            << -1 << "" << rr << 1600 << true << false;
    QTest::newRow("skip_pair_last_wins_off") << QStringList{"--workdir", "W", "--skip_existing", "--no_skip_existing"}
                                             << -1 << "" << rr << 1600 << false << false;
    QTest::newRow("upscale_pair_last_wins") << QStringList{"--workdir", "W", "--allow_upscale", "--prevent_upscale"}
                                            << -1 << "" << rr << 1600 << true << false;
    QTest::newRow("upscale_on") << QStringList{"--allow_upscale", "--workdir", "W"} << -1 << "" << rr << 1600 << true
                                << true;
    QTest::newRow("required_missing") << QStringList{"--mode", "rename_only"} << 2
                                      << "prog: error: the following arguments are required: --workdir" << "" << 0
                                      << false << false;
    QTest::newRow("invalid_choice") << QStringList{"--workdir", "W", "--mode", "big"} << 2
                                    << "prog: error: argument --mode: invalid choice: 'big' (choose from "
                                       "'rename_resize', 'resize_only', 'rename_only')"
                                    << "" << 0 << false << false;
    QTest::newRow("invalid_int") << QStringList{"--workdir", "W", "--jpg_quality", "high"} << 2
                                 << "prog: error: argument --jpg_quality: invalid int value: 'high'" << "" << 0
                                 << false << false;
    // An equals sign with nothing after it does supply a value, the empty text, so the complaint
    // is about the integer and not about a missing argument.
    QTest::newRow("invalid_int_empty_equals") << QStringList{"--workdir", "W", "--max_side="} << 2
                                              << "prog: error: argument --max_side: invalid int value: ''" << ""
                                              << 0 << false << false;
    // The message lists the matching options in the order --mode, --max_side, and quotes what was
    // typed. With an attached value, as in the next row, the quote is the whole "--m=5".
    QTest::newRow("ambiguous_prefix") << QStringList{"--workdir", "W", "--m", "5"} << 2
                                      << "prog: error: ambiguous option: --m could match --mode, --max_side" << ""
                                      << 0 << false << false;
    // --workdir is missing too, but the ambiguity is reported first: the check for required
    // options must come after the arguments have been read.
    QTest::newRow("ambiguous_beats_required") << QStringList{"--m=5"} << 2
                                              << "prog: error: ambiguous option: --m=5 could match --mode, --max_side"
                                              << "" << 0 << false << false;
    QTest::newRow("missing_value_at_end") << QStringList{"--workdir", "W", "--max_side"} << 2
                                          << "prog: error: argument --max_side: expected one argument" << "" << 0
                                          << false << false;
    // --mode is a known option, so it is not swallowed as the folder name; --workdir is left
    // without a value.
    QTest::newRow("option_instead_of_value") << QStringList{"--workdir", "--mode", "rename_only"} << 2
                                             << "prog: error: argument --workdir: expected one argument" << "" << 0
                                             << false << false;
    // The parser cannot know whether an unknown option takes a value, so the "3" behind it is
    // reported as unrecognized along with it.
    QTest::newRow("unknown_option") << QStringList{"--workdir", "W", "--pad", "3"} << 2
                                    << "prog: error: unrecognized arguments: --pad 3" << "" << 0 << false << false;
    QTest::newRow("stray_argument") << QStringList{"--workdir", "W", "extra"} << 2
                                    << "prog: error: unrecognized arguments: extra" << "" << 0 << false << false;
    QTest::newRow("flag_with_value") << QStringList{"--workdir", "W", "--skip_existing=1"} << 2
                                     << "prog: error: argument --skip_existing: ignored explicit argument '1'" << ""
                                     << 0 << false << false;
    // An empty path would be the current folder; a quality the encoder would change is refused.
    const QString empty_path = QStringLiteral("prog: error: argument --workdir: empty path (name a folder; \".\" is the current one)");
    QTest::newRow("empty_workdir") << QStringList{"--workdir", ""} << 2 << empty_path << "" << 0 << false << false;
    QTest::newRow("empty_workdir_equals") << QStringList{"--workdir="} << 2 << empty_path << "" << 0 << false << false;
    // 0 and 101 lie just outside the accepted range of 1 to 100. "-5" shows that a negative number
    // reaches the range check as a value and is not mistaken for an option.
    for (const char* q : {"0", "-5", "101"})
        QTest::newRow(qPrintable(QStringLiteral("quality_%1").arg(q)))
            << QStringList{"--workdir", "W", "--jpg_quality", q} << 2
            << QStringLiteral("prog: error: argument --jpg_quality: %1 is out of range (1 to 100)").arg(q) << "" << 0
            << false << false;
    // Help ends parsing with status 0 before the required options are checked, so no --workdir is
    // needed.
    QTest::newRow("help_short") << QStringList{"-h"} << 0 << "" << "" << 0 << false << false;
    QTest::newRow("help_prefix_after_values") << QStringList{"--max_side", "3", "--he"} << 0 << "" << "" << 0 << false
                                              << false;
    // Arguments are handled from left to right: the bad integer stops the run before --help is
    // reached. In the row above, the value 3 is valid, so help wins.
    QTest::newRow("bad_value_before_help") << QStringList{"--max_side", "x", "--help"} << 2
                                           << "prog: error: argument --max_side: invalid int value: 'x'" << "" << 0
                                           << false << false;
}

void TestArgparse::parse() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, error);
    const argparse::Parser parser = rename_and_resize_from_slates::make_parser(QStringLiteral("prog"));
    // Must exist before parse() runs, since the parser writes usage and error text to standard
    // error, and that text is read back right after the call.
    testenv::StderrCapture err;
    const argparse::Result r = parser.parse(args);
    const QString text = err.text();
    if (status < 0) {
        QVERIFY2(r.run, qPrintable(text));
        QCOMPARE(text, QString());
        QCOMPARE(r.values.text("workdir"), QStringLiteral("W"));
        QTEST(r.values.text("mode"), "mode");
        QTEST(r.values.integer("max_side"), "max_side");
        // No accepted row sets jpg_quality, so 92 is the script's default. Likewise every accepted
        // row passes W as the folder, which is why neither needs a column.
        QCOMPARE(r.values.integer("jpg_quality"), 92);
        QTEST(r.values.flag("skip_existing"), "skip");
        QTEST(r.values.flag("allow_upscale"), "upscale");
        return;
    }
    QVERIFY(!r.run);
    QCOMPARE(r.exit_status, status);
    if (status == 2) {
        QVERIFY2(text.startsWith(QStringLiteral("usage: prog [-h] --workdir WORKDIR")), qPrintable(text));
        // An error prints the usage first, which may take several lines, and the message last.
        // Only the last line is compared in full, so rewrapping the usage does not disturb these
        // rows.
        QCOMPARE(text.trimmed().split(QLatin1Char('\n')).last(), error);
    } else {
        // Asking for help is no error, so nothing may appear on standard error.
        QCOMPARE(text, QString());
    }
}

void TestArgparse::real_values_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");
    QTest::newRow("decimal") << "0.06" << true << 0.06;
    QTest::newRow("integer_text") << "40" << true << 40.0;
    QTest::newRow("exponent") << "1e-2" << true << 0.01;
    QTest::newRow("leading_dot") << ".5" << true << 0.5;
    QTest::newRow("word") << "wide" << false << 0.0;
    // The decimal sign is a point whatever the locale, so a comma makes the whole text invalid
    // instead of being cut down to 0.
    QTest::newRow("comma") << "0,5" << false << 0.0;
}

void TestArgparse::real_values() {
    QFETCH(QString, value);
    QFETCH(bool, ok);
    QFETCH(double, expected);
    argparse::Parser parser(QStringLiteral("prog"));
    // The default 0.9 is none of the expected numbers, so a value that was parsed but not stored
    // would be noticed.
    parser.add_option(QStringLiteral("--bg_frac"), argparse::Kind::Real, 0.9);
    testenv::StderrCapture err;
    const argparse::Result r = parser.parse({QStringLiteral("--bg_frac"), value});
    const QString text = err.text();
    QCOMPARE(r.run, ok);
    if (ok) QCOMPARE(r.values.real("bg_frac"), expected);
    else QCOMPARE(text.trimmed().split(QLatin1Char('\n')).last(),
                  QStringLiteral("prog: error: argument --bg_frac: invalid float value: '%1'").arg(value));
}

void TestArgparse::help_layout() {
    // Fixes the width at which the help text wraps; without it the line breaks would depend on the
    // terminal. It has to be set before format_help() is called.
    qputenv("COLUMNS", "80");
    const argparse::Parser parser = rename_and_resize_from_slates::make_parser(QStringLiteral("morelimagetool"));
    const QStringList lines = parser.format_help().split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("usage: morelimagetool [-h] --workdir WORKDIR"));
    // Continuation lines of the usage are indented to stand under the first option: "usage: "
    // takes 7 columns and "morelimagetool " 15, together 22.
    QCOMPARE(lines.value(1), QStringLiteral("                      [--mode {rename_resize,resize_only,rename_only}]"));
    QVERIFY(lines.contains(QStringLiteral("options:")));
    QVERIFY(lines.contains(QStringLiteral("  -h, --help            show this help message and exit")));
    QVERIFY(lines.contains(QStringLiteral("  --workdir WORKDIR     Working folder containing input/ etc.")));
    // Help texts begin in column 24. This option with its choices is longer than that, so it fills
    // a line alone and its help text is not on it.
    QVERIFY(lines.contains(QStringLiteral("  --mode {rename_resize,resize_only,rename_only}")));
    QVERIFY(lines.contains(QStringLiteral("  --no_skip_existing    Overwrite outputs even if they already exist.")));
    QVERIFY(lines.contains(QStringLiteral("  --prevent_upscale     Prevent upscaling (default).")));
}

MOREL_TEST_MAIN(TestArgparse)
#include "test_argparse.moc"
