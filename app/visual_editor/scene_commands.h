#pragma once
// The editor scene's undo commands. Items a command has taken out of the
// scene are kept alive by it (ItemRef) and freed with the last command that
// names them; an item in the scene belongs to the scene.
#include "app/visual_editor/item_ownership.h"

#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QPointer>
#include <QString>
#include <QUndoCommand>

#include <vector>

namespace visual_editor {
class EditorScene;
}

namespace visual_editor::scene_commands {

// Adds the item on redo (when it is in no scene), removes it on undo.
class AddItemCommand : public QUndoCommand {
public:
    AddItemCommand(EditorScene* scene, QGraphicsItem* item, const QString& label = QStringLiteral("Add"));
    void redo() override;
    void undo() override;
    QGraphicsItem* item() const { return _item.get(); }

private:
    QPointer<EditorScene> _scene;
    ItemRef _item;
};

// For an item the pushing operation already put into the scene: the first
// redo does nothing.
class AlreadyAddedCommand : public QUndoCommand {
public:
    AlreadyAddedCommand(EditorScene* scene, QGraphicsItem* item, const QString& label);
    void redo() override;
    void undo() override;
    QGraphicsItem* item() const { return _item.get(); }

private:
    QPointer<EditorScene> _scene;
    ItemRef _item;
    bool _first = true;
};

// Swaps the whole document between two flat pictures (a crop or an eraser
// stroke); the pushing operation has already loaded `after`.
class CropCommand : public QUndoCommand {
public:
    CropCommand(EditorScene* scene, const QPixmap& before, const QPixmap& after);
    void redo() override;
    void undo() override;
    const QPixmap& before() const { return _before; }
    const QPixmap& after() const { return _after; }

private:
    QPointer<EditorScene> _scene;
    QPixmap _before;
    QPixmap _after;
    bool _first = true;
};

// A rectangle or ellipse resized by its handles; the drag has already
// applied `after`.
class ResizeCommand : public QUndoCommand {
public:
    ResizeCommand(EditorScene* scene, QGraphicsItem* item, const QRectF& before, const QRectF& after);
    void redo() override;
    void undo() override;

private:
    QPointer<EditorScene> _scene;
    ItemRef _item;
    QRectF _before;
    QRectF _after;
};

// Removes the listed items on redo and puts them back on undo.
class DeleteItemsCommand : public QUndoCommand {
public:
    DeleteItemsCommand(EditorScene* scene, const QList<QGraphicsItem*>& items);
    void redo() override;
    void undo() override;

private:
    QPointer<EditorScene> _scene;
    std::vector<ItemRef> _items;
};

}  // namespace visual_editor::scene_commands
