/*
 * Checks two style sheets, one for the tools panel and one for the help pages, mostly by their
 * effect and not by their text. The panel tests put the sheet on a small widget, show it, and then
 * either grab a pixel or ask the style for sizes and part rectangles. The help test compares a few
 * rules as text and then lets QTextDocument lay out a short page, whose blocks give the fonts and
 * margins. Each test builds its own widgets, and they are shown or polished before measuring,
 * because style sheet rules take hold on polishing.
 */
#include "app/ui/styles/file_styles.h"
#include "support/test_env.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

using file_styles::TOOLS_PANEL_STYLES;

namespace {

// Grabs the whole top-level window, so the pixel is taken with the parent's painting behind the
// widget. The point is given in the widget's own coordinates and then used directly as an image
// pixel, which fits a device pixel ratio of 1.
QColor pixel(QWidget* w, QPoint at) {
    QWidget* window = w->window();
    return window->grab().toImage().pixelColor(w->mapTo(window, at));
}

// A point inside the button's border, right of its left-aligned text.
QColor button_background(QPushButton* b) {
    // In a button 200 wide and 30 high this is the point 192, 15.
    return pixel(b, QPoint(b->width() - 8, b->height() / 2));
}

}  // namespace

class TestFileStyles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // state: "normal", "hover", "pressed", "disabled"
    void button_colours_data() {
        QTest::addColumn<QString>("object_name");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("colour");
        QTest::newRow("feed_open_normal") << "" << "info" << "normal" << "#1565c0";
        QTest::newRow("feed_open_hover") << "" << "info" << "hover" << "#1e73d4";
        QTest::newRow("feed_open_pressed") << "" << "info" << "pressed" << "#11529a";
        // A button coloured by its role keeps that colour when disabled, while the named buttons
        // further down turn grey.
        QTest::newRow("feed_open_disabled_keeps_role") << "" << "info" << "disabled" << "#1565c0";
        QTest::newRow("feed_explorer_normal") << "" << "secondary" << "normal" << "#616161";
        QTest::newRow("feed_explorer_hover") << "" << "secondary" << "hover" << "#757575";
        QTest::newRow("feed_explorer_pressed") << "" << "secondary" << "pressed" << "#4d4d4d";
        QTest::newRow("apply_normal") << "btnApply" << "" << "normal" << "#2e7d32";
        // The hover grey of plain buttons, #eeeeee, must not win over the colour this button has
        // by its name.
        QTest::newRow("apply_hover_keeps_colour") << "btnApply" << "" << "hover" << "#2e7d32";
        QTest::newRow("apply_pressed_keeps_colour") << "btnApply" << "" << "pressed" << "#2e7d32";
        QTest::newRow("apply_disabled_greys") << "btnApply" << "" << "disabled" << "#e6e6e6";
        QTest::newRow("crop_cancel_disabled_greys") << "btnCropCancel" << "" << "disabled" << "#e6e6e6";
        QTest::newRow("flip_v_shares_rotate_rule") << "btnFlipV" << "" << "normal" << "#37474f";
        QTest::newRow("sepia") << "btnSepia" << "" << "normal" << "#795548";
        QTest::newRow("plain_normal") << "" << "" << "normal" << "#f7f7f7";
        QTest::newRow("plain_hover") << "" << "" << "hover" << "#eeeeee";
        QTest::newRow("plain_pressed") << "" << "" << "pressed" << "#dcdcdc";
    }
    void button_colours() {
        QFETCH(QString, object_name);
        QFETCH(QString, role);
        QFETCH(QString, state);
        QFETCH(QString, colour);

        QWidget panel;
        panel.setStyleSheet(TOOLS_PANEL_STYLES);
        auto* layout = new QHBoxLayout(&panel);
        auto* button = new QPushButton(QStringLiteral("Go"));
        // Name and role are set before the button is shown, because the sheet's selectors are
        // matched when a widget is polished. A property changed later would not restyle it by
        // itself.
        if (!object_name.isEmpty()) button->setObjectName(object_name);
        if (!role.isEmpty()) button->setProperty("morel_role", role);
        // Keeps the focus off the button, which could otherwise receive it when the panel is shown
        // and be drawn with its focus look.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        // Wide enough that the sampled point near the right edge lies clear of the short text.
        panel.resize(220, 60);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        if (state == QLatin1String("hover")) {
            // The pointer goes to the panel's corner first, so the second move really enters the
            // button even if the pointer already lay there. The hover look depends on that
            // entering, and the wait below gives the event time to arrive.
            QTest::mouseMove(&panel, QPoint(1, 1));
            QTest::mouseMove(button, QPoint(5, button->height() / 2));
            QTRY_VERIFY(button->underMouse());
        }
        // Gives the pressed look without a click, so no mouse release can end it before the pixel
        // is read.
        if (state == QLatin1String("pressed")) button->setDown(true);
        if (state == QLatin1String("disabled")) button->setEnabled(false);
        QCOMPARE(button_background(button).name(), QColor(colour).name());
    }

    // Asks the style for the outer size of one button twice, with only the focus flag changed. If
    // a focus rule widens the border, it has to take the same amount from the padding, or the
    // layout would shift whenever the focus moves.
    void focus_keeps_outer_size() {
        QWidget panel;
        panel.setStyleSheet(TOOLS_PANEL_STYLES);
        auto* layout = new QHBoxLayout(&panel);
        auto* button = new QPushButton(QStringLiteral("Auto Levels"));
        layout->addWidget(button);
        panel.show();
        button->ensurePolished();

        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        const QSize content = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        // initFrom copies the widget's present state, which may include the focus, so the flag is
        // cleared before the first measurement.
        opt.state &= ~QStyle::State_HasFocus;
        const QSize unfocused = button->style()->sizeFromContents(QStyle::CT_PushButton, &opt, content, button);
        opt.state |= QStyle::State_HasFocus;
        const QSize focused = button->style()->sizeFromContents(QStyle::CT_PushButton, &opt, content, button);
        QCOMPARE(focused, unfocused);
    }

    void scroll_bars_slim_data() {
        QTest::addColumn<int>("orientation");
        QTest::newRow("vertical") << int(Qt::Vertical);
        QTest::newRow("horizontal") << int(Qt::Horizontal);
    }
    void scroll_bars_slim() {
        QFETCH(int, orientation);
        QWidget panel;
        panel.setStyleSheet(TOOLS_PANEL_STYLES);
        auto* bar = new QScrollBar(static_cast<Qt::Orientation>(orientation), &panel);
        // A page of 10 in a range of 1000 would give a proportional handle of about 3 pixels on a
        // bar 300 long (300 * 10 / 1010), so the check for 40 below tests the minimum length.
        bar->setRange(0, 1000);
        bar->setPageStep(10);
        panel.show();
        bar->ensurePolished();
        const QSize hint = bar->sizeHint();
        // Measured across the bar: the width of a vertical one, the height of a horizontal one.
        QCOMPARE(orientation == Qt::Vertical ? hint.width() : hint.height(), 14);

        bar->resize(orientation == Qt::Vertical ? QSize(14, 300) : QSize(300, 14));
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = bar->orientation();
        // initFrom knows nothing of the orientation. The sheet's horizontal rules match on this
        // flag, so it is set by hand.
        if (opt.orientation == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.pageStep = bar->pageStep();
        opt.sliderPosition = 0;
        opt.sliderValue = 0;
        opt.rect = bar->rect();
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
        const QRect arrow = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, bar);
        QVERIFY2((orientation == Qt::Vertical ? handle.height() : handle.width()) >= 40,
                 qPrintable(QStringLiteral("handle %1x%2").arg(handle.width()).arg(handle.height())));
        QVERIFY2((orientation == Qt::Vertical ? arrow.height() : arrow.width()) == 0, "arrow buttons are hidden");
    }

    void help_css_block() {
        const QString css = file_styles::help_css();
        // The rules a page's text does not reveal through the layout below.
        for (const char* rule :
             {"body { font-family: Segoe UI, Arial, sans-serif; font-size: 14px; color: #222; line-height: 1.0; "
              "margin-left: 10px; margin-right: 10px; }",
              "table, td, th { font-size: 12pt; font-family: Segoe UI, Arial, sans-serif; }",
              "p { margin-top: 6px; margin-bottom: 10px; }",
              "ul { margin-top: 6px; margin-bottom: 12px; padding-left: 18px; }", "li { margin-bottom: 4px; }",
              ".tip { background: #f4f6fa; border: 1px solid #d7dde6; padding: 8px 10px; border-radius: 4px; "
              "margin-top: 12px; }"})
            QVERIFY2(css.contains(QLatin1String(rule)), rule);
        // The help pages put their body straight after this block, so its beginning and end are
        // fixed to the last space.
        QVERIFY(css.startsWith(QStringLiteral("\n    <style>")));
        QVERIFY(css.endsWith(QStringLiteral("</style>\n    ")));

        // A page as the help providers build it: the block, then the body.
        QTextDocument doc;
        doc.setHtml(css + QStringLiteral("\n    <body><h1>Getting Started</h1><h2>Steps</h2><p>Text</p></body>"));
        QTextBlock block = doc.begin();
        // The heading is the first block, so the style block has left no text of its own in the
        // document.
        QCOMPARE(block.text(), QStringLiteral("Getting Started"));
        // The heading is a single run of text, so its first fragment carries the format of the
        // whole line.
        QTextCharFormat text = block.begin().fragment().charFormat();
        // Qt keeps a size given in pixels apart from the point size, so it is read as a property.
        QCOMPARE(text.intProperty(QTextFormat::FontPixelSize), 20);
        // A heading is bold, 700, by default; 600 shows that the sheet's own weight is in force.
        QCOMPARE(text.fontWeight(), 600);
        QCOMPARE(block.blockFormat().bottomMargin(), 14.0);
        block = block.next();
        QCOMPARE(block.text(), QStringLiteral("Steps"));
        text = block.begin().fragment().charFormat();
        QCOMPARE(text.intProperty(QTextFormat::FontPixelSize), 16);
        QCOMPARE(block.blockFormat().topMargin(), 18.0);
    }
};

MOREL_TEST_MAIN(TestFileStyles)
#include "test_file_styles.moc"
