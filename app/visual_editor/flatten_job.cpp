#include "app/visual_editor/flatten_job.h"

#include "app/visual_editor/scene.h"

#include <QtConcurrent/QtConcurrentRun>

namespace visual_editor {

FlattenJob::FlattenJob(EditorScene* scene, QObject* parent) : QObject(parent), _scene(scene) {
    _pool.setMaxThreadCount(1);
    connect(&_sheet, &QFutureWatcher<QImage>::finished, this, &FlattenJob::sheet_done);
    connect(&_outcome, &QFutureWatcher<FlatOutcome>::finished, this, &FlattenJob::work_done);
}

FlattenJob::~FlattenJob() {
    abandon();
}

bool FlattenJob::start(bool keep_alpha, Work work, Done done) {
    if (busy()) return false;
    _plan = _scene ? _scene->sheet_plan(keep_alpha) : SheetPlan();
    _work = std::move(work);
    _done = std::move(done);
    _stage = Stage::Sheet;
    _sheet.setFuture(QtConcurrent::run(&_pool, [plan = _plan] { return draw_sheet(plan); }));
    return true;
}

void FlattenJob::abandon() {
    // The workers hold pictures of their own, never the scene: waiting for
    // them is enough.
    _sheet.waitForFinished();
    _outcome.waitForFinished();
    _sheet.setFuture(QFuture<QImage>());
    _outcome.setFuture(QFuture<FlatOutcome>());
    _plan = SheetPlan();
    _work = nullptr;
    _done = nullptr;
    _stage = Stage::Idle;
}

void FlattenJob::sheet_done() {
    // A late signal of a command already dropped is ignored.
    if (_stage != Stage::Sheet || !_sheet.isFinished()) return;
    QImage picture = take_drawn_sheet(_sheet, _scene, _plan);
    _stage = Stage::Work;
    _outcome.setFuture(QtConcurrent::run(&_pool, [picture = std::move(picture), work = std::move(_work)]() mutable {
        return work(as_flattened(std::move(picture)));
    }));
    _work = nullptr;
}

void FlattenJob::work_done() {
    if (_stage != Stage::Work || !_outcome.isFinished()) return;
    FlatOutcome outcome = _outcome.future().takeResult();
    _outcome.setFuture(QFuture<FlatOutcome>());
    _stage = Stage::Idle;
    // The pictures that the command replaces are freed on the worker.
    std::vector<QImage> held = _scene ? _scene->held_pictures() : std::vector<QImage>();
    const Done done = std::exchange(_done, nullptr);
    if (done) done(std::move(outcome));
    (void)QtConcurrent::run(&_pool, [held = std::move(held)]() mutable { held.clear(); });
}

}  // namespace visual_editor
