/*
 * Drives the tools panel through its real widgets and listens to its signals, as the viewer would.
 * Buttons, sliders and the crop box are moved by click, wheel, key action or setValue, and spies
 * or recorders then show which signals came, in what order and with what values. Small slider
 * values snap to 0, and a move by wheel or key stays open until another control or
 * finish_slider_move ends it. One test goes on into a PhotoViewer to compare saved and shown
 * pixels. Each test builds its own panel, so no slider position carries over.
 */
#include "app/imagemgr/viewer/viewer_tools_panel.h"
#include "app/imagemgr/viewer/photo_viewer.h"
#include "../image_fixtures.h"
#include "app/ui/ui_main_helpers/tooltips.h"
#include "support/test_env.h"

#include <QGraphicsPixmapItem>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QToolButton>

using tooltips::TOOLTIPS;

namespace {

// The exact sheet a button wears while it flashes; the recorder compares it letter for letter.
const QString kFlash = QStringLiteral("QPushButton{background:#cfe8ff; color:#0d2a4a;}");

// Starting at methodOffset leaves out the signals inherited from QWidget and QObject. moc lists
// signals in the order of their declaration, so the result follows the header.
QStringList own_signals(const QMetaObject* mo) {
    QStringList out;
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
        if (mo->method(i).methodType() == QMetaMethod::Signal) out << QString::fromLatin1(mo->method(i).name());
    return out;
}

// Three sliders have short names used only in these tests; the others go by the panel's own names,
// such as "Tint", in exact spelling. An unknown name gives null, and the callers use the result
// directly.
QSlider* slider_by_name(ViewerToolsPanel& p, const QString& which) {
    if (which == "fill") return p.fill_slider;
    if (which == "straight") return p.straight_slider;
    if (which == "highlight") return p.highlight_slider;
    for (const auto& [n, s] : p.tune_sliders())
        if (n == which) return s;
    return nullptr;
}

// One notch of the mouse wheel over the middle of `w`.
void wheel(QWidget* w, int notches = 1) {
    // Qt counts 120 units to a notch. sendEvent delivers at once, so the slider has moved and its
    // signals have been sent when this returns.
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    for (int i = 0; i < notches; ++i) {
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &e);
    }
}

// The whole window is grabbed and not the button alone, so the colour is the one seen with all
// sheets applied. The spot lies 8 pixels in from the right edge, clear of a centred caption.
QColor button_pixel(QPushButton* b) {
    QWidget* top = b->window();
    return top->grab().toImage().pixelColor(b->mapTo(top, QPoint(b->width() - 8, b->height() / 2)));
}

}  // namespace

// Records a button's own sheet each time its slot runs.
class SheetRecorder : public QObject {
    Q_OBJECT
public:
    // The button to watch; it has to be set before the signal is sent, as record reads it without
    // a check.
    QPushButton* probe = nullptr;
    QStringList seen;
public Q_SLOTS:
    // A real slot and not a lambda, because the test looks both ends up by name and connects them
    // as QMetaMethods. One entry is added for each call, so the length of seen also counts the
    // signals.
    void record() { seen << probe->styleSheet(); }
};

class TestViewerToolsPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The whole list is compared, so a signal added, renamed or moved in the header needs the same
    // change here.
    void signals_in_declaration_order() {
        const QStringList expected = {
            "autoEnhance",      "autoContrast",     "autoColor",         "sharpenLight",         "toBlackAndWhite",
            "toSepia",          "fillLightPressed", "fillLightChanged",  "fillLightReleased",    "straightenPressed",
            "straightenChanged", "straightenReleased", "straightenReset", "tunePressed",         "tuneChanged",
            "tuneReleased",     "tuneResetAll",     "cropStart",         "cropApply",            "cropCancel",
            "cropPresetChanged", "textApply",       "rotateLeft",        "rotateRight",          "flipH",
            "flipV",            "deblurLight",      "denoiseLight",      "upscale2x",            "removeBG",
            "noiseDetectRequested", "applyClicked", "cancelClicked",     "undoClicked",          "autoLevels",
            "autoWhiteBalance", "highlightRecoveryChanged", "highlightRecoveryReleased"};
        QCOMPARE(expected.size(), 38);
        QCOMPARE(own_signals(&ViewerToolsPanel::staticMetaObject), expected);
    }

    void start_state() {
        ViewerToolsPanel p;
        QCOMPARE(p.tabs->count(), 4);
        QCOMPARE(p.tabs->tabText(0), "Basic Fixes");
        QCOMPARE(p.tabs->tabText(1), "Tuning");
        QCOMPARE(p.tabs->tabText(2), "Tools");
        QCOMPARE(p.tabs->tabText(3), "AI");
        QCOMPARE(p.tabs->currentIndex(), 0);
        QVERIFY(p.tabs->documentMode());
        for (int i = 0; i < 4; ++i) {
            auto* sa = qobject_cast<QScrollArea*>(p.tabs->widget(i));
            QVERIFY(sa);
            QCOMPARE(sa->frameShape(), QFrame::NoFrame);
            QCOMPARE(sa->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(sa->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QVERIFY(sa->widgetResizable());
        }
        // With no picture edited there is nothing to apply, cancel or undo, so the bottom bar
        // starts disabled.
        QVERIFY(!p.btn_apply->isEnabled() && !p.btn_cancel->isEnabled() && !p.btn_undo->isEnabled());
        QVERIFY(p.btn_apply->y() < p.btn_cancel->y() || !p.isVisible());
        QCOMPARE(p.lbl_crop_size->text(), QStringLiteral("Crop: —"));
        QCOMPARE(p.cbo_crop->currentText(), "Free");
        QCOMPARE(p.cbo_crop->count(), 4);
        QVERIFY(p.txt_watermark->text().isEmpty());
        QVERIFY(p.btn_crop_start->isEnabled());
        // Starting a crop is possible from the outset, while apply and cancel wait for
        // set_crop_active(true).
        QVERIFY(!p.btn_crop_apply->isEnabled() && !p.btn_crop_cancel->isEnabled());
        QCOMPARE(p.lbl_noise_level->text(), QStringLiteral("—"));
        QVERIFY(p.minimumWidth() >= 320);
        QCOMPARE(p.lbl_fill->text(), "Fill Light: 0");
        QCOMPARE(p.lbl_highlight->text(), "Highlight Recovery: 0");
        QCOMPARE(p.lbl_straight->text(), "Straighten: 0");
        for (const auto& [name, label] : p.tune_labels()) QCOMPARE(label->text(), name + ": 0");
        QVERIFY(!p.remove_bg_save_white_enabled());
        // No button carries a sheet of its own.
        for (QPushButton* b : p.findChildren<QPushButton*>()) QVERIFY2(b->styleSheet().isEmpty(), qPrintable(b->text()));
    }

    void tooltips_set() {
        ViewerToolsPanel p;
        // These texts are read from the shared table, so rewording them there needs no change
        // here. The checks further down pin words directly.
        QCOMPARE(p.btn_apply->toolTip(), TOOLTIPS.at(u"im_tools_apply"));
        QCOMPARE(p.btn_bw->toolTip(), TOOLTIPS.at(u"im_tools_bw"));
        QCOMPARE(p.btn_crop_start->toolTip(), TOOLTIPS.at(u"im_tools_crop_start"));
        QCOMPARE(p.btn_tune_reset->toolTip(), TOOLTIPS.at(u"im_tools_tune_reset"));
        QCOMPARE(p.btn_remove_bg->toolTip(), TOOLTIPS.at(u"im_tools_remove_bg"));
        QVERIFY(p.btn_denoise->toolTip().startsWith("De-noise (Light): Reduces grain"));
        QVERIFY(p.btn_upscale->toolTip().contains(QStringLiteral("1000×1000 image becomes 2000×2000")));
        QCOMPARE(p.btn_fill_zero->toolTip(), "Reset Fill Light to 0");
        QCOMPARE(p.btn_straight_zero->toolTip(), "Reset Straighten to 0");
    }

    // Each flashing button: the flash is on when its signal arrives, the
    // signal comes once, and the own sheet is empty again afterwards.
    void flash_before_emission_data() {
        QTest::addColumn<QString>("object_name");
        QTest::addColumn<QString>("signal");
        // Pairs of a button's object name and the signal its click has to send. Both are looked up
        // as text at run time, so renaming either one breaks its row.
        const std::pair<const char*, const char*> rows[] = {
            {"btnApply", "applyClicked"},         {"btnCancel", "cancelClicked"},   {"btnUndo", "undoClicked"},
            {"btnBlackWhite", "toBlackAndWhite"}, {"btnSepia", "toSepia"},          {"btnLucky", "autoEnhance"},
            {"btnAutoContrast", "autoContrast"},  {"btnAutoColor", "autoColor"},    {"btnSharpen", "sharpenLight"},
            {"btnAutoLevels", "autoLevels"},      {"btnAutoWhiteBalance", "autoWhiteBalance"},
            {"btnCropStart", "cropStart"},        {"btnRotateLeft", "rotateLeft"},  {"btnRotateRight", "rotateRight"},
            {"btnFlipH", "flipH"},                {"btnFlipV", "flipV"},            {"btnDeblur", "deblurLight"},
            {"btnDenoise", "denoiseLight"},       {"btnUpscale", "upscale2x"},      {"btnRemoveBG", "removeBG"},
        };
        for (const auto& [obj, sig] : rows) QTest::newRow(obj) << obj << sig;
    }
    void flash_before_emission() {
        QFETCH(QString, object_name);
        QFETCH(QString, signal);
        ViewerToolsPanel p;
        // click() does nothing on a disabled button, and the three of the bottom bar start that
        // way.
        p.set_edit_buttons_enabled(true, true, true);
        auto* btn = p.findChild<QPushButton*>(object_name);
        QVERIFY(btn);
        const QMetaObject* mo = p.metaObject();
        // indexOfSignal wants the full signature, so "flipH" becomes "flipH()". A name that does
        // not exist gives an invalid method, which the next check catches.
        const QMetaMethod sig = mo->method(mo->indexOfSignal(qPrintable(signal + "()")));
        QVERIFY(sig.isValid());
        SheetRecorder rec;
        rec.probe = btn;
        const QMetaMethod record = rec.metaObject()->method(rec.metaObject()->indexOfSlot("record()"));
        // Both objects live in one thread, so the slot runs inside the emission and reads the
        // sheet at that very moment.
        QVERIFY(connect(&p, sig, &rec, record));
        btn->click();
        QCOMPARE(rec.seen, QStringList{kFlash});
        // The flash is taken off a little later by the event loop, so the test waits up to two
        // seconds for it.
        QVERIFY(QTest::qWaitFor([&] { return btn->styleSheet().isEmpty(); }, 2000));
        // Counted again after the wait, in case the end of the flash sends the signal a second
        // time.
        QCOMPARE(rec.seen.size(), 1);
    }

    void bottom_bar_disabled_emits_nothing() {
        ViewerToolsPanel p;
        QSignalSpy apply(&p, &ViewerToolsPanel::applyClicked);
        p.btn_apply->click();
        QCOMPARE(apply.count(), 0);
        // The arguments stand for apply, cancel and undo, in that order.
        p.set_edit_buttons_enabled(true, true, false);
        QVERIFY(p.btn_apply->isEnabled() && p.btn_cancel->isEnabled() && !p.btn_undo->isEnabled());
        p.set_remove_bg_enabled(false);
        QSignalSpy bg(&p, &ViewerToolsPanel::removeBG);
        p.btn_remove_bg->click();
        QCOMPARE(bg.count(), 0);
        p.set_remove_bg_enabled(true);
        p.btn_remove_bg->click();
        QCOMPARE(bg.count(), 1);
        // Sends the signal without a click, so the count goes from 1 to 2.
        p._debug_emit_remove_bg();
        QCOMPARE(bg.count(), 2);
        QVERIFY(!p.remove_bg_save_white_enabled());
    }

    // The zones differ by slider: Fill Light takes -2..2 as 0, Straighten and the tuning sliders
    // take -1..1, and Highlight Recovery has none, so its 1 stays 1. The first value outside a
    // zone is passed on whole: fill 3 gives 3, not 1.
    void dead_zones_data() {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("emitted");
        QTest::addColumn<QString>("caption");
        QTest::newRow("fill 1") << "fill" << 1 << 0 << "Fill Light: 0";
        QTest::newRow("fill 2") << "fill" << 2 << 0 << "Fill Light: 0";
        QTest::newRow("fill -2") << "fill" << -2 << 0 << "Fill Light: 0";
        QTest::newRow("fill 3") << "fill" << 3 << 3 << "Fill Light: 3";
        QTest::newRow("fill -3") << "fill" << -3 << -3 << "Fill Light: -3";
        QTest::newRow("straight 1") << "straight" << 1 << 0 << "Straighten: 0";
        QTest::newRow("straight -1") << "straight" << -1 << 0 << "Straighten: 0";
        QTest::newRow("straight 2") << "straight" << 2 << 2 << "Straighten: 2";
        QTest::newRow("highlight 1") << "highlight" << 1 << 1 << "Highlight Recovery: 1";
        QTest::newRow("tint -1") << "Tint" << -1 << 0 << "Tint: 0";
        QTest::newRow("tint -2") << "Tint" << -2 << -2 << "Tint: -2";
        QTest::newRow("exposure 1") << "Exposure" << 1 << 0 << "Exposure: 0";
        QTest::newRow("contrast 100") << "Contrast" << 100 << 100 << "Contrast: 100";
        QTest::newRow("contrast -100") << "Contrast" << -100 << -100 << "Contrast: -100";
    }
    void dead_zones() {
        QFETCH(QString, slider);
        QFETCH(int, value);
        QFETCH(int, emitted);
        QFETCH(QString, caption);
        ViewerToolsPanel p;
        QSignalSpy fill(&p, &ViewerToolsPanel::fillLightChanged);
        QSignalSpy straight(&p, &ViewerToolsPanel::straightenChanged);
        QSignalSpy high(&p, &ViewerToolsPanel::highlightRecoveryChanged);
        QSignalSpy tune(&p, &ViewerToolsPanel::tuneChanged);
        QSlider* s = slider_by_name(p, slider);
        s->setValue(value);
        QSignalSpy* spy = slider == "fill" ? &fill : slider == "straight" ? &straight : slider == "highlight" ? &high : &tune;
        // Snapping moves the slider a second time, from 1 back to 0 for instance. The sum over all
        // four spies shows that this second move is not reported and that no other slider answers.
        QCOMPARE(fill.count() + straight.count() + high.count() + tune.count(), 1);
        QCOMPARE(spy->count(), 1);
        // tuneChanged carries a name and a value, the other signals only a value, so the last
        // argument is the value in both cases.
        QCOMPARE(spy->at(0).last().toInt(), emitted);
        if (spy == &tune) {
            QCOMPARE(tune.at(0).at(0).toString(), slider);
            QCOMPARE(p.get_tuning_values().value(slider), double(emitted));
        }
        // The handle itself has gone back too, so slider, signal, caption and getter all agree on
        // the snapped value.
        QCOMPARE(s->value(), emitted);
        bool found = false;
        // The caption is looked for among all labels, which saves a second lookup from slider to
        // label.
        for (QLabel* l : p.findChildren<QLabel*>()) found = found || l->text() == caption;
        QVERIFY2(found, qPrintable(caption));
        if (slider == "fill") QCOMPARE(p.current_fill_value(), emitted);
        if (slider == "straight") QCOMPARE(p.current_straight_value(), emitted);
    }

    void arrow_key_steps_snap_back() {
        ViewerToolsPanel p;
        QSignalSpy fill(&p, &ViewerToolsPanel::fillLightChanged);
        // A step from 0 ends inside the dead zone, so the slider falls back to 0 and reports that
        // 0 once. The page step of 10 gets clear of the zone.
        p.fill_slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // 2
        QCOMPARE(p.fill_slider->value(), 0);
        QCOMPARE(fill.count(), 1);
        QCOMPARE(fill.at(0).at(0).toInt(), 0);
        p.fill_slider->triggerAction(QAbstractSlider::SliderPageStepAdd);  // 10
        QCOMPARE(p.fill_slider->value(), 10);
        QSignalSpy tune(&p, &ViewerToolsPanel::tuneChanged);
        QSlider* exposure = slider_by_name(p, "Exposure");
        exposure->setValue(2);
        // The same happens on the way down: from 2 a step leads to 1, which counts as 0. The first
        // report came from setValue(2), so this one is the second.
        exposure->triggerAction(QAbstractSlider::SliderSingleStepSub);  // 1 -> 0
        QCOMPARE(exposure->value(), 0);
        QCOMPARE(tune.count(), 2);
        QCOMPARE(tune.at(1).at(1).toInt(), 0);
    }

    void resets() {
        ViewerToolsPanel p;
        // The sliders are moved before the spies are made, so the counts below hold signals of the
        // resets only.
        p.fill_slider->setValue(50);
        p.straight_slider->setValue(30);
        p.highlight_slider->setValue(40);
        slider_by_name(p, "Shadows")->setValue(20);
        // The four resets report differently. Fill Light sends its changed signal even when it is
        // at 0 already, Straighten sends straightenReset in its place, Highlight Recovery reports
        // only a real change, and the tuning sends one tuneResetAll for all its sliders.
        QSignalSpy fill(&p, &ViewerToolsPanel::fillLightChanged);
        QSignalSpy straight(&p, &ViewerToolsPanel::straightenChanged);
        QSignalSpy straight_reset(&p, &ViewerToolsPanel::straightenReset);
        QSignalSpy high(&p, &ViewerToolsPanel::highlightRecoveryChanged);
        QSignalSpy high_rel(&p, &ViewerToolsPanel::highlightRecoveryReleased);
        QSignalSpy tune(&p, &ViewerToolsPanel::tuneChanged);
        QSignalSpy tune_reset(&p, &ViewerToolsPanel::tuneResetAll);

        p.reset_fill_light();
        QCOMPARE(fill.count(), 1);
        QCOMPARE(fill.at(0).at(0).toInt(), 0);
        QCOMPARE(p.lbl_fill->text(), "Fill Light: 0");
        p.btn_fill_zero->click();  // already 0: still emits once
        QCOMPARE(fill.count(), 2);

        p.btn_straight_zero->click();
        // The slider is at 0 by now, and the second reset is reported all the same.
        p.reset_straighten();
        QCOMPARE(straight_reset.count(), 2);
        // A straightenChanged here would tell the viewer of the same reset twice.
        QCOMPARE(straight.count(), 0);
        QCOMPARE(p.current_straight_value(), 0);

        p.btn_highlight_zero->click();
        QCOMPARE(high.count(), 1);
        QCOMPARE(high.at(0).at(0).toInt(), 0);
        p.btn_highlight_zero->click();  // at 0: nothing
        QCOMPARE(high.count(), 1);
        // Setting the slider back by its button is no drag, so no release follows.
        QCOMPARE(high_rel.count(), 0);

        p.btn_tune_reset->click();
        p.reset_tuning();  // all at 0 already: still one tuneResetAll
        QCOMPARE(tune_reset.count(), 2);
        // Shadows did go from 20 to 0, yet that stays silent: the one tuneResetAll stands for it.
        QCOMPARE(tune.count(), 0);
        QCOMPARE(p.btn_tune_reset->styleSheet(), QString());  // no flash
        for (const auto& [name, label] : p.tune_labels()) QCOMPARE(label->text(), name + ": 0");
    }

    void tuning_values_in_order() {
        ViewerToolsPanel p;
        // Tint is set before Exposure, so the names below prove that the order is fixed and does
        // not follow the order of the changes.
        slider_by_name(p, "Tint")->setValue(-40);
        slider_by_name(p, "Exposure")->setValue(25);
        TuningValues v = p.get_tuning_values();
        QStringList names;
        for (const auto& [n, val] : v.entries()) names << n;
        QCOMPARE(names, (QStringList{"Exposure", "Highlights", "Shadows", "Contrast", "Saturation", "Temperature", "Tint"}));
        QCOMPARE(v.value("Exposure"), 25.0);
        QCOMPARE(v.value("Tint"), -40.0);
        // The change is made to v alone; the panel's next answer still gives 25.
        v.set("Exposure", 99);  // a copy
        QCOMPARE(p.get_tuning_values().value("Exposure"), 25.0);
    }

    // The score is shown without decimals and a half goes to the even number: 2.5 gives 2 and 3.5
    // gives 4. The colour depends on the exact label, so "low" in small letters gets the grey
    // meant for unknown labels.
    void noise_badge_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colours");
        const QString grey = "color:#888; background:#f0f0f0;";
        QTest::newRow("low") << "Low" << 123.4 << "Low  (123)" << "color:#2e7d32; background:#e8f5e9;";
        QTest::newRow("high 2.5 to even") << "High" << 2.5 << "High  (2)" << "color:#b71c1c; background:#ffebee;";
        QTest::newRow("high 3.5 to even") << "High" << 3.5 << "High  (4)" << "color:#b71c1c; background:#ffebee;";
        QTest::newRow("medium") << "Medium" << 500.0 << "Medium  (500)" << "color:#e65100; background:#fff3e0;";
        QTest::newRow("dash") << QStringLiteral("—") << 0.0 << QStringLiteral("—  (0)") << grey;
        QTest::newRow("lower-case low is grey") << "low" << 10.0 << "low  (10)" << grey;
    }
    void noise_badge() {
        QFETCH(QString, label);
        QFETCH(double, score);
        QFETCH(QString, text);
        QFETCH(QString, colours);
        ViewerToolsPanel p;
        p.set_noise_level(label, score);
        QCOMPARE(p.lbl_noise_level->text(), text);
        // Only the colours change with the label; the rest of the sheet is the same for all of
        // them.
        QCOMPARE(p.lbl_noise_level->styleSheet(), colours + " font-weight:700; padding:2px 8px; border-radius:4px;");
    }

    void tools_tab() {
        ViewerToolsPanel p;
        QSignalSpy preset(&p, &ViewerToolsPanel::cropPresetChanged);
        p.cbo_crop->setCurrentText("16:9");
        // Choosing the current entry again changes no index and sends nothing, so three calls make
        // two signals.
        p.cbo_crop->setCurrentText("16:9");
        p.cbo_crop->setCurrentText("Free");
        QCOMPARE(preset.count(), 2);
        QCOMPARE(preset.at(0).at(0).toString(), "16:9");
        QCOMPARE(preset.at(1).at(0).toString(), "Free");

        p.set_crop_active(true);
        QVERIFY(!p.btn_crop_start->isEnabled() && p.btn_crop_apply->isEnabled() && p.btn_crop_cancel->isEnabled());
        // The panel shows the text as it is given; the viewer does the measuring and the wording.
        p.set_crop_size_text("Crop: 10 × 20 px");
        QCOMPARE(p.lbl_crop_size->text(), QStringLiteral("Crop: 10 × 20 px"));
        p.set_crop_active(false);
        QVERIFY(p.btn_crop_start->isEnabled() && !p.btn_crop_apply->isEnabled());
        // Ending the crop switches the buttons only. The size stays until clear_crop_size_text is
        // called.
        QCOMPARE(p.lbl_crop_size->text(), QStringLiteral("Crop: 10 × 20 px"));  // untouched
        p.clear_crop_size_text();
        QCOMPARE(p.lbl_crop_size->text(), QStringLiteral("Crop: —"));

        QSignalSpy start(&p, &ViewerToolsPanel::cropStart);
        p.btn_crop_start->click();
        QCOMPARE(start.count(), 1);
        // A click just sends cropStart. The buttons change when set_crop_active is called in
        // answer, so a crop that never starts leaves them as they were.
        QVERIFY(p.btn_crop_start->isEnabled());  // the viewer decides

        QSignalSpy text(&p, &ViewerToolsPanel::textApply);
        p.txt_watermark->setText("  hello  world ");
        // Return in the text field must not put the text on the picture; only the button does.
        QTest::keyClick(p.txt_watermark, Qt::Key_Return);
        QCOMPARE(text.count(), 0);
        p.btn_text_apply->click();
        // Blanks at the ends are cut off and those inside are kept. Text made of blanks alone is
        // still sent, as an empty string, so the receiver has to deal with that.
        p.txt_watermark->setText("   ");
        p.btn_text_apply->click();
        QCOMPARE(text.count(), 2);
        QCOMPARE(text.at(0).at(0).toString(), "hello  world");
        QCOMPARE(text.at(1).at(0).toString(), "");
        QCOMPARE(p.btn_text_apply->styleSheet(), QString());
    }

    void hline_is_new_each_time() {
        QFrame* a = viewer_tools_panel::detail::hline();
        QFrame* b = viewer_tools_panel::detail::hline();
        QVERIFY(a != b);
        QCOMPARE(a->frameShape(), QFrame::HLine);
        QCOMPARE(a->frameShadow(), QFrame::Sunken);
        // The lines are made without a parent, so here the caller has to delete them; in a layout
        // the parent widget would.
        delete a;
        delete b;
    }


    // A move without a drag (wheel, keys) opens with the press signal, and its
    // release goes out before any other control reports, Apply included.
    void wheel_moves_take_the_drag_path() {
        ViewerToolsPanel p;
        // All signals write into one list, which shows their order across controls; separate spies
        // would give only counts.
        QStringList seen;
        connect(&p, &ViewerToolsPanel::tunePressed, &p, [&](const QString& n) { seen << "press " + n; });
        connect(&p, &ViewerToolsPanel::tuneChanged, &p,
                [&](const QString& n, int v) { seen << "change " + n + " " + QString::number(v); });
        connect(&p, &ViewerToolsPanel::tuneReleased, &p, [&](const QString& n) { seen << "release " + n; });
        connect(&p, &ViewerToolsPanel::fillLightPressed, &p, [&] { seen << "press fill"; });
        connect(&p, &ViewerToolsPanel::fillLightReleased, &p, [&] { seen << "release fill"; });
        connect(&p, &ViewerToolsPanel::applyClicked, &p, [&] { seen << "apply"; });
        QSlider* exposure = slider_by_name(p, "Exposure");
        // Two notches move the slider by 3 each. They belong to one move, so there is a single
        // press, and no release yet because nothing has ended it.
        wheel(exposure, 2);
        QCOMPARE(exposure->value(), 6);
        QCOMPARE(seen, (QStringList{"press Exposure", "change Exposure 3", "change Exposure 6"}));
        // Another slider ends the open move first.
        p.fill_slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(seen.mid(3), (QStringList{"release Exposure", "press fill"}));
        seen.clear();
        // The moves alone have switched these two on; the test never calls
        // set_edit_buttons_enabled.
        QVERIFY(p.btn_apply->isEnabled() && p.btn_cancel->isEnabled());
        // The release has to come first, so that the viewer has closed the slider's edit before it
        // is told to apply.
        p.btn_apply->click();
        QCOMPARE(seen, (QStringList{"release fill", "apply"}));
        // A value set by the program is no move: nothing opens.
        seen.clear();
        exposure->setValue(20);
        // With no move open this sends nothing, so it can be called at any time.
        p.finish_slider_move();
        QCOMPARE(seen, (QStringList{"change Exposure 20"}));
    }

    // Wheel over a Tuning slider, then Apply: the file gets the pixels shown.
    // Wheel, then Cancel: the picture shown is the saved one again.
    void wheel_then_apply_or_cancel() {
        for (const bool apply : {true, false}) {
            QTemporaryDir dir;
            const QString file = dir.filePath("w.png");
            const QImage original = fixtures::pattern(40, 30);
            QVERIFY(original.save(file, "PNG"));
            PhotoViewer v;
            v.open_single(file);
            // The picture is not ready as soon as open_single returns, and the slider needs it to
            // make a preview.
            QTRY_VERIFY(v.edit_session.ready());
            wheel(slider_by_name(*v.tools, "Exposure"), 3);
            // The preview is made on a worker and shown when it comes.
            QTRY_VERIFY(!fixtures::same_pixels(v.pix_item->pixmap().toImage(), original));
            // Taken before the click, as the file has to match what was seen at that moment.
            const QImage shown = v.pix_item->pixmap().toImage();
            if (apply) {
                v.tools->btn_apply->click();
                // The file is read anew on each try until the save is through. PNG keeps pixels
                // exactly, so they can be compared for equality.
                QTRY_VERIFY(fixtures::same_pixels(QImage(file), shown));
            } else {
                v.tools->btn_cancel->click();
                QTRY_VERIFY(fixtures::same_pixels(v.edit_session.preview(), original));
                // Cancel must leave the file alone and also put the slider back, or the panel
                // would show a value the picture no longer has.
                QVERIFY(fixtures::same_pixels(QImage(file), original));
                QCOMPARE(slider_by_name(*v.tools, "Exposure")->value(), 0);
            }
        }
    }

    // Each coloured button's own rule gives way when it is disabled.
    void disabled_buttons_look_disabled() {
        ViewerToolsPanel p;
        p.resize(360, 700);
        // The window has to be on screen so that its style and layout are settled before pixels
        // are read.
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        p.set_edit_buttons_enabled(true, true, true);
        p.set_crop_active(true);
        QList<QPushButton*> buttons{p.btn_apply, p.btn_cancel, p.btn_undo};
        // The enabled colours are collected before anything is disabled, to be compared button by
        // button.
        QList<QColor> enabled;
        for (QPushButton* b : buttons) enabled << button_pixel(b);
        p.set_edit_buttons_enabled(false, false, false);
        for (int i = 0; i < buttons.size(); ++i)
            QVERIFY2(button_pixel(buttons[i]) != enabled[i], qPrintable(buttons[i]->text()));
        // Apply and Undo look the same once disabled, so the disabled look is shared and not a
        // paler shade of each button's own colour.
        QVERIFY(button_pixel(p.btn_apply) == button_pixel(p.btn_undo));
    }
};

// The class and the recorder above both use Q_OBJECT in a source file, so the .moc file has to be
// included after them.
MOREL_TEST_MAIN(TestViewerToolsPanel)
#include "test_viewer_tools_panel.moc"
