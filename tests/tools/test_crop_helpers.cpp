// Image analysis helpers of the unified crop.
#include "support/test_env.h"
#include "script_fixtures.h"
#include "tools/crop_from_alphaC.h"

using namespace crop_from_alphaC;
using vips::VImage;

// Lets QtTest columns hold a Box, as trim_box and expand_boxes need. It has to stand at global
// scope, before the first addColumn<image_io::Box>().
Q_DECLARE_METATYPE(image_io::Box)

namespace {

// Turns a text picture into a mask, '#' being 1, stored row by row. The width comes from the first
// row, so rows must be equally long; an empty list gives a 0 by 0 mask.
Mask mask_from(const QStringList& rows) {
    Mask m{int(rows.size()), int(rows.value(0).size()), {}};
    for (const QString& r : rows)
        for (QChar c : r) m.v.push_back(c == QLatin1Char('#') ? 1 : 0);
    return m;
}

// The reverse of mask_from(), so a failed comparison shows the masks as readable pictures.
QStringList rows_of(const Mask& m) {
    QStringList rows;
    for (int y = 0; y < m.h; ++y) {
        QString r;
        for (int x = 0; x < m.w; ++x) r += m.at(y, x) ? QLatin1Char('#') : QLatin1Char('.');
        rows << r;
    }
    return rows;
}

// Makes a grey image. Widening h to size_t first keeps the product from being computed in int.
RgbArray filled(int h, int w, std::uint8_t v) { return RgbArray{h, w, std::vector<std::uint8_t>(size_t(h) * w * 3, v)}; }

// Paints the half-open range y0..y1, x0..x1 grey: the end row and column are not touched.
// Coordinates are not clipped, so they must lie inside the image.
void paint(RgbArray& a, int y0, int y1, int x0, int x1, std::uint8_t v) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) a.data[(size_t(y) * a.w + x) * 3 + c] = v;
}

}  // namespace

// Most tests work on small in-memory arrays and text masks whose results can be worked out by
// hand. The last three need more: two build libvips images, and image_listing() uses real files in
// a temporary folder.
class TestCropHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this once before the first test, so image_io is initialised before a VImage is
    // created.
    void initTestCase() { image_io::init(QStringLiteral("test")); }
    void border_band_data();
    void border_band();
    void row_is_background_data();
    void row_is_background();
    void trim_box_data();
    void trim_box();
    void expand_boxes_data();
    void expand_boxes();
    void largest_component_data();
    void largest_component();
    void largest_component_huge_region();
    void transparency_data();
    void transparency();
    void white_flattening();
    void image_listing();
};

void TestCropHelpers::border_band_data() {
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("count");
    // The band is 8% of the shorter side, 8 pixels. Top and bottom give 8 * 200 * 2 = 3200 and the
    // sides 100 * 8 * 2 = 1600. The corners are counted twice, which the total of 4800 includes.
    QTest::newRow("b8_on_100x200") << 100 << 200 << 4800;
    // 8% of 30 is about 2, so the minimum of 4 applies: four strips of 4 * 30 = 120 pixels.
    QTest::newRow("b_raised_to_4") << 30 << 30 << 480;
    // The strips of 4 rows are cut to the 3 rows that exist, giving 60 + 24 = 84 samples.
    QTest::newRow("strip_thicker_than_image") << 3 << 10 << 3 * 10 * 2 + 3 * 4 * 2;
}

void TestCropHelpers::border_band() {
    QFETCH(int, h);
    QFETCH(int, w);
    QTEST(int(_sample_border_band(filled(h, w, 9), 0.08).size()), "count");
}

void TestCropHelpers::row_is_background_data() {
    QTest::addColumn<int>("matching");  // of 10 pixels
    QTest::addColumn<int>("other");     // channel value of the rest
    QTest::addColumn<bool>("background");
    // The required share of 0.9 is inclusive: nine matching pixels of ten are enough, eight are
    // not.
    QTest::newRow("nine_of_ten") << 9 << 0 << true;
    QTest::newRow("eight_of_ten") << 8 << 0 << false;
    // No pixel equals the background. Red is off by 140 - 100 = 40, exactly the threshold, and the
    // comparison is strict; the next row has 39 and passes.
    QTest::newRow("distance_exactly_threshold_does_not_match") << 0 << 140 << false;
    QTest::newRow("distance_just_below_matches") << 0 << 139 << true;
}

void TestCropHelpers::row_is_background() {
    QFETCH(int, matching);
    QFETCH(int, other);
    std::vector<Pixel> row;
    // Just the red channel differs from the background colour, so the colour distance is simply
    // the difference from 100.
    for (int i = 0; i < 10; ++i)
        row.push_back(i < matching ? Pixel{100, 100, 100} : Pixel{std::uint8_t(other), 100, 100});
    QTEST(_row_is_background(row, {100.0f, 100.0f, 100.0f}, 40.0, 0.9), "background");
}

void TestCropHelpers::trim_box_data() {
    QTest::addColumn<int>("case_id");
    QTest::addColumn<bool>("has_box");
    QTest::addColumn<image_io::Box>("box");
    // Nothing stands out, so there is no box. The empty Box is a filler that trim_box() does not
    // compare.
    QTest::newRow("uniform_image") << 0 << false << image_io::Box{};
    // One row of 100 is exactly 1%, which is enough to trim. The box is left, top, right, bottom,
    // with right and bottom exclusive.
    QTest::newRow("exactly_one_percent_is_trimmed") << 1 << true << image_io::Box{0, 1, 100, 100};
    QTest::newRow("below_one_percent_kept_whole") << 2 << false << image_io::Box{};
    QTest::newRow("subject_in_the_middle") << 3 << true << image_io::Box{30, 40, 70, 60};
    // The thin full-width line crosses each column at one row only, so the sides are trimmed.
    QTest::newRow("wide_subject_keeps_top_edge") << 4 << true << image_io::Box{40, 0, 60, 50};
}

void TestCropHelpers::trim_box() {
    QFETCH(int, case_id);
    // The near-white starting image is itself case 0, which falls through to default unpainted.
    RgbArray a = filled(100, 100, 250);
    switch (case_id) {
    case 1:  // row 0 background; rows 1 and 99 and columns 0 and 99 (below row 0) subject
        paint(a, 1, 2, 0, 100, 0);
        paint(a, 99, 100, 0, 100, 0);
        paint(a, 1, 100, 0, 1, 0);
        paint(a, 1, 100, 99, 100, 0);
        break;
    case 2:
        // Twice the size, so that one background row is 1 of 200, below the limit of 1%.
        a = filled(200, 200, 250);
        paint(a, 1, 200, 0, 200, 0);  // only the top row is background: 0.5%
        // Clears the inside again, along with most of rows 1 and 199. The next two calls repaint
        // those rows, leaving a dark frame one pixel thick below the background row.
        paint(a, 1, 200, 1, 199, 250);
        paint(a, 1, 2, 0, 200, 0);
        paint(a, 199, 200, 0, 200, 0);
        break;
    case 3: paint(a, 40, 60, 30, 70, 0); break;
    case 4:
        paint(a, 0, 50, 40, 60, 0);  // 20% of the top row: not background
        paint(a, 49, 50, 0, 100, 0);
        break;
    default: break;
    }
    const auto box = conservative_trim_bbox(a);
    QTEST(box.has_value(), "has_box");
    // The box is read just when there is one; a wrong presence has already failed in the line
    // above.
    if (box) QTEST(*box, "box");
}

void TestCropHelpers::expand_boxes_data() {
    QTest::addColumn<image_io::Box>("got");
    QTest::addColumn<image_io::Box>("expected");
    QTest::newRow("px_clamped") << expand_bbox_px({3, 3, 98, 98}, 100, 100, 6) << image_io::Box{0, 0, 100, 100};
    // Not square, so that width and height taken for each other show.
    QTest::newRow("px_clamped_wide") << expand_bbox_px({3, 5, 90, 58}, 100, 60, 6) << image_io::Box{0, 0, 96, 60};
    // Left, top and right go past the edge and are clamped: 58 + 6 = 64 becomes 60. The bottom, 90
    // + 6 = 96, still fits in 100, so swapping the two limits would show.
    QTest::newRow("px_clamped_tall") << expand_bbox_px({5, 3, 58, 90}, 60, 100, 6) << image_io::Box{0, 0, 60, 96};
    // 90 + 2147483647 does not fit in an int, so the sum must be formed in a wider type before
    // clamping.
    QTest::newRow("px_largest_pad") << expand_bbox_px({3, 5, 90, 58}, 100, 60, 2147483647)
                                    << image_io::Box{0, 0, 100, 60};
    // The smallest int is written as a difference because 2147483648 is no int literal. The edges
    // cross and are clamped, so the box is inverted, with left greater than right.
    QTest::newRow("px_most_negative_pad") << expand_bbox_px({3, 5, 90, 58}, 100, 60, -2147483647 - 1)
                                          << image_io::Box{100, 60, 0, 0};
    QTest::newRow("px_inside") << expand_bbox_px({10, 20, 30, 40}, 100, 100, 6) << image_io::Box{4, 14, 36, 46};
    // The longer side is 200 and 6% of it is 12, below the minimum of 20. Adding the extra 6 makes
    // 26 on each side: 100 - 26 = 74 and 300 + 26 = 326.
    QTest::newRow("frac_min_margin") << expand_bbox_frac(100, 50, 300, 150, 1000, 800, 0.06, 20, 6)
                                     << image_io::Box{74, 24, 326, 176};
    // 375 * 0.06 = 22.5 -> 22 (half to even); 425 * 0.06 = 25.5 -> 26.
    QTest::newRow("frac_half_down_to_even") << expand_bbox_frac(100, 100, 475, 200, 2000, 2000, 0.06, 0, 0)
                                            << image_io::Box{78, 78, 497, 222};
    // The margin comes from the longer side, here the width, and applies to the height too: 100 -
    // 26 = 74 and 200 + 26 = 226.
    QTest::newRow("frac_half_up_to_even") << expand_bbox_frac(100, 100, 525, 200, 2000, 2000, 0.06, 0, 0)
                                          << image_io::Box{74, 74, 551, 226};
    QTest::newRow("frac_clamped") << expand_bbox_frac(5, 5, 95, 95, 100, 100, 0.06, 20, 6) << image_io::Box{0, 0, 100, 100};
    QTest::newRow("frac_clamped_wide") << expand_bbox_frac(5, 5, 95, 35, 100, 60, 0.06, 20, 6)
                                       << image_io::Box{0, 0, 100, 60};
    QTest::newRow("frac_clamped_tall") << expand_bbox_frac(5, 5, 35, 95, 60, 100, 0.06, 20, 6)
                                       << image_io::Box{0, 0, 60, 100};
}

void TestCropHelpers::expand_boxes() {
    // The call under test already ran while the table was built; this slot just compares.
    QFETCH(image_io::Box, got);
    QFETCH(image_io::Box, expected);
    QCOMPARE(got, expected);
}

void TestCropHelpers::largest_component_data() {
    QTest::addColumn<QStringList>("mask");
    QTest::addColumn<QStringList>("kept");
    // Both regions have four pixels. The one met first when scanning rows from the top is kept.
    QTest::newRow("tie_first_found_wins") << QStringList{".....##", "##...##", "##....."}
                                          << QStringList{".....##", ".....##", "......."};
    // Pixels join through their sides, not their corners. Both regions have one pixel, so the
    // first is kept again.
    QTest::newRow("corner_touch_is_two_regions") << QStringList{"#.", ".#"} << QStringList{"#.", ".."};
    QTest::newRow("larger_later_region_wins") << QStringList{"#...", "..##", "..##"} << QStringList{"....", "..##", "..##"};
    // The two arms look separate until row 2 joins them. Counted as one region they have seven
    // pixels and beat the pair below.
    QTest::newRow("u_shape_is_one_region") << QStringList{"#.#", "#.#", "###", "...", "##."}
                                           << QStringList{"#.#", "#.#", "###", "...", "..."};
    QTest::newRow("empty") << QStringList{"...", "..."} << QStringList{"...", "..."};
}

void TestCropHelpers::largest_component() {
    QFETCH(QStringList, mask);
    QTEST(rows_of(keep_largest_component(mask_from(mask))), "kept");
}

void TestCropHelpers::largest_component_huge_region() {
    // Millions of pixels in one region must not exhaust the call stack.
    Mask m{2000, 2000, std::vector<std::uint8_t>(size_t(2000) * 2000, 1)};
    // Leaves one hole without splitting the region. The expected count of 3999999 therefore also
    // shows that the hole is not filled.
    m.v[5] = 0;
    QCOMPARE(keep_largest_component(m).count(), 2000L * 2000 - 1);
}

void TestCropHelpers::transparency_data() {
    QTest::addColumn<int>("bands");
    QTest::addColumn<int>("interpretation");
    QTest::addColumn<bool>("transparent");
    // The alpha is 255 throughout, and the answer is still true: what counts is that there is an
    // alpha band, not its values.
    QTest::newRow("rgba_opaque_alpha") << 4 << int(VIPS_INTERPRETATION_sRGB) << true;
    QTest::newRow("grey_with_alpha") << 2 << int(VIPS_INTERPRETATION_B_W) << true;
    QTest::newRow("rgb") << 3 << int(VIPS_INTERPRETATION_sRGB) << false;
    QTest::newRow("grey") << 1 << int(VIPS_INTERPRETATION_B_W) << false;
}

void TestCropHelpers::transparency() {
    QFETCH(int, bands);
    QFETCH(int, interpretation);
    // The black image lends its size, while new_from_image() takes the band count from the vector.
    // Cast and copy then set the 8-bit format and the interpretation, which tells grey with alpha
    // from other two-band images.
    const VImage img = VImage::black(4, 4, VImage::option()->set("bands", bands))
                           .new_from_image(std::vector<double>(size_t(bands), 255))
                           .cast(VIPS_FORMAT_UCHAR)
                           .copy(VImage::option()->set("interpretation", VipsInterpretation(interpretation)));
    QTEST(has_transparency(img), "transparent");
}

void TestCropHelpers::white_flattening() {
    const VImage clear = VImage::black(3, 2).new_from_image({10, 200, 30, 0}).cast(VIPS_FORMAT_UCHAR)
                             .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const VImage solid = VImage::black(3, 2).new_from_image({10, 200, 30, 255}).cast(VIPS_FORMAT_UCHAR)
                             .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const VImage half = VImage::black(3, 2).new_from_image({0, 0, 0, 128}).cast(VIPS_FORMAT_UCHAR)
                            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // The same conversion for alpha 0, 255 and 128: fully clear, fully solid and about half.
    const VImage a = rgba_to_white_jpg(clear), b = rgba_to_white_jpg(solid), c = rgba_to_white_jpg(half);
    QCOMPARE((QList<int>{a.width(), a.height(), a.bands()}), (QList<int>{3, 2, 3}));
    // The colour stored under a clear pixel must not show through; the result is pure white.
    QCOMPARE(fixtures::pixel(a, 1, 1), (QList<int>{255, 255, 255}));
    QCOMPARE(fixtures::pixel(b, 2, 0), (QList<int>{10, 200, 30}));
    // Black at alpha 128 lets through 255 - 128 = 127 of the white.
    QCOMPARE(fixtures::pixel(c, 0, 0), (QList<int>{127, 127, 127}));
}

void TestCropHelpers::image_listing() {
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/in");
    // The folder does not exist yet, and the result is an empty list rather than a failure.
    QCOMPARE(iter_images(root), QStringList());
    // The names test both order and filter: lot_10 sorts before lot_2 because digits compare as
    // text, while .webp, .tif, .gif and the bare ".jpg" are left out.
    for (const char* n : {"lot_2.jpg", "lot_10.jpg", "B.jpg", "a.jpg", "sub/deeper/Z.PNG", "x.webp", "y.tif", "z.gif", ".jpg"})
        testenv::write_file(root + QLatin1Char('/') + QLatin1String(n), "x");
    // A folder with an image name must not be listed.
    QDir().mkpath(root + QStringLiteral("/folder.jpg"));
    QStringList names;
    for (const QString& p : iter_images(root)) names << QString(p).remove(root + QLatin1Char('/'));
    QCOMPARE(names, (QStringList{"a.jpg", "B.jpg", "lot_10.jpg", "lot_2.jpg", "sub/deeper/Z.PNG"}));
}

// As Q_OBJECT is used in a .cpp file, the generated .moc file has to be included after the class,
// or the meta-object code is missing at link time.
MOREL_TEST_MAIN(TestCropHelpers)
#include "test_crop_helpers.moc"
