/*
 * Drives the properties bar and the tool column beside it through their real child widgets and
 * checks what comes out: texts, style sheets, clamped values and emitted signals. QtTest runs
 * every private slot as a test, and a slot whose name ends in _data fills the rows that its
 * partner reads with QFETCH. Each test builds its own widget, so no widget state passes between
 * tests. The one shared state is the list of emissions that the signal hook fills, which has to be
 * emptied before a recording starts.
 */
#include "app/ui/ui_seam.h"
#include "app/visual_editor/properties_bar.h"
#include "app/visual_editor/toolbar.h"
#include "support/test_env.h"
#include "support/seam_calls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <memory>

using namespace visual_editor;

// QtCore's hook for watching every emission, connected or not (QtTest's own
// -vs option uses it). It sees signals a constructor emits before anyone can
// connect to them.
struct QSignalSpyCallbackSet {
    using BeginCallback = void (*)(QObject* caller, int signal_index, void** argv);
    using EndCallback = void (*)(QObject* caller, int signal_index);
    // QtCore reads these four pointers by position, so their order and signatures must match its
    // own struct. A null entry means that kind of event is not reported.
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
// No public header offers this function, so it is declared by hand. Qt keeps the pointer it is
// given, so the set must stay alive until a call with nullptr takes it out again.
Q_CORE_EXPORT void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callback_set);

namespace {

// Signal indices (as the hook numbers them) of the bar's own signals.
QList<int> bar_emissions;

// Runs for emissions from any object while the hook is in place, so it filters by type. While the
// QWidget part of a bar is still being constructed the cast fails, so recording begins with the
// bar's own constructor; signals of child widgets are skipped too.
void note_emission(QObject* caller, int signal_index, void**) {
    if (qobject_cast<PropertiesBar*>(caller)) bar_emissions << signal_index;
}

// Signals declared by QWidget and its bases; the bar's own come after them.
int inherited_signal_count() {
    int count = 0;
    // methodCount() includes inherited methods as well as slots and invokables, while the hook
    // numbers signals alone. Counting just the signals gives n, so inherited indices run from 0 to
    // n-1 and the bar's first own signal is n.
    const QMetaObject& widget = QWidget::staticMetaObject;
    for (int i = 0; i < widget.methodCount(); ++i) {
        if (widget.method(i).methodType() == QMetaMethod::Signal) ++count;
    }
    return count;
}

QStringList combo_texts(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}


}  // namespace

class TestPropertiesBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fresh_bar() {
        PropertiesBar bar;
        QCOMPARE(bar.objectName(), QStringLiteral("topBar"));
        QCOMPARE(bar.width_combo->currentText(), QStringLiteral("3"));
        QCOMPARE(combo_texts(bar.width_combo), QStringList({"1", "2", "3", "4", "6", "8", "10", "12"}));
        QCOMPARE(combo_texts(bar.font_combo).size(), 16);
        QCOMPARE(bar.font_combo->currentText(), QStringLiteral("18"));
        QVERIFY(!bar.chk_fill->isChecked());
        QCOMPARE(bar.opacity_slider->value(), 100);
        QCOMPARE(bar.opacity_label->text(), QStringLiteral("100%"));
        QCOMPARE(bar.zoom_label->text(), QStringLiteral("100%"));
        // The text is the minus sign U+2212, not the ASCII hyphen, so a plain "-" would fail here.
        QCOMPARE(bar.btn_zoom_out->text(), QStringLiteral("\u2212"));
        // The two swatches start from opposite ends: the dark outline colour carries a white
        // caption and the white fill colour a dark one.
        QVERIFY(bar.btn_outline->styleSheet().contains("background: #111827; color: #ffffff;"));
        QVERIFY(bar.btn_fill->styleSheet().contains("background: #ffffff; color: #111827;"));
    }

    void no_signal_while_building() {
        bar_emissions.clear();
        QSignalSpyCallbackSet hooks{note_emission, nullptr, nullptr, nullptr};
        qt_register_signal_spy_callbacks(&hooks);
        auto bar = std::make_unique<PropertiesBar>();
        // Unhooked straight after construction, so that only what the constructor emits is in the
        // list when it is examined.
        qt_register_signal_spy_callbacks(nullptr);
        const int first_own = inherited_signal_count();
        QList<int> own;
        // Signals inherited from QWidget and QObject, such as a changed object name, fall below
        // the first own index and are allowed.
        for (int index : bar_emissions) {
            if (index >= first_own) own << index;
        }
        QCOMPARE(own, QList<int>());
        // The hook does see the bar's own signals once it is built.
        qt_register_signal_spy_callbacks(&hooks);
        // The width starts at 3, so 6 is a real change. The list is not emptied first: the
        // comparison above has shown that it holds no own signal, so a match found afterwards must
        // come from this line.
        bar->width_combo->setCurrentText("6");
        qt_register_signal_spy_callbacks(nullptr);
        QVERIFY(std::any_of(bar_emissions.begin(), bar_emissions.end(), [&](int i) { return i >= first_own; }));
    }

    void user_changes_emit() {
        PropertiesBar bar;
        QSignalSpy width(&bar, &PropertiesBar::strokeWidthChanged);
        QSignalSpy size(&bar, &PropertiesBar::fontSizeChanged);
        QSignalSpy fill(&bar, &PropertiesBar::fillEnabledChanged);
        QSignalSpy opacity(&bar, &PropertiesBar::opacityChanged);
        bar.width_combo->setCurrentText("6");
        // Choosing the text that is already current changes nothing, so the count stays at one
        // emission for two calls.
        bar.width_combo->setCurrentText("6");
        QCOMPARE(width.size(), 1);
        QCOMPARE(width.at(0).at(0).toInt(), 6);
        bar.font_combo->setCurrentText("48");
        QCOMPARE(size.at(0).at(0).toInt(), 48);
        bar.chk_fill->setChecked(true);
        bar.chk_fill->setChecked(false);
        QCOMPARE(fill.size(), 2);
        QCOMPARE(fill.at(1).at(0).toBool(), false);
        bar.opacity_slider->setValue(55);
        QCOMPARE(opacity.at(0).at(0).toInt(), 55);
        QCOMPARE(bar.opacity_label->text(), QStringLiteral("55%"));
        // The slider stops at its minimum of 10, so a request for 2 lands there.
        bar.opacity_slider->setValue(2);
        QCOMPARE(bar.opacity_slider->value(), 10);
    }

    void swatch_caption_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("caption");
        // The caption turns dark at brightness 140 and stays white at 139. A plain average would
        // give 85 for pure green, red and blue alike, so green differing from the other two shows
        // that the channels are weighted.
        QTest::newRow("grey 140 exactly") << QColor(140, 140, 140) << "#111827";
        QTest::newRow("grey 139") << QColor(139, 139, 139) << "#ffffff";
        QTest::newRow("green") << QColor(0, 255, 0) << "#111827";
        QTest::newRow("red") << QColor(255, 0, 0) << "#ffffff";
        QTest::newRow("blue") << QColor(0, 0, 255) << "#ffffff";
    }
    void swatch_caption() {
        QFETCH(QColor, color);
        QFETCH(QString, caption);
        const QString style = detail::swatch_style(color);
        QVERIFY(style.startsWith("QPushButton { background: " + color.name() + "; color: " + caption + ";"));
        QVERIFY(style.endsWith("font-size: 12px; }QPushButton:hover { border: 1px solid #6b7280; }"));
    }

    void silent_setters_data() {
        QTest::addColumn<int>("opacity");
        QTest::addColumn<int>("shown");
        // The slider's range is 10 to 100, so 5 is raised to 10 and 250 lowered to 100, and the
        // label has to show the clamped value rather than the requested one.
        QTest::newRow("40") << 40 << 40;
        QTest::newRow("below range") << 5 << 10;
        QTest::newRow("above range") << 250 << 100;
    }
    void silent_setters() {
        QFETCH(int, opacity);
        QFETCH(int, shown);
        PropertiesBar bar;
        QSignalSpy spy(&bar, &PropertiesBar::opacityChanged);
        QSignalSpy size(&bar, &PropertiesBar::fontSizeChanged);
        bar.set_opacity_silent(opacity);
        QCOMPARE(bar.opacity_slider->value(), shown);
        QCOMPARE(bar.opacity_label->text(), QString::number(shown) + "%");
        // 13 is not among the offered sizes, so the call is ignored and the starting 18 stays; 36
        // is offered and is taken.
        bar.set_font_size_silent(13);
        QCOMPARE(bar.font_combo->currentText(), QStringLiteral("18"));
        bar.set_font_size_silent(36);
        QCOMPARE(bar.font_combo->currentText(), QStringLiteral("36"));
        QCOMPARE(spy.size(), 0);
        QCOMPARE(size.size(), 0);
        // A change by the user must still be reported after the silent calls, which fails if a
        // setter leaves the signals blocked.
        bar.font_combo->setCurrentText("48");
        QCOMPARE(size.size(), 1);
    }

    void zoom_label_rounds_half_even_data() {
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.0") << 1.0 << "100%";
        // In floating point 1.15 times 100 falls just short of 115, so cutting off the fraction
        // would show 114%.
        QTest::newRow("1.15") << 1.15 << "115%";
        // 0.125 gives exactly 12.5, which goes to the even 12; rounding halves up would give 13.
        // The next row's 37.5 goes to 38 under either rule.
        QTest::newRow("0.125 half to even") << 0.125 << "12%";
        QTest::newRow("0.375") << 0.375 << "38%";
        QTest::newRow("0.1") << 0.1 << "10%";
        QTest::newRow("8.0") << 8.0 << "800%";
    }
    void zoom_label_rounds_half_even() {
        QFETCH(double, factor);
        QFETCH(QString, text);
        PropertiesBar bar;
        bar.set_zoom_label(factor);
        QCOMPARE(bar.zoom_label->text(), text);
    }

    void colour_pick_through_seam() {
        ui_seam::RecordingUiSeam seam;
        ui_seam::ScopedUiSeam scoped(&seam);
        PropertiesBar bar;
        QSignalSpy outline(&bar, &PropertiesBar::outlineColorChanged);
        QSignalSpy text(&bar, &PropertiesBar::textColorChanged);
        // The seam has no colour queued at this point, which stands for a dialog the user closed
        // without choosing, so nothing may be emitted.
        bar.btn_outline->click();  // cancelled
        QCOMPARE(outline.size(), 0);
        seam.colors << QColor("#111827");
        bar.btn_outline->click();  // same colour again still emits
        QCOMPARE(outline.size(), 1);
        seam.colors << QColor("#ff0000");
        bar.btn_text->click();
        QCOMPARE(text.at(0).at(0).value<QColor>(), QColor("#ff0000"));
        QVERIFY(bar.btn_text->styleSheet().contains("background: #ff0000; color: #ffffff;"));
        QCOMPARE(SEAM_LAST(seam, "color").args.at(0), QStringLiteral("Text Color"));
    }

    // The tool column, beside the bar.
    void tool_column_texts_and_tips_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("tool");
        // The flag marks the entries that stay pressed as the current tool; the others act once
        // per click. Eight rows carry true, the number of buttons the next test expects in the
        // group.
        const QList<std::tuple<const char*, const char*, bool>> rows = {
            {"\U0001F4C2  Open", "Open an image file  (Ctrl+O)", false},
            {"\U0001F5BC  Import", "Import image as a layer  (Ctrl+I)", false},
            {"\U0001F4CB  Paste", "Paste image from clipboard  (Ctrl+V)", false},
            {"\u2715   Close", "Close project  (Ctrl+W)", false},
            {"\u21A9  Undo", "Undo  (Ctrl+Z)", false},
            {"\u21AA  Redo", "Redo  (Ctrl+Y)", false},
            {"\u2B1A   Select", "Select & move items  (S)", true},
            {"\u2702   Crop", "Crop to selection  (Ctrl+Shift+X)", false},
            {"\u2571   Line", "Draw a straight line  (L)", true},
            {"\u2192   Arrow", "Draw an arrow  (A)", true},
            {"\u25A1   Rect", "Draw a rectangle  (R)", true},
            {"\u25CB   Ellipse", "Draw an ellipse / circle  (E)", true},
            {"\u270F   Pencil", "Freehand pencil  (P)", true},
            {"T   Text", "Place text  (T)", true},
            {"\u232B   Eraser", "Erase annotation items  (X)", true},
        };
        int i = 0;
        for (const auto& [text, tip, tool] : rows) {
            QTest::addRow("%d", i++) << QString::fromUtf8(text) << QString::fromUtf8(tip) << tool;
        }
    }
    void tool_column_texts_and_tips() {
        QFETCH(QString, text);
        QFETCH(QString, tip);
        QFETCH(bool, tool);
        ToolBarPanel panel;
        QToolButton* found = nullptr;
        for (QToolButton* b : panel.findChildren<QToolButton*>()) {
            if (b->text() == text) found = b;
        }
        QVERIFY(found);
        QCOMPARE(found->toolTip(), tip);
        QCOMPARE(found->isCheckable(), tool);
        QCOMPARE(found->objectName(), tool ? QStringLiteral("toolButton") : QStringLiteral("actionButton"));
        QCOMPARE(found->size(), QSize(92, 24));
    }

    void tool_column_checking() {
        ToolBarPanel panel;
        QCOMPARE(int(panel.button_group->buttons().size()), 8);
        QVERIFY(!panel.button_group->checkedButton());
        QSignalSpy selected(&panel, &ToolBarPanel::toolSelected);
        panel.set_active_tool("line");
        QCOMPARE(panel.button_group->checkedButton()->text(), QStringLiteral("\u2571   Line"));
        // Neither "pan" nor a null string has a button here. Both calls leave the line button
        // checked instead of clearing the group.
        panel.set_active_tool("pan");
        panel.set_active_tool(QString());
        QCOMPARE(panel.button_group->checkedButton()->text(), QStringLiteral("\u2571   Line"));
        QCOMPARE(selected.size(), 0);
        // Clicking the tool that is already active still reports it, and the button stays down
        // because the group always keeps one checked after the first choice.
        panel.button_group->checkedButton()->click();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).at(0).toString(), QStringLiteral("line"));
        QVERIFY(panel.button_group->checkedButton());
        QSignalSpy crop(&panel, &ToolBarPanel::cropRequested);
        for (QToolButton* b : panel.findChildren<QToolButton*>()) {
            // Crop is an action outside the group, so it sends its own signal and leaves the
            // chosen tool alone.
            if (b->text().endsWith("Crop")) b->click();
        }
        QCOMPARE(crop.size(), 1);
        QCOMPARE(panel.button_group->checkedButton()->text(), QStringLiteral("\u2571   Line"));
    }
};

// The .moc include after this is needed because a class with Q_OBJECT is declared in a .cpp;
// without it the class's meta-object code is not built and linking fails.
MOREL_TEST_MAIN(TestPropertiesBar)
#include "test_properties_bar.moc"
