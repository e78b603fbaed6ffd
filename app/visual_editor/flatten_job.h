#pragma once
// A command that needs the drawing flattened (the crop, the turns, the
// mirrors, the copy to the clipboard, an eraser stroke's start), run without
// holding the window, in the parts the save runs in: the sheet with the
// lowest picture is made on a worker, the rest of the drawing is drawn onto
// it on the interface thread, and the command's pixel work (flat_edits) runs
// on a worker; what it made comes back to the interface thread, and the
// pictures the command replaced are freed on the worker. The picture is
// render_to_image's. One command at a time; the scene must not change while
// one runs (the window refuses edits meanwhile, and eraser strokes wait).
#include "app/core/jobs.h"
#include "app/visual_editor/flat_edits.h"
#include "app/visual_editor/flat_picture.h"

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace visual_editor {

class EditorScene;

class FlattenJob : public QObject {
    Q_OBJECT
public:
    // Given the flattened drawing (as_flattened's; null when it could not
    // be made). Runs on a worker: it must not touch the scene.
    using Work = std::function<FlatOutcome(QImage)>;
    // Given what the work made, on the interface thread.
    using Done = std::function<void(FlatOutcome)>;

    explicit FlattenJob(EditorScene* scene, QObject* parent = nullptr);
    // Drops the command under way (see abandon).
    ~FlattenJob() override;

    bool busy() const { return _stage != Stage::Idle; }
    // Starts flattening the drawing, with transparency kept when asked, for
    // `work` and then `done`. False, with nothing started, while one runs.
    bool start(bool keep_alpha, Work work, Done done);
    // Waits for the worker and drops the command under way: `done` is not
    // called and nothing is told.
    void abandon();

private:
    enum class Stage { Idle, Sheet, Work };

    // What the workers hand back, held once: the stage that lands it moves
    // the pictures out, so that no second share makes drawing on them copy.
    using Sheet = std::shared_ptr<QImage>;
    using Outcome = std::shared_ptr<FlatOutcome>;

    void sheet_done(QImage sheet);
    void work_done(FlatOutcome outcome);

    QPointer<EditorScene> _scene;
    // Not the global pool: Qt spreads a conversion or a transformation over
    // the global pool's threads only when called from outside it. One
    // thread: the stages and the freeing run in the order given.
    jobs::Pool _pool{QStringLiteral("flatten job"), 1};
    // Moved on when a command is dropped: what it gave never lands.
    jobs::Generation _generation;
    Stage _stage = Stage::Idle;
    SheetPlan _plan;
    Work _work;
    Done _done;
    QFuture<Sheet> _sheet;
    QFuture<Outcome> _outcome;
};

}  // namespace visual_editor
