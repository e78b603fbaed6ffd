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

}  // namespace tile_fixtures
