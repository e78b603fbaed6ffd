/*
 * Adds or removes one scene item and reverses that on undo, each direction first checking which
 * scene the item is in, so a step whose result already holds does nothing.
 */
#include "app/visual_editor/commands.h"

namespace visual_editor::commands {

AddItemCommand::AddItemCommand(QGraphicsScene* scene, QGraphicsItem* item, const QString& text)
    : QUndoCommand(text), _scene(scene), _item(item, scene) {}

void AddItemCommand::redo() {
    // An item the caller already added stays as it is (no second add).
    if (_scene && _item.get() && _item->scene() != _scene) _scene->addItem(_item.get());
}

void AddItemCommand::undo() {
    // removeItem hands the item back without deleting it, so redo can add the same object again.
    if (_scene && _item.get() && _item->scene() == _scene) _scene->removeItem(_item.get());
}

RemoveItemCommand::RemoveItemCommand(QGraphicsScene* scene, QGraphicsItem* item, const QString& text)
    : QUndoCommand(text), _scene(scene), _item(item, scene) {}

void RemoveItemCommand::redo() {
    if (_scene && _item.get() && _item->scene() == _scene) _scene->removeItem(_item.get());
}

void RemoveItemCommand::undo() {
    if (_scene && _item.get() && _item->scene() != _scene) _scene->addItem(_item.get());
}

}  // namespace visual_editor::commands
