// The editor window's document commands and its recent-files list.
#include "app/core/prefs.h"
#include "app/platform/file_kind.h"
#include "app/ui/ui_seam.h"
#include "app/visual_editor/canvas.h"
#include "app/visual_editor/clipboard_io.h"
#include "app/visual_editor/constants.h"
#include "app/visual_editor/dialogs.h"
#include "app/visual_editor/file_io.h"
#include "app/visual_editor/flatten_job.h"
#include "app/visual_editor/save_job.h"
#include "app/visual_editor/scene.h"
#include "app/visual_editor/window.h"
#include "image/viewer_decode.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>

namespace visual_editor {

namespace {

// Carries out the window's document commands (new, open, import, paste, crop, turn, save, copy)
// and keeps the recent-files list. Opening a larger picture, flattening the drawing and saving are
// handed to jobs: the document is locked while one is under way, and its landing calls end_work,
// which unlocks it and tells whether a close was asked for meanwhile. current_file_path is where
// Save writes without asking, _opened_source is the path the picture was read from, and
// _opened_file holds the stamp by which a change on disk is noticed. A menu entry for a recent
// file takes the same open_file and land_opened path as Open Image.
const QString ABOUT_TEXT = QStringLiteral(
    "<b>Morel Visual Editor</b><br><br>A lightweight image annotation and editing tool.<br><br>"
    "<b>Tool shortcuts:</b> S Select \u00B7 L Line \u00B7 A Arrow \u00B7 R Rect \u00B7 E Ellipse \u00B7 P Pencil "
    "\u00B7 T Text \u00B7 X Eraser<br><br><b>Keyboard shortcuts:</b><br>Ctrl+Z / Ctrl+Y \u2014 Undo / Redo<br>"
    "Ctrl+D \u2014 Duplicate selected<br>Delete \u2014 Remove selected<br>Arrow keys \u2014 Nudge 1px "
    "&nbsp;\u00B7&nbsp; Shift+Arrow \u2014 Nudge 10px<br>Ctrl+I \u2014 Import image layer<br>Ctrl+Shift+X "
    "\u2014 Crop to selection<br>Esc \u2014 Cancel floating import &nbsp;\u00B7&nbsp; Enter \u2014 Commit placed "
    "image<br>Ctrl+0 \u2014 Reset zoom to 100%<br><br><b>Tips:</b><br>Text is always drawn above shapes \u2014 no "
    "z-order surprises.<br>Right-click any item for Bring to Front / Send to Back / Delete.<br>Drag corner handles "
    "to resize Rect / Ellipse after placement.<br>Select a text item, then change Size or Text Color to update it "
    "live.<br>Use the Opacity slider to make any item transparent.<br>Auto-save runs every 2 minutes to a temp "
    "file.");


QString file_name_of(const QString& path) {
    return QFileInfo(path).fileName();
}

}  // namespace

void VisualEditorWindow::show_file_name(const QString& path) {
    status_file->setText(file_name_of(path));
}

// True means the caller may go on. An empty scene needs no question; otherwise only an explicit
// Yes passes, and Cancel is the default button, so a stray Enter keeps the drawing.
bool VisualEditorWindow::_confirm_discard() {
    if (!scene->has_content()) return true;
    return ui_seam::ui().question(this, QStringLiteral("Close Project"),
                                   QStringLiteral("Close the current project? Unsaved changes will be lost."),
                                   QMessageBox::Yes | QMessageBox::Cancel,
                                   QMessageBox::Cancel) == QMessageBox::Yes;
}

// The scene makes the floating item and the canvas then takes over placing it. The document's path
// and file name are left alone, since the picture joins the drawing instead of replacing it.
void VisualEditorWindow::_start_floating_import(const QPixmap& pixmap) {
    canvas->begin_floating_import(scene->start_floating_import(pixmap));
    _update_status(QStringLiteral("Move \u2192 click to place \u2192 click outside to stamp  |  Esc to cancel"));
}

void VisualEditorWindow::new_canvas() {
    if (!_confirm_discard()) return;
    // A set hook stands in for the dialog and answers in the same way: a width and height, or
    // nothing for a cancel.
    const std::optional<std::pair<int, int>> size =
        _new_canvas_hook ? _new_canvas_hook(this) : run_new_canvas_dialog(this);
    // Nothing has been cleared up to here, so cancelling the size dialog leaves the drawing as it
    // was, even after Yes to the discard question.
    if (!size) return;
    const auto [width, height] = *size;
    scene->clear_content_items();
    scene->set_canvas_size(width, height);
    // Without a path the next Save goes through the dialog, and with _opened_source empty
    // start_save no longer treats any target as the photo the drawing came from. Both must go
    // together with the old content.
    current_file_path.reset();
    _opened_source.clear();
    status_image->setText(QStringLiteral("%1 \u00D7 %2").arg(width).arg(height));
    status_file->setText(QStringLiteral("Untitled"));
    canvas->fit_canvas();
    _update_status(QStringLiteral("New canvas %1 \u00D7 %2").arg(width).arg(height));
}

void VisualEditorWindow::close_project() {
    if (!_confirm_discard()) return;
    scene->clear_content_items();
    scene->set_canvas_size(DEFAULT_CANVAS_WIDTH, DEFAULT_CANVAS_HEIGHT);
    current_file_path.reset();
    _opened_source.clear();
    status_file->setText(QStringLiteral("Untitled"));
    status_image->setText(QStringLiteral("%1 \u00D7 %2").arg(DEFAULT_CANVAS_WIDTH).arg(DEFAULT_CANVAS_HEIGHT));
    status_selection->setText(QString());
    canvas->fit_canvas();
    _update_status(QStringLiteral("Project closed"));
}

void VisualEditorWindow::open_image() {
    if (is_busy()) return;
    if (!_confirm_discard()) return;
    const std::optional<QString> path = choose_image_path(this);
    if (!path) return;
    open_file(*path, OpenAs::Document);
}

// Asks no discard question: land_opened floats the picture over existing content, and only an
// empty scene takes it as its base.
void VisualEditorWindow::import_image() {
    if (is_busy()) return;
    const std::optional<QString> path = choose_image_path(this);
    if (!path) return;
    open_file(*path, OpenAs::Import);
}

namespace {
// Pictures up to this size are read right here, well inside a frame's time;
// larger ones (and those whose size the header does not tell) on the worker.
constexpr qint64 INLINE_PIXELS = 1'000'000;

// Decides whether open_file reads on the calling thread (true) or on the worker lane (false).
bool read_here(const QString& path) {
    // What read_image_upright refuses before any pixel (not a regular file,
    // no readable header, over the pixel limit) is refused here at once; the
    // header as the read itself reads it.
    const viewer_decode::Header header = viewer_decode::read_header(path);
    if (!header.error.isEmpty() || !header.size.isValid()) return true;
    // Widened before multiplying, since a 50000 by 50000 header gives 2,500,000,000, more than a
    // 32-bit int holds. The limit itself still counts as small: 1000 by 1000 is read here, 1001 by
    // 1000 goes to the worker.
    return qint64(header.size.width()) * header.size.height() <= INLINE_PIXELS;
}

}  // namespace

// Runs on the calling thread or in the lane's task, so it touches no window member and shows no
// message. A failed read leaves the image null and the reason in error; land_opened does the
// telling.
VisualEditorWindow::Opened VisualEditorWindow::read_opened(const QString& path) {
    Opened opened;
    // Before the pixels: a file rewritten while it is read counts as changed.
    opened.stamp = platform::file_stamp(path);
    platform::Result<QImage> read = read_image_upright(path);
    if (read) {
        opened.image = std::move(read).value();
    } else {
        opened.error = read.error().text();
    }
    return opened;
}

// Counts pictures handed to the lane only. A small picture is read and landed within open_file
// itself and never shows up here.
bool VisualEditorWindow::is_opening() const {
    return _open_lane.pending() > 0;
}

// Both branches end in land_opened. Callers check is_busy and settle the discard question
// beforehand, because nothing here asks again.
void VisualEditorWindow::open_file(const QString& path, OpenAs how) {
    if (read_here(path)) {
        land_opened(path, how, read_opened(path));
        return;
    }
    // Locked before the task is started, so the drawing cannot be edited under a picture about to
    // replace it. The landing undoes this through end_work on both of its ways out.
    lock_document(true);
    _update_status(QStringLiteral("Opening ") + file_name_of(path) + QStringLiteral("\u2026"));
    _open_lane.start([this, path, how]() -> WorkerLane::Landing {
        // Held by a shared pointer because the landing is a lambda whose captures are const:
        // through the pointer the result can still be moved out instead of copied.
        auto opened = std::make_shared<Opened>(read_opened(path));
        return [this, path, how, opened] {
            // A close asked for meanwhile goes first: the picture is no loss.
            if (end_work()) {
                close_later();
                return;
            }
            land_opened(path, how, std::move(*opened));
        };
    });
}

// Puts a read picture into the document, or reports why there is none. All failures leave before
// the first change to the scene, the path or the stamp, so the old document survives them intact.
void VisualEditorWindow::land_opened(const QString& path, OpenAs how, Opened opened) {
    const QPixmap pixmap = opened.image.isNull() ? QPixmap() : QPixmap::fromImage(std::move(opened.image));
    if (pixmap.isNull()) {
        // A recent file that exists but cannot be read gets its own message and stays in the list;
        // only a missing one is removed, by _open_recent.
        if (how == OpenAs::Recent) {
            ui_seam::ui().warning(this, QStringLiteral("Open"),
                                   QStringLiteral("Could not open file.") +
                                       (opened.error.isEmpty() ? QString() : QLatin1Char('\n') + opened.error));
            return;
        }
        // The read can succeed and still yield no pixmap, in which case there is no error text yet
        // and one is made from the path.
        if (opened.error.isEmpty()) opened.error = path + QStringLiteral(": not a picture the editor can read");
        warn_open_failed(this, opened.error);
        return;
    }
    // An import into an empty scene falls through and counts as opening the file: it sets the
    // path, the stamp and the recent entry. Over existing content it does none of that.
    if (how == OpenAs::Import && scene->has_content()) {
        _start_floating_import(pixmap);
        return;
    }
    scene->load_base_pixmap(pixmap);
    current_file_path = path;
    _opened_source = path;
    // Remembers the stamp taken before the pixels were read, not the file's present one, so that a
    // rewrite during the read is noticed by may_write_over.
    _opened_file.remember(path, opened.stamp);
    show_file_name(path);
    // An entry picked from the recent menu keeps its place in the list; the other ways of opening
    // move the path to the top.
    if (how != OpenAs::Recent) _add_recent_file(path);
    _update_status(QStringLiteral("Opened ") + file_name_of(path));
}

void VisualEditorWindow::paste_image() {
    const std::optional<QImage> image = get_clipboard_image();
    if (!image) {
        ui_seam::ui().information(this, QStringLiteral("Paste"), QStringLiteral("No image in clipboard."));
        return;
    }
    const QPixmap pixmap = QPixmap::fromImage(*image);
    if (pixmap.isNull()) return;
    // In an empty scene the pasted picture becomes the base of a document without a path, so Save
    // will ask for a name. Otherwise it floats over the drawing, as an import does.
    if (!scene->has_content()) {
        scene->load_base_pixmap(pixmap);
        status_file->setText(QStringLiteral("Clipboard"));
        current_file_path.reset();
        _opened_source.clear();
        _update_status(QStringLiteral("Pasted from clipboard"));
        return;
    }
    _start_floating_import(pixmap);
}

// The band is copied into the work, so the crop uses the selection as it stood when the command
// was given. Flattening and cutting happen in the job; the scene is changed only in the landing.
void VisualEditorWindow::crop_to_selection() {
    if (is_busy()) return;
    auto tell_no_band = [this] {
        ui_seam::ui().information(this, QStringLiteral("Crop"), QStringLiteral("Draw a selection first."));
    };
    const std::optional<QRectF> band = scene->selection_rect();
    if (!band) {
        tell_no_band();
        return;
    }
    flatten_for(
        FlattenFor::Command, [band = *band](QImage flat) { return crop_flat(std::move(flat), band); },
        [this, tell_no_band](FlatOutcome cut) {
            if (!cut) {
                warn_flatten_failed();
                return;
            }
            FlatPictures& pictures = cut.value();
            // A null picture without an error means that the band left nothing to cut out, so the
            // user is told the same as when there is no selection.
            if (pictures.picture.isNull()) {
                tell_no_band();
                return;
            }
            scene->apply_crop(as_pixmap(std::move(pictures.before)), as_pixmap(std::move(pictures.picture)));
            status_file->setText(QStringLiteral("Cropped"));
            // Dropping the path makes the next Save ask for a name instead of writing the cropped
            // picture over the full one.
            current_file_path.reset();
            canvas->fit_canvas();
            _update_status(QStringLiteral("Cropped to selection"));
        });
}

// Shared by the rotations and flips: the whole drawing is flattened and turned in the job, then
// loaded back. The document keeps its path, so a later Save writes the turned picture to the same
// file.
void VisualEditorWindow::turn_drawing(const QTransform& transform, bool refit, const QString& message) {
    if (is_busy() || !scene->has_content()) return;
    flatten_for(
        FlattenFor::Command, [transform](QImage flat) { return turn_flat(std::move(flat), transform); },
        [this, refit, message](FlatOutcome turned) {
            if (!turned) {
                warn_flatten_failed();
                return;
            }
            scene->load_turned(as_pixmap(std::move(turned.value().picture)));
            // A quarter turn swaps the sides, 800 by 600 becoming 600 by 800, so the view must be
            // fitted again. A flip keeps the size, and the user's zoom is left alone.
            if (refit) canvas->fit_canvas();
            _update_status(message);
        });
}

void VisualEditorWindow::rotate_left() {
    turn_drawing(quarter_turn(false), true, QStringLiteral("Rotated left 90\u00B0"));
}

void VisualEditorWindow::rotate_right() {
    turn_drawing(quarter_turn(true), true, QStringLiteral("Rotated right 90\u00B0"));
}

void VisualEditorWindow::flip_horizontal() {
    turn_drawing(mirror(true), false, QStringLiteral("Flipped horizontally"));
}

void VisualEditorWindow::flip_vertical() {
    turn_drawing(mirror(false), false, QStringLiteral("Flipped vertically"));
}

// Starts the flatten job and wraps the landing in the unlocking and closing that each purpose
// needs. Returns false if the job did not start; then nothing is locked and done is not called by
// this wrapper.
bool VisualEditorWindow::flatten_for(FlattenFor purpose, std::function<FlatOutcome(QImage)> work,
                                     std::function<void(FlatOutcome)> done) {
    const bool erasing = purpose == FlattenFor::Eraser;
    // The eraser paints the sheet's white: it works on the opaque picture.
    const bool started =
        _flatten_job->start(!erasing, std::move(work), [this, done = std::move(done)](FlatOutcome outcome) {
            // Unlocks before done changes the scene, and takes the close request now but acts on
            // it only afterwards, so the result is in the document by the time the window is asked
            // to close.
            const bool close_after = end_work();
            done(std::move(outcome));
            if (close_after) close_later();
        });
    if (started) lock_document(true, erasing);
    return started;
}

// Works off a stroke the scene has queued. Whether the job fails or does not start at all, the
// queue is dropped, so no stroke is left waiting for a picture that will not come.
void VisualEditorWindow::flatten_for_eraser() {
    const bool started = flatten_for(FlattenFor::Eraser, erase_flat, [this](FlatOutcome flat) {
        if (!flat) {
            scene->drop_queued_strokes();
            warn_flatten_failed();
            return;
        }
        scene->erase_queued_stroke(as_pixmap(std::move(flat.value().before)), std::move(flat.value().picture));
    });
    if (!started) scene->drop_queued_strokes();
}

void VisualEditorWindow::save_image() {
    if (is_busy()) return;
    // An absent and an empty path both mean that the document has no file yet. Saving to the known
    // path passes false, as the document's name does not change.
    if (current_file_path && !current_file_path->isEmpty()) {
        start_save(*current_file_path, false);
        return;
    }
    save_through_dialog(suggest_save_path(QString()));
}

void VisualEditorWindow::save_image_as() {
    if (is_busy()) return;
    save_through_dialog(suggest_save_path(current_file_path.value_or(QString())));
}

void VisualEditorWindow::save_through_dialog(const QString& suggestion) {
    const std::optional<QString> path = choose_save_path(this, suggestion);
    if (!path) return;
    start_save(*path, true);
}

bool VisualEditorWindow::is_saving() const {
    return _save_job->busy();
}

// The common guard of the commands that read or replace the document. They return silently when it
// is true, so that one job's landing does not meet another's.
bool VisualEditorWindow::is_busy() const {
    return _save_job->busy() || _flatten_job->busy() || is_opening();
}

bool VisualEditorWindow::may_write_over(const QString& path) {
    // The question is only for the document's own file. An unset current_file_path compares
    // unequal to any path, so an untitled drawing passes here at once, as does saving under
    // another name.
    if (current_file_path != path || !_opened_file.changed_on_disk(path)) return true;
    return ui_seam::ui().question(this, QStringLiteral("Save Image"),
                                   QStringLiteral("'%1' was changed on disk since it was opened. Save over it anyway?")
                                       .arg(path),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void VisualEditorWindow::start_save(const QString& path, bool names_file) {
    // Asked before the save starts: on No the file and the document stay
    // as they are.
    if (!may_write_over(path)) return;
    // Kept in a member because on_save_finished is given only the path and the outcome, and must
    // know whether the document takes on the path's name.
    _save_names_file = names_file;
    lock_document(true);
    // Over the photo it was opened from: its first state is kept and what
    // it carries goes into the saved file.
    _save_job->start(path, !_opened_source.isEmpty() && path == _opened_source);
}

// The other end of start_save. The document is unlocked first, on success and failure alike, and
// its path changes only once the file is written, so a failed Save As leaves the old name in
// force.
void VisualEditorWindow::on_save_finished(const QString& path, bool saved, const QString& error) {
    const bool close_after = end_work();
    if (!saved) {
        // A close asked for meanwhile is dropped: the drawing is in no file.
        warn_save_failed(this, error);
        return;
    }
    // Our own write is no change from outside.
    _opened_file.remember(path);
    if (_save_names_file) {
        current_file_path = path;
        show_file_name(path);
        _add_recent_file(path);
    }
    _update_status(QStringLiteral("Saved ") + file_name_of(path));
    if (close_after) close_later();
}

// Each landing must call this exactly once: it unlocks the document and hands over the close
// request while resetting it. A caller that ignores a true result thereby cancels the close.
bool VisualEditorWindow::end_work() {
    lock_document(false);
    return std::exchange(_close_after_work, false);
}

void VisualEditorWindow::close_later() {
    // Queued, so the close runs from the event loop after the landing has returned, not in the
    // middle of the job's own call.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void VisualEditorWindow::copy_canvas_to_clipboard() {
    if (is_busy()) return;
    flatten_for(FlattenFor::Command, whole_flat, [this](FlatOutcome copy) {
        // Nothing is copied, and the clipboard keeps what it held.
        if (!copy) {
            warn_flatten_failed();
            return;
        }
        QGuiApplication::clipboard()->setImage(copy.value().picture);
        _update_status(QStringLiteral("Canvas copied to clipboard"));
    });
}

void VisualEditorWindow::_show_about() {
    ui_seam::ui().rich_text_box(this, QStringLiteral("About Morel Visual Editor"), ABOUT_TEXT);
}

// ---- recent files ----

QStringList VisualEditorWindow::_recent_files() const {
    // Read afresh (another window may have changed the file since this
    // process began), through an instance of its own.
    if (!_recent) _recent = Prefs(_settings_file).visual_editor_recent_files();
    return *_recent;
}

// The one way to change the list: it updates the copy in memory, the file and the menu together.
void VisualEditorWindow::_store_recent(const QStringList& list) {
    // Set before the write is queued, so _recent_files and the menu rebuilt below show the new
    // list without waiting for the disk.
    _recent = list;
    // Written beside the window: the settings file is locked, merged and
    // replaced, which waits on the disk. The writes go in order, each through
    // a store of its own on the writer's thread, and the window waits for
    // them when it goes. A failed write is reported by the store.
    jobs::run(
        _settings_writer, this,
        [file = _settings_file, list](const jobs::Control&) {
            Prefs(file).set_visual_editor_recent_files(list);
            return true;
        },
        [](bool) {});
    _rebuild_recent_menu();
}

void VisualEditorWindow::_add_recent_file(const QString& path) {
    QStringList list = _recent_files();
    // Removing before prepending keeps each path in the list once: with a, b, c stored, opening c
    // gives c, a, b. Past MAX_RECENT the oldest entries fall off the end.
    list.removeOne(path);
    list.prepend(path);
    while (list.size() > MAX_RECENT) list.removeLast();
    _store_recent(list);
}

// Builds the menu anew from the list each time, so entries never need to be matched against it. An
// empty list shows a disabled placeholder and no Clear entry.
void VisualEditorWindow::_rebuild_recent_menu() {
    recent_menu->clear();
    const QStringList list = _recent_files();
    if (list.isEmpty()) {
        recent_menu->addAction(QStringLiteral("(none)"))->setEnabled(false);
        return;
    }
    for (const QString& path : list) {
        // "&" would be taken for a mnemonic marker and vanish.
        QString label = file_name_of(path);
        // Doubled, the sign is shown as it is: "R&D.png" becomes "R&&D.png" and reads "R&D.png" in
        // the menu.
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* entry = recent_menu->addAction(label);
        // The label is only the file name, so the full path tells apart files of the same name in
        // different folders.
        entry->setToolTip(path);
        connect(entry, &QAction::triggered, this, [this, path] { _open_recent(path); });
    }
    recent_menu->addSeparator();
    connect(recent_menu->addAction(QStringLiteral("Clear Recent Files")), &QAction::triggered, this,
            [this] { _clear_recent(); });
}

void VisualEditorWindow::_clear_recent() { _store_recent(QStringList()); }

void VisualEditorWindow::_open_recent(const QString& path) {
    if (is_busy()) return;
    // Checked before the discard question, so a file that is gone costs the user no decision about
    // the open drawing; its entry is taken off the list.
    if (!QFileInfo::exists(path)) {
        ui_seam::ui().warning(this, QStringLiteral("Recent Files"), QStringLiteral("File not found:\n") + path);
        QStringList list = _recent_files();
        list.removeOne(path);
        _store_recent(list);
        return;
    }
    if (!_confirm_discard()) return;
    // Upright and as strictly as Open Image reads it.
    open_file(path, OpenAs::Recent);
}

}  // namespace visual_editor
