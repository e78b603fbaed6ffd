// The edit session's crop, watermark and one-shot operations.
#include "app/imagemgr/viewer/edit_session.h"
#include "app/imagemgr/viewer/pixel_ops.h"
#include "../image_fixtures.h"
#include "support/test_env.h"

using fixtures::same_pixels;

// addColumn and QFETCH keep a table cell in a QVariant, so CropBox has to be a known metatype. The
// macro must stand at global scope, outside the unnamed namespace, and ahead of the first column
// that uses the type.
Q_DECLARE_METATYPE(CropBox)

namespace {

// The default path makes the session ready for every operation tested here. one_shots() passes an
// empty path instead, to get a session that holds an image but does not count as ready.
EditSession loaded(const QImage& img, const QString& path = QStringLiteral("/tmp/p.png")) {
    EditSession s;
    s.load_from_pil(img, path);
    return s;
}

}  // namespace

// Each test builds its own sessions, so nothing carries over from one to the next. A slot ending
// in _data fills a table, and Qt Test runs the slot of the same name once per row. Most checks
// look at the undo stack and the preview together: an accepted operation adds one undo entry and a
// refused one leaves both as they were.
class TestEditSessionOps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void crop_boxes_data() {
        QTest::addColumn<CropBox>("box");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QRect>("kept");  // the part of the 40x30 base that remains
        // A crop to the full image still counts as a change: it returns true and costs an undo
        // entry, although the pixels stay equal.
        QTest::newRow("whole image") << CropBox{0, 0, 40, 30} << true << QRect(0, 0, 40, 30);
        // The box holds left, top, right, bottom, with right and bottom exclusive. So 5, 7, 25, 10
        // keeps 25 - 5 = 20 columns and 10 - 7 = 3 rows.
        QTest::newRow("inner") << CropBox{5, 7, 25, 10} << true << QRect(5, 7, 20, 3);
        QTest::newRow("right equals left") << CropBox{5, 0, 5, 30} << false << QRect();
        QTest::newRow("bottom equals top") << CropBox{0, 9, 40, 9} << false << QRect();
        // A right edge left of the left edge is refused; the two are not swapped into a usable
        // box.
        QTest::newRow("inverted") << CropBox{30, 0, 10, 30} << false << QRect();
        // Clipping to 40x30 turns the box into 0, 20, 40, 30, which leaves 40 columns and 10 rows.
        QTest::newRow("reaching outside is clipped") << CropBox{-5, 20, 100, 90} << true << QRect(0, 20, 40, 10);
        // Both starting edges lie past the image, so clipping leaves no area and the crop is
        // refused like the empty boxes above.
        QTest::newRow("wholly outside") << CropBox{50, 40, 60, 45} << false << QRect();
    }
    void crop_boxes() {
        QFETCH(CropBox, box);
        QFETCH(bool, changed);
        QFETCH(QRect, kept);
        const QImage base = fixtures::pattern(40, 30);
        EditSession s = loaded(base);
        QCOMPARE(s.commit_crop(base, box), changed);
        QCOMPARE(int(s.undo_stack().size()), changed ? 1 : 0);
        QVERIFY(!s.preview().isNull());
        QVERIFY(same_pixels(s.preview(), changed ? base.copy(kept) : base));
        EditSession empty;
        // A session without an image refuses even the rows whose box is valid, although the base
        // image is passed in with the call.
        QVERIFY(!empty.commit_crop(base, box));
    }

    void watermark_sizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("font_size");
        QTest::addColumn<int>("pad");
        QTest::addColumn<int>("margin");
        // The larger two rows fit a font of 3% and a pad of 2% of the height, cut to whole pixels:
        // 1080 gives 32 and 21, 3000 gives 90 and 60. Here those shares would be only 9 and 6, so
        // this row pins the larger values used on a small image.
        QTest::newRow("400x300") << QSize(400, 300) << 18 << 10 << 5;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << 32 << 21 << 9;
        QTest::newRow("4000x3000") << QSize(4000, 3000) << 90 << 60 << 27;
    }
    void watermark_sizes() {
        // The black box: from (x - margin, y - margin) to (x + tw + margin,
        // y + th + margin) inclusive, x + tw = w - pad, y + th = h - pad.
        QFETCH(QSize, size);
        QFETCH(int, font_size);
        QFETCH(int, pad);
        QFETCH(int, margin);
        // A flat base lets pixel (0, 0) stand for the untouched colour anywhere, and it is not
        // black, so the box can be told from the image.
        const QImage base = fixtures::solid(size.width(), size.height(), 40, 160, 90);
        EditSession s = loaded(base);
        QVERIFY(s.apply_text_watermark(QStringLiteral("  Morel  ")));
        QCOMPARE(int(s.undo_stack().size()), 1);
        const QImage& out = s.preview();
        // The last black column and row. For 400x300 they are 400 - 10 + 5 = 395 and 300 - 10 + 5
        // = 295.
        const int right = size.width() - pad + margin, bottom = size.height() - pad + margin;
        QCOMPARE(out.pixel(right, bottom), qRgb(0, 0, 0));
        QCOMPARE(out.pixel(right + 1, bottom), base.pixel(0, 0));
        QCOMPARE(out.pixel(right, bottom + 1), base.pixel(0, 0));
        // Everything outside the box keeps its pixels; find the box's top-left.
        int left = right, top = bottom;
        while (left > 0 && out.pixel(left - 1, bottom) == qRgb(0, 0, 0)) --left;
        while (top > 0 && out.pixel(right, top - 1) == qRgb(0, 0, 0)) --top;
        // The box is the text's extent plus the margin on both sides, both corners
        // included; the extent's height is about one font size.
        const int th = bottom - top - 2 * margin;
        // bottom - top spans the text height plus two margins, so th is the text alone. With font
        // 18 and margin 5 it may run from 18 to 27. The range leaves room for differences between
        // fonts.
        QVERIFY2(th >= font_size && th <= font_size * 3 / 2, qPrintable(QString::number(th)));
        QVERIFY(right - left > 2 * margin + font_size);
        // QRect built from two points includes both of them, which matches the inclusive box; a
        // width and height taken as right - left would lose a column and a row.
        const QRect box(QPoint(left, top), QPoint(right, bottom));
        // Sampling each seventh column and row keeps the 4000x3000 case to about 245,000
        // comparisons instead of 12 million.
        for (int y = 0; y < out.height(); y += 7)
            for (int x = 0; x < out.width(); x += 7)
                if (!box.contains(x, y)) QCOMPARE(out.pixel(x, y), base.pixel(x, y));
        // White text inside the box.
        bool white = false;
        // One fully white pixel is enough, and both loops stop at the first one found.
        for (int y = top; y <= bottom && !white; ++y)
            for (int x = left; x <= right && !white; ++x) white = out.pixel(x, y) == qRgb(255, 255, 255);
        QVERIFY(white);
    }

    void watermark_blank_refused_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("three blanks") << "   ";
        QTest::newRow("none") << QString();
        QTest::newRow("tabs and newlines") << "\t\n ";
    }
    void watermark_blank_refused() {
        QFETCH(QString, text);
        const QImage base = fixtures::pattern(50, 40);
        EditSession s = loaded(base);
        QVERIFY(!s.apply_text_watermark(text));
        QVERIFY(s.undo_stack().empty());
        QVERIFY(same_pixels(s.preview(), base));
        EditSession empty;
        // Here the text is good and the missing image is the only cause of the refusal.
        QVERIFY(!empty.apply_text_watermark("text"));
    }

    void watermark_twice_same_place() {
        EditSession s = loaded(fixtures::pattern(400, 300));
        QVERIFY(s.apply_text_watermark("Hi"));
        const QImage once = s.preview();
        QVERIFY(s.apply_text_watermark("Hi"));
        QCOMPARE(int(s.undo_stack().size()), 2);
        // Same text and same image size give the same box, and its opaque black covers the first
        // mark completely. The pixels therefore match, yet the second call still counts as a step
        // of its own on the undo stack.
        QVERIFY(same_pixels(s.preview(), once));
        // Text that cannot fit is accepted, not refused; the test sets no rule for how it is cut.
        QVERIFY(s.apply_text_watermark(QString(200, QLatin1Char('W'))));  // wider than the image
    }

    void upscale_and_undo() {
        EditSession s = loaded(fixtures::pattern(100, 75));
        s.apply_upscale_2x();
        QCOMPARE(s.preview().size(), QSize(200, 150));
        s.apply_upscale_2x();
        QCOMPARE(s.preview().size(), QSize(400, 300));
        QCOMPARE(s.preview().format(), QImage::Format_RGB888);
        QCOMPARE(int(s.undo_stack().size()), 2);
        s.undo();
        s.undo();
        // Undo has to bring back the stored pixels. Scaling 400x300 down again would give the
        // right size but not the exact image.
        QVERIFY(same_pixels(s.preview(), s.original()));
        // Lanczos keeps a flat colour flat, odd widths included.
        EditSession flat = loaded(fixtures::solid(7, 5, 30, 60, 90));
        flat.apply_upscale_2x();
        QVERIFY(same_pixels(flat.preview(), fixtures::solid(14, 10, 30, 60, 90)));
    }

    // Above the one pixel limit (250 megapixels) doubled: refused with the
    // limit's words, nothing changed. 8000 x 8000 doubled is 256 megapixels.
    void upscale_too_large_changes_nothing_data() {
        QTest::addColumn<QSize>("size");
        // Doubling both sides makes four times the pixels, so a 64 megapixel source that loads
        // without trouble is already too large to upscale.
        QTest::newRow("just over the limit") << QSize(8000, 8000);
        // Doubled, this is 16386 x 16384, or 268,468,224 pixels.
        QTest::newRow("far over") << QSize(8193, 8192);
    }
    void upscale_too_large_changes_nothing() {
        QFETCH(QSize, size);
        EditSession s = loaded(fixtures::solid(size.width(), size.height(), 1, 1, 1));
        // QImage shares its data on copy, so this holds the same buffer as the preview, and the
        // last check relies on that.
        const QImage before = s.preview();
        try {
            s.apply_upscale_2x();
            QFAIL("not refused");
        } catch (const pixel_ops::ImageError& e) {
            // The message gives the doubled size, not the current one: 8000 x 8000 is reported as
            // 16000 x 16000.
            QCOMPARE(QString::fromUtf8(e.what()),
                     QString("2x upscale refused: image too large (%1 x %2 pixels; at most 250 megapixels)")
                         .arg(size.width() * 2)
                         .arg(size.height() * 2));
        }
        QVERIFY(s.undo_stack().empty());
        // Comparing addresses is stricter than comparing pixels, and cheap at this size: a preview
        // that was replaced by an equal copy would fail.
        QCOMPARE(s.preview().constBits(), before.constBits());
    }

    void one_shots_data() {
        // The number selects the case in run() and is also tested by range below: 0 to 3 are turns
        // and mirrors, 7 and up need a path. A new row has to keep to that order.
        QTest::addColumn<int>("op");
        QTest::addColumn<QSize>("size");
        QTest::newRow("rotate left") << 0 << QSize(300, 400);
        QTest::newRow("rotate right") << 1 << QSize(300, 400);
        QTest::newRow("flip h") << 2 << QSize(400, 300);
        QTest::newRow("flip v") << 3 << QSize(400, 300);
        QTest::newRow("deblur") << 4 << QSize(400, 300);
        QTest::newRow("bg cleanup") << 5 << QSize(400, 300);
        QTest::newRow("denoise") << 6 << QSize(400, 300);
        QTest::newRow("black and white") << 7 << QSize(400, 300);
        QTest::newRow("sepia") << 8 << QSize(400, 300);
    }
    void one_shots() {
        QFETCH(int, op);
        QFETCH(QSize, size);
        const QImage base = fixtures::pattern(400, 300);
        // One callable serves three sessions: loaded, without a path, and empty.
        const auto run = [op](EditSession& s) {
            switch (op) {
            case 0: s.apply_rotate_left(); break;
            case 1: s.apply_rotate_right(); break;
            case 2: s.apply_flip_h(); break;
            case 3: s.apply_flip_v(); break;
            case 4: s.apply_deblur_light(); break;
            case 5: s.apply_bg_cleanup(); break;
            case 6: s.apply_denoise_light(); break;
            case 7: s.apply_black_and_white(); break;
            default: s.apply_sepia(); break;
            }
        };
        EditSession s = loaded(base);
        run(s);
        QCOMPARE(s.preview().size(), size);
        QCOMPARE(int(s.undo_stack().size()), 1);
        // A quarter turn or a mirror is recorded as that Turn (what a save of
        // only such steps turns the file by); no other step is.
        const std::optional<image_io::Turn> turn =
            op == 0   ? std::optional(image_io::Turn::Left)
            : op == 1 ? std::optional(image_io::Turn::Right)
            : op == 2 ? std::optional(image_io::Turn::FlipH)
            : op == 3 ? std::optional(image_io::Turn::FlipV)
                      : std::nullopt;
        // For ops 4 to 8 the expected value is nullopt, which equals only an entry whose turn is
        // unset.
        QVERIFY(s.undo_stack().back().turn == turn);
        s.undo();
        QVERIFY(same_pixels(s.preview(), base));
        // Not ready (no path): only black and white and sepia refuse.
        EditSession no_path = loaded(base, QString());
        run(no_path);
        QCOMPARE(int(no_path.undo_stack().size()), op >= 7 ? 0 : 1);
        EditSession empty;
        run(empty);
        // Without an image the operations do nothing: no entry, no preview and no exception.
        QVERIFY(empty.undo_stack().empty());
        QVERIFY(empty.preview().isNull());
    }

    void denoise_median() {
        // A lone spike disappears; a 2-pixel-wide line survives in place.
        QImage img = fixtures::solid(6, 6, 50, 50, 50);
        // The spike is high in red and blue and low in green, so both directions are tested. A 3x3
        // window holds it at most once among nine samples, and the median stays 50.
        img.setPixel(2, 2, qRgb(250, 0, 250));
        EditSession s = loaded(img);
        s.apply_denoise_light();
        QVERIFY(same_pixels(s.preview(), fixtures::solid(6, 6, 50, 50, 50)));
        QImage band = fixtures::solid(6, 6, 10, 10, 10);
        for (int y = 0; y < 6; ++y)
            for (int x = 2; x < 4; ++x) band.setPixel(x, y, qRgb(200, 200, 200));
        EditSession t = loaded(band);
        t.apply_denoise_light();
        // Around column 2 the window has two bright columns, six samples of nine, so the median is
        // 200. Around column 1 it has one, three of nine, so it stays 10. The edges of the line do
        // not move.
        QVERIFY(same_pixels(t.preview(), band));
        // With a single pixel nearly the whole window lies outside the image, and the result must
        // still be that pixel.
        QVERIFY(same_pixels(pixel_ops::median3x3(fixtures::solid(1, 1, 4, 5, 6)), fixtures::solid(1, 1, 4, 5, 6)));
    }
};

MOREL_TEST_MAIN(TestEditSessionOps)
#include "test_edit_session_ops.moc"
