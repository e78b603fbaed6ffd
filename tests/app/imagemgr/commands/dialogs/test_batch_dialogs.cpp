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

void press(QDialog& d, QDialogButtonBox::StandardButton which) {
    d.findChild<QDialogButtonBox*>()->button(which)->click();
}

// Either dialog with the shared quality and options groups.
CompressControls* make_compress_dialog(bool resize_compress, std::unique_ptr<QDialog>& owner) {
    if (resize_compress) {
        auto* d = new ResizeCompressDialog;
        owner.reset(d);
        return d;
    }
    auto* d = new CompressDialog;
    owner.reset(d);
    return d;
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
        QVERIFY(d.pnl_longest->isVisibleTo(&d));
        QVERIFY(!d.pnl_exact->isVisibleTo(&d));
        QVERIFY(!d.pnl_percent->isVisibleTo(&d));
        press(d, QDialogButtonBox::Ok);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const ResizeSettings s = *d.result_settings();
        QCOMPARE(s.mode, ResizeMode::LONGEST_SIDE);
        QCOMPARE(QList<int>({s.longest_side_px, s.width_px, s.height_px, s.percent}), QList<int>({1600, 1600, 1200, 50}));
        QVERIFY(s.keep_aspect_in_exact);
    }

    void resize_clamped_defaults_data() {
        QTest::addColumn<int>("longest");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("below") << 10 << 0 << 0 << QList<int>{50, 1, 1};
        QTest::newRow("above") << 30000 << 30000 << 1000 << QList<int>{20000, 20000, 500};
    }

    void resize_clamped_defaults() {
        QFETCH(int, longest);
        QFETCH(int, width);
        QFETCH(int, percent);
        QFETCH(QList<int>, shown);
        ResizeSettings in;
        in.mode = ResizeMode::EXACT;
        in.longest_side_px = longest;
        in.width_px = width;
        in.percent = percent;
        in.keep_aspect_in_exact = false;
        ResizeDialog d(nullptr, in);
        QVERIFY(d.rb_exact->isChecked());
        QVERIFY(d.pnl_exact->isVisibleTo(&d) && !d.pnl_longest->isVisibleTo(&d));
        QVERIFY(!d.chk_keep_aspect->isChecked());
        QCOMPARE(QList<int>({d.sp_longest->value(), d.sp_w->value(), d.sp_pct->value()}), shown);
        press(d, QDialogButtonBox::Ok);
        QCOMPARE(d.result_settings()->percent, shown[2]);
        QCOMPARE(in.percent, percent);  // the defaults record is left alone
    }

    void resize_mode_switch_keeps_values() {
        ResizeDialog d;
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
        r.sp_longest->setValue(3000);
        press(r, QDialogButtonBox::Cancel);
        QCOMPARE(r.result(), int(QDialog::Rejected));
        QVERIFY(!r.result_settings());
        CompressDialog c(nullptr, {"/a/x.jpg"});
        press(c, QDialogButtonBox::Cancel);
        QVERIFY(!c.result_settings());
        ConvertDialog v;
        v._buttons["GIF"]->click();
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
        QTest::newRow("one") << QStringList{"/p/a/x.jpg"} << "  web  " << "<b>1 image selected.</b>"
                             << "→  /p/a/web/";
        QTest::newRow("three folders") << QStringList{"/p/c/1.jpg", "/p/a/2.jpg", "/p/b/3.jpg", "/p/a/4.jpg"}
                                       << "" << "<b>4 images selected.</b>"
                                       << "→  /p/a/compressed/\n→  /p/b/compressed/\n→  /p/c/compressed/";
        QTest::newRow("five folders") << QStringList{"/e/1.jpg", "/d/1.jpg", "/c/1.jpg", "/b/1.jpg", "/a/1.jpg"}
                                      << "out" << "<b>5 images selected.</b>"
                                      << "→  /a/out/\n→  /b/out/\n→  /c/out/\n   … and 2 more folder(s)";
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
        QVERIFY(d.findChildren<QLabel*>().first()->text().startsWith(count + "  Compression reduces"));
        d._txt_subfolder->setText(name);
        QCOMPARE(d._lbl_preview->text(), preview);
        press(d, QDialogButtonBox::Ok);
        const QString expected_name = preview.contains("compressed/") ? "compressed" : name.trimmed();
        QCOMPARE(d.result_settings()->subfolder_name, expected_name);
    }

    void compress_ok_at_once() {
        CompressDialog d(nullptr, {"/a/x.jpg"});
        QCOMPARE(d._preset_group->checkedId(), 1);
        QVERIFY(!d._custom_row->isVisibleTo(&d));
        QVERIFY(!d._sp_limit_px->isEnabled());
        QVERIFY(!d._png_jpeg_row->isVisibleTo(&d));
        QCOMPARE(d._txt_subfolder->maxLength(), 80);
        press(d, QDialogButtonBox::Ok);
        const auto s = *d.result_settings();
        QCOMPARE(s.quality, 85);
        QCOMPARE(s.subfolder_name, QString("compressed"));
        QVERIFY(!s.strip_metadata && !s.convert_png_to_jpeg);
        QCOMPARE(s.png_to_jpeg_quality, 85);
        QCOMPARE(s.limit_longest_side, 0);
    }

    void presets_and_slider_memory_data() {
        QTest::addColumn<bool>("resize_compress");
        QTest::newRow("Compress Images") << false;
        QTest::newRow("Resize & Compress") << true;
    }

    void presets_and_slider_memory() {
        QFETCH(bool, resize_compress);
        std::unique_ptr<QDialog> owner;
        CompressControls* c = make_compress_dialog(resize_compress, owner);
        const QStringList labels{"Maximum  (quality 95 — minimal reduction)", "High     (quality 85 — good balance)",
                                 "Standard (quality 75 — noticeably smaller)",
                                 "Small    (quality 65 — significant reduction)",
                                 "Minimum  (quality 55 — smallest file)", "Custom…"};
        for (int i = 0; i < 6; ++i) QCOMPARE(c->_preset_radios[i]->text(), labels[i]);
        c->_preset_radios[4]->click();
        QCOMPARE(c->_get_quality(), 55);
        c->_preset_radios[0]->click();
        QCOMPARE(c->_get_quality(), 95);
        c->_preset_radios[5]->click();
        QVERIFY(c->_custom_row->isVisibleTo(owner.get()));
        c->_sld_quality->setValue(72);
        QCOMPARE(c->_lbl_quality_val->text(), QString("72"));
        QCOMPARE(c->_get_quality(), 72);
        c->_preset_radios[3]->click();
        QVERIFY(!c->_custom_row->isVisibleTo(owner.get()));
        QCOMPARE(c->_get_quality(), 65);
        c->_preset_radios[5]->click();
        QCOMPARE(c->_get_quality(), 72);
        c->_sld_quality->setValue(10);
        QCOMPARE(c->_lbl_quality_val->text(), QString("55"));
        c->_sld_quality->setValue(200);
        QCOMPARE(c->_lbl_quality_val->text(), QString("95"));
    }

    void limit_and_png_rows_data() { presets_and_slider_memory_data(); }

    void limit_and_png_rows() {
        QFETCH(bool, resize_compress);
        std::unique_ptr<QDialog> owner;
        CompressControls* c = make_compress_dialog(resize_compress, owner);
        c->_chk_limit_side->setChecked(true);
        QVERIFY(c->_sp_limit_px->isEnabled());
        c->_sp_limit_px->setValue(3000);
        QCOMPARE(c->_compress_settings({}).limit_longest_side, 3000);
        c->_chk_limit_side->setChecked(false);
        QCOMPARE(c->_compress_settings({}).limit_longest_side, 0);
        QCOMPARE(c->_sp_limit_px->value(), 3000);
        c->_sp_png_jpeg_q->setValue(60);
        QCOMPARE(c->_compress_settings({}).png_to_jpeg_quality, 60);  // also with the box unticked
        c->_chk_png_to_jpeg->setChecked(true);
        QVERIFY(c->_png_jpeg_row->isVisibleTo(owner.get()));
        QVERIFY(c->_compress_settings({}).convert_png_to_jpeg);
        c->_chk_strip_meta->setChecked(true);
        QVERIFY(c->_compress_settings({}).strip_metadata);
    }

    // ---- Convert Format ----

    void convert_preselection_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("checked");
        QTest::newRow("TIFF") << "TIFF" << "TIFF";
        QTest::newRow("lower case") << "tiff" << "WebP";
        QTest::newRow("trailing blank") << "PNG " << "WebP";
        QTest::newRow("empty") << "" << "WebP";
    }

    void convert_preselection() {
        QFETCH(QString, given);
        QFETCH(QString, checked);
        ConvertDialog d(nullptr, given);
        QCOMPARE(*d._get_checked_label(), checked);
        // At least 400 px, and every format's whole description fits.
        d.show();
        QVERIFY(d.width() >= 400);
        for (QRadioButton* radio : d.findChildren<QRadioButton*>())
            QVERIFY2(radio->width() >= radio->sizeHint().width(), qPrintable(radio->text()));
    }

    void convert_texts_and_ok() {
        ConvertDialog d;
        QStringList texts;
        for (const QString& label : ConvertDialog::FORMAT_ORDER()) {
            texts << d._buttons[label]->text();
            QCOMPARE(d._buttons[label]->property("fmt_label").toString(), label);
        }
        QCOMPARE(texts, (QStringList{"JPEG  (.jpg)  — lossy, smallest size, best for photos",
                                     "PNG   (.png)  — lossless, transparency support",
                                     "WebP  (.webp) — modern, excellent compression (lossy)",
                                     "BMP   (.bmp)  — uncompressed, Windows legacy",
                                     "TIFF  (.tiff) — lossless LZW, archival / print",
                                     "GIF   (.gif)  — palette-based, 8-bit colour"}));
        d._buttons["GIF"]->click();
        d._buttons["GIF"]->click();
        QVERIFY(d._buttons["GIF"]->isChecked() && !d._buttons["WebP"]->isChecked());
        press(d, QDialogButtonBox::Ok);
        QCOMPARE(*d.result_format(), QString("GIF"));
    }

    // ---- Resize & Compress ----

    void resize_compress_start_and_ok() {
        ResizeCompressDialog d(nullptr, {"/a.jpg"});
        QVERIFY(d.findChildren<QLabel*>().first()->text().startsWith("<b>1 image selected.</b>  Images are processed"));
        QVERIFY(d._pnl_longest->isVisibleTo(&d));
        QVERIFY(!d._pnl_exact->isVisibleTo(&d) && !d._pnl_percent->isVisibleTo(&d));
        QCOMPARE(d._rb_exact->text(), QString("Exact width / height (pixels)"));
        press(d, QDialogButtonBox::Ok);
        const auto s = *d.result_settings();
        QVERIFY(s.resize_enabled);
        QCOMPARE(s.resize.mode, ResizeMode::LONGEST_SIDE);
        QCOMPARE(QList<int>({s.resize.longest_side_px, s.resize.width_px, s.resize.height_px, s.resize.percent}),
                 QList<int>({1600, 1600, 1200, 50}));
        QVERIFY(s.resize.keep_aspect_in_exact);
        QCOMPARE(s.compress.quality, 85);
        QCOMPARE(s.compress.subfolder_name, QString());
        QCOMPARE(s.compress.limit_longest_side, 0);
        QCOMPARE(s.compress.png_to_jpeg_quality, 85);
    }

    void resize_compress_unchecked_and_modes() {
        ResizeCompressDialog d;
        d._rb_exact->click();
        QVERIFY(d._pnl_exact->isVisibleTo(&d) && !d._pnl_longest->isVisibleTo(&d));
        d._sp_w->setValue(800);
        d._sp_h->setValue(600);
        d._rb_percent->click();
        QVERIFY(d._pnl_percent->isVisibleTo(&d) && !d._pnl_exact->isVisibleTo(&d));
        d._chk_resize->setChecked(false);
        QVERIFY(!d._resize_body->isVisibleTo(&d));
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
