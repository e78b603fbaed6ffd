#pragma once
// The editor's autosave file: a private JPEG of the drawing in the temporary
// folder, rewritten on each tick when the drawing changed. The interface
// thread only takes the drawing's layers (flat_picture); flattening, encoding
// and the durable write run on a worker, one at a time.
#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <optional>

#include "app/core/jobs.h"

namespace visual_editor {

class EditorScene;

class Autosaver : public QObject {
    Q_OBJECT
public:
    explicit Autosaver(QObject* parent = nullptr);
    // Waits for a write under way.
    ~Autosaver() override;

    // The file, once the first tick with content made it.
    std::optional<QString> path() const { return _path; }
    // Starts a write of the drawing unless it has no content, a write is
    // still under way, or nothing changed since the last write and the file
    // is still there. Returns whether a write started.
    bool tick(EditorScene& scene);
    // Waits until no write is under way (and reports one that ended).
    void wait();
    // Waits, then deletes the file (a missing file is no error).
    void remove_file();
    bool busy() const { return _pending; }

Q_SIGNALS:
    // A write finished and the file holds the drawing of its tick.
    void saved();

private:
    // Books the end of a write once, whoever sees it first.
    void settle();

    std::optional<QString> _path;
    // One write at a time, on a thread of its own.
    jobs::Pool _writer{QStringLiteral("editor autosave"), 1};
    QFutureWatcher<bool> _job;
    bool _pending = false;
    QByteArray _pending_fingerprint;
    QByteArray _saved_fingerprint;
};

}  // namespace visual_editor
