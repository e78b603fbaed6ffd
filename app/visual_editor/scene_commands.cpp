/*
 * Carries out the undo steps of the editor scene: items put in or taken out, boxes resized and a
 * base picture swapped by a crop. QUndoStack::push calls redo at once, so commands whose result is
 * already in the scene skip that first call through _first. Items are held by ItemRef, so undo and
 * redo move the same item in and out rather than a copy.
 */
#include "app/visual_editor/scene_commands.h"

#include "app/visual_editor/scene.h"

namespace visual_editor::scene_commands {

namespace {

// Skips an item that is already in a scene, so adding twice does no harm.
void add_if_out(EditorScene* scene, QGraphicsItem* item) {
    if (scene && item && !item->scene()) scene->addItem(item);
}

void remove_if_in(EditorScene* scene, QGraphicsItem* item) {
    if (scene && item && item->scene() == scene) scene->removeItem(item);
}

}  // namespace

AddItemCommand::AddItemCommand(EditorScene* scene, QGraphicsItem* item, const QString& label)
    : QUndoCommand(label), _scene(scene), _item(item, scene) {}

void AddItemCommand::redo() {
    add_if_out(_scene, _item.get());
}

void AddItemCommand::undo() {
    remove_if_in(_scene, _item.get());
}

AlreadyAddedCommand::AlreadyAddedCommand(EditorScene* scene, QGraphicsItem* item, const QString& label)
    : QUndoCommand(label), _scene(scene), _item(item, scene) {}

void AlreadyAddedCommand::redo() {
    if (_first) {
        _first = false;
        return;
    }
    add_if_out(_scene, _item.get());
}

void AlreadyAddedCommand::undo() {
    remove_if_in(_scene, _item.get());
}

CropCommand::CropCommand(EditorScene* scene, const QPixmap& before, const QPixmap& after)
    : QUndoCommand(QStringLiteral("Crop")), _scene(scene), _before(before), _after(after) {}

void CropCommand::redo() {
    if (_first) {
        _first = false;
        return;
    }
    // The replay keeps the history; a plain load would clear the stack and delete this command
    // while it runs.
    if (_scene) _scene->replay_base_pixmap(_after);
}

void CropCommand::undo() {
    if (_scene) _scene->replay_base_pixmap(_before);
}

ResizeCommand::ResizeCommand(EditorScene* scene, QGraphicsItem* item, const QRectF& before, const QRectF& after)
    : QUndoCommand(QStringLiteral("Resize")), _scene(scene), _item(item, scene), _before(before), _after(after) {}

void ResizeCommand::redo() {
    // On the first push the box already has this rectangle, so setting it again changes nothing.
    if (HandleResizable* box = as_handle_resizable(_item.get())) box->set_box_rect(_after);
}

void ResizeCommand::undo() {
    if (HandleResizable* box = as_handle_resizable(_item.get())) box->set_box_rect(_before);
}

DeleteItemsCommand::DeleteItemsCommand(EditorScene* scene, const QList<QGraphicsItem*>& items)
    : QUndoCommand(QStringLiteral("Delete")), _scene(scene) {
    _items.reserve(items.size());
    // References are taken before redo removes the items, so they are held by the time they leave
    // the scene.
    for (QGraphicsItem* item : items) _items.emplace_back(item, scene);
}

void DeleteItemsCommand::redo() {
    for (const ItemRef& ref : _items) remove_if_in(_scene, ref.get());
}

void DeleteItemsCommand::undo() {
    for (const ItemRef& ref : _items) add_if_out(_scene, ref.get());
}

}  // namespace visual_editor::scene_commands
