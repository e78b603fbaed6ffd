// The edit session: lifecycle and undo, the automatic fixes, slider previews
// and commits, and the tuning sliders.
#include "app/imagemgr/viewer/edit_session.h"
#include "../image_fixtures.h"
#include "support/test_env.h"

#include <cstdio>
#include <unistd.h>

using fixtures::level;
using fixtures::same_pixels;

namespace {

// Handed to the session next to an already decoded image. The tests only read it back through
// path().
const QString kPath = QStringLiteral("/tmp/photo.jpg");

EditSession loaded(const QImage& img) {
    EditSession s;
    s.load_from_pil(img, kPath);
    return s;
}

// Runs `fn` with standard output redirected, returning what it printed.
template <typename Fn>
QString stdout_of(Fn fn) {
    // Text already waiting in the stdio buffer has to go out to the real output first, or it would
    // land in the temporary file and be returned as if `fn` had printed it.
    std::fflush(stdout);
    QTemporaryFile f;
    // Without a temporary file the result is an empty string and `fn` is not run.
    if (!f.open()) return {};
    // Keeps a second descriptor for the real standard output, because the dup2 on the next line
    // closes descriptor 1 before reusing it.
    const int saved = dup(1);
    dup2(f.handle(), 1);
    fn();
    // What `fn` printed through stdio may still be buffered. It must be flushed while descriptor 1
    // points at the file, before the restore below.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    // Descriptor 1 and the file share one offset, which the writes left at the end, so reading has
    // to start again from 0.
    f.seek(0);
    return QString::fromUtf8(f.readAll());
}

// Builds a full set in which all seven keys are present, zeros included, inserted in the order
// written here. Highlights comes before Shadows in the arguments, which is easy to swap in a call
// made only of numbers.
TuningValues seven(int e, int c, int s, int t, int n, int h, int d) {
    return {{"Exposure", e}, {"Contrast", c}, {"Saturation", s}, {"Temperature", t},
            {"Tint", n},     {"Highlights", h}, {"Shadows", d}};
}

}  // namespace

// Lets TuningValues travel through QTest::addColumn and QFETCH, which store their values by
// metatype. It must stand at global scope and ahead of the test class that uses it.
Q_DECLARE_METATYPE(TuningValues)

class TestEditSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Undo, cancel and an edit on a session with no image must all be harmless: the preview stays
    // null and no step is recorded.
    void new_session_is_empty() {
        EditSession s;
        QVERIFY(!s.ready());
        QVERIFY(!s.dirty());
        QVERIFY(!s.can_undo());
        s.undo();
        s.cancel();
        s.apply_flip_h();
        QVERIFY(s.preview().isNull());
        QVERIFY(s.undo_stack().empty());
    }

    // QTest calls this before load_converts and then runs that test once for each row added here.
    void load_converts_data() {
        QTest::addColumn<QImage>("input");
        QTest::addColumn<QRgb>("expected");
        QTest::addColumn<QImage::Format>("format");
        QImage grey(3, 2, QImage::Format_Grayscale8);
        grey.fill(77);
        QImage argb(3, 2, QImage::Format_ARGB32);
        argb.fill(qRgba(200, 100, 50, 10));
        // At alpha 10, premultiplying loses precision: red 200 is stored as 200 * 10 / 255, about
        // 8, and comes back as 8 * 255 / 10 = 204.
        QImage premultiplied = argb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("grey") << grey << qRgb(77, 77, 77) << QImage::Format_RGB888;
        // Kept straight, never composited onto a background.
        QTest::newRow("alpha kept") << argb << qRgba(200, 100, 50, 10) << QImage::Format_RGBA8888;
        // The expected pixel is taken from converting the premultiplied image itself, since the
        // original 200, 100, 50 can't be recovered from it exactly.
        QTest::newRow("premultiplied alpha kept straight")
            << premultiplied << premultiplied.convertToFormat(QImage::Format_RGBA8888).pixel(2, 1) << QImage::Format_RGBA8888;
        QTest::newRow("rgb") << fixtures::solid(3, 2, 1, 2, 3) << qRgb(1, 2, 3) << QImage::Format_RGB888;
    }
    // Original and preview must both be in the converted format straight after loading, and
    // loading alone must not make the session dirty.
    void load_converts() {
        QFETCH(QImage, input);
        QFETCH(QRgb, expected);
        QFETCH(QImage::Format, format);
        EditSession s = loaded(input);
        QVERIFY(s.ready());
        QVERIFY(!s.dirty());
        QCOMPARE(s.original().format(), format);
        QCOMPARE(s.preview().format(), format);
        QCOMPARE(s.original().size(), QSize(3, 2));
        // The last pixel of the 3 by 2 image is read, so a mistake in row stride or padding would
        // show up where pixel 0, 0 would hide it.
        QCOMPARE(s.preview().pixel(2, 1), expected);
        QCOMPARE(s.path(), kPath);
    }

    void copies_are_independent() {
        QImage mine = fixtures::solid(4, 4, 10, 20, 30);
        EditSession s = loaded(mine);
        // Writing through `mine` makes QImage detach its own copy, so this part passes even with
        // implicit sharing. The raw buffer further down is the stricter case.
        mine.setPixel(0, 0, qRgb(255, 0, 0));
        QCOMPARE(s.original().pixel(0, 0), qRgb(10, 20, 30));
        QCOMPARE(s.preview().pixel(0, 0), qRgb(10, 20, 30));
        // A caller's buffer wrapped in a QImage is copied too.
        std::vector<uchar> buffer(3 * 2 * 1, 9);
        EditSession t;
        t.load_from_pil(QImage(buffer.data(), 2, 1, 6, QImage::Format_RGB888), kPath);
        // This write goes around QImage's copy-on-write, because the wrapping image doesn't own
        // the buffer. The preview still reads 9 only if loading made a deep copy.
        buffer[0] = 200;
        QCOMPARE(t.preview().pixel(0, 0), qRgb(9, 9, 9));
        // The pushed entry keeps its own pixels when the working image changes
        // (a zero highlight commit leaves entry and working image one picture).
        s.commit_highlight_recovery(s.preview(), 0.0);
        // A highlight commit of strength 0 does record a step, unlike the zero commits of fill
        // light, rotation and tuning tested further down.
        QCOMPARE(s.undo_stack().size(), size_t(1));
        QImage changed = s.preview();
        changed.setPixel(1, 1, qRgb(0, 0, 0));
        s.set_live_preview(changed);
        QCOMPARE(s.undo_stack().back().preview.pixel(1, 1), qRgb(10, 20, 30));
    }

    // Steps come off one at a time, can_undo holds until the last is gone, and undoing them all
    // clears the dirty state. The fourth undo finds an empty stack and must change nothing.
    void three_changes_three_undos() {
        const QImage img = fixtures::pattern(20, 10);
        EditSession s = loaded(img);
        s.apply_auto_enhance();
        s.apply_sharpen_light();
        s.do_auto_white_balance();
        QCOMPARE(int(s.undo_stack().size()), 3);
        QVERIFY(s.dirty());
        s.undo();
        s.undo();
        QVERIFY(s.can_undo());
        s.undo();
        QVERIFY(same_pixels(s.preview(), img));
        QVERIFY(!s.dirty());
        s.undo();
        QVERIFY(same_pixels(s.preview(), img));
    }

    void cancel_restores_original() {
        EditSession s = loaded(fixtures::pattern(8, 8));
        s.apply_auto_contrast();
        // Gives the session non-empty tuning values, so that the check after cancel shows they
        // were cleared and not merely never set.
        s.commit_tuning(s.preview(), seven(10, 0, 0, 0, 0, 0, 0));
        s.cancel();
        QVERIFY(same_pixels(s.preview(), s.original()));
        QVERIFY(s.undo_stack().empty());
        QVERIFY(s.tuning().isEmpty());
        // Cancel drops the edits, steps and tuning but keeps the image loaded under its path.
        QCOMPARE(s.path(), kPath);
    }

    void fixes_on_uniform_grey_data() {
        QTest::addColumn<int>("fix");
        for (int i = 0; i < 6; ++i) QTest::newRow(qPrintable(QStringLiteral("fix %1").arg(i))) << i;
    }
    void fixes_on_uniform_grey() {
        // Nothing changes, yet each fix records one step.
        QFETCH(int, fix);
        const QImage grey = fixtures::solid(6, 5, 128, 128, 128);
        EditSession s = loaded(grey);
        // The same fix also runs on a session with nothing loaded, where it must record no step
        // and leave the preview null.
        EditSession empty;
        for (EditSession* t : {&s, &empty}) {
            switch (fix) {
            case 0: t->apply_auto_contrast(); break;
            // This fix prints a diagnostic line, which is captured here to keep it out of the test
            // output.
            case 1: stdout_of([&] { t->apply_auto_color(); }); break;
            case 2: t->apply_auto_enhance(); break;
            case 3: t->apply_sharpen_light(); break;
            case 4: t->do_auto_levels(); break;
            default: t->do_auto_white_balance(); break;
            }
        }
        QVERIFY(same_pixels(s.preview(), grey));
        QCOMPARE(int(s.undo_stack().size()), 1);
        QVERIFY(!empty.dirty());
        QVERIFY(empty.preview().isNull());
    }

    // The line is printed even when no image is loaded, and the comparison includes its trailing
    // newline.
    void auto_color_diagnostic_line() {
        EditSession empty;
        QCOMPARE(stdout_of([&] { empty.apply_auto_color(); }), QStringLiteral("EditSession apply_auto_color running\n"));
    }

    void auto_enhance_undo() {
        const QImage img = fixtures::pattern(16, 9, 3);
        EditSession s = loaded(img);
        s.apply_auto_enhance();
        // Makes sure the fix altered this pattern at all; otherwise the undo check below would
        // pass without proving anything.
        QVERIFY(!same_pixels(s.preview(), img));
        s.undo();
        QVERIFY(same_pixels(s.preview(), img));
    }

    void auto_levels_cutoff_data() {
        QTest::addColumn<double>("cutoff");
        QTest::addColumn<QList<int>>("out");  // for inputs 0, 50, 125, 200, 255
        // The row has 200 pixels, so a cutoff of 1 percent ignores 2 at each end: the two 0s and
        // the two 255s. The range left is 50 to 200, stretched to 0 to 255, and 125 becomes 75 *
        // 255 / 150 = 127.5, cut to 127.
        QTest::newRow("default 1") << 1.0 << QList<int>{0, 0, 127, 255, 255};
        // With no cutoff the levels already span 0 to 255, so the stretch changes nothing. A
        // fractional cutoff below 1 counts as none.
        QTest::newRow("0.9 acts as 0") << 0.9 << QList<int>{0, 50, 125, 200, 255};
        QTest::newRow("negative acts as 0") << -3.0 << QList<int>{0, 50, 125, 200, 255};
    }
    void auto_levels_cutoff() {
        QFETCH(double, cutoff);
        QFETCH(QList<int>, out);
        QList<int> levels{0, 0, 255, 255};
        // Spreads 196 pixels evenly from 50 to 200. At i = 98 the step is 98 * 150 / 195 = 75 in
        // integer division, giving the 125 looked up at position 4 + 98.
        for (int i = 0; i < 196; ++i) levels << 50 + (i * 150) / 195;
        EditSession s = loaded(fixtures::grey_levels(levels));
        s.do_auto_levels(cutoff);
        const QList<int> in{0, 50, 125, 200, 255};
        const QList<int> at{0, 4, 4 + 98, 199, 2};  // positions of those levels in the row
        for (int i = 0; i < in.size(); ++i) {
            // Checks the fixture before the result: if the row above is changed, the positions in
            // `at` fail here and not as a misleading levels error.
            QCOMPARE(fixtures::grey_levels(levels).pixel(at[i], 0) & 0xff, uint(in[i]));
            QCOMPARE(level(s.preview(), at[i], 0, 1), out[i]);
        }
    }

    // Strength 0 leaves the pixels alone but still counts as a step, so undo has something to take
    // back.
    void white_balance_strength_zero_records() {
        const QImage img = fixtures::pattern(5, 5);
        EditSession s = loaded(img);
        s.do_auto_white_balance(0.0);
        QCOMPARE(int(s.undo_stack().size()), 1);
        QVERIFY(same_pixels(s.preview(), img));
    }

    // The rows fit a factor of 1 + 0.004 * value, with the result cut to a whole number and capped
    // at 255. At 100, 200 * 1.4 = 280 becomes 255; at 2, 100 * 1.008 = 100.8 stays 100 while 201.6
    // becomes 201. Values beyond 100 are limited to 100.
    void fill_light_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QList<int>>("in");
        QTest::addColumn<QList<int>>("out");
        QTest::newRow("100") << 100.0 << QList<int>{100, 200} << QList<int>{140, 255};
        QTest::newRow("-100") << -100.0 << QList<int>{100, 255} << QList<int>{60, 153};
        QTest::newRow("2") << 2.0 << QList<int>{100, 200} << QList<int>{100, 201};
        QTest::newRow("250 acts as 100") << 250.0 << QList<int>{100, 200} << QList<int>{140, 255};
        QTest::newRow("0") << 0.0 << QList<int>{17, 200} << QList<int>{17, 200};
    }
    void fill_light() {
        QFETCH(double, value);
        QFETCH(QList<int>, in);
        QFETCH(QList<int>, out);
        EditSession s;
        QCOMPARE(s.fill_light_on_image(fixtures::grey_levels(in), value), fixtures::grey_levels(out));
        EditSession t = loaded(fixtures::grey_levels(in));
        // The commit reports a change exactly when the value is not zero, and its picture must
        // match what the preview function gives for the same value.
        QCOMPARE(t.commit_fill_light(t.preview(), value), value != 0.0);
        QVERIFY(same_pixels(t.preview(), fixtures::grey_levels(out)));
    }

    void zero_commits_record_nothing_data() {
        QTest::addColumn<int>("kind");
        // Rounding would turn 0.6 into 1, so this row holds the rule that a fill light below 1
        // counts as zero.
        QTest::newRow("fill light 0.6") << 0;
        QTest::newRow("rotate -0.0000009") << 1;
        QTest::newRow("tuning all zero") << 2;
    }
    void zero_commits_record_nothing() {
        QFETCH(int, kind);
        const QImage base = fixtures::pattern(12, 8);
        EditSession s = loaded(base);
        // Because the picture on show now differs from `base`, a commit that merely returned early
        // would leave the drag preview in place. A zero commit has to put `base` back.
        s.set_live_preview(fixtures::solid(12, 8, 1, 1, 1));  // a preview shown during the drag
        const bool changed = kind == 0   ? s.commit_fill_light(base, 0.6)
                             : kind == 1 ? s.commit_rotate(base, -0.0000009)
                                         : s.commit_tuning(base, seven(0, 0, 0, 0, 0, 0, 0));
        QVERIFY(!changed);
        QVERIFY(s.undo_stack().empty());
        QVERIFY(same_pixels(s.preview(), base));
    }

    // The values are non-zero, so the refusal comes from the missing image and not from the zero
    // rule. The highlight commit is judged by the stack and preview alone.
    void commits_with_nothing_loaded() {
        EditSession s;
        const QImage base = fixtures::pattern(4, 4);
        QVERIFY(!s.commit_fill_light(base, 50));
        QVERIFY(!s.commit_rotate(base, 2));
        QVERIFY(!s.commit_tuning(base, seven(5, 0, 0, 0, 0, 0, 0)));
        s.commit_highlight_recovery(base, 0.5);
        QVERIFY(s.undo_stack().empty());
        QVERIFY(s.preview().isNull());
        // Previews work without a loaded image.
        QCOMPARE(s.rotate_on_image(base, 3).size(), base.size());
    }

    void rotate_previews() {
        EditSession s;
        const QImage base = fixtures::pattern(400, 300);
        // An angle this close to zero counts as no rotation and gives the picture back unchanged.
        QVERIFY(same_pixels(s.rotate_on_image(base, 0.0000005), base));
        // The canvas keeps its size, so turning exposes the corners: one lying 200, 150 from the
        // centre would need a source point about 212 across, outside the picture. Such pixels are
        // filled with white.
        const QImage turned = s.rotate_on_image(base, 5);
        QCOMPARE(turned.size(), QSize(400, 300));
        for (QPoint c : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 299), QPoint(399, 299)})
            QCOMPARE(turned.pixel(c), qRgb(255, 255, 255));
        EditSession t = loaded(base);
        QVERIFY(t.commit_rotate(base, 0.5));
        QCOMPARE(int(t.undo_stack().size()), 1);
    }

    void highlight_recovery_preview() {
        EditSession s;
        const QImage base = fixtures::row({qRgb(255, 255, 255), qRgb(100, 120, 130)});
        // Equal data pointers show that strength 0 returns the same shared image without copying
        // it. `base` is const and constBits doesn't detach, so the comparison itself causes no
        // copy.
        QCOMPARE(s.highlight_recovery_on_image(base, 0).constBits(), base.constBits());
        // At full strength white comes down to 114 and stays neutral, while the darker pixel is
        // left exactly as it was.
        const QImage out = s.highlight_recovery_on_image(base, 1.0);
        QCOMPARE(out.pixel(0, 0), qRgb(114, 114, 114));
        QCOMPARE(out.pixel(1, 0), qRgb(100, 120, 130));
    }

    void drag_then_commit_is_one_step_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("fill light") << 0;
        QTest::newRow("straighten") << 1;
        QTest::newRow("tuning") << 2;
        QTest::newRow("highlight recovery") << 3;
    }
    void drag_then_commit_is_one_step() {
        QFETCH(int, kind);
        EditSession s = loaded(fixtures::pattern(30, 20));
        s.apply_auto_contrast();
        // The picture as it stood before the drag. Each preview and the final commit start from
        // it, so that slider positions replace one another and don't add up.
        const QImage base = s.preview().copy();
        // Four slider positions, scaled to each tool: 10 to 40 for fill light and tuning, 1 to 4
        // degrees for rotation, 0.1 to 0.4 for highlight recovery.
        for (int v = 10; v <= 40; v += 10) {
            s.set_live_preview(kind == 0   ? s.fill_light_on_image(base, v)
                        : kind == 1 ? s.rotate_on_image(base, v / 10.0)
                        : kind == 2 ? s.apply_tuning_on_image(base, seven(v, v, v, v, v, v, v))
                                    : s.highlight_recovery_on_image(base, v / 100.0));
        }
        if (kind == 0) QVERIFY(s.commit_fill_light(base, 40));
        if (kind == 1) QVERIFY(s.commit_rotate(base, 4.0));
        if (kind == 2) QVERIFY(s.commit_tuning(base, seven(40, 40, 40, 40, 40, 40, 40)));
        if (kind == 3) s.commit_highlight_recovery(base, 0.4);
        // One step is the auto contrast and the other the commit; the live previews in between
        // must add none.
        QCOMPARE(int(s.undo_stack().size()), 2);
        QVERIFY(!same_pixels(s.preview(), base));
        s.undo();
        // Undo has to return to `base`, not to the last live preview, which was the picture on
        // show when the commit came.
        QVERIFY(same_pixels(s.preview(), base));
    }

    // `changed` follows the values once their fractions are dropped, not the pixels: an unknown
    // key at 30 records a step though the picture stays the same. `stored` shows that the values
    // are kept, as whole numbers, even when no step is recorded.
    void tuning_commit_data() {
        QTest::addColumn<TuningValues>("values");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<TuningValues>("stored");
        QTest::addColumn<bool>("pixels_same");
        QTest::newRow("all zero") << seven(0, 0, 0, 0, 0, 0, 0) << false << seven(0, 0, 0, 0, 0, 0, 0) << true;
        QTest::newRow("empty") << TuningValues() << false << TuningValues() << true;
        QTest::newRow("fractions drop") << TuningValues{{"Exposure", 0.7}, {"Tint", -0.99}} << false
                                        << TuningValues{{"Exposure", 0}, {"Tint", 0}} << true;
        QTest::newRow("unknown key counts") << TuningValues{{"Vibrance", 30}, {"Exposure", 0}} << true
                                            << TuningValues{{"Vibrance", 30}, {"Exposure", 0}} << true;
        QTest::newRow("exposure") << TuningValues{{"Exposure", 100}} << true << TuningValues{{"Exposure", 100}}
                                  << false;
    }
    void tuning_commit() {
        QFETCH(TuningValues, values);
        QFETCH(bool, changed);
        QFETCH(TuningValues, stored);
        QFETCH(bool, pixels_same);
        const QImage base = fixtures::pattern(10, 6);
        EditSession s = loaded(base);
        QCOMPARE(s.commit_tuning(base, values), changed);
        QCOMPARE(int(s.undo_stack().size()), changed ? 1 : 0);
        QCOMPARE(s.tuning(), stored);
        QCOMPARE(same_pixels(s.preview(), base), pixels_same);
        if (changed) {
            s.undo();
            QVERIFY(same_pixels(s.preview(), base));
            QCOMPARE(s.tuning(), stored);  // undo leaves the committed values
        }
    }

    void tuning_keeps_insertion_order() {
        EditSession s = loaded(fixtures::pattern(4, 4));
        // An order that sorting would break: by name, Contrast would come first and Shadows last.
        // All values are zero, so this also relies on a commit without a change storing them.
        const TuningValues v{{"Shadows", 0}, {"Exposure", 0}, {"Contrast", 0}};
        s.commit_tuning(s.preview(), v);
        QCOMPARE(s.tuning().entries().front().first, QStringLiteral("Shadows"));
        QCOMPARE(s.tuning().entries().back().first, QStringLiteral("Contrast"));
    }

    void tuning_previews_data() {
        QTest::addColumn<TuningValues>("values");
        QTest::addColumn<QList<int>>("in");
        QTest::addColumn<QList<int>>("out");
        QTest::newRow("exposure +100") << TuningValues{{"Exposure", 100}} << QList<int>{100, 200}
                                       << QList<int>{150, 255};
        // The factor is 1 + 0.005 * value, so 300 gives 2.5 and turns 40 into 100. Limiting the
        // slider to 100 would give 60. Only the resulting pixel is capped, at 255.
        QTest::newRow("exposure 300 unclamped") << TuningValues{{"Exposure", 300}} << QList<int>{40, 200}
                                                << QList<int>{100, 255};
        QTest::newRow("exposure 0.7 skipped") << TuningValues{{"Exposure", 0.7}} << QList<int>{40, 200}
                                              << QList<int>{40, 200};
        // The lift shrinks as the level rises: 128 at black, 72 at 64, 32 at 128 and nothing at
        // 255.
        QTest::newRow("shadows +100") << TuningValues{{"Shadows", 100}} << QList<int>{0, 64, 128, 255}
                                      << QList<int>{128, 136, 160, 255};
        QTest::newRow("all zero") << seven(0, 0, 0, 0, 0, 0, 0) << QList<int>{3, 99} << QList<int>{3, 99};
    }
    void tuning_previews() {
        QFETCH(TuningValues, values);
        QFETCH(QList<int>, in);
        QFETCH(QList<int>, out);
        // Nothing is loaded on purpose, as the preview function works only on the image it is
        // given.
        EditSession s;
        QVERIFY(same_pixels(s.apply_tuning_on_image(fixtures::grey_levels(in), values), fixtures::grey_levels(out)));
    }

    void bad_values_leave_session_unchanged() {
        const QImage base = fixtures::pattern(6, 6);
        EditSession s = loaded(base);
        // The valid Exposure comes before the NaN, so a commit that stored or applied values one
        // by one would leave a trace. All values must be checked before the session is touched.
        const TuningValues bad{{"Exposure", 5}, {"Shadows", std::nan("")}};
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, s.commit_tuning(base, bad));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, s.commit_rotate(base, std::nan("")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, s.commit_fill_light(base, std::nan("")));
        QVERIFY(s.undo_stack().empty());
        QVERIFY(s.tuning().isEmpty());
        QVERIFY(same_pixels(s.preview(), base));
    }
};

MOREL_TEST_MAIN(TestEditSession)
#include "test_edit_session.moc"
