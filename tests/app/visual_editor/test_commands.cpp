/*
 * Checks that the undo commands which add an item to a scene or remove it free that item exactly
 * once, or leave it alone while the scene holds it. Each test builds an item that counts its own
 * destruction and runs commands directly or through a QUndoStack; all but the test of the texts
 * then compare the count. The order in which scene, stack and commands die decides who frees the
 * item, so the inner blocks are part of the tests.
 */
#include "app/visual_editor/commands.h"
#include "app/visual_editor/item_ownership.h"
#include "support/test_env.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPointer>
#include <QUndoStack>

#include <memory>

using namespace visual_editor;
using visual_editor::commands::AddItemCommand;
using visual_editor::commands::RemoveItemCommand;

namespace {

// A rectangle item that tells when it is destroyed.
class TrackedItem : public QGraphicsRectItem {
public:
    // The counter lives in the test, since the item itself is gone by the time the count is read.
    explicit TrackedItem(int* deaths) : QGraphicsRectItem(0, 0, 10, 10), _deaths(deaths) {}
    ~TrackedItem() override { ++*_deaths; }

private:
    int* _deaths;
};

}  // namespace

class TestCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void default_texts() {
        QGraphicsScene scene;
        int deaths = 0;
        auto* item = new TrackedItem(&deaths);
        scene.addItem(item);
        // Neither command is redone here; building them is enough to read their texts.
        AddItemCommand add(&scene, item);
        RemoveItemCommand remove(&scene, item);
        QCOMPARE(add.text(), QStringLiteral("Add Item"));
        QCOMPARE(remove.text(), QStringLiteral("Remove Item"));
        QCOMPARE(AddItemCommand(&scene, item, QStringLiteral("Add Line")).text(), QStringLiteral("Add Line"));
    }

    void add_push_undo_redo() {
        QGraphicsScene scene;
        int deaths = 0;
        {
            // The stack dies at the end of this block while the scene lives on, so freeing the
            // item is left to the commands.
            QUndoStack stack;
            auto* item = new TrackedItem(&deaths);
            stack.push(new AddItemCommand(&scene, item));
            QCOMPARE(scene.items().size(), 1);
            stack.undo();
            QCOMPARE(scene.items().size(), 0);
            stack.redo();
            QCOMPARE(scene.items(), QList<QGraphicsItem*>{item});
            // A caller that added the item first gets no second copy.
            stack.push(new AddItemCommand(&scene, item));
            QCOMPARE(scene.items().size(), 1);
            stack.undo();
            stack.undo();
        }
        // The stack went with the item out of the scene: freed once.
        QCOMPARE(deaths, 1);
    }

    void remove_returns_same_object() {
        QGraphicsScene scene;
        int deaths = 0;
        auto* item = new TrackedItem(&deaths);
        scene.addItem(item);
        QUndoStack stack;
        stack.push(new RemoveItemCommand(&scene, item));
        QVERIFY(scene.items().isEmpty());
        stack.undo();
        // Undo has to bring back the same pointer, because other commands on a stack may still
        // refer to it.
        QCOMPARE(scene.items(), QList<QGraphicsItem*>{item});
        QCOMPARE(deaths, 0);
    }

    // Two commands name one item; whichever goes last frees it, once.
    void shared_item_destroyed_in_either_order_data() {
        QTest::addColumn<bool>("add_first");
        QTest::addColumn<bool>("item_in_scene");
        // With the item out of the scene, the second command to go must free it; with the item in,
        // neither may.
        QTest::newRow("add goes first, item out") << true << false;
        QTest::newRow("remove goes first, item out") << false << false;
        QTest::newRow("add goes first, item in") << true << true;
        QTest::newRow("remove goes first, item in") << false << true;
    }
    void shared_item_destroyed_in_either_order() {
        QFETCH(bool, add_first);
        QFETCH(bool, item_in_scene);
        int deaths = 0;
        {
            QGraphicsScene scene;
            auto* item = new TrackedItem(&deaths);
            auto add = std::make_unique<AddItemCommand>(&scene, item);
            add->redo();
            auto remove = std::make_unique<RemoveItemCommand>(&scene, item);
            remove->redo();
            if (item_in_scene) remove->undo();
            // Both commands count as holders, whether the item is in or out. Dropping the first
            // leaves one, so the item must survive that.
            QCOMPARE(ownership::holders(item), 2);
            if (add_first) {
                add.reset();
                QCOMPARE(deaths, 0);
                remove.reset();
            } else {
                remove.reset();
                QCOMPARE(deaths, 0);
                add.reset();
            }
            QCOMPARE(deaths, item_in_scene ? 0 : 1);
        }
        // For the rows with the item in the scene, the count goes from 0 to 1 only when the
        // scene's destructor deletes it.
        QCOMPARE(deaths, 1);
    }

    void stack_cleared_after_undo_frees_item() {
        QGraphicsScene scene;
        int deaths = 0;
        QUndoStack stack;
        auto* item = new TrackedItem(&deaths);
        stack.push(new AddItemCommand(&scene, item));
        stack.undo();
        // A new push drops the undone command, and with it the item.
        int other_deaths = 0;
        stack.push(new AddItemCommand(&scene, new TrackedItem(&other_deaths)));
        QCOMPARE(deaths, 1);
        stack.clear();
        QCOMPARE(other_deaths, 0);  // still in the scene: the scene frees it
    }

    void scene_gone_first_leaves_item_alone() {
        int deaths = 0;
        QUndoStack stack;
        {
            QGraphicsScene scene;
            // QGraphicsScene deletes its items when it is destroyed, so the command stays on the
            // stack with an item that no longer exists.
            stack.push(new AddItemCommand(&scene, new TrackedItem(&deaths)));
        }
        QCOMPARE(deaths, 1);
        stack.clear();  // must not touch the freed item
        QCOMPARE(deaths, 1);
    }
};

// The Q_OBJECT class is declared in a source file, so its generated meta-object code is included
// at the end, after the class.
MOREL_TEST_MAIN(TestCommands)
#include "test_commands.moc"
