#pragma once
// The delegate of the icon-mode tile grids (folder view, feed strips): every
// tile's picture sits in the middle of the whole icon box and its name just
// under the box, whatever size the picture is. Measured on the picture
// itself, a tile's layout followed whichever picture it showed: the grids
// use uniform item sizes measured on one tile, so after the tile size
// changed every tile was laid out for a picture made at the old size, and
// names were cut or clipped where a fresh listing showed them whole.
// Interface thread only.
#include <QStyledItemDelegate>

namespace imagemgr {

class TileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace imagemgr
