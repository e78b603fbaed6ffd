// The slate script and its two stand-alone twins, run as real processes.
#include "support/hostile_files.h"
#include "support/test_env.h"
#include "script_fixtures.h"
#include "app/platform/console.h"
#include "app/platform/file_names.h"
#include "app/platform/flushes.h"
#include "image/image_io.h"
#include "tools/rename_and_resize_from_slates.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

// This test executable doubles as the script process: started with
// MOREL_SLATE_ARGS set, it runs the slate script on those arguments and exits.
const bool g_is_script_child = [] {
    // This lambda runs while the globals are initialised, before the test's main. In an ordinary
    // test run the variable is not set, so it returns false and the tests start as usual.
    if (!qEnvironmentVariableIsSet("MOREL_SLATE_ARGS")) return false;
    QStringList args{QStringLiteral("morelimagetool")};
    const QString raw = qEnvironmentVariable("MOREL_SLATE_ARGS");
    // Splitting keeps empty parts, so "--workdir" followed by an empty value arrives as two
    // arguments. An empty string is left out of the split, which would otherwise turn "no
    // arguments" into one empty argument.
    if (!raw.isEmpty()) args += raw.split(QChar(0x1f));
    // With MOREL_SLATE_STEPS set, each output put in place and each folder
    // flush is told on standard output, in order with the script's own lines.
    if (qEnvironmentVariableIsSet("MOREL_SLATE_STEPS"))
        platform::testing::set_disk_step_hook([](platform::testing::DiskStep step) {
            // Printed through the same function as a line of output, so the marks can be compared
            // in order with the script's lines. The test that reads them matches these exact
            // texts.
            if (step == platform::testing::DiskStep::Place) platform::print_output_line(QStringLiteral("#placed"));
            if (step == platform::testing::DiskStep::Folder) platform::print_output_line(QStringLiteral("#folder"));
        });
    // Ends the child here with the script's status, so its test main is not reached and no test
    // runs in it.
    std::exit(rename_and_resize_from_slates::main(args));
}();

// Starts this executable again as the script process. The child takes its arguments from
// MOREL_SLATE_ARGS, joined by the same 0x1f character it splits on; the two places have to agree.
// The rest of the environment is inherited. With tell_steps the output also holds the "#placed"
// and "#folder" marks.
fixtures::Run slate(const QStringList& args, const QString& working_dir = QString(), bool tell_steps = false) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (tell_steps) env.insert(QStringLiteral("MOREL_SLATE_STEPS"), QStringLiteral("1"));
    env.insert(QStringLiteral("MOREL_SLATE_ARGS"), args.join(QChar(0x1f)));
    return fixtures::run(QCoreApplication::applicationFilePath(), args, env, working_dir);
}

// A file that cannot be opened reads as empty.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString exe(const QString& name) { return QStringLiteral(MOREL_EXE_DIR "/") + name; }

// Width, height and number of bands. The expected outputs all have 3 bands, that is colour without
// an alpha channel.
QList<int> size_of(const QString& path) {
    const vips::VImage img = fixtures::open(path);
    return {img.width(), img.height(), img.bands()};
}

// Compares the first three channels, each within the tolerance: a difference of 12 passes and 13
// fails. The slack is needed because JPEG does not keep exact values. A pixel with fewer than
// three channels does not match.
bool near(const QList<int>& a, const QList<int>& b, int tolerance = 12) {
    if (a.size() < 3 || b.size() < 3) return false;
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

}  // namespace

// The tests share nothing but the temporary folder and the path of the working folder, both
// renewed by init(), so they can run alone or in any order. What they check is what a user of the
// script sees: status, output lines, error text and the files left behind.
class TestSlateScript : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so no row sees
    // another's outputs. Replacing the old QTemporaryDir removes the previous folder. The working
    // folder is only named here, not created: some tests check that it stays absent.
    void init() {
        _tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(_tmp->isValid());
        _work = _tmp->path() + QStringLiteral("/jobs/estate7");
    }
    void example_lines_then_skip_existing();
    void lot_pattern_data();
    void lot_pattern();
    void listing_order();
    void resize_target_data();
    void resize_target();
    void output_size_data();
    void output_size();
    void orientation_six_is_turned_upright();
    void transparent_png_and_grey_without_fill();
    void damaged_image_stops_the_run();
    void control_characters_in_names_are_shown_escaped_data();
    void control_characters_in_names_are_shown_escaped();
    void module_formats_named_as_jpeg_data();
    void module_formats_named_as_jpeg();
    void fifo_named_like_an_image_is_named_data();
    void fifo_named_like_an_image_is_named();
    // Same modes and output folders as the FIFO test, so a mode added there is covered here too.
    void folder_link_named_like_an_image_is_named_data() { fifo_named_like_an_image_is_named_data(); }
    void folder_link_named_like_an_image_is_named();
    void undecodable_name_is_refused_up_front_data();
    void undecodable_name_is_refused_up_front();
    void full_disk_names_the_output_and_the_cause();
    void oversized_image_refused_from_its_header();
    void damaged_input_never_passes_data();
    void damaged_input_never_passes();
    void missing_input_folder();
    void empty_workdir_is_refused();
    void duplicate_base_names_data();
    void duplicate_base_names();
    void long_list_keeps_list_order();
    void output_line_follows_its_folder_flush_data();
    void output_line_follows_its_folder_flush();
    void replaced_output_data();
    void replaced_output();
    void launch_entry_ends_with_the_script_status_data();
    void launch_entry_ends_with_the_script_status();
    void twins_match_the_slate_script();
    void twins_refuse_slate_options_data();
    void twins_refuse_slate_options();
    void twins_create_output_before_input_check();

private:
    std::unique_ptr<QTemporaryDir> _tmp;
    QString _work;
};

void TestSlateScript::example_lines_then_skip_existing() {
    const QString in = _work + QStringLiteral("/input/");
    // The first picture comes before any slate and so has no lot. The upper-case extension on the
    // last one must still be recognised.
    for (const char* n : {"IMG_0001.jpg", "IMG_0002-101.jpg", "IMG_0003.jpg", "IMG_0004.JPG"})
        fixtures::write_image(in + QLatin1String(n), 40, 30);
    fixtures::write_image(in + QStringLiteral("IMG_0005-102 (2).png"), 20, 20);
    fixtures::write_image(in + QStringLiteral("IMG_0006.png"), 3200, 2400);
    // This file and the folder below must stay out of the count: one has an image extension only
    // in the middle of its name, the other is a real folder. That leaves 6 files of 8 entries.
    fixtures::write_image(in + QStringLiteral("notes.webp.txt"), 8, 8);
    QDir().mkpath(in + QStringLiteral("sub.jpg"));

    // A relative path shows that the script prints the folder as it was given, not made absolute.
    const QString workdir = QDir::current().relativeFilePath(_work);
    const fixtures::Run first = slate({QStringLiteral("--workdir"), workdir, QStringLiteral("--mode"), QStringLiteral("rename_resize")});
    QCOMPARE(first.status, 0);
    QCOMPARE(first.err, QString());
    // A slate sets the lot and restarts the numbering: after lot 101 come 101_1 and 101_2, after
    // lot 102 comes 102_1. The outputs get a lower-case .jpg extension whatever the input had.
    const QStringList expected{
        QStringLiteral("Mode=rename_resize | Found 6 file(s) in ") + workdir + QStringLiteral("/input"),
        QStringLiteral("SKIP  IMG_0001.jpg (no active lot)"),
        QStringLiteral("SLATE IMG_0002-101.jpg -> lot 101"),
        QStringLiteral("ITEM  IMG_0003.jpg -> 101_1.jpg"),
        QStringLiteral("ITEM  IMG_0004.JPG -> 101_2.jpg"),
        QStringLiteral("SLATE IMG_0005-102 (2).png -> lot 102"),
        QStringLiteral("ITEM  IMG_0006.png -> 102_1.jpg"),
        QString(),
        QStringLiteral("Rename+Resize done. Slates=2  OK=3  Skipped=0  NoLotSkipped=1"),
        QString(),
        QStringLiteral("Done."),
    };
    QCOMPARE(first.out, expected);
    const QString out = _work + QStringLiteral("/renamed_resized");
    QCOMPARE(fixtures::entries(out), (QStringList{"101_1.jpg", "101_2.jpg", "102_1.jpg"}));
    // 3200 x 2400 is halved to bring the long side to the default limit of 1600.
    QCOMPARE(size_of(out + QStringLiteral("/102_1.jpg")), (QList<int>{1600, 1200, 3}));
    QCOMPARE(fixtures::entries(_work), (QStringList{"input", "renamed_resized"}));

    // Run without --mode, which also shows that rename_resize is the default, as the first line
    // has to stay the same.
    const fixtures::Run second = slate({QStringLiteral("--workdir"), workdir});
    QCOMPARE(second.status, 0);
    // Only the three item lines and the totals change. Skipped items still use up their numbers,
    // so 101_2 does not become 101_1.
    QStringList again = expected;
    again[3] = QStringLiteral("SKIP existing -> 101_1.jpg");
    again[4] = QStringLiteral("SKIP existing -> 101_2.jpg");
    again[6] = QStringLiteral("SKIP existing -> 102_1.jpg");
    again[8] = QStringLiteral("Rename+Resize done. Slates=2  OK=0  Skipped=3  NoLotSkipped=1");
    QCOMPARE(second.out, again);
}

void TestSlateScript::lot_pattern_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("lot");  // empty: not a slate
    QTest::newRow("plain_slate") << "IMG_0001-101.jpg" << "101";
    QTest::newRow("copy_number_upper_ext") << "IMG_0001-101 (2).JPG" << "101";
    QTest::newRow("copy_number_no_blank") << "IMG_0001-101(3).png" << "101";
    // The lot is text, not a number: its zeros are part of the output names, as in 0042_1.jpg.
    QTest::newRow("leading_zeros_kept") << "DSC-0042.jpg" << "0042";
    QTest::newRow("six_digits") << "x-123456.jpeg" << "123456";
    // One digit is too few and seven are too many; the six digits above are taken, and other tests
    // use two-digit lots such as "a-10.jpg".
    QTest::newRow("one_digit") << "IMG_0001-1.jpg" << "";
    QTest::newRow("seven_digits") << "IMG_0001-1234567.jpg" << "";
    QTest::newRow("underscore") << "IMG_0001_101.jpg" << "";
    QTest::newRow("other_extension") << "IMG-101.webp" << "";
    QTest::newRow("not_at_end") << "IMG-101.jpg.bak" << "";
}

void TestSlateScript::lot_pattern() {
    QFETCH(QString, name);
    QFETCH(QString, lot);
    const auto m = rename_and_resize_from_slates::LOT_PATTERN().match(name);
    // The first capture group is the lot without the hyphen or the copy number. No match is turned
    // into an empty string to fit the table.
    QCOMPARE(m.hasMatch() ? m.captured(1) : QString(), lot);
}

void TestSlateScript::listing_order() {
    const QString in = _work + QStringLiteral("/input");
    // The contents are no images, so the listing has to go by name alone. ".jpg" has nothing
    // before its extension and "c.tif" has another type; both are missing from the expected list.
    for (const char* n : {"IMG_2.jpg", "IMG_10.jpg", "img_0002.jpg", "img_0002-101.jpg", "b.PNG", ".jpg", "c.tif", "A.jpeg"})
        testenv::write_file(in + QLatin1Char('/') + QLatin1String(n), "x");
    QStringList names;
    // Case is folded for the order: "A.jpeg" comes before "b.PNG", and "img_" and "IMG_" names
    // mix. The order matters beyond looks, because a slate applies to the files listed after it.
    for (const QString& p : rename_and_resize_from_slates::iter_input_files(in)) names << QFileInfo(p).fileName();
    // Character order, not natural order; the hyphen sorts before the dot.
    QCOMPARE(names, (QStringList{"A.jpeg", "b.PNG", "img_0002-101.jpg", "img_0002.jpg", "IMG_10.jpg", "IMG_2.jpg"}));
}

void TestSlateScript::resize_target_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("max_side");
    QTest::addColumn<bool>("prevent");
    QTest::addColumn<int>("tw");
    QTest::addColumn<int>("th");
    QTest::newRow("down") << 3200 << 2400 << 1600 << true << 1600 << 1200;
    QTest::newRow("fits_kept") << 800 << 600 << 1600 << true << 800 << 600;
    QTest::newRow("upscale_allowed") << 800 << 600 << 1600 << false << 1600 << 1200;
    // A limit of zero or less turns scaling off, whatever the upscale setting says.
    QTest::newRow("zero_max_side") << 3200 << 2400 << 0 << false << 3200 << 2400;
    QTest::newRow("negative_max_side") << 3200 << 2400 << -7 << true << 3200 << 2400;
    // 3 x 1600 / 4000 = 1.2, which rounds to one row; a height of zero would be no image.
    QTest::newRow("never_below_one") << 4000 << 3 << 1600 << true << 1600 << 1;
    // 5 x 4 / 8 = 2.5 lies exactly between two sizes and goes to the even one, 2, where ordinary
    // rounding would give 3.
    QTest::newRow("tie_rounds_to_even") << 8 << 5 << 4 << true << 4 << 2;
    // The limit applies to the longer side, here the height: 2400 x 1600 / 3200 = 1200.
    QTest::newRow("portrait") << 2400 << 3200 << 1600 << true << 1200 << 1600;
}

void TestSlateScript::resize_target() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, max_side);
    QFETCH(bool, prevent);
    const image_io::Size s = image_io::resize_target({w, h}, max_side, prevent);
    QTEST(s.w, "tw");
    QTEST(s.h, "th");
}

void TestSlateScript::output_size_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("tw");
    QTest::addColumn<int>("th");
    // 4000 x 1600 / 6000 = 1066.67, so the height is 1067. An image this much larger than its
    // target can be decoded at a reduced size, and the result must still have the exact size.
    QTest::newRow("jpeg_shrunk_on_load") << 6000 << 4000 << QStringList{} << 1600 << 1067;
    QTest::newRow("max_side_zero") << 900 << 500 << QStringList{"--max_side", "0"} << 900 << 500;
    QTest::newRow("no_upscale_default") << 800 << 600 << QStringList{} << 800 << 600;
    QTest::newRow("allow_upscale") << 800 << 600 << QStringList{"--allow_upscale"} << 1600 << 1200;
    QTest::newRow("strip_4000x3") << 4000 << 3 << QStringList{} << 1600 << 1;
}

void TestSlateScript::output_size() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QStringList, extra);
    fixtures::write_image(_work + QStringLiteral("/input/photo.jpg"), w, h);
    const fixtures::Run r = slate(QStringList{"--workdir", _work, "--mode", "resize_only"} + extra);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out.value(1), QStringLiteral("OK   photo.jpg -> photo.jpg"));
    const QString out = _work + QStringLiteral("/resized/photo.jpg");
    QFETCH(int, tw);
    QFETCH(int, th);
    QCOMPARE(size_of(out), (QList<int>{tw, th, 3}));
    // Colours survive scaling: the halves stay red and blue.
    const vips::VImage img = fixtures::open(out);
    // Opposite corners are compared, which also catches a mirrored or turned picture. The
    // tolerance is wider than usual because scaling adds to the loss of JPEG.
    QVERIFY(near(fixtures::pixel(img, 0, 0), {200, 30, 30}, 20));
    QVERIFY(near(fixtures::pixel(img, tw - 1, th - 1), {30, 30, 200}, 20));
}

void TestSlateScript::orientation_six_is_turned_upright() {
    // Stored 300x200 landscape, left red / right blue; turned it is 200x300
    // with red on top. Scaled by its upright long side.
    fixtures::write_image(_work + QStringLiteral("/input/a-10.jpg"), 10, 10);
    // The last argument is the orientation tag. Upright, the picture is 200 x 300, so a limit of
    // 150 halves it to 100 x 150. The slate before it gives it the name 10_1.
    fixtures::write_image(_work + QStringLiteral("/input/b.jpg"), 300, 200, {200, 30, 30}, {30, 30, 200}, 6);
    const fixtures::Run r = slate({"--workdir", _work, "--max_side", "150"});
    QCOMPARE(r.status, 0);
    const QString out = _work + QStringLiteral("/renamed_resized/10_1.jpg");
    const vips::VImage img = fixtures::open(out);
    QCOMPARE(size_of(out), (QList<int>{100, 150, 3}));
    // Type 0 means the tag is absent. If it stayed on pixels that are already turned, a viewer
    // would turn them a second time.
    QCOMPARE(vips_image_get_typeof(img.get_image(), VIPS_META_ORIENTATION), GType(0));
    // Of 150 rows, row 20 lies well inside the upper half and row 130 inside the lower one, away
    // from the blurred edge between the colours.
    QVERIFY(near(fixtures::pixel(img, 50, 20), {200, 30, 30}));
    QVERIFY(near(fixtures::pixel(img, 50, 130), {30, 30, 200}));

    // The same without scaling (rename only) is turned too.
    const fixtures::Run full = slate({"--workdir", _work, "--mode", "rename_only"});
    QCOMPARE(full.status, 0);
    QCOMPARE(size_of(_work + QStringLiteral("/renamed_only/10_1.jpg")), (QList<int>{200, 300, 3}));
}

void TestSlateScript::transparent_png_and_grey_without_fill() {
    // Fully transparent red pixels must stay red: no background fill.
    const vips::VImage rgba = vips::VImage::black(40, 40).new_from_image({220, 20, 20, 0}).cast(VIPS_FORMAT_UCHAR)
                                  .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // The output is a JPEG, which has no alpha channel, so the fourth band has to be dropped and
    // the colour beneath it kept.
    fixtures::write_png(_work + QStringLiteral("/input/a.png"), rgba);
    const vips::VImage grey = vips::VImage::black(30, 20).new_from_image({90}).cast(VIPS_FORMAT_UCHAR)
                                  .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
    fixtures::write_png(_work + QStringLiteral("/input/b.png"), grey);
    const fixtures::Run r = slate({"--workdir", _work, "--mode", "resize_only"});
    QCOMPARE(r.status, 0);
    const vips::VImage a = fixtures::open(_work + QStringLiteral("/resized/a.jpg"));
    QCOMPARE(a.bands(), 3);
    QVERIFY(near(fixtures::pixel(a, 20, 20), {220, 20, 20}));
    const vips::VImage b = fixtures::open(_work + QStringLiteral("/resized/b.jpg"));
    QCOMPARE(b.bands(), 3);
    // The single grey band is spread to three equal ones. There is no colour to lose here, hence
    // the narrow tolerance of 3.
    QVERIFY(near(fixtures::pixel(b, 5, 5), {90, 90, 90}, 3));
}

void TestSlateScript::damaged_image_stops_the_run() {
    const QString in = _work + QStringLiteral("/input/");
    fixtures::write_image(in + QStringLiteral("a-10.jpg"), 16, 16);
    for (const char* n : {"b1.jpg", "b2.jpg", "b3.jpg"}) fixtures::write_image(in + QLatin1String(n), 64, 48);
    // In list order this file comes after the three b pictures and before five more files, so both
    // sides of the stopping point can be checked.
    fixtures::write_truncated_jpeg(in + QStringLiteral("c.jpg"));
    for (const char* n : {"d1.jpg", "d2.jpg", "d3.jpg", "e-11.jpg", "f.jpg"}) fixtures::write_image(in + QLatin1String(n), 64, 48);
    const fixtures::Run r = slate({"--workdir", _work});
    QCOMPARE(r.status, 1);
    // The heading still counts all 10 files, as the listing is complete before the work starts.
    // The slate e-11.jpg gets no line because it comes after the damaged file.
    QCOMPARE(r.out, (QStringList{
                        "Mode=rename_resize | Found 10 file(s) in " + _work + "/input",
                        "SLATE a-10.jpg -> lot 10",
                        "ITEM  b1.jpg -> 10_1.jpg",
                        "ITEM  b2.jpg -> 10_2.jpg",
                        "ITEM  b3.jpg -> 10_3.jpg",
                    }));
    QVERIFY2(r.err.contains(QStringLiteral("c.jpg")), qPrintable(r.err));
    // Outputs before the damaged file stay; nothing after it, and no temporary files.
    QCOMPARE(fixtures::entries(_work + QStringLiteral("/renamed_resized")), (QStringList{"10_1.jpg", "10_2.jpg", "10_3.jpg"}));

    // A file that is no image at all fails the same way.
    QFile::remove(in + QStringLiteral("c.jpg"));
    testenv::write_file(in + QStringLiteral("c.jpg"), "not an image");
    // Without this option the three b pictures would be skipped as existing instead of being
    // written again.
    const fixtures::Run again = slate({"--workdir", _work, "--no_skip_existing"});
    QCOMPARE(again.status, 1);
    // The same five lines as before: the heading, the slate and three items.
    QCOMPARE(again.out.size(), 5);
    QCOMPARE(fixtures::entries(_work + QStringLiteral("/renamed_resized")), (QStringList{"10_1.jpg", "10_2.jpg", "10_3.jpg"}));
}

// A name holding a line break, a carriage return, a tab or an escape shows
// them by their codes, so each file keeps to one line of the output and of an
// error; the files themselves keep their names.
void TestSlateScript::control_characters_in_names_are_shown_escaped_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // The expected text holds a real backslash followed by "x0a", four characters in place of the
    // one line break.
    QTest::newRow("newline") << QStringLiteral("a\nb.jpg") << QStringLiteral("a\\x0ab.jpg");
    QTest::newRow("carriage_return") << QStringLiteral("a\rb.jpg") << QStringLiteral("a\\x0db.jpg");
    QTest::newRow("tab") << QStringLiteral("a\tb.jpg") << QStringLiteral("a\\x09b.jpg");
    // Only the escape character itself is replaced; the printable "[2K" after it stays. In the
    // source the hex escape ends at "[", which is no hex digit.
    QTest::newRow("escape") << QStringLiteral("a\x1b[2Kb.jpg") << QStringLiteral("a\\x1b[2Kb.jpg");
    QTest::newRow("non_ascii_kept") << QString::fromUtf8("caf\u00e9 \u2615.jpg") << QString::fromUtf8("caf\u00e9 \u2615.jpg");
}

void TestSlateScript::control_characters_in_names_are_shown_escaped() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    const QString in = _work + QStringLiteral("/input/");
    fixtures::write_image(in + name, 40, 30);
    const fixtures::Run r = slate({"--workdir", _work, "--mode", "resize_only"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QString());
    // The output's name is escaped as well as the input's, since it is made from the same stem.
    QCOMPARE(r.out, (QStringList{"Mode=resize_only | Found 1 file(s) in " + _work + "/input",
                                 "OK   " + shown + " -> " + platform::file_stem(shown) + ".jpg", "",
                                 "Resize-only done. OK=1  Skipped=0", "", "Done."}));
    // On disk the name has the real character, so the escaping applies to messages only.
    QCOMPARE(fixtures::entries(_work + QStringLiteral("/resized")), QStringList{platform::file_stem(name) + ".jpg"});

    QVERIFY(QFile::remove(in + name));
    testenv::write_file(in + name, "not an image");
    // The output of the first run is still there, so without this option the bad file would be
    // skipped rather than read.
    const fixtures::Run failed = slate({"--workdir", _work, "--mode", "resize_only", "--no_skip_existing"});
    QCOMPARE(failed.status, 1);
    // Exactly one line break, at the end: one coming from the name itself would make it two.
    QVERIFY2(failed.err.endsWith(u'\n') && failed.err.count(u'\n') == 1, qPrintable(failed.err));
    QVERIFY2(failed.err.startsWith(_work + "/input/" + shown + ": "), qPrintable(failed.err));
}

// A shoot of JPEGs starts without the image library's plugin modules; a file
// only a module decodes, named as a JPEG, still comes out scaled.
void TestSlateScript::module_formats_named_as_jpeg_data() {
    QTest::addColumn<QString>("saver");
    QTest::newRow("AVIF") << QStringLiteral("heifsave");
    QTest::newRow("JPEG XL") << QStringLiteral("jxlsave");
}

void TestSlateScript::module_formats_named_as_jpeg() {
    QFETCH(QString, saver);
    const QString in = _work + QStringLiteral("/input/");
    fixtures::write_image(in + QStringLiteral("a-10.jpg"), 16, 16);
    fixtures::write_image(in + QStringLiteral("b.jpg"), 64, 48);
    const QString odd = in + QStringLiteral("c.jpg");
    // Adding 120 to a black image gives an even grey, but as floating point values, so it is cast
    // back to bytes before it is saved.
    const fixtures::VImage img = fixtures::VImage::black(64, 48, fixtures::VImage::option()->set("bands", 3)) + 120;
    try {
        // The saver is called by its operation name because the file's .jpg extension would
        // otherwise choose the JPEG saver.
        vips::VImage::call(saver.toUtf8().constData(),
                           fixtures::VImage::option()
                               ->set("in", img.cast(VIPS_FORMAT_UCHAR))
                               ->set("filename", QFile::encodeName(odd).constData()));
    } catch (const vips::VError&) {
        // Writing these formats depends on how the library was built, so a failed save skips the
        // row.
        QSKIP("the image library cannot write this format here");
    }
    const fixtures::Run r = slate({"--workdir", _work, "--max_side", "32"});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    // The file takes the second number of lot 10 like any JPEG, and 64 x 48 is halved to the limit
    // of 32.
    QVERIFY(r.out.contains(QStringLiteral("ITEM  c.jpg -> 10_2.jpg")));
    QCOMPARE(size_of(_work + QStringLiteral("/renamed_resized/10_2.jpg")), (QList<int>{32, 24, 3}));
}

void TestSlateScript::fifo_named_like_an_image_is_named_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("out_dir");
    QTest::newRow("rename_resize") << "rename_resize" << "renamed_resized";
    QTest::newRow("resize_only") << "resize_only" << "resized";
    QTest::newRow("rename_only") << "rename_only" << "renamed_only";
}

void TestSlateScript::fifo_named_like_an_image_is_named() {
    // Nothing ever writes to the FIFO: a run that opens it would wait forever,
    // one that leaves it out of the listing says nothing about it.
    QFETCH(QString, mode);
    QFETCH(QString, out_dir);
    const QString in = _work + QStringLiteral("/input/");
    fixtures::write_image(in + QStringLiteral("a-10.jpg"), 16, 16);
    fixtures::write_image(in + QStringLiteral("b.jpg"), 64, 48);
    QVERIFY(testenv::make_fifo(in + QStringLiteral("c.jpg")));
    const fixtures::Run r = slate({"--workdir", _work, "--mode", mode});
    // The count of 3 includes the FIFO, which proves it was listed and not quietly dropped.
    QCOMPARE(r.out.value(0), "Mode=" + mode + " | Found 3 file(s) in " + _work + "/input");
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("c.jpg: not a regular file")), qPrintable(r.err));
    QVERIFY(!fixtures::entries(_work + QLatin1Char('/') + out_dir).contains(QStringLiteral("c.jpg")));
}

void TestSlateScript::folder_link_named_like_an_image_is_named() {
    QFETCH(QString, mode);
    QFETCH(QString, out_dir);
    const QString in = _work + QStringLiteral("/input/");
    fixtures::write_image(in + QStringLiteral("a-10.jpg"), 16, 16);
    fixtures::write_image(in + QStringLiteral("b.jpg"), 64, 48);
    QVERIFY(QDir().mkpath(_work + QStringLiteral("/album")));
    // A link to a folder is counted and then refused by name, unlike the real folder "sub.jpg" in
    // the first test, which is not counted at all.
    QVERIFY(QFile::link(_work + QStringLiteral("/album"), in + QStringLiteral("c.jpg")));
    const fixtures::Run r = slate({"--workdir", _work, "--mode", mode});
    QCOMPARE(r.out.value(0), "Mode=" + mode + " | Found 3 file(s) in " + _work + "/input");
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("c.jpg: is a folder")), qPrintable(r.err));
    QVERIFY(!fixtures::entries(_work + QLatin1Char('/') + out_dir).contains(QStringLiteral("c.jpg")));
}

void TestSlateScript::undecodable_name_is_refused_up_front_data() {
    QTest::addColumn<QString>("script");
    QTest::newRow("slate script") << "slate";
    QTest::newRow("unified crop") << "unified";
}

// "caf\xE9.jpg" beside three good images: refused by name with status 1
// before anything is written, never silently left out.
void TestSlateScript::undecodable_name_is_refused_up_front() {
    QFETCH(QString, script);
    // Each script gets the files in the folder it reads by default: the crop reads
    // renamed_resized, the slate script reads input.
    const QString in = _work + (script == "unified" ? QStringLiteral("/renamed_resized/") : QStringLiteral("/input/"));
    for (const char* n : {"a-10.jpg", "b.jpg", "d.jpg"}) fixtures::write_image(in + QLatin1String(n), 32, 24);
    {
        // The name is put together as raw bytes because a QString would be encoded as UTF-8 and
        // give "é" two valid bytes instead of the lone 0xE9. The block closes the stream, so the
        // file is complete before the script starts.
        std::ofstream raw((QFile::encodeName(in) + "caf\xE9.jpg").toStdString(), std::ios::binary);
        raw << "x";
    }
    fixtures::Run r;
    if (script == "slate") r = slate({"--workdir", _work});
    if (script == "unified") r = fixtures::run(exe(QStringLiteral("crop_from_alphaC")), {"--workdir", _work});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("caf\\xe9.jpg")), qPrintable(r.err));
    // For the crop, renamed_resized is the input and holds the test's own files, so it is left out
    // of this check.
    for (const char* out : {"/renamed_resized", "/resized", "/renamed_only", "/cropped"})
        if (!(script == "unified" && QLatin1String(out) == "/renamed_resized"))
            QCOMPARE(fixtures::entries(_work + QLatin1String(out)), QStringList());
}

// A disk that fills up: the message names the output file the user will look
// for and the system's cause, and no temporary file is left behind.
void TestSlateScript::full_disk_names_the_output_and_the_cause() {
    const QString mount_point = _tmp->path() + QStringLiteral("/small");
    QDir().mkpath(mount_point);
    QProcess mount;
    // Mounting usually needs administrator rights, so an ordinary run skips this test.
    mount.start(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=256k", "tmpfs", mount_point});
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        QSKIP("cannot mount a small tmpfs here");
    // Set up only after the mount succeeded. It runs on each way out of the test, failed checks
    // included, so that the temporary folder can be removed afterwards.
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mount_point}); });
    const QString work = mount_point + QStringLiteral("/job");
    fixtures::write_image(work + QStringLiteral("/input/a.jpg"), 64, 48);
    // The output folder is made while there is still room, so the failure comes from writing the
    // picture and not from creating its folder.
    QDir().mkpath(work + QStringLiteral("/resized"));
    {
        // Fill what is left.
        QFile filler(mount_point + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // The flush is needed because QFile buffers: without it the writes could succeed in memory
        // after the disk is full. The loop ends at the first block that does not fit.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    const fixtures::Run r = slate({"--workdir", work, "--mode", "resize_only"});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Cannot write ") + work + QStringLiteral("/resized/a.jpg: No space left on device")),
             qPrintable(r.err));
    // An empty folder shows that neither a partial output nor a temporary file remains.
    QCOMPARE(fixtures::entries(work + QStringLiteral("/resized")), QStringList());
}

// A tiny PNG that decodes to 1.6 GB: refused from its header, before any
// pixel is decoded, with the pixel limit's message naming the file.
void TestSlateScript::oversized_image_refused_from_its_header() {
    const QString in = _work + QStringLiteral("/input/");
    fixtures::write_image(in + QStringLiteral("a-10.jpg"), 16, 16);
    // 40000 x 40000 is 1600 million pixels, more than six times the limit of 250 million, while
    // the file itself is small.
    testenv::write_file(in + QStringLiteral("b.png"), testenv::black_png(40000, 40000));
    const fixtures::Run r = slate({"--workdir", _work});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(in + QStringLiteral("b.png: image too large (40000 x 40000 pixels; at most 250 megapixels)")),
             qPrintable(r.err));
    QCOMPARE(fixtures::entries(_work + QStringLiteral("/renamed_resized")), QStringList());
    // Decoding the whole image would need about 1.6 GB even at one byte a pixel, so a peak below
    // 500 MB shows the refusal came first. The shift by 20 turns bytes into megabytes for the
    // message.
    const qint64 peak = testenv::peak_child_rss_bytes();
    QVERIFY2(peak < 500LL * 1024 * 1024, qPrintable(QString::number(peak >> 20) + " MB"));
}

void TestSlateScript::damaged_input_never_passes_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("crop");
    for (const char* kind : {"truncated", "lying header"}) {
        QTest::addRow("%s, resize only", kind) << QString::fromLatin1(kind) << false;
        QTest::addRow("%s, unified crop", kind) << QString::fromLatin1(kind) << true;
    }
}

// Many runs at once, each over one damaged file alone: not one may pass or
// write an output, however the decoding threads are scheduled.
void TestSlateScript::damaged_input_never_passes() {
    QFETCH(QString, kind);
    QFETCH(bool, crop);
    // Each row makes 8 x 3 = 24 runs. The 8 of a round start together and compete for the
    // processor, which varies the timing of their threads.
    const int parallel = 8;
    const int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        // Pointers are used because a QProcess can be neither copied nor moved. If a check fails
        // early, their destructors end the processes still running.
        std::vector<std::unique_ptr<QProcess>> runs;
        QStringList works;
        for (int i = 0; i < parallel; ++i) {
            // Each run has its own folder, such as "r0_3", so one run's output cannot be taken for
            // another's.
            const QString work = _tmp->path() + QStringLiteral("/r%1_%2").arg(round).arg(i);
            works << work;
            fixtures::write_damaged_jpeg(work + (crop ? "/renamed_resized/a.jpg" : "/input/a.jpg"), kind);
            auto p = std::make_unique<QProcess>();
            if (crop) {
                p->start(exe(QStringLiteral("crop_from_alphaC")), {"--workdir", work});
            } else {
                const QStringList args{"--workdir", work, "--mode", "resize_only"};
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                // Sets up the child as slate() does, but that helper returns only with a finished
                // run, and here all 8 have to be started before the first wait.
                env.insert(QStringLiteral("MOREL_SLATE_ARGS"), args.join(QChar(0x1f)));
                p->setProcessEnvironment(env);
                p->start(QCoreApplication::applicationFilePath(), args);
            }
            runs.push_back(std::move(p));
        }
        for (int i = 0; i < parallel; ++i) {
            QProcess& p = *runs[size_t(i)];
            QVERIFY(p.waitForFinished(120000));
            const QString out = QString::fromUtf8(p.readAllStandardOutput());
            const QString err = QString::fromUtf8(p.readAllStandardError());
            if (crop) {
                // The two scripts treat a damaged picture differently: the crop reports it as a
                // FAIL line, counts it and still ends with 0, while the slate script stops with
                // status 1 and names the file on standard error.
                QCOMPARE(p.exitCode(), 0);
                QVERIFY2(out.contains(QStringLiteral("FAIL a.jpg: ")), qPrintable(out));
                QVERIFY2(out.contains(QStringLiteral("OK=0  Skipped=0  Fail=1")), qPrintable(out));
                QCOMPARE(fixtures::entries(works[i] + QStringLiteral("/cropped")), QStringList());
            } else {
                QCOMPARE(p.exitCode(), 1);
                // An "OK" line, not the letters in a temporary folder's name.
                QVERIFY2(!out.contains(QRegularExpression(QStringLiteral("^OK "),
                                                          QRegularExpression::MultilineOption)),
                         qPrintable(out));
                QVERIFY2(err.contains(QStringLiteral("a.jpg")), qPrintable(err));
                QCOMPARE(fixtures::entries(works[i] + QStringLiteral("/resized")), QStringList());
            }
            // The library's own warning lines stay out of the output.
            QVERIFY2(!(out + err).contains(QStringLiteral("VIPS-WARNING")), qPrintable(out + err));
        }
    }
}

void TestSlateScript::missing_input_folder() {
    // The folder has to exist for canonicalFilePath() below, which returns an empty string for a
    // missing path.
    QDir().mkpath(_work);
    const fixtures::Run r = slate({"--workdir", _work, "--mode", "resize_only"});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QStringList());
    // The message shows the resolved path, which differs from _work where the temporary folder is
    // reached through a link.
    QCOMPARE(r.err.trimmed(), QStringLiteral("Missing input folder: ") + QFileInfo(_work).canonicalFilePath() + QStringLiteral("/input"));
    // The slate script looks for its input before it creates an output folder; its twins do it the
    // other way round, as the last test shows.
    QCOMPARE(fixtures::entries(_work), QStringList());

    // An input that is a file fails as well, without a traceback-free crash.
    testenv::write_file(_work + QStringLiteral("/input"), "x");
    const fixtures::Run file = slate({"--workdir", _work});
    QCOMPARE(file.status, 1);
    QVERIFY(!file.err.isEmpty());
}

// An empty working folder is refused, not taken as the current folder.
void TestSlateScript::empty_workdir_is_refused() {
    fixtures::write_image(_work + QStringLiteral("/input/a.jpg"), 40, 30);
    // Started inside the working folder, so that an empty path taken as the current folder would
    // find input/a.jpg and succeed.
    const fixtures::Run r = slate({"--workdir", "", "--mode", "resize_only"}, _work);
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QStringList());
    QVERIFY2(r.err.contains("argument --workdir: empty path"), qPrintable(r.err));
    QCOMPARE(fixtures::entries(_work), QStringList{"input"});
}

void TestSlateScript::duplicate_base_names_data() {
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("width");  // of photo.jpg afterwards
    // Both inputs lead to photo.jpg, and the .jpg comes first in the list. The skip has to notice
    // an output made in this very run, so the picture stays 40 wide; without skipping, the later
    // .png replaces it and the width is 60.
    QTest::newRow("skip_existing") << QStringList{} << QStringList{"OK   photo.jpg -> photo.jpg", "SKIP existing -> photo.jpg"} << 40;
    QTest::newRow("no_skip_existing") << QStringList{"--no_skip_existing"}
                                      << QStringList{"OK   photo.jpg -> photo.jpg", "OK   photo.png -> photo.jpg"} << 60;
}

void TestSlateScript::duplicate_base_names() {
    QFETCH(QStringList, extra);
    fixtures::write_image(_work + QStringLiteral("/input/photo.jpg"), 40, 30);
    fixtures::write_image(_work + QStringLiteral("/input/photo.png"), 60, 30);
    const fixtures::Run r = slate(QStringList{"--workdir", _work, "--mode", "resize_only"} + extra);
    QCOMPARE(r.status, 0);
    QTEST(r.out.mid(1, 2), "lines");
    QTEST(size_of(_work + QStringLiteral("/resized/photo.jpg")).value(0), "width");
    QCOMPARE(fixtures::entries(_work + QStringLiteral("/resized")), QStringList{"photo.jpg"});
}

// A picture's line says its output is safely on disk: it never comes before
// the flush of the folder its output was put in.
void TestSlateScript::output_line_follows_its_folder_flush_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("done");
    QTest::addColumn<int>("outputs");  // resize only writes the slate too
    QTest::newRow("rename and resize") << QStringLiteral("rename_resize") << QStringLiteral("ITEM  ") << 8;
    // In this mode a slate is a picture like the others: the slate and IMG_0002 to IMG_0009 make 9
    // outputs, against 8 where it only sets the lot.
    QTest::newRow("resize only") << QStringLiteral("resize_only") << QStringLiteral("OK   ") << 9;
    QTest::newRow("rename only") << QStringLiteral("rename_only") << QStringLiteral("ITEM  ") << 8;
}

void TestSlateScript::output_line_follows_its_folder_flush() {
    QFETCH(QString, mode);
    QFETCH(QString, done);
    QFETCH(int, outputs);
    const QString in = _work + QStringLiteral("/input/");
    fixtures::write_image(in + QStringLiteral("IMG_0001-101.jpg"), 40, 30);
    // Widths from 128 to 576 give the pictures different amounts of work, so they need not finish
    // in list order.
    for (int i = 2; i <= 9; ++i) fixtures::write_image(in + QStringLiteral("IMG_000%1.jpg").arg(i), 64 * i, 48);
    const fixtures::Run run = slate({QStringLiteral("--workdir"), _work, QStringLiteral("--mode"), mode}, {}, true);
    QCOMPARE(run.status, 0);
    // Set when an output is put in place and cleared by a folder flush. The order "#placed",
    // "#folder", "ITEM" passes, while "#placed", "ITEM" fails. One flush may serve several
    // outputs, as it clears the flag for those placed before it.
    bool unflushed = false;
    int placed = 0, told = 0;
    for (const QString& line : run.out) {
        if (line == QLatin1String("#placed")) {
            unflushed = true;
            ++placed;
        } else if (line == QLatin1String("#folder")) {
            unflushed = false;
        } else if (line.startsWith(done)) {
            QVERIFY2(!unflushed, qPrintable(QStringLiteral("told before its folder was flushed: ") + line));
            ++told;
        }
    }
    // Without the counts the loop would also pass if no mark or picture line had been printed at
    // all.
    QCOMPARE(placed, outputs);
    QCOMPARE(told, outputs);
}

void TestSlateScript::long_list_keeps_list_order() {
    // Far more images than workers, of mixed sizes so they finish out of order.
    QStringList expected;
    int lot_items = 0;
    // Files 0, 20 and 40 are slates with the lots 100, 120 and 140; each is followed by 19
    // pictures.
    for (int i = 0; i < 60; ++i) {
        // Padding to three digits makes the character order of the listing equal to the order of
        // the loop.
        const QString name = i % 20 == 0 ? QStringLiteral("p%1-%2.jpg").arg(i, 3, 10, QLatin1Char('0')).arg(100 + i)
                                         : QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        // Every third file is 900 wide and has to be scaled to 200, while the 50 wide ones already
        // fit.
        fixtures::write_image(_work + QStringLiteral("/input/") + name, i % 3 == 0 ? 900 : 50, 40);
        if (i % 20 == 0) {
            lot_items = 0;
            expected << QStringLiteral("SLATE %1 -> lot %2").arg(name).arg(100 + i);
        } else {
            // Integer division finds the last slate: for file 25 it gives 100 + 1 x 20 = 120, and
            // being the fifth after that slate it becomes 120_5.jpg.
            const int lot = 100 + (i / 20) * 20;
            expected << QStringLiteral("ITEM  %1 -> %2_%3.jpg").arg(name).arg(lot).arg(++lot_items);
        }
    }
    const fixtures::Run r = slate({"--workdir", _work, "--max_side", "200"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out.mid(1, 60), expected);
    // The heading is at index 0, the 60 files at 1 to 60 and an empty line at 61. The 57 outputs
    // are the 60 files less 3 slates.
    QCOMPARE(r.out.value(62), QStringLiteral("Rename+Resize done. Slates=3  OK=57  Skipped=0  NoLotSkipped=0"));
}

// What sits at an output's name is replaced by the new picture, whatever it
// is, and what a link there points to is never touched.
void TestSlateScript::replaced_output_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("older output") << QStringLiteral("file");
    QTest::newRow("link to a user's file") << QStringLiteral("link");
    QTest::newRow("fifo") << QStringLiteral("fifo");
}

void TestSlateScript::replaced_output() {
    QFETCH(QString, kind);
    const QString in = _work + QStringLiteral("/input/");
    fixtures::write_image(in + QStringLiteral("IMG_0001-101.jpg"), 40, 30);
    fixtures::write_image(in + QStringLiteral("IMG_0002.jpg"), 3200, 1600);
    fixtures::write_image(in + QStringLiteral("IMG_0003.jpg"), 64, 48);
    const QString out = _work + QStringLiteral("/renamed_resized");
    QVERIFY(QDir().mkpath(out));
    // The name the first picture after the slate will get, so the run has to deal with what
    // already sits there.
    const QString taken = out + QStringLiteral("/101_1.jpg");
    const QString user_file = _work + QStringLiteral("/keep.jpg");
    fixtures::write_image(user_file, 20, 10);
    const QByteArray user_bytes = read_all(user_file);
    if (kind == QLatin1String("file")) QVERIFY(QFile::copy(user_file, taken));
    if (kind == QLatin1String("link")) QVERIFY(QFile::link(user_file, taken));
    // Opening a FIFO for writing waits for a reader, and there is none, so writing into the
    // existing entry would hang.
    if (kind == QLatin1String("fifo")) QVERIFY(testenv::make_fifo(taken));

    // With the default setting a taken name would be skipped and nothing replaced.
    const fixtures::Run r = slate({"--workdir", _work, "--no_skip_existing"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out.mid(2, 2), (QStringList{"ITEM  IMG_0002.jpg -> 101_1.jpg", "ITEM  IMG_0003.jpg -> 101_2.jpg"}));
    QCOMPARE(r.out.value(5), QStringLiteral("Rename+Resize done. Slates=1  OK=2  Skipped=0  NoLotSkipped=0"));
    const QFileInfo placed(taken);
    // isFile() follows links, so the second check is needed to tell a new file from a link that
    // still points to the user's picture.
    QVERIFY(placed.isFile() && !placed.isSymLink());
    // The new picture is 1600 x 800 and the old one was 20 x 10, so the size proves which one is
    // there.
    QCOMPARE(size_of(taken), (QList<int>{1600, 800, 3}));
    // Writing through the link would have changed these bytes.
    QCOMPARE(read_all(user_file), user_bytes);
    QCOMPARE(fixtures::entries(out), (QStringList{"101_1.jpg", "101_2.jpg"}));
}

// The program's launch entry ends the process with the script's status and
// every line written, also where it skips the teardown.
void TestSlateScript::launch_entry_ends_with_the_script_status_data() {
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("last");
    QTest::newRow("done") << false << QStringList{} << 0 << QStringLiteral("Done.");
    // The pictures before the damaged one still get their lines, so the last line is that of
    // IMG_0002, the only picture between the slate and IMG_0003.
    QTest::newRow("damaged picture") << true << QStringList{} << 1 << QStringLiteral("ITEM  IMG_0002.jpg -> 101_1.jpg");
    // "big" is not a number, so the command line is refused before any output and the last line is
    // empty.
    QTest::newRow("bad command line") << false << QStringList{"--max_side", "big"} << 2 << QString();
}

void TestSlateScript::launch_entry_ends_with_the_script_status() {
    QFETCH(bool, damaged);
    QFETCH(QStringList, extra);
    const QString in = _work + QStringLiteral("/input/");
    fixtures::write_image(in + QStringLiteral("IMG_0001-101.jpg"), 40, 30);
    fixtures::write_image(in + QStringLiteral("IMG_0002.jpg"), 2000, 1000);
    // 28 more pictures keep the run busy well past the damaged one, so the process has to end
    // while there is still work ahead.
    for (int i = 3; i <= 30; ++i) fixtures::write_image(in + QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')), 300, 200);
    if (damaged) {
        QFile cut(in + QStringLiteral("IMG_0003.jpg"));
        QVERIFY(cut.open(QIODevice::ReadWrite));
        // Half a file keeps its header, so the damage shows only when the pixels are decoded.
        QVERIFY(cut.resize(cut.size() / 2));
    }
    const fixtures::Run r = fixtures::run(exe(QStringLiteral("morelimagetool")),
                                          QStringList{"--launch=rename_resize", "--workdir", _work} + extra);
    QTEST(r.status, "status");
    // With no output the index is -1, for which value() returns an empty string.
    QTEST(r.out.value(r.out.size() - 1), "last");
    if (damaged) QVERIFY2(r.err.contains(QStringLiteral("IMG_0003.jpg")), qPrintable(r.err));
}

void TestSlateScript::twins_match_the_slate_script() {
    const QString in = _work + QStringLiteral("/input/");
    fixtures::write_image(in + QStringLiteral("a.jpg"), 30, 20);
    fixtures::write_image(in + QStringLiteral("DSC-0042.JPG"), 30, 20);
    fixtures::write_image(in + QStringLiteral("b.png"), 2000, 1000);
    // The dots in this name test that only the last extension is replaced: the result is
    // IMG.2024.05.jpg.
    fixtures::write_image(in + QStringLiteral("IMG.2024.05.png"), 30, 20);

    const fixtures::Run slate_rename = slate({"--workdir", _work, "--mode", "rename_only"});
    // The twin writes to the same folder, so the slate script's outputs are removed first;
    // otherwise the twin would report them as existing and the lines would differ.
    QDir(_work + QStringLiteral("/renamed_only")).removeRecursively();
    const fixtures::Run twin_rename = fixtures::run(exe(QStringLiteral("rename_only_from_slates")), {"--workdir", _work});
    QCOMPARE(twin_rename.status, 0);
    QCOMPARE(twin_rename.out.value(0), QStringLiteral("Rename-only | Found 4 file(s) in ") + _work + QStringLiteral("/input"));
    // Only the heading differs between the programs, so the comparison starts at the second line.
    QCOMPARE(twin_rename.out.mid(1), slate_rename.out.mid(1));
    // Ignoring case, a.jpg and b.png come before the slate DSC-0042.JPG and are skipped without a
    // lot, which puts the first item at index 4.
    QCOMPARE(twin_rename.out.value(4), QStringLiteral("ITEM  IMG.2024.05.png -> 0042_1.jpg"));

    const fixtures::Run slate_resize = slate({"--workdir", _work, "--mode", "resize_only", "--max_side", "500"});
    QDir(_work + QStringLiteral("/resized")).removeRecursively();
    // "--m" is a shortened --max_side. It is accepted, and the 500 x 250 result below shows that
    // its value was used.
    const fixtures::Run twin_resize = fixtures::run(exe(QStringLiteral("resize_only")), {"--workdir", _work, "--m", "500"});
    QCOMPARE(twin_resize.status, 0);
    QCOMPARE(twin_resize.out.value(0), QStringLiteral("Resize-only | Found 4 file(s) in ") + _work + QStringLiteral("/input"));
    QCOMPARE(twin_resize.out.mid(1), slate_resize.out.mid(1));
    QVERIFY(twin_resize.out.contains(QStringLiteral("OK   IMG.2024.05.png -> IMG.2024.05.jpg")));
    QCOMPARE(size_of(_work + QStringLiteral("/resized/b.jpg")), (QList<int>{500, 250, 3}));
}

void TestSlateScript::twins_refuse_slate_options_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("error");
    QTest::newRow("rename_only_max_side") << "rename_only_from_slates" << QStringList{"--max_side", "5"}
                                          << "rename_only_from_slates: error: unrecognized arguments: --max_side 5";
    QTest::newRow("rename_only_allow_upscale") << "rename_only_from_slates" << QStringList{"--allow_upscale"}
                                               << "rename_only_from_slates: error: unrecognized arguments: --allow_upscale";
    QTest::newRow("resize_only_mode") << "resize_only" << QStringList{"--mode", "resize_only"}
                                      << "resize_only: error: unrecognized arguments: --mode resize_only";
}

void TestSlateScript::twins_refuse_slate_options() {
    QFETCH(QString, program);
    QFETCH(QStringList, extra);
    const fixtures::Run r = fixtures::run(exe(program), QStringList{"--workdir", _work} + extra);
    QCOMPARE(r.status, 2);
    // The usage text is printed before the error, so only the last line is compared.
    QTEST(r.err.trimmed().split(QLatin1Char('\n')).last(), "error");
    // The working folder was not created by the test, and a refused command line must not create
    // it either.
    QVERIFY(!QFileInfo::exists(_work));
}

void TestSlateScript::twins_create_output_before_input_check() {
    for (const QString& program : {QStringLiteral("rename_only_from_slates"), QStringLiteral("resize_only")}) {
        // Nothing exists at this path before the run, not even the working folder.
        const QString work = _tmp->path() + QStringLiteral("/new_") + program;
        const fixtures::Run r = fixtures::run(exe(program), {"--workdir", work});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QStringList());
        // Only the resolved start of the path is compared, since the rest is the part the program
        // made itself.
        QVERIFY2(r.err.startsWith(QStringLiteral("Missing input folder: ") + QFileInfo(_tmp->path()).canonicalFilePath()), qPrintable(r.err));
        // The output folder is there although the run failed: both twins create it, with the
        // missing working folder above it, before they look for the input.
        QCOMPARE(fixtures::entries(work),
                 QStringList{program == QLatin1String("resize_only") ? QStringLiteral("resized") : QStringLiteral("renamed_only")});
    }
}

MOREL_TEST_MAIN(TestSlateScript)
#include "test_slate_script.moc"
