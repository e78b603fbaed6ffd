// Crop2 and the unified crop, run as real processes over generated images.
#include "support/hostile_files.h"
#include "support/test_env.h"

#include <fstream>
#include "script_fixtures.h"
#include "tools/crop_from_alphaC_C_bg.h"

#include <cstdlib>
#include <memory>

using vips::VImage;

// Registers VImage with Qt's meta-type system, so that unified_alpha_cases can carry whole images
// in a test data column and get them back with QFETCH.
Q_DECLARE_METATYPE(vips::VImage)

namespace {

// This test executable doubles as the Crop2 process: started with
// MOREL_CROP2_ARGS set, it runs Crop2 on those arguments and exits.
const bool g_is_crop2_child = [] {
    // This initialiser runs before main, so the child never reaches the test runner. It asks
    // whether the variable exists, not what it holds: crop2({}) sets it to an empty text and must
    // still start Crop2.
    if (!qEnvironmentVariableIsSet("MOREL_CROP2_ARGS")) return false;
    QStringList args{QStringLiteral("morelimagetool")};
    const QString raw = qEnvironmentVariable("MOREL_CROP2_ARGS");
    // Splitting an empty text would give one empty argument, so an empty value stands for no
    // arguments at all. With 0x1f as the separator, spaces, line breaks and empty arguments
    // survive the trip, as in {"--in_dir", ""}; an argument holding 0x1f itself would arrive as
    // two.
    if (!raw.isEmpty()) args += raw.split(QChar(0x1f));
    // Ends the process with Crop2's own exit status. Returning instead would go on to main and run
    // the test cases inside the child, and those would start children again.
    std::exit(crop_from_alphaC_C_bg::main(args));
}();

// Starts this same executable as a Crop2 process. The arguments travel in the environment, because
// the command line of a test executable belongs to Qt Test. The working folder matters where a
// test must tell an empty folder argument from the current folder.
fixtures::Run crop2(const QStringList& args, const QString& working_dir = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable goes into a copy of the environment, so the test process itself is not marked
    // as a child.
    env.insert(QStringLiteral("MOREL_CROP2_ARGS"), args.join(QChar(0x1f)));
    return fixtures::run(QCoreApplication::applicationFilePath(), args, env, working_dir);
}

// Runs the separately built program. MOREL_EXE_DIR is a string macro joined to the name at compile
// time, so the program has to stand in that folder before these tests start.
fixtures::Run unified(const QStringList& args) {
    return fixtures::run(QStringLiteral(MOREL_EXE_DIR "/crop_from_alphaC"), args);
}

// A w x h RGBA image, transparent except the rectangle (x, y, rw, rh) of
// colour (200, 40, 40) with alpha `a`; pixel (px, py) gets alpha `speck` when given.
VImage rgba(int w, int h, int x, int y, int rw, int rh, int a = 255, int px = -1, int py = -1, int speck = 0) {
    // The transparent area hides green 90 under its zero alpha. An output that merely dropped the
    // alpha band would show 90 there, while one blended on white shows 255, which is what the
    // pixel checks tell apart.
    VImage img = VImage::black(w, h).new_from_image({0, 90, 0, 0});
    // A width of 0 means no rectangle and leaves the picture fully transparent; the test is needed
    // because vips cannot make an image of zero width.
    if (rw > 0) img = img.insert(VImage::black(rw, rh).new_from_image({200, 40, 40, double(a)}), x, y);
    // The speck goes in after the rectangle, so it would replace a rectangle pixel at the same
    // place. A negative px means no speck.
    if (px >= 0) img = img.insert(VImage::black(1, 1).new_from_image({200, 40, 40, double(speck)}), px, py);
    // The sRGB tag makes the four bands read as red, green, blue and alpha when the picture is
    // saved.
    return img.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Width, height and band count in one list, so that a single comparison also shows whether alpha
// was kept (4 bands) or flattened away (3).
QList<int> dims(const QString& path) {
    const VImage img = fixtures::open(path);
    return {img.width(), img.height(), img.bands()};
}

}  // namespace

// Runs both crop programs on small pictures whose right crop can be worked out by hand, then
// checks exit status, printed lines and the files left behind. Qt Test calls init() before each
// test function and each data row, so every run starts with a new folder and no earlier outputs.
// The Crop2 cases work in _in, while the unified cases build their own "job" folder next to it.
class TestCropScripts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // Replacing the pointer destroys the previous QTemporaryDir, which deletes its folder with
        // all that the last case wrote. The path in _in has to be derived again afterwards.
        _tmp = std::make_unique<QTemporaryDir>();
        _in = _tmp->path() + QStringLiteral("/shots");
        QDir().mkpath(_in);
    }
    void crop2_folder_lines_and_outputs();
    void crop2_boxes_data();
    void crop2_boxes();
    void crop2_early_exits();
    void crop2_refuses_undecodable_names();
    void crop2_shows_control_characters_escaped();
    void crop2_bad_command_line_data();
    void crop2_bad_command_line();
    void unified_project_run_then_skip();
    void unified_alpha_cases_data();
    void unified_alpha_cases();
    void unified_no_images();
    void fifo_named_like_an_image_fails_by_name();
    void folder_link_named_like_an_image_fails_by_name();

private:
    // Held by pointer so that init() can replace the folder between cases.
    std::unique_ptr<QTemporaryDir> _tmp;
    QString _in;
};

// One folder with a good, an empty, a turned, a broken and a full-size picture shows that each
// file gets its own result line and that a bad one does not stop those after it. f.webp is outside
// the formats Crop2 lists, so FILES says 5 although six files are there.
void TestCropScripts::crop2_folder_lines_and_outputs() {
    fixtures::write_png(_in + QStringLiteral("/b.png"), rgba(100, 80, 40, 30, 10, 10));
    fixtures::write_png(_in + QStringLiteral("/A.png"), rgba(50, 50, 0, 0, 0, 0));  // fully transparent
    fixtures::write_image(_in + QStringLiteral("/c.JPG"), 60, 40, {200, 30, 30}, {30, 30, 200}, 6);
    testenv::write_file(_in + QStringLiteral("/d.png"), "not an image");
    fixtures::write_png(_in + QStringLiteral("/e.PNG"), rgba(100, 80, 0, 0, 100, 80));
    testenv::write_file(_in + QStringLiteral("/f.webp"), "x");
    // Crop2 prints the resolved folder, which differs from the text in _in where the temporary
    // folder is reached through a link.
    const QString abs = QFileInfo(_in).canonicalFilePath();

    const fixtures::Run r = crop2({"--in_dir", _in, "--pad", "5"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QString());
    // Four heading lines, five item lines, a blank line and the closing line make 11.
    QCOMPARE(r.out.size(), 11);
    // The items come in name order without regard to case, so A.png stands before b.png. Slot 7 is
    // compared with itself because the end of that line is the decoder's message; its beginning is
    // checked next. value() yields an empty text past the end, so short output fails the
    // comparison instead of aborting.
    QCOMPARE(r.out.mid(0, 9), (QStringList{
                                  "WORKDIR=" + abs,
                                  "FILES:   5",
                                  "OUTPUT:  cropped_png/ and cropped_jpg/",
                                  "",
                                  QString::fromUtf8("SKIP A.png \u2014 no alpha content found"),
                                  "OK   b.png",
                                  "OK   c.JPG",
                                  r.out.value(7),
                                  "OK   e.PNG",
                              }));
    QVERIFY2(r.out.value(7).startsWith(QStringLiteral("FAIL d.png: ")), qPrintable(r.out.value(7)));
    QCOMPARE(r.out.value(9), QString());
    QCOMPARE(r.out.value(10), "Done. Outputs in " + abs + "/cropped_png/ and " + abs + "/cropped_jpg/");

    // The skipped A.png and the broken d.png leave nothing behind. A PNG keeps its own name,
    // capitals included (e.PNG), while a JPEG gets a new ending (c.JPG becomes c.png).
    QCOMPARE(fixtures::entries(_in + QStringLiteral("/cropped_png")), (QStringList{"b.png", "c.png", "e.PNG"}));
    QCOMPARE(fixtures::entries(_in + QStringLiteral("/cropped_jpg")), (QStringList{"b.jpg", "c.jpg", "e.jpg"}));
    // The 10 x 10 object with 5 pixels of padding on each side gives 10 + 2 * 5 = 20.
    QCOMPARE(dims(_in + QStringLiteral("/cropped_png/b.png")), (QList<int>{20, 20, 4}));
    QCOMPARE(dims(_in + QStringLiteral("/cropped_jpg/b.jpg")), (QList<int>{20, 20, 3}));
    // The JPEG is turned upright and copied whole into both forms, without transparency.
    QCOMPARE(dims(_in + QStringLiteral("/cropped_jpg/c.jpg")), (QList<int>{40, 60, 3}));
    QCOMPARE(dims(_in + QStringLiteral("/cropped_png/c.png")), (QList<int>{40, 60, 3}));
    // Padding on a full-image object stops at the image edges.
    QCOMPARE(dims(_in + QStringLiteral("/cropped_png/e.PNG")), (QList<int>{100, 80, 4}));
    // Transparent padding becomes white in the JPEG; the object keeps its colour.
    const VImage jpg = fixtures::open(_in + QStringLiteral("/cropped_jpg/b.jpg"));
    // Pixel (0, 0) lies in the padding. The hidden green 90 must have become 255; the tolerance
    // leaves room for JPEG loss but is far too small to let 90 through.
    QVERIFY(std::abs(fixtures::pixel(jpg, 0, 0).value(1) - 255) < 8);
    // The object covers 5 to 14 in the cropped picture, so (10, 10) is inside it and shows its red
    // of 200.
    QVERIFY(std::abs(fixtures::pixel(jpg, 10, 10).value(0) - 200) < 12);
}

// Each row is a 64 x 48 picture whose single visible pixel makes the expected box easy to work
// out: the pixel covers 10 to 11 across and 20 to 21 down.
void TestCropScripts::crop2_boxes_data() {
    QTest::addColumn<int>("alpha");  // of one visible pixel at (10, 20)
    QTest::addColumn<QString>("pad");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<int>>("size");
    // Alpha 13 is the lowest value that counts as content and 12 the highest that does not, so
    // this row and the next pin the threshold from both sides.
    QTest::newRow("alpha_13_inside_pad_0") << 13 << "0" << "OK   p.png" << QList<int>{1, 1, 4};
    QTest::newRow("alpha_12_is_haze") << 12 << "0" << QString::fromUtf8("SKIP p.png \u2014 no alpha content found") << QList<int>{};
    // Left 10 - 24 and top 20 - 24 fall below zero and stop at 0; right is 10 + 1 + 24 = 35 and
    // bottom 20 + 1 + 24 = 45.
    QTest::newRow("pad_clamped_at_top_left") << 255 << "24" << "OK   p.png" << QList<int>{35, 45, 4};
    // The padding arithmetic never overflows: a huge one clamps to the image.
    QTest::newRow("largest_pad_clamps_to_the_image") << 255 << "2147483647" << "OK   p.png" << QList<int>{64, 48, 4};
}

void TestCropScripts::crop2_boxes() {
    QFETCH(int, alpha);
    QFETCH(QString, pad);
    fixtures::write_png(_in + QStringLiteral("/p.png"), rgba(64, 48, 0, 0, 0, 0, 255, 10, 20, alpha));
    const fixtures::Run r = crop2({"--in_dir", _in, "--pad=" + pad});
    QCOMPARE(r.status, 0);
    // Four heading lines come first, so index 4 is the line of the one picture.
    QTEST(r.out.value(4), "line");
    QFETCH(QList<int>, size);
    // An empty size marks a row whose picture is skipped; then neither folder may hold a file.
    if (size.isEmpty()) {
        QCOMPARE(fixtures::entries(_in + QStringLiteral("/cropped_png")), QStringList());
        QCOMPARE(fixtures::entries(_in + QStringLiteral("/cropped_jpg")), QStringList());
    } else {
        QCOMPARE(dims(_in + QStringLiteral("/cropped_png/p.png")), size);
    }
}

// One name that is not valid text stops the whole run before any output: the good b.png is not
// cropped either, and the exit status is 1 instead of a line for that item.
void TestCropScripts::crop2_refuses_undecodable_names() {
    fixtures::write_png(_in + QStringLiteral("/b.png"), rgba(100, 80, 40, 30, 10, 10));
    {
        // The lone byte 0xE9 is not valid UTF-8. A QString could not carry it to the disk
        // unchanged, so the name is put together from raw bytes and opened with a standard stream.
        // The inner block closes the file before Crop2 starts.
        std::ofstream raw((QFile::encodeName(_in) + "/caf\xE9.png").toStdString(), std::ios::binary);
        raw << "x";
    }
    const fixtures::Run r = crop2({"--in_dir", _in});
    QCOMPARE(r.status, 1);
    // The message shows the odd byte as the text \xe9, so the user can still find the file.
    QVERIFY2(r.err.contains(QStringLiteral("caf\\xe9.png")), qPrintable(r.err));
    QCOMPARE(fixtures::entries(_in + QStringLiteral("/cropped_png")), QStringList());
    QCOMPARE(fixtures::entries(_in + QStringLiteral("/cropped_jpg")), QStringList());
}

// Item lines stay one line each whatever a name holds; the outputs keep the
// names as they are.
void TestCropScripts::crop2_shows_control_characters_escaped() {
    fixtures::write_png(_in + QStringLiteral("/a\nb.png"), rgba(40, 30, 5, 5, 10, 10));
    // ESC [2K is the terminal sequence that erases a line; printed raw, it could wipe the very
    // line that reports the failure.
    testenv::write_file(_in + QStringLiteral("/c\x1b[2Kd.png"), "not an image");
    const fixtures::Run r = crop2({"--in_dir", _in});
    QCOMPARE(r.status, 0);
    // Four heading lines, two items, a blank line and the closing line. A raw line break in the
    // first name would add a ninth.
    QCOMPARE(r.out.size(), 8);
    QCOMPARE(r.out.value(4), QStringLiteral("OK   a\\x0ab.png"));
    QVERIFY2(r.out.value(5).startsWith(QStringLiteral("FAIL c\\x1b[2Kd.png: ")), qPrintable(r.out.value(5)));
    QCOMPARE(fixtures::entries(_in + QStringLiteral("/cropped_png")), QStringList{QStringLiteral("a\nb.png")});
}

// Three ways to end without cropping, each with its own status: 1 for a missing folder, 0 for a
// folder with nothing to do, 2 for a bad argument.
void TestCropScripts::crop2_early_exits() {
    const QString missing = _tmp->path() + QStringLiteral("/nowhere");
    const fixtures::Run none = crop2({"--in_dir", missing});
    QCOMPARE(none.status, 1);
    // A path that does not exist has no canonical form, so the expected text is built from its
    // existing parent.
    QCOMPARE(none.out, QStringList{"ERROR: Input folder not found: " + QFileInfo(_tmp->path()).canonicalFilePath() + "/nowhere"});
    QVERIFY(!QFileInfo::exists(missing));

    // A real folder with an image name is left out of the listing without a word, unlike the link
    // to a folder in folder_link_named_like_an_image_fails_by_name.
    QDir().mkpath(_in + QStringLiteral("/old.png"));  // a folder, not a file
    const fixtures::Run empty = crop2({"--in_dir", _in});
    QCOMPARE(empty.status, 0);
    QCOMPARE(empty.out, QStringList{"No PNG or JPG files found in: " + QFileInfo(_in).canonicalFilePath()});
    // Both output folders are made even when there is nothing to crop.
    QCOMPARE(fixtures::entries(_in), (QStringList{"cropped_jpg", "cropped_png", "old.png"}));

    // An empty folder text is refused, not taken as the current folder.
    const fixtures::Run here = crop2({"--in_dir", ""}, _in);
    // The run starts inside _in, so falling back to the current folder would have given status 0
    // and the "No PNG or JPG" line.
    QCOMPARE(here.status, 2);
    QCOMPARE(here.out, QStringList());
    QCOMPARE(fixtures::entries(_in), (QStringList{"cropped_jpg", "cropped_png", "old.png"}));
}

void TestCropScripts::crop2_bad_command_line_data() {
    QTest::addColumn<QString>("pad");
    QTest::addColumn<QString>("error");
    QTest::newRow("not a number") << "wide" << "argument --pad: invalid int value: 'wide'";
    // A negative padding would cut into the object.
    QTest::newRow("negative") << "-3" << "argument --pad: -3 is out of range (0 or more)";
    // This is the smallest 32-bit int: it parses as a number, so the range check has to refuse it.
    QTest::newRow("most negative") << "-2147483648" << "argument --pad: -2147483648 is out of range (0 or more)";
}

void TestCropScripts::crop2_bad_command_line() {
    QFETCH(QString, pad);
    QFETCH(QString, error);
    fixtures::write_png(_in + QStringLiteral("/p.png"), rgba(64, 48, 10, 20, 6, 4));
    // The value is a separate argument here, so "-3" must be taken as the value of --pad and not
    // as an option of its own.
    const fixtures::Run r = crop2({"--in_dir", _in, "--pad", pad});
    QCOMPARE(r.status, 2);
    // Just the last line is compared, because usage text may come before the error.
    QCOMPARE(r.err.trimmed().split(QLatin1Char('\n')).last(), QStringLiteral("morelimagetool: error: ") + error);
    // The arguments are checked before anything touches the folder, so not even the output folders
    // appear.
    QCOMPARE(fixtures::entries(_in), QStringList{"p.png"});
}

// Covers both ways of finding the subject, by alpha and by trimming an opaque photo, and then runs
// the same job again to show that finished outputs are left alone.
void TestCropScripts::unified_project_run_then_skip() {
    const QString work = _tmp->path() + QStringLiteral("/job");
    const QString in = work + QStringLiteral("/renamed_resized");
    fixtures::write_png(in + QStringLiteral("/lot12_3.png"), rgba(400, 300, 150, 100, 50, 40));
    // Opaque photo: grey room, dark subject in the middle.
    const VImage photo = VImage::black(200, 100).new_from_image({180, 180, 180})
                             .insert(VImage::black(60, 40).new_from_image({20, 20, 20}), 70, 30)
                             .cast(VIPS_FORMAT_UCHAR)
                             .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // The photo lies in a subfolder: the input is searched in depth, but the output goes straight
    // into cropped/ under the bare file name.
    fixtures::write_png(in + QStringLiteral("/sub/room.png"), photo);
    testenv::write_file(in + QStringLiteral("/broken.jpg"), "nope");

    const fixtures::Run r = unified({"--workdir", work});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, (QStringList{
                        "Unified Crop (Morel)",
                        "  WORKDIR: " + work,
                        "  INPUT:   " + in,
                        "  OUTPUT:  " + work + "/cropped  (JPG only)",
                        "  FILES:   3",
                        "",
                        "FAIL broken.jpg: VipsForeignLoad: source is not in a known format",
                        "OK   lot12_3.png -> lot12_3.jpg",
                        "OK   room.png -> room.jpg",
                        "",
                        "Done. OK=2  Skipped=0  Fail=1",
                    }));
    // Alpha path: 50x40 object, margin max(20, round(50 * 0.06)) + 6 = 26 each side.
    QCOMPARE(dims(work + QStringLiteral("/cropped/lot12_3.jpg")), (QList<int>{102, 92, 3}));
    // Trim path: subject box plus the default 6 px padding.
    QCOMPARE(dims(work + QStringLiteral("/cropped/room.jpg")), (QList<int>{72, 52, 3}));

    const fixtures::Run again = unified({"--workdir", work});
    // Index 6 is the first item after the six heading lines. The broken file is tried again
    // because its failure left no output to skip.
    QCOMPARE(again.out.mid(6, 3), (QStringList{"FAIL broken.jpg: VipsForeignLoad: source is not in a known format",
                                               "SKIP existing -> lot12_3.jpg", "SKIP existing -> room.jpg"}));
    QCOMPARE(again.out.last(), QStringLiteral("Done. OK=0  Skipped=2  Fail=1"));
    QCOMPARE(fixtures::entries(work + QStringLiteral("/cropped")), (QStringList{"lot12_3.jpg", "room.jpg"}));
}

// Both alpha limits, the island rule and the blending on white, with sizes that follow from the 50
// x 40 object and its margin of 26.
void TestCropScripts::unified_alpha_cases_data() {
    QTest::addColumn<VImage>("image");
    QTest::addColumn<QStringList>("extra");
    // In keep_islands the left edge is 150 - 26 = 124 and the right edge stops at 400, which gives
    // 276; the top is 100 - 26 = 74 and the bottom stops at 300, which gives 226.
    QTest::addColumn<QList<int>>("size");
    QTest::addColumn<int>("corner_green");  // green of pixel (0, 0): 255 on white
    // Speck at (390, 290): island removal drops it, --keep_islands widens the box to it.
    const VImage speck = rgba(400, 300, 150, 100, 50, 40, 255, 390, 290, 255);
    QTest::newRow("island_removed") << speck << QStringList{} << QList<int>{102, 92, 3} << 255;
    // Box (150, 100)-(391, 291): margin max(20, round(241 * 0.06)) + 6, clamped right and bottom.
    QTest::newRow("keep_islands") << speck << QStringList{"--keep_islands"} << QList<int>{276, 226, 3} << 255;
    // With no visible pixel there is no box, so the whole picture is kept at its size, where Crop2
    // would skip the file.
    QTest::newRow("fully_transparent_all_white") << rgba(64, 48, 0, 0, 0, 0) << QStringList{} << QList<int>{64, 48, 3} << 255;
    // Alpha 18 is haze: nothing is cropped, the faint colour is blended on white.
    QTest::newRow("faint_alpha_not_skipped") << rgba(64, 48, 0, 0, 64, 48, 18) << QStringList{} << QList<int>{64, 48, 3} << 240;
    // One step above the haze limit the object is found again. The corner then lies in the margin,
    // so it is plain white.
    QTest::newRow("alpha_19_counts") << rgba(400, 300, 150, 100, 50, 40, 19) << QStringList{} << QList<int>{102, 92, 3} << 255;
}

void TestCropScripts::unified_alpha_cases() {
    QFETCH(VImage, image);
    QFETCH(QStringList, extra);
    const QString work = _tmp->path() + QStringLiteral("/job");
    fixtures::write_png(work + QStringLiteral("/bg/x.png"), image);
    // The pictures stand in "bg" instead of the default renamed_resized, so --in_subdir has to
    // take effect for any item to be found.
    const fixtures::Run r = unified(QStringList{"--workdir", work, "--in_subdir", "bg"} + extra);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out.value(6), QStringLiteral("OK   x.png -> x.jpg"));
    const QString out = work + QStringLiteral("/cropped/x.jpg");
    QTEST(dims(out), "size");
    QFETCH(int, corner_green);
    // For the faint row the green is 40 * 18/255 + 255 * 237/255, about 240. A tolerance of 8
    // absorbs JPEG loss and still tells 240 from the 255 of white.
    QVERIFY(std::abs(fixtures::pixel(fixtures::open(out), 0, 0).value(1) - corner_green) < 8);
}

// The job folder does not exist at all. The run reports this on the error stream, before any
// heading, and ends with 1, where Crop2 ends with 0 for an empty folder.
void TestCropScripts::unified_no_images() {
    const QString work = _tmp->path() + QStringLiteral("/job");
    const fixtures::Run r = unified({"--workdir", work});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QStringList());
    QCOMPARE(r.err.trimmed(), "No images found in: " + QFileInfo(_tmp->path()).canonicalFilePath() + "/job/renamed_resized");
    // The output folder is made before the search for images, so it is there even after this
    // failure.
    QVERIFY(QFileInfo(work + QStringLiteral("/cropped")).isDir());
}

MOREL_TEST_MAIN(TestCropScripts)
void TestCropScripts::fifo_named_like_an_image_fails_by_name() {
    // Nothing writes to the FIFO: opening it would wait forever, leaving it
    // out of the listing would say nothing about it.
    fixtures::write_png(_in + QStringLiteral("/a.png"), rgba(40, 30, 5, 5, 10, 10));
    QVERIFY(testenv::make_fifo(_in + QStringLiteral("/b.png")));
    const fixtures::Run r = crop2({"--in_dir", _in});
    // A failed item does not change the exit status; the FAIL line is the sign to look for.
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(QStringLiteral("FAIL b.png: not a regular file")), qPrintable(r.out.join('\n')));

    // The unified crop has its own run over a folder, so the same rule is checked there as well.
    const QString work = _tmp->path() + QStringLiteral("/job");
    fixtures::write_png(work + QStringLiteral("/renamed_resized/a.png"), rgba(40, 30, 5, 5, 10, 10));
    QVERIFY(testenv::make_fifo(work + QStringLiteral("/renamed_resized/b.png")));
    const fixtures::Run u = unified({"--workdir", work});
    QCOMPARE(u.status, 0);
    QVERIFY2(u.out.contains(QStringLiteral("FAIL b.png: not a regular file")), qPrintable(u.out.join('\n')));
}

// The link's name ends in .png but it leads to a folder. It must show up as a failed item, so that
// a name the user can see in the folder is not passed over in silence.
void TestCropScripts::folder_link_named_like_an_image_fails_by_name() {
    fixtures::write_png(_in + QStringLiteral("/a.png"), rgba(40, 30, 5, 5, 10, 10));
    QVERIFY(QDir().mkpath(_tmp->path() + QStringLiteral("/album")));
    // The first argument is what the link points to, the second where the link is made.
    QVERIFY(QFile::link(_tmp->path() + QStringLiteral("/album"), _in + QStringLiteral("/b.png")));
    const fixtures::Run r = crop2({"--in_dir", _in});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(QStringLiteral("FAIL b.png: is a folder")), qPrintable(r.out.join('\n')));

    const QString work = _tmp->path() + QStringLiteral("/job");
    fixtures::write_png(work + QStringLiteral("/renamed_resized/a.png"), rgba(40, 30, 5, 5, 10, 10));
    QVERIFY(QFile::link(_tmp->path() + QStringLiteral("/album"), work + QStringLiteral("/renamed_resized/b.png")));
    const fixtures::Run u = unified({"--workdir", work});
    QCOMPARE(u.status, 0);
    QVERIFY2(u.out.contains(QStringLiteral("FAIL b.png: is a folder")), qPrintable(u.out.join('\n')));
}

#include "test_crop_scripts.moc"
