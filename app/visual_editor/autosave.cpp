/*
 * Turns each tick into at most one background write of the drawing. A tick takes the fingerprint
 * and the layers on the calling thread, then the worker composes and writes them from values it
 * owns. The end of a write is booked by settle, reached from the watcher's signal, the next tick
 * or wait.
 */
#include "app/visual_editor/autosave.h"

#include "app/platform/safe_files.h"
#include "app/visual_editor/file_io.h"
#include "app/visual_editor/flat_picture.h"
#include "app/visual_editor/scene.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

namespace visual_editor {

Autosaver::Autosaver(QObject* parent) : QObject(parent) {
    connect(&_job, &QFutureWatcher<bool>::finished, this, &Autosaver::settle);
}

Autosaver::~Autosaver() {
    _job.waitForFinished();
}

void Autosaver::wait() {
    _job.waitForFinished();
    settle();
}

void Autosaver::remove_file() {
    // A write still running could put the file back after its removal. The path is kept, so the
    // next tick with content writes there again, even for an unchanged drawing.
    _job.waitForFinished();
    if (_path && !_path->isEmpty()) QFile::remove(*_path);
}

bool Autosaver::tick(EditorScene& scene) {
    settle();
    if (!scene.has_content() || _pending) return false;
    QByteArray fingerprint = scene.content_fingerprint();
    if (_path && fingerprint == _saved_fingerprint && QFileInfo::exists(*_path)) return false;
    if (!_path) {
        // Private (0600), created exclusively, in the temporary folder that
        // TMPDIR names; later writes keep its mode.
        QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("morel_autosave_XXXXXX.jpg")));
        file.setAutoRemove(false);
        if (!file.open()) return false;
        _path = file.fileName();
    }
    std::optional<FlatPicture> picture = scene.flat_picture();
    if (!picture) return false;
    _pending = true;
    // Held apart until the write succeeds; after a failure the saved fingerprint still differs, so
    // the drawing counts as changed.
    _pending_fingerprint = std::move(fingerprint);
    const QString path = *_path;
    _job.setFuture(QtConcurrent::run(_writer.threads(), [picture = std::move(*picture), path] {
        const QImage image = compose(picture);
        // A failed write is silent: the next tick tries again.
        return !image.isNull() && write_image(image, path).ok();
    }));
    return true;
}

void Autosaver::settle() {
    // Clearing the flag below makes a later call for the same write return here, so saved() is
    // emitted once.
    if (!_pending || !_job.isFinished()) return;
    _pending = false;
    if (!_job.result()) return;
    _saved_fingerprint = _pending_fingerprint;
    Q_EMIT saved();
}

}  // namespace visual_editor
