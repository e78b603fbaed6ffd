/*
 * Drives the resize, compress, convert and combined dialogs through their widgets and checks the
 * record each one hands back. A test builds a dialog, finds children by object name, text or
 * property, changes them and clicks OK or Cancel, without entering the modal loop. The result is
 * empty until OK fills it and stays empty after Cancel. The compress and combined dialogs share
 * their quality and option controls, so those tests run once for each. Labels, default values and
 * object names are part of what is checked, so renaming a widget breaks lookups here.
 */
#include "app/imagemgr/commands/dialogs/dialog_compress.h"
#include "app/imagemgr/commands/dialogs/dialog_convert.h"
#include "app/imagemgr/commands/dialogs/dialog_resize.h"
#include "app/imagemgr/commands/dialogs/dialog_resize_compress.h"
#include "support/test_env.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

using imagemgr::ops::ResizeMode;
using imagemgr::ops::ResizeSettings;

namespace {

// Clicks the real button, so the dialog's own accept and reject handling runs even though it was
// never shown. The dialog must contain a button box with that button, as neither lookup is checked
// for null.
void press(QDialog& d, QDialogButtonBox::StandardButton which) {
    d.findChild<QDialogButtonBox*>()->button(which)->click();
}

// Either dialog with the shared quality and options groups.
std::unique_ptr<QDialog> make_compress_dialog(bool resize_compress) {
    // Both are built with default arguments, so no image paths are given.
    if (resize_compress) return std::make_unique<ResizeCompressDialog>();
    return std::make_unique<CompressDialog>();
}

// Finds a child by type and object name. A wrong name aborts the whole test program with a
// message, so callers can use the pointer without a null check.
template <class T>
T* named(QWidget& d, const char* name) {
    T* w = d.findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no child named %s", name);
    return w;
}

// Returns the first child of the type whose text matches exactly, including double spaces and
// dashes, and aborts when there is none.
template <class T>
T* with_text(QWidget& d, const QString& text) {
    for (T* w : d.findChildren<T*>())
        if (w->text() == text) return w;
    qFatal("no child with text %s", qPrintable(text));
    return nullptr;
}

// The quality preset radios in display order.
QList<QRadioButton*> preset_radios(QWidget& d) {
    QList<QRadioButton*> radios;
    // Looks each label up in preset order, so index 1 is the second preset whatever order the
    // widgets were created in.
    for (const QualityPreset& p : CompressControls::PRESETS()) radios << with_text<QRadioButton>(d, p.label);
    return radios;
}

// The compress record that OK hands back from either dialog.
imagemgr::ops::CompressSettings ok_compress(QDialog& d) {
    // OK has to come first, because the result is empty before it. The dialog object outlives the
    // click, so tests can change a control and call this again for a fresh record.
    press(d, QDialogButtonBox::Ok);
    if (auto* rc = qobject_cast<ResizeCompressDialog*>(&d)) return rc->result_settings()->compress;
    // This cast is not checked: a dialog that is not the combined one must be a CompressDialog.
    return *qobject_cast<CompressDialog*>(&d)->result_settings();
}

// Matches the short label kept in a dynamic property, because the visible text also carries the
// extension and a description.
QRadioButton* format_radio(QWidget& d, const QString& label) {
    for (QRadioButton* r : d.findChildren<QRadioButton*>())
        if (r->property("fmt_label").toString() == label) return r;
    qFatal("no format %s", qPrintable(label));
    return nullptr;
}

// The label of the checked format, none when none is checked.
std::optional<QString> checked_format(QWidget& d) {
    // Stays empty if nothing is checked, which keeps "no selection" apart from a label. If several
    // radios were checked, the last one found would win.
    std::optional<QString> checked;
    for (QRadioButton* r : d.findChildren<QRadioButton*>())
        if (r->isChecked()) checked = r->property("fmt_label").toString();
    return checked;
}

}  // namespace

class TestBatchDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Resize Images ----

    void resize_start_and_ok() {
        ResizeDialog d;
        QVERIFY(!d.result_settings());
        QCOMPARE(d.windowTitle(), QString("Resize Images"));
        QVERIFY(d.rb_longest->isChecked());
        // The dialog is never shown, so isVisible() would be false for all panels. isVisibleTo()
        // asks whether a panel would appear once the dialog does.
        QVERIFY(d.pnl_longest->isVisibleTo(&d));
        QVERIFY(!d.pnl_exact->isVisibleTo(&d));
        QVERIFY(!d.pnl_percent->isVisibleTo(&d));
        press(d, QDialogButtonBox::Ok);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const ResizeSettings s = *d.result_settings();
        QCOMPARE(s.mode, ResizeMode::LONGEST_SIDE);
        // The order is longest side, width, height, percent. Values of the inactive modes are
        // returned too.
        QCOMPARE(QList<int>({s.longest_side_px, s.width_px, s.height_px, s.percent}), QList<int>({1600, 1600, 1200, 50}));
        QVERIFY(s.keep_aspect_in_exact);
    }

    void resize_clamped_defaults_data() {
        QTest::addColumn<int>("longest");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QList<int>>("shown");
        // Each value moves to the nearest end of its range: 10 becomes 50 for the longest side,
        // and 0 becomes 1 for width and percent.
        QTest::newRow("below") << 10 << 0 << 0 << QList<int>{50, 1, 1};
        QTest::newRow("above") << 30000 << 30000 << 1000 << QList<int>{20000, 20000, 500};
    }

    void resize_clamped_defaults() {
        QFETCH(int, longest);
        QFETCH(int, width);
        QFETCH(int, percent);
        QFETCH(QList<int>, shown);
        ResizeSettings in;
        // Mode and aspect flag differ from the start values seen in the previous test, so a dialog
        // that ignored the given record would be caught.
        in.mode = ResizeMode::EXACT;
        in.longest_side_px = longest;
        in.width_px = width;
        in.percent = percent;
        in.keep_aspect_in_exact = false;
        ResizeDialog d(nullptr, in);
        QVERIFY(d.rb_exact->isChecked());
        QVERIFY(d.pnl_exact->isVisibleTo(&d) && !d.pnl_longest->isVisibleTo(&d));
        QVERIFY(!d.chk_keep_aspect->isChecked());
        // Clamping applies to all fields, also to those on panels hidden by the exact mode.
        QCOMPARE(QList<int>({d.sp_longest->value(), d.sp_w->value(), d.sp_pct->value()}), shown);
        press(d, QDialogButtonBox::Ok);
        // OK returns what the boxes show, so an input of 1000 percent comes back as 500.
        QCOMPARE(d.result_settings()->percent, shown[2]);
        QCOMPARE(in.percent, percent);  // the defaults record is left alone
    }

    void resize_mode_switch_keeps_values() {
        ResizeDialog d;
        // Set while its panel is showing; the value must survive the mode switches and still be in
        // the record, although percent is the mode returned.
        d.sp_longest->setValue(2000);
        d.rb_percent->click();
        QVERIFY(d.pnl_percent->isVisibleTo(&d) && !d.pnl_longest->isVisibleTo(&d));
        d.rb_exact->click();
        QVERIFY(d.pnl_exact->isVisibleTo(&d) && !d.pnl_percent->isVisibleTo(&d));
        d.rb_percent->click();
        press(d, QDialogButtonBox::Ok);
        QCOMPARE(d.result_settings()->mode, ResizeMode::PERCENT);
        QCOMPARE(d.result_settings()->longest_side_px, 2000);
    }

    void cancel_gives_none() {
        ResizeDialog r;
        // The value is changed before Cancel, to show that edits are dropped and not handed back.
        r.sp_longest->setValue(3000);
        press(r, QDialogButtonBox::Cancel);
        QCOMPARE(r.result(), int(QDialog::Rejected));
        QVERIFY(!r.result_settings());
        CompressDialog c(nullptr, {"/a/x.jpg"});
        press(c, QDialogButtonBox::Cancel);
        QVERIFY(!c.result_settings());
        ConvertDialog v;
        // WebP is the preselected format, so choosing another one makes sure that neither the
        // default nor the new choice leaks through Cancel.
        format_radio(v, "GIF")->click();
        press(v, QDialogButtonBox::Cancel);
        QVERIFY(!v.result_format());
        ResizeCompressDialog rc;
        press(rc, QDialogButtonBox::Cancel);
        QVERIFY(!rc.result_settings());
    }

    // ---- Compress Images ----

    void compress_header_and_preview_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("preview");
        QTest::newRow("none") << QStringList{} << "compressed" << "<b>0 images selected.</b>"
                              << "(no images selected)";
        // Blanks around the folder name are trimmed before it is used, so "  web  " gives
        // /p/a/web/.
        QTest::newRow("one") << QStringList{"/p/a/x.jpg"} << "  web  " << "<b>1 image selected.</b>"
                             << "→  /p/a/web/";
        // Four files lie in three folders. The preview lists each folder once and sorted, whatever
        // the file order, and an empty name falls back to "compressed".
        QTest::newRow("three folders") << QStringList{"/p/c/1.jpg", "/p/a/2.jpg", "/p/b/3.jpg", "/p/a/4.jpg"}
                                       << "" << "<b>4 images selected.</b>"
                                       << "→  /p/a/compressed/\n→  /p/b/compressed/\n→  /p/c/compressed/";
        // At most three folders are spelled out and the rest are counted: five folders give a, b,
        // c and "2 more".
        QTest::newRow("five folders") << QStringList{"/e/1.jpg", "/d/1.jpg", "/c/1.jpg", "/b/1.jpg", "/a/1.jpg"}
                                      << "out" << "<b>5 images selected.</b>"
                                      << "→  /a/out/\n→  /b/out/\n→  /c/out/\n   … and 2 more folder(s)";
        // A dot would mean the source folder itself, and a separator a nested path. Both are
        // replaced by the default name.
        QTest::newRow("dot") << QStringList{"/p/x.jpg"} << "." << "<b>1 image selected.</b>" << "→  /p/compressed/";
        QTest::newRow("separator") << QStringList{"/p/x.jpg"} << "a/b" << "<b>1 image selected.</b>"
                                   << "→  /p/compressed/";
    }

    void compress_header_and_preview() {
        QFETCH(QStringList, paths);
        QFETCH(QString, name);
        QFETCH(QString, count);
        QFETCH(QString, preview);
        CompressDialog d(nullptr, paths);
        // Child lookup follows creation order, so the header must remain the first label in the
        // dialog.
        QVERIFY(d.findChildren<QLabel*>().first()->text().startsWith(count + "  Compression reduces"));
        // Setting the text must refresh the preview at once, as it is read on the next line
        // without another step.
        named<QLineEdit>(d, "txt_subfolder")->setText(name);
        QCOMPARE(named<QLabel>(d, "lbl_preview")->text(), preview);
        press(d, QDialogButtonBox::Ok);
        // The expected name is derived from the preview, so the record has to agree with what the
        // user was shown. For "." the preview ends in compressed/ and the name is "compressed";
        // for "  web  " it is "web".
        const QString expected_name = preview.contains("compressed/") ? "compressed" : name.trimmed();
        QCOMPARE(d.result_settings()->subfolder_name, expected_name);
    }

    void compress_ok_at_once() {
        CompressDialog d(nullptr, {"/a/x.jpg"});
        // Index 1 is the preset with quality 85, which matches the quality returned below.
        QVERIFY(preset_radios(d)[1]->isChecked());
        QVERIFY(!named<QWidget>(d, "custom_row")->isVisibleTo(&d));
        QVERIFY(!named<QSpinBox>(d, "sp_limit_px")->isEnabled());
        QVERIFY(!named<QWidget>(d, "png_jpeg_row")->isVisibleTo(&d));
        QCOMPARE(named<QLineEdit>(d, "txt_subfolder")->maxLength(), 80);
        press(d, QDialogButtonBox::Ok);
        const auto s = *d.result_settings();
        QCOMPARE(s.quality, 85);
        QCOMPARE(s.subfolder_name, QString("compressed"));
        QVERIFY(!s.strip_metadata && !s.convert_png_to_jpeg);
        QCOMPARE(s.png_to_jpeg_quality, 85);
        // 0 stands for no limit; it is what the record holds while the limit box is unticked.
        QCOMPARE(s.limit_longest_side, 0);
    }

    void presets_and_slider_memory_data() {
        QTest::addColumn<bool>("resize_compress");
        QTest::newRow("Compress Images") << false;
        QTest::newRow("Resize & Compress") << true;
    }

    void presets_and_slider_memory() {
        QFETCH(bool, resize_compress);
        const std::unique_ptr<QDialog> owner = make_compress_dialog(resize_compress);
        QDialog& d = *owner;
        const QStringList labels{"Maximum  (quality 95 — minimal reduction)", "High     (quality 85 — good balance)",
                                 "Standard (quality 75 — noticeably smaller)",
                                 "Small    (quality 65 — significant reduction)",
                                 "Minimum  (quality 55 — smallest file)", "Custom…"};
        // Collects the radios in creation order instead of going through `preset_radios`, so the
        // order on screen is tested as well. The filter on preset labels is needed because the
        // combined dialog also has radios for the resize mode.
        QList<QRadioButton*> radios;
        for (QRadioButton* r : d.findChildren<QRadioButton*>())
            if (CompressControls::PRESETS().end() !=
                std::find_if(CompressControls::PRESETS().begin(), CompressControls::PRESETS().end(),
                             [r](const QualityPreset& p) { return p.label == r->text(); }))
                radios << r;
        // Checked before the loop, so a missing radio ends the test here and not with an index out
        // of range.
        QCOMPARE(radios.size(), 6);
        for (int i = 0; i < 6; ++i) QCOMPARE(radios[i]->text(), labels[i]);
        auto* custom_row = named<QWidget>(d, "custom_row");
        auto* sld_quality = named<QSlider>(d, "sld_quality");
        auto* lbl_quality_val = named<QLabel>(d, "lbl_quality_val");
        radios[4]->click();
        QCOMPARE(ok_compress(d).quality, 55);
        radios[0]->click();
        QCOMPARE(ok_compress(d).quality, 95);
        radios[5]->click();
        QVERIFY(custom_row->isVisibleTo(&d));
        // The label next to the slider has to follow it, and from here on 72 is the value the
        // slider must remember.
        sld_quality->setValue(72);
        QCOMPARE(lbl_quality_val->text(), QString("72"));
        QCOMPARE(ok_compress(d).quality, 72);
        // A fixed preset hides the custom row and supplies its own quality, 65, but leaves the
        // slider untouched. Going back to Custom therefore yields 72 again.
        radios[3]->click();
        QVERIFY(!custom_row->isVisibleTo(&d));
        QCOMPARE(ok_compress(d).quality, 65);
        radios[5]->click();
        QCOMPARE(ok_compress(d).quality, 72);
        // The slider itself limits its range to 55..95, so 10 is shown as 55 and 200 as 95.
        sld_quality->setValue(10);
        QCOMPARE(lbl_quality_val->text(), QString("55"));
        sld_quality->setValue(200);
        QCOMPARE(lbl_quality_val->text(), QString("95"));
    }

    // QtTest finds rows by the name of the test plus `_data`, so the shared rows need this
    // forwarding function.
    void limit_and_png_rows_data() { presets_and_slider_memory_data(); }

    void limit_and_png_rows() {
        QFETCH(bool, resize_compress);
        const std::unique_ptr<QDialog> owner = make_compress_dialog(resize_compress);
        QDialog& d = *owner;
        auto* chk_limit_side = with_text<QCheckBox>(d, "Limit longest side to");
        auto* sp_limit_px = named<QSpinBox>(d, "sp_limit_px");
        auto* sp_png_jpeg_q = named<QSpinBox>(d, "sp_png_jpeg_q");
        auto* chk_png_to_jpeg =
            with_text<QCheckBox>(d, "Convert PNG photos to JPEG  (loses transparency — use only for photos)");
        auto* chk_strip_meta = with_text<QCheckBox>(d, "Strip metadata (EXIF, GPS, copyright info)");
        chk_limit_side->setChecked(true);
        QVERIFY(sp_limit_px->isEnabled());
        sp_limit_px->setValue(3000);
        QCOMPARE(ok_compress(d).limit_longest_side, 3000);
        chk_limit_side->setChecked(false);
        // Unticking returns 0 while the box keeps 3000, so ticking it again would bring the old
        // number back. The check below guards that half.
        QCOMPARE(ok_compress(d).limit_longest_side, 0);
        QCOMPARE(sp_limit_px->value(), 3000);
        sp_png_jpeg_q->setValue(60);
        QCOMPARE(ok_compress(d).png_to_jpeg_quality, 60);  // also with the box unticked
        chk_png_to_jpeg->setChecked(true);
        // The row with the JPEG quality appears only once conversion is ticked; in the compress
        // dialog it starts hidden.
        QVERIFY(named<QWidget>(d, "png_jpeg_row")->isVisibleTo(&d));
        QVERIFY(ok_compress(d).convert_png_to_jpeg);
        chk_strip_meta->setChecked(true);
        QVERIFY(ok_compress(d).strip_metadata);
    }

    // ---- Convert Format ----

    void convert_preselection_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("checked");
        QTest::newRow("TIFF") << "TIFF" << "TIFF";
        // The name must match exactly. Another case, a trailing blank or an empty string selects
        // WebP and is not an error.
        QTest::newRow("lower case") << "tiff" << "WebP";
        QTest::newRow("trailing blank") << "PNG " << "WebP";
        QTest::newRow("empty") << "" << "WebP";
    }

    void convert_preselection() {
        QFETCH(QString, given);
        QFETCH(QString, checked);
        ConvertDialog d(nullptr, given);
        // If no radio is checked this compares an empty string, which matches none of the rows, so
        // a dialog without a selection fails.
        QCOMPARE(checked_format(d).value_or(QString()), checked);
        // At least 400 px, and every format's whole description fits.
        d.show();
        QVERIFY(d.width() >= 400);
        for (QRadioButton* radio : d.findChildren<QRadioButton*>())
            QVERIFY2(radio->width() >= radio->sizeHint().width(), qPrintable(radio->text()));
    }

    void convert_texts_and_ok() {
        ConvertDialog d;
        QStringList texts;
        // The texts are gathered in the dialog's published order, so the comparison covers both
        // the order and the wording.
        for (const QString& label : ConvertDialog::FORMAT_ORDER()) {
            texts << format_radio(d, label)->text();
        }
        QCOMPARE(texts, (QStringList{"JPEG  (.jpg)  — lossy, smallest size, best for photos",
                                     "PNG   (.png)  — lossless, transparency support",
                                     "WebP  (.webp) — modern, excellent compression (lossy)",
                                     "BMP   (.bmp)  — uncompressed, Windows legacy",
                                     "TIFF  (.tiff) — lossless LZW, archival / print",
                                     "GIF   (.gif)  — palette-based, 8-bit colour"}));
        format_radio(d, "GIF")->click();
        // The second click must not clear the choice: a checked radio in an exclusive group stays
        // checked.
        format_radio(d, "GIF")->click();
        QVERIFY(format_radio(d, "GIF")->isChecked() && !format_radio(d, "WebP")->isChecked());
        press(d, QDialogButtonBox::Ok);
        // The result is the format value, not the label on the radio.
        QCOMPARE(*d.result_format(), image_io::Format::GIF);
    }

    // ---- Resize & Compress ----

    void resize_compress_start_and_ok() {
        ResizeCompressDialog d(nullptr, {"/a.jpg"});
        QVERIFY(d.findChildren<QLabel*>().first()->text().startsWith("<b>1 image selected.</b>  Images are processed"));
        QVERIFY(named<QWidget>(d, "pnl_longest")->isVisibleTo(&d));
        QVERIFY(!named<QWidget>(d, "pnl_exact")->isVisibleTo(&d) && !named<QWidget>(d, "pnl_percent")->isVisibleTo(&d));
        QVERIFY(with_text<QRadioButton>(d, "Longest side (pixels)")->isChecked());
        // The lookup aborts when the text is missing, so this only confirms that the option
        // exists; it is not checked for being selected.
        QVERIFY(with_text<QRadioButton>(d, "Exact width / height (pixels)"));
        press(d, QDialogButtonBox::Ok);
        const auto s = *d.result_settings();
        QVERIFY(s.resize_enabled);
        QCOMPARE(s.resize.mode, ResizeMode::LONGEST_SIDE);
        QCOMPARE(QList<int>({s.resize.longest_side_px, s.resize.width_px, s.resize.height_px, s.resize.percent}),
                 QList<int>({1600, 1600, 1200, 50}));
        QVERIFY(s.resize.keep_aspect_in_exact);
        QCOMPARE(s.compress.quality, 85);
        // Unlike the compress dialog, which returns "compressed", this one leaves the subfolder
        // name empty.
        QCOMPARE(s.compress.subfolder_name, QString());
        QCOMPARE(s.compress.limit_longest_side, 0);
        QCOMPARE(s.compress.png_to_jpeg_quality, 85);
    }

    void resize_compress_unchecked_and_modes() {
        ResizeCompressDialog d;
        auto* pnl_longest = named<QWidget>(d, "pnl_longest");
        auto* pnl_exact = named<QWidget>(d, "pnl_exact");
        auto* pnl_percent = named<QWidget>(d, "pnl_percent");
        with_text<QRadioButton>(d, "Exact width / height (pixels)")->click();
        QVERIFY(pnl_exact->isVisibleTo(&d) && !pnl_longest->isVisibleTo(&d));
        // Taken from the panel, not from the dialog, so the other spin boxes do not mix in. The
        // index relies on creation order.
        const QList<QSpinBox*> exact_boxes = pnl_exact->findChildren<QSpinBox*>();
        QCOMPARE(exact_boxes.size(), 2);  // width, then height
        exact_boxes[0]->setValue(800);
        exact_boxes[1]->setValue(600);
        with_text<QRadioButton>(d, "Percentage (%)")->click();
        QVERIFY(pnl_percent->isVisibleTo(&d) && !pnl_exact->isVisibleTo(&d));
        // Switching resizing off hides the whole body but resets nothing. The record still carries
        // the percent mode and the 800 x 600 entered earlier, and `resize_enabled` alone tells a
        // caller to ignore them.
        with_text<QCheckBox>(d, "Resize images")->setChecked(false);
        QVERIFY(!named<QWidget>(d, "resize_body")->isVisibleTo(&d));
        press(d, QDialogButtonBox::Ok);
        const auto s = *d.result_settings();
        QVERIFY(!s.resize_enabled);
        QCOMPARE(s.resize.mode, ResizeMode::PERCENT);
        QCOMPARE(s.resize.width_px, 800);
        QCOMPARE(s.resize.height_px, 600);
    }
};

MOREL_TEST_MAIN(TestBatchDialogs)
#include "test_batch_dialogs.moc"
