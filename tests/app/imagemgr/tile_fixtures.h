#pragma once
// Where a tile of an icon-mode strip was painted: its picture (pixels of the
// picture's pure red) and its name (dark text pixels), found in a grab of the
// strip's viewport within the tile's grid cell.
#include <QImage>
#include <QListWidget>
#include <QListWidgetItem>
#include <QRect>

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

}  // namespace tile_fixtures
