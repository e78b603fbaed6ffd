#pragma once
// Saving the drawing to a file without holding the window. The picture is
// the scene's own flattening in its two parts (EditorScene::sheet_plan): the
// sheet with the lowest picture is made on a worker, the rest of the drawing
// is drawn onto it on the interface thread, and the encoding and the durable
// write (write_image) run on a worker. The file is the one write_image makes
// of render_to_image's picture. One save at a time; the scene must not
// change while one runs (the window refuses edits meanwhile).
#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "app/core/jobs.h"
#include "app/visual_editor/flat_picture.h"

namespace visual_editor {

class EditorScene;

class SaveJob : public QObject {
    Q_OBJECT
public:
    explicit SaveJob(EditorScene* scene, QObject* parent = nullptr);
    // Finishes a save under way without telling anyone.
    ~SaveJob() override;

    bool busy() const { return _stage != Stage::Idle; }
    // Starts saving the drawing to `path`, with transparency kept when the
    // path asks for PNG; with `over_source`, `path` is the photo the drawing
    // was opened from and is written as write_over_source writes it (its
    // first state kept, its metadata and quality carried). False, with
    // nothing started, while a save runs.
    bool start(const QString& path, bool over_source = false);
    // Does what is left of the save under way here and now; `finished` has
    // been emitted when it returns.
    void finish();

Q_SIGNALS:
    // The save ended: with `saved`, the file holds the drawing; otherwise
    // the file is as it was and `error` names it and the cause.
    void finished(const QString& path, bool saved, const QString& error);

private:
    enum class Stage { Idle, Sheet, Write };

    void sheet_done();
    void write_done();

    QPointer<EditorScene> _scene;
    Stage _stage = Stage::Idle;
    QString _path;
    bool _over_source = false;
    SheetPlan _plan;
    // Its two stages run one after the other, on a thread of their own.
    jobs::Pool _worker{QStringLiteral("editor save"), 1};
    QFutureWatcher<QImage> _sheet;
    // The failure's text, none when the file was written.
    QFutureWatcher<std::optional<QString>> _write;
};

}  // namespace visual_editor
