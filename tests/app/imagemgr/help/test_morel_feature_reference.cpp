// The Feature Reference window: counts, exact texts, the card grid, the key
// chips and the scrolling.
#include "app/imagemgr/help/morel_feature_reference.h"
#include "support/test_env.h"

#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using feature_reference::Row;
using feature_reference::Section;

// Finds the cards at any depth by their object name. Tests index the result, relying on the
// categories coming in table order with the shortcuts card last.
QList<QWidget*> cards(const QWidget& w) {
    QList<QWidget*> out;
    for (QWidget* c : w.findChildren<QWidget*>(QStringLiteral("card"))) out << c;
    return out;
}

// The texts come in the order in which the labels are found, which
// empty_descriptions_add_no_line() compares exactly.
QStringList label_texts(const QWidget* w) {
    QStringList out;
    for (const QLabel* l : w->findChildren<QLabel*>()) out << l->text();
    return out;
}

}  // namespace

class TestFeatureReference : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tables_and_header() {
        const QList<Section> sections = feature_reference::SECTIONS();
        QCOMPARE(sections.size(), 14);
        // Rows per category. They add up to 108, the number the header shows, so a changed table
        // needs this array and the header text below updated together.
        const int rows[] = {11, 6, 11, 5, 9, 9, 10, 3, 6, 8, 6, 5, 14, 5};
        // Rows without a description, per category: one each in the eleventh and twelfth, and all
        // 14 of the context menu.
        const int empty[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 14, 0};
        for (int i = 0; i < 14; ++i) {
            QCOMPARE(sections[i].second.size(), rows[i]);
            int blank = 0;
            for (const Row& r : sections[i].second) blank += r.second.isEmpty() ? 1 : 0;
            QCOMPARE(blank, empty[i]);
        }
        QCOMPARE(sections[4].first, QString("Basic Fixes  (Viewer \u2192 Basic Fixes tab)"));
        QCOMPARE(sections[12].first, QString("Right-Click Context Menu  (Folder View)"));
        QCOMPARE(sections[5].second[5].second, QString("Slider \u2212100 \u2192 +100  (cool \u2192 warm)"));
        QCOMPARE(sections[4].second[6].second,
                 QString("Lift shadows without blowing highlights  (slider \u2212100 \u2192 +100)"));
        QCOMPARE(sections[4].second[8].second,
                 QString("Correct tilted horizons by small arbitrary degrees (\u00b15\u00b0) with live grid overlay "
                         "preview"));
        QCOMPARE(sections[12].second[1].first, QString("Open With\u2026"));
        // Shortcuts are a separate table and are not part of the 108 features.
        QCOMPARE(feature_reference::SHORTCUTS().size(), 17);
        QCOMPARE(feature_reference::SHORTCUTS().last(), Row("Ctrl+Mousewheel", "Zoom in viewer"));

        FeatureReferenceWindow w;
        QCOMPARE(w.windowTitle(), QString("Morel Image Manager \u2014 Feature Reference"));
        // The expected size is worked out from the screen the test runs on, so the check does not
        // depend on one resolution.
        QCOMPARE(w.size(), feature_reference::window_size_for(w.screen()->availableGeometry().size()));
        QVERIFY(!w.parent());
        const QStringList texts = label_texts(&w);
        QVERIFY(texts.contains("Morel Image Tool \u2014 Image Manager"));
        QVERIFY(texts.contains("Feature Reference  \u00b7  All features verified against source code"));
        QVERIFY(texts.contains("\u2714  108 features across 14 categories"));
    }

    // The expected header follows from the tables: one row removed gives 107 features in 14
    // categories, the added category gives 110 in 15, and the first three alone give 11 + 6 + 11 =
    // 28.
    void counts_follow_the_table_data() {
        QTest::addColumn<int>("categories");
        QTest::addColumn<int>("extra_rows");
        QTest::newRow("one row removed") << 14 << -1;
        QTest::newRow("a category added") << 15 << 2;
        QTest::newRow("odd count") << 3 << 0;
    }
    void counts_follow_the_table() {
        QFETCH(int, categories);
        QFETCH(int, extra_rows);
        // For 15 categories this still takes the 14 existing ones; the extra one is appended
        // below. A negative extra_rows drops one row from the first category.
        QList<Section> sections = feature_reference::SECTIONS().mid(0, qMin(categories, 14));
        if (extra_rows < 0) sections[0].second.removeLast();
        // The row with an empty description counts as a feature like any other.
        if (categories == 15) sections.append({"New", {{"A", "a"}, {"B", ""}}});
        qsizetype features = 0;
        for (const Section& s : sections) features += s.second.size();
        FeatureReferenceWindow w(sections);
        QVERIFY(label_texts(&w).contains(QString("\u2714  %1 features across %2 categories").arg(features).arg(categories)));
        // One card more than the categories, for the shortcuts.
        QCOMPARE(cards(w).size(), categories + 1);
    }

    // Three categories fill one row of two cards and leave the third alone in the next. It must
    // not stretch over the free half.
    void a_lone_card_keeps_half_the_width() {
        FeatureReferenceWindow w(feature_reference::SECTIONS().mid(0, 3));
        w.show();
        // Widths are compared only once the window is up, when the layout has given the cards
        // their real sizes.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QList<QWidget*> c = cards(w);
        QCOMPARE(c.size(), 4);
        QCOMPARE(c[2]->width(), c[0]->width());
        QVERIFY(c[3]->width() > c[0]->width() * 2);  // the shortcuts card spans the body
    }

    // An empty description must leave out its label altogether, since a blank one would still take
    // up space. A category without rows shows just its title.
    void empty_descriptions_add_no_line() {
        FeatureReferenceWindow w(QList<Section>{{"Menu", {{"Open", ""}, {"Close", "Shut it"}}}, {"Empty", {}}});
        const QList<QWidget*> c = cards(w);
        // Title, then per row: check mark, feature, description when given.
        QCOMPARE(label_texts(c[0]), QStringList({"Menu", "\u2714", "Open", "\u2714", "Close", "Shut it"}));
        QCOMPARE(label_texts(c[1]), QStringList({"Empty"}));
    }

    void shortcut_chips() {
        FeatureReferenceWindow w;
        int chips = 0;
        for (const QLabel* l : w.findChildren<QLabel*>()) {
            // The chips are recognised by their font. family() returns the name that was asked
            // for, so this also works where that font is not installed.
            if (l->font().family() != QLatin1String("Consolas")) continue;
            ++chips;
            // Equal minimum and maximum widths fix every chip at 160, which keeps the descriptions
            // beside them aligned.
            QCOMPARE(l->minimumWidth(), 160);
            QCOMPARE(l->maximumWidth(), 160);
            QCOMPARE(l->textFormat(), Qt::PlainText);
        }
        QCOMPARE(chips, 17);
    }

    // The width is the smaller of 860 and the available width; the height is the smaller of 820
    // and the available height less 40. So 728 gives 688, while 1040 would leave 1000 and is cut
    // to 820.
    void bounded_by_the_available_area_data() {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("large screen") << QSize(1920, 1040) << QSize(860, 820);
        QTest::newRow("1366x768 with a task bar") << QSize(1366, 728) << QSize(860, 688);
        QTest::newRow("1366x768 without a task bar") << QSize(1366, 768) << QSize(860, 728);
        QTest::newRow("narrow") << QSize(640, 480) << QSize(640, 440);
    }
    void bounded_by_the_available_area() {
        QFETCH(QSize, available);
        QFETCH(QSize, expected);
        const QSize size = feature_reference::window_size_for(available);
        QCOMPARE(size, expected);
        // The frame's title bar still fits above it.
        QVERIFY(size.height() + feature_reference::FRAME_ALLOWANCE <= available.height());
        // The width has no allowance taken off: the narrow row uses all 640.
        QVERIFY(size.width() <= available.width());
    }

    void never_scrolls_sideways() {
        FeatureReferenceWindow w;
        w.show();
        // Far narrower than the usual 860, so the body has to fit a small width without a
        // horizontal scroll bar.
        w.resize(420, 600);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* scroll = w.findChild<QScrollArea*>();
        QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(scroll->widgetResizable());
        // The header stays outside the scrolled body.
        bool header_in_body = false;
        // The header's count line has a check mark followed by two spaces. The marks in the cards
        // are labels holding the mark alone, so they do not match.
        for (const QLabel* l : scroll->widget()->findChildren<QLabel*>())
            header_in_body = header_in_body || l->text().startsWith(QStringLiteral("\u2714  "));
        QVERIFY(!header_in_body);
    }
};

MOREL_TEST_MAIN(TestFeatureReference)
#include "test_morel_feature_reference.moc"
