// Tables fitted to their width: long names elide in the middle (the whole
// text as tooltip) before the table scrolls sideways, short columns stay
// whole, and a column the user sized keeps its width through resizes.
#include "app/ui/last_column_fit.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

namespace {

const QStringList kLabels{"Kind", "Name", "Path", "When"};
const QString kLongName = "IMG_20250714_153012_a_very_long_descriptive_file_name_from_the_camera.jpg";
const QString kLongPath = "holidays/mountains_2025/raw_exports_from_camera_body_two/" + kLongName;

// Kind | Name | Path | When, with long names and paths; Name and Path may elide.
struct Table {
    QTableWidget table{4, 4};
    // `sheet_padding`: cells and labels styled with 10 px padding a side.
    explicit Table(int width, bool sheet_padding = false) {
        if (sheet_padding) {
            table.setStyleSheet("QTableView::item { padding: 0 10px; }");
            table.horizontalHeader()->setStyleSheet("QHeaderView::section { padding: 0 10px; }");
        }
        table.setHorizontalHeaderLabels(kLabels);
        table.verticalHeader()->hide();
        for (int r = 0; r < table.rowCount(); ++r) {
            table.setItem(r, 0, new QTableWidgetItem(r % 2 ? "FILE" : "DIR"));
            table.setItem(r, 1, new QTableWidgetItem(kLongName + QString::number(r)));
            table.setItem(r, 2, new QTableWidgetItem(kLongPath + QString::number(r)));
            table.setItem(r, 3, new QTableWidgetItem("2026-12-18 09:39:31"));
        }
        table.resize(width, 300);
        last_column_fit::install(&table, [](int logical) { return logical == 1 || logical == 2; });
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
    }
    int cells(int c) const { return static_cast<const QAbstractItemView&>(table).sizeHintForColumn(c); }
    int label(int c) const { return table.horizontalHeader()->sectionSizeHint(c); }
    int overflow() const {
        int sum = 0;
        for (int c = 0; c < table.columnCount(); ++c) sum += table.columnWidth(c);
        return sum - table.viewport()->width();
    }
    void resize_to(int width) {
        table.resize(width, 300);
        QApplication::processEvents();
    }
    // How much text the cell at (`row`, `column`) shows: the darkness of its
    // pixels, summed.
    int cell_ink(int row, int column) {
        QApplication::processEvents();
        const QImage shot = table.viewport()->grab().toImage();
        const QRect r = table.visualRect(table.model()->index(row, column)) & shot.rect();
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += std::max(0, 150 - qGray(shot.pixel(x, y)));
        return n;
    }
    // The tooltip the cell at (`row`, `column`) shows; empty when none.
    QString tooltip_of(int row, int column) {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); })) qWarning("an earlier tooltip stays shown");
        const QPoint at = table.visualRect(table.model()->index(row, column)).center();
        QHelpEvent help(QEvent::ToolTip, at, table.viewport()->mapToGlobal(at));
        QApplication::sendEvent(table.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    // Drags the right border of `column` by `dx` with the mouse.
    void drag_border(int column, int dx) {
        QHeaderView* header = table.horizontalHeader();
        QWidget* vp = header->viewport();
        const QPoint from(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                          header->height() / 2);
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, vp->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(vp, &e);
        };
        send(QEvent::MouseMove, from, Qt::NoButton);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, from + QPoint(dx * step / 4, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + QPoint(dx, 0), Qt::NoButton);
        QApplication::processEvents();
    }
};

}  // namespace

class TestLastColumnFit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Where the names do not fit, they give up width, the widest first, and
    // the table does not scroll: the short columns and every label stay
    // whole, the last column reaches the right edge.
    void names_elide_before_the_table_scrolls_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 420;
        QTest::newRow("middle") << 700;
        QTest::newRow("wide") << 1100;
    }
    void names_elide_before_the_table_scrolls() {
        QFETCH(int, width);
        Table t(width);
        QCOMPARE(t.table.horizontalScrollBar()->maximum(), 0);
        QCOMPARE(t.overflow(), 0);
        for (int c : {0, 3}) QVERIFY(t.table.columnWidth(c) >= t.cells(c));
        for (int c : {1, 2}) {
            QVERIFY2(t.table.columnWidth(c) < t.cells(c), qPrintable(QString::number(c)));
            QVERIFY(t.table.columnWidth(c) >= t.label(c));
        }
        // Both names had more than their share: they end up alike.
        QVERIFY(std::abs(t.table.columnWidth(1) - t.table.columnWidth(2)) <= 1);
        QCOMPARE(t.table.textElideMode(), Qt::ElideMiddle);
    }

    // Beside a label there is the style sheet's padding and nothing more
    // than a pixel of rounding: a short label takes no extra width of the
    // widget style's.
    void padding_is_the_only_room_beside_labels() {
        Table t(1100, true);
        // A header measures its labels in bold, as a highlighted one is drawn.
        QFont bold = t.table.horizontalHeader()->font();
        bold.setBold(true);
        const int kind = QFontMetrics(bold).horizontalAdvance(kLabels[0]);
        QVERIFY2(t.label(0) <= kind + 20 + 2, qPrintable(QString("%1 for %2").arg(t.label(0)).arg(kind)));
        QCOMPARE(t.table.columnWidth(0), std::max(t.cells(0), t.label(0)));
    }

    // Short of room, the last column first gives up the blank that its
    // cells' padding adds without moving their text: the names stay whole
    // and the dates are drawn as before.
    void last_column_gives_way_first() {
        Table t(600, true);
        int natural = 0;
        for (int c = 0; c < t.table.columnCount(); ++c) natural += std::max(t.cells(c), t.label(c));
        const int frame = t.table.width() - t.table.viewport()->width();
        t.resize_to(frame + natural);
        QCOMPARE(t.overflow(), 0);
        const int whole = t.cell_ink(0, 3);
        t.resize_to(frame + natural - 12);
        QCOMPARE(t.overflow(), 0);
        QCOMPARE(t.table.horizontalScrollBar()->maximum(), 0);
        for (int c : {1, 2}) QCOMPARE(t.table.columnWidth(c), t.cells(c));
        QVERIFY(t.table.columnWidth(3) < t.cells(3));
        QCOMPARE(t.cell_ink(0, 3), whole);
        QCOMPARE(t.tooltip_of(0, 3), QString());
    }

    // A name shown cut has its whole text as tooltip; a whole one has none.
    void cut_cells_show_their_whole_text() {
        Table t(500);
        QCOMPARE(t.tooltip_of(1, 1), kLongName + "1");
        QCOMPARE(t.tooltip_of(2, 2), kLongPath + "2");
        QCOMPARE(t.tooltip_of(1, 3), QString());
        QCOMPARE(t.tooltip_of(1, 0), QString());
        // A tooltip of the model's own wins.
        t.table.item(1, 1)->setToolTip("own");
        QCOMPARE(t.tooltip_of(1, 1), QString("own"));
    }

    // Narrower than the short columns and the names' labels need, the table
    // scrolls, with the names at their labels' width; wider again, it fits.
    void scrolls_only_below_the_minimum() {
        Table t(200);
        QVERIFY(t.table.horizontalScrollBar()->maximum() > 0);
        for (int c : {1, 2}) QCOMPARE(t.table.columnWidth(c), t.label(c));
        for (int c : {0, 3}) QVERIFY(t.table.columnWidth(c) >= t.cells(c));
        t.resize_to(600);
        QCOMPARE(t.overflow(), 0);
        QCOMPARE(t.table.horizontalScrollBar()->maximum(), 0);
    }

    // A column the user sized keeps its width when the table is resized
    // and refitted; the others fit around it, the last one stretching.
    void user_sized_column_keeps_its_width() {
        Table t(700);
        const int name = t.table.columnWidth(1);
        t.drag_border(1, -40);
        QCOMPARE(t.table.columnWidth(1), name - 40);
        const int kind = t.table.columnWidth(0);
        t.drag_border(0, 30);
        QCOMPARE(t.table.columnWidth(0), kind + 30);
        for (int width : {900, 560, 1300, 700}) {
            t.resize_to(width);
            QCOMPARE(t.table.columnWidth(1), name - 40);
            QCOMPARE(t.table.columnWidth(0), kind + 30);
            QCOMPARE(t.overflow(), 0);
        }
        last_column_fit::refit(&t.table);
        QCOMPARE(t.table.columnWidth(1), name - 40);
        // Kept by label: still kept after the columns were set anew.
        t.table.setHorizontalHeaderLabels(kLabels);
        last_column_fit::refit(&t.table);
        QCOMPARE(t.table.columnWidth(0), kind + 30);
        // The last column follows the table; a drag on it is not kept.
        t.drag_border(3, -30);
        t.resize_to(820);
        QCOMPARE(t.overflow(), 0);
        QVERIFY(t.table.columnWidth(3) >= t.cells(3));
    }
};

QTEST_MAIN(TestLastColumnFit)
#include "test_last_column_fit.moc"
