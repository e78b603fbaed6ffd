#pragma once
// Where a tile of an icon-mode strip was painted: its picture (pixels of the
// picture's pure red) and its name (dark text pixels), found in a grab of the
// strip's viewport within the tile's grid cell.
#include <QImage>
#include <QListWidget>
#include <QListWidgetItem>
#include <QRect>
#include <QString>
#include <QTest>

#include <cstdlib>

namespace tile_fixtures {

struct PaintedTile {
    QRect picture;
    QRect name;
};

inline bool is_red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
inline bool is_text(QRgb c) { return qGray(c) < 110 && !is_red(c); }

// The tile's cell: the column its item spans, from the item's top down one
// grid height (the next row's cell starts below it).
inline PaintedTile painted_tile(QListWidget* list, QListWidgetItem* item) {
    const QImage shot = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect item_rect = list->visualItemRect(item);
    const QRect cell = QRect(item_rect.left(), item_rect.top(), item_rect.width(), list->gridSize().height()) &
                       shot.rect();
    PaintedTile out;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QRgb c = shot.pixel(x, y);
            if (is_red(c)) out.picture |= QRect(x, y, 1, 1);
            else if (is_text(c)) out.name |= QRect(x, y, 1, 1);
        }
    }
    return out;
}

// The tile sizes the name checks run at.
inline void add_tile_size_rows() {
    QTest::addColumn<int>("px");
    QTest::newRow("100") << 100;
    QTest::newRow("160") << 160;
    QTest::newRow("240") << 240;
}

// Checks that the portrait tiles in `rows` show a picture `px` high with the
// name painted below it; empty when they do, else what is wrong.
inline QString name_under_picture_fault(QListWidget* list, int px, std::initializer_list<int> rows) {
    for (int row : rows) {
        const PaintedTile t = painted_tile(list, list->item(row));
        if (t.picture.height() < px - 1)
            return QString("row %1: picture %2 high").arg(row).arg(t.picture.height());
        if (t.name.isEmpty()) return QString("row %1: no name shown").arg(row);
        if (t.name.top() <= t.picture.bottom())
            return QString("row %1: name top %2, picture bottom %3").arg(row).arg(t.name.top()).arg(t.picture.bottom());
    }
    return {};
}

// The rows at which the live-resize checks look: first, middle and last.
inline void add_live_size_rows() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("px");
    QTest::newRow("160 to 90") << 160 << 90;
    QTest::newRow("260 to 160") << 260 << 160;
    QTest::newRow("160 to 260") << 160 << 260;
}

// Compares the tiles in `rows` of `live`, whose size changed after their
// pictures came, with those of `fresh`, opened at that size: each name is
// painted where and as wide as in `fresh`, and each picture is whole and
// centred in its cell, at the size it came in, scaled down to `px` when it
// is larger. Empty when they do, else what differs.
inline QString live_size_fault(QListWidget* live, QListWidget* fresh, int px, std::initializer_list<int> rows) {
    for (int row : rows) {
        const PaintedTile l = painted_tile(live, live->item(row));
        const PaintedTile f = painted_tile(fresh, fresh->item(row));
        const auto rect_text = [](const QRect& r) {
            return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        if (l.name.isEmpty() || std::abs(l.name.left() - f.name.left()) > 1 ||
            std::abs(l.name.width() - f.name.width()) > 1 || std::abs(l.name.top() - f.name.top()) > 1)
            return QString("row %1: name at %2, fresh at %3").arg(row).arg(rect_text(l.name), rect_text(f.name));
        const QSize came = live->item(row)->icon().availableSizes().value(0);
        const QSize expected = came.width() > px || came.height() > px ? came.scaled(px, px, Qt::KeepAspectRatio) : came;
        if (std::abs(l.picture.width() - expected.width()) > 1 || std::abs(l.picture.height() - expected.height()) > 1)
            return QString("row %1: picture %2, expected %3x%4").arg(row).arg(rect_text(l.picture)).arg(expected.width())
                .arg(expected.height());
        const QRect cell = live->visualItemRect(live->item(row));
        if (std::abs(l.picture.center().x() - cell.center().x()) > 1)
            return QString("row %1: picture %2 off the middle of %3").arg(row).arg(rect_text(l.picture), rect_text(cell));
    }
    return {};
}

}  // namespace tile_fixtures
