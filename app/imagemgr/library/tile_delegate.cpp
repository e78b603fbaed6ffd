#include "app/imagemgr/library/tile_delegate.h"

#include <QAbstractItemView>

namespace imagemgr {

void TileDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // The picture is painted within this box at its own size (scaled down
    // when larger); the box, not the picture, places the name.
    const auto* view = qobject_cast<const QAbstractItemView*>(option->widget);
    if (view && view->iconSize().isValid() && option->features.testFlag(QStyleOptionViewItem::HasDecoration))
        option->decorationSize = view->iconSize();
}

}  // namespace imagemgr
