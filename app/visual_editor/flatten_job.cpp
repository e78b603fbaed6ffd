/*
 * Carries a command through jobs on one pool: start() queues the sheet drawing, sheet_done()
 * finishes the picture and queues the work, and work_done() hands the result to `done` and queues
 * the freeing. `_stage` names the landing that is expected, and a landing that finds another stage
 * returns without effect.
 */
#include "app/visual_editor/flatten_job.h"

#include "app/visual_editor/scene.h"

namespace visual_editor {

FlattenJob::FlattenJob(EditorScene* scene, QObject* parent) : QObject(parent), _scene(scene) {}

FlattenJob::~FlattenJob() {
    abandon();
}

bool FlattenJob::start(bool keep_alpha, Work work, Done done) {
    if (busy()) return false;
    _plan = _scene ? _scene->sheet_plan(keep_alpha) : SheetPlan();
    _work = std::move(work);
    _done = std::move(done);
    _stage = Stage::Sheet;
    // The worker gets its own copy of the plan, because `_plan` stays with the interface thread
    // for sheet_done().
    _sheet = jobs::run(
        _pool, this, _generation,
        [plan = _plan](const jobs::Control&) { return std::make_shared<QImage>(draw_sheet(plan)); },
        [this](const Sheet& sheet) { sheet_done(std::move(*sheet)); });
    return true;
}

void FlattenJob::abandon() {
    // The workers hold pictures of their own, never the scene: waiting for
    // them is enough.
    _generation.advance();
    // The generation moves on before these waits, so a result that finishes meanwhile is already
    // stale.
    _sheet.waitForFinished();
    _outcome.waitForFinished();
    _sheet = QFuture<Sheet>();
    _outcome = QFuture<Outcome>();
    _plan = SheetPlan();
    _work = nullptr;
    _done = nullptr;
    _stage = Stage::Idle;
}

void FlattenJob::sheet_done(QImage sheet) {
    if (_stage != Stage::Sheet) return;
    _sheet = QFuture<Sheet>();
    QImage picture = take_drawn_sheet(std::move(sheet), _scene, _plan);
    _stage = Stage::Work;
    _outcome = jobs::run(
        _pool, this, _generation,
        [picture = std::move(picture), work = std::move(_work)](const jobs::Control&) mutable {
            return std::make_shared<FlatOutcome>(work(as_flattened(std::move(picture))));
        },
        [this](const Outcome& outcome) { work_done(std::move(*outcome)); });
    _work = nullptr;
}

void FlattenJob::work_done(FlatOutcome outcome) {
    if (_stage != Stage::Work) return;
    _outcome = QFuture<Outcome>();
    _stage = Stage::Idle;
    // The pictures that the command replaces are freed on the worker.
    std::vector<QImage> held = _scene ? _scene->held_pictures() : std::vector<QImage>();
    // Taken out before the call: the stage is already Idle, so `done` may call start() again and
    // fill `_done` anew.
    const Done done = std::exchange(_done, nullptr);
    if (done) done(std::move(outcome));
    jobs::run(
        _pool, this,
        [held = std::move(held)](const jobs::Control&) mutable {
            held.clear();
            return true;
        },
        [](bool) {});
}

}  // namespace visual_editor
