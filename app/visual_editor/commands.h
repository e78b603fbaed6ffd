#pragma once
// Two general undo commands for a graphics scene: put one item in, take one
// item out. While the item is out of the scene the commands that name it keep
// it alive (ItemRef); it is freed with the last of them. The stack that holds
// them must go before the scene does.
#include "app/visual_editor/item_ownership.h"

#include <QString>
#include <QUndoCommand>

namespace visual_editor::commands {

class AddItemCommand : public QUndoCommand {
public:
    AddItemCommand(QGraphicsScene* scene, QGraphicsItem* item, const QString& text = QStringLiteral("Add Item"));
    void redo() override;
    void undo() override;

    QGraphicsScene* scene() const { return _scene; }
    QGraphicsItem* item() const { return _item.get(); }

private:
    QPointer<QGraphicsScene> _scene;
    ItemRef _item;
};

class RemoveItemCommand : public QUndoCommand {
public:
    RemoveItemCommand(QGraphicsScene* scene, QGraphicsItem* item,
                      const QString& text = QStringLiteral("Remove Item"));
    void redo() override;
    void undo() override;

    QGraphicsScene* scene() const { return _scene; }
    QGraphicsItem* item() const { return _item.get(); }

private:
    QPointer<QGraphicsScene> _scene;
    ItemRef _item;
};

}  // namespace visual_editor::commands
