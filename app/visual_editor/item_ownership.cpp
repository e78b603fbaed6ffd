#include "app/visual_editor/item_ownership.h"

#include <utility>

namespace visual_editor {

namespace {

// The holder count lives on the item itself, so every command and the scene
// see the same count without any registry.
constexpr int HOLDERS_KEY = 0x4d4f5245;  // "MORE"

void add_holders(QGraphicsItem* item, int delta) {
    item->setData(HOLDERS_KEY, item->data(HOLDERS_KEY).toInt() + delta);
}

}  // namespace

ItemRef::ItemRef(QGraphicsItem* item, QGraphicsScene* scene) : _item(item), _scene(scene) {
    if (_item) add_holders(_item, 1);
}

ItemRef::~ItemRef() {
    release();
}

ItemRef::ItemRef(ItemRef&& other) noexcept
    : _item(std::exchange(other._item, nullptr)), _scene(std::move(other._scene)) {}

ItemRef& ItemRef::operator=(ItemRef&& other) noexcept {
    if (this != &other) {
        release();
        _item = std::exchange(other._item, nullptr);
        _scene = std::move(other._scene);
    }
    return *this;
}

void ItemRef::release() {
    QGraphicsItem* item = std::exchange(_item, nullptr);
    if (!item || !_scene) return;
    add_holders(item, -1);
    ownership::drop_if_orphan(item);
}

namespace ownership {

int holders(const QGraphicsItem* item) {
    return item ? item->data(HOLDERS_KEY).toInt() : 0;
}

bool drop_if_orphan(QGraphicsItem* item) {
    if (!item || item->scene() || holders(item) > 0) return false;
    delete item;
    return true;
}

}  // namespace ownership

}  // namespace visual_editor
