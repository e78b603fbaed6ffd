#pragma once
// Who frees an item that is out of its scene. Undo commands that name an item
// hold an ItemRef to it; the item is deleted once, when the last ref goes
// while the item is in no scene. An item inside a scene belongs to the scene.
// Interface thread only.
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPointer>

namespace visual_editor {

class ItemRef {
public:
    ItemRef() = default;
    // `scene` is the scene the holder works on; if it is destroyed first, the
    // item may have gone with it, so the ref then leaves the item alone.
    ItemRef(QGraphicsItem* item, QGraphicsScene* scene);
    ~ItemRef();
    ItemRef(const ItemRef&) = delete;
    ItemRef& operator=(const ItemRef&) = delete;
    ItemRef(ItemRef&& other) noexcept;
    ItemRef& operator=(ItemRef&& other) noexcept;

    QGraphicsItem* get() const { return _item; }
    QGraphicsItem* operator->() const { return _item; }

private:
    void release();
    QGraphicsItem* _item = nullptr;
    QPointer<QGraphicsScene> _scene;
};

namespace ownership {

// Number of ItemRefs that hold the item.
int holders(const QGraphicsItem* item);
// Deletes the item if it is in no scene and no ItemRef holds it (for items a
// scene drops by other means, such as clearing). Returns whether it did.
bool drop_if_orphan(QGraphicsItem* item);

}  // namespace ownership

}  // namespace visual_editor
