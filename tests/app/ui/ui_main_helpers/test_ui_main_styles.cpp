/*
 * Renders real widgets under the launcher's style sheet and measures the outcome as pixels,
 * margins, fonts and heights instead of comparing sheet text. Widgets get their object names
 * before the window is shown, so that name selectors apply when they are polished. Where colour or
 * height matters, the test waits for the window to be exposed, because layout and painting have to
 * settle first.
 */
#include "app/ui/ui_main_helpers/ui_main_styles.h"
#include "support/test_env.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>


namespace {

// The launcher's own base button sheet comes first; a plain blue button look
// stands in for it here.
const QString BASE_BUTTONS = QStringLiteral("QPushButton { background: #1565c0; color: white; border: 1px solid #0d47a1; padding: 4px; }");

// What the whole window shows at a point of `w`, so transparent widgets show
// what lies behind them.
QColor pixel(QWidget* w, QPoint at) {
    QWidget* window = w->window();
    return window->grab().toImage().pixelColor(w->mapTo(window, at));
}

}  // namespace

class TestUiMainStyles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void help_link_has_no_base_blue() {
        QWidget window;
        // The base buttons come before the launcher sheet: in a Qt style sheet a later rule wins
        // over an earlier one of equal weight, so the order decides which look the link ends up
        // with.
        window.setStyleSheet(QStringLiteral("QWidget#page { background: #ffffff; }\n") + BASE_BUTTONS +
                             QLatin1Char('\n') + ui_main_styles::ui_main_styles(QApplication::palette()));
        window.setObjectName(QStringLiteral("page"));
        auto* layout = new QVBoxLayout(&window);
        auto* plain = new QPushButton(QStringLiteral("Plain"));
        auto* link = new QPushButton(QStringLiteral("Getting Started"));
        link->setObjectName(QStringLiteral("helpLink"));
        link->setFlat(true);
        layout->addWidget(plain);
        layout->addWidget(link);
        window.resize(300, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QPoint inside_right(-10, 0);  // right of the text, inside the border
        // Samples 10 pixels in from the right edge at half height, so a button 280 wide and 30
        // high is read at (270, 15).
        auto probe = [&](QPushButton* b) { return pixel(b, QPoint(b->width() + inside_right.x(), b->height() / 2)); };
        QCOMPARE(probe(plain), QColor("#1565c0"));
        QVERIFY2(probe(link) != QColor("#1565c0"), qPrintable(probe(link).name()));
        QCOMPARE(probe(link), QColor("#ffffff"));
    }

    void section_title_margins() {
        QWidget window;
        window.setStyleSheet(ui_main_styles::ui_main_styles(QApplication::palette()));
        auto* layout = new QVBoxLayout(&window);
        auto* title = new QLabel(QStringLiteral("Project Setup"));
        title->setObjectName(QStringLiteral("sectionTitle"));
        layout->addWidget(title);
        window.show();
        // Style sheet fonts and margins are applied when a widget is polished, so this is forced
        // before they are read, without waiting for the window to appear.
        title->ensurePolished();
        QCOMPARE(title->contentsMargins(), QMargins(0, 4, 0, 2));
        QCOMPARE(title->font().pixelSize(), 14);
        QCOMPARE(title->font().weight(), QFont::Bold);
    }

    void drop_list_stays_one_pixel_high() {
        QWidget window;
        window.setStyleSheet(ui_main_styles::ui_main_styles(QApplication::palette()));
        auto* layout = new QVBoxLayout(&window);
        auto* zone = new QFrame();
        zone->setObjectName(QStringLiteral("dropZone"));
        auto* list = new QListWidget();
        list->setObjectName(QStringLiteral("dropZoneHitArea"));
        // A filled list in a window 600 high has both the content and the room to grow, so a
        // height of 1 further down can come just from a limit set on it.
        for (int i = 0; i < 50; ++i) list->addItem(QStringLiteral("image_%1.jpg").arg(i));
        layout->addWidget(zone);
        layout->addWidget(list);
        window.resize(400, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(list->height(), 1);
        QVERIFY(zone->height() >= 150);
    }
};

MOREL_TEST_MAIN(TestUiMainStyles)
#include "test_ui_main_styles.moc"
