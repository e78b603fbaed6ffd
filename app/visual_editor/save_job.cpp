/*
 * Runs a save through the stages Idle, Sheet, Write and back to Idle, with a future watcher
 * calling the next handler as each worker step ends. finish() takes the same path by waiting and
 * calling the handlers itself, so each handler checks the stage first.
 */
#include "app/visual_editor/save_job.h"

#include "app/visual_editor/file_io.h"
#include "app/visual_editor/scene.h"

#include <QSignalBlocker>
#include <QtConcurrent/QtConcurrentRun>

namespace visual_editor {

SaveJob::SaveJob(EditorScene* scene, QObject* parent) : QObject(parent), _scene(scene) {
    connect(&_sheet, &QFutureWatcher<QImage>::finished, this, &SaveJob::sheet_done);
    connect(&_write, &QFutureWatcher<std::optional<QString>>::finished, this, &SaveJob::write_done);
}

SaveJob::~SaveJob() {
    // Blocks this object's own signals, so finish() completes the file but `finished` reaches
    // nobody during destruction.
    const QSignalBlocker quiet(this);
    finish();
}

bool SaveJob::start(const QString& path, bool over_source) {
    if (busy()) return false;
    _path = path;
    _over_source = over_source;
    // Only PNG keeps transparency; the other formats are flattened onto white.
    _plan = _scene ? _scene->sheet_plan(is_png_path(path)) : SheetPlan();
    _stage = Stage::Sheet;
    // The worker gets its own copy of the plan and never reads the members.
    _sheet.setFuture(QtConcurrent::run(_worker.threads(), [plan = _plan] { return draw_sheet(plan); }));
    return true;
}

void SaveJob::finish() {
    if (_stage == Stage::Sheet) {
        _sheet.waitForFinished();
        sheet_done();
    }
    // Not an else: sheet_done() has just moved a save from Sheet to Write, and this takes it to
    // its end.
    if (_stage == Stage::Write) {
        _write.waitForFinished();
        write_done();
    }
}

void SaveJob::sheet_done() {
    // A late signal of a stage already done by finish() is ignored.
    if (_stage != Stage::Sheet || !_sheet.isFinished()) return;
    QImage picture = take_drawn_sheet(_sheet, _scene, _plan);
    _stage = Stage::Write;
    _write.setFuture(QtConcurrent::run(_worker.threads(), [picture = std::move(picture), path = _path,
                                                                over_source = _over_source]() mutable {
        // As render_to_image gives it; a null picture (no memory for it) is
        // reported by write_image.
        picture.convertTo(QImage::Format_ARGB32);
        const platform::Status written = over_source ? write_over_source(picture, path) : write_image(picture, path);
        return written ? std::nullopt : std::optional<QString>(written.text());
    }));
}

void SaveJob::write_done() {
    if (_stage != Stage::Write || !_write.isFinished()) return;
    const std::optional<QString> error = _write.result();
    _write.setFuture(QFuture<std::optional<QString>>());
    // Idle is set before the signal, so a slot may start the next save at once.
    _stage = Stage::Idle;
    Q_EMIT finished(_path, !error, error.value_or(QString()));
}

}  // namespace visual_editor
