// The photo viewer's edit handlers: crop, text, rotate-and-save, remove
// background, quick fixes, the slider protocol and the edit commands.
#include "app/imagemgr/viewer/photo_viewer.h"

#include "app/imagemgr/viewer/pixel_ops.h"
#include "app/imagemgr/viewer/viewer_tools_panel.h"
#include "app/platform/file_kind.h"
#include "app/ui/ui_seam.h"
#include "app/core/version.h"

#include <QDebug>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QPushButton>
#include <QUrl>

#include <stdexcept>

// Failures ----------------------------------------------------------------------

void PhotoViewer::_warn_failure(const QString& what, const QString& cause) {
    ui_seam::ui().warning(this, QStringLiteral("Edit failed"), what + QStringLiteral(": ") + cause);
}

// A true answer means the user has been told and the caller must stop. An empty damaged() text
// stands for a whole picture and passes without a message. Callers ask before they touch the
// session or the file.
bool PhotoViewer::_refuse_damaged() {
    if (edit_session.damaged().isEmpty()) return false;
    ui_seam::ui().warning(this, QStringLiteral("Edit refused"),
                           edit_session.path() + QStringLiteral(": the picture is damaged (") + edit_session.damaged() +
                               QStringLiteral("); it is not edited or saved, and the file is left as it is."));
    return true;
}

namespace {
// Pixels of the session's working image: what decides where an edit runs.
qint64 pixels_of(const EditSession& s) { return qint64(s.preview().width()) * s.preview().height(); }
}  // namespace

// Runs op on a copy of the session and swaps the copy in when the result lands, so a half-done
// edit never reaches edit_session. If op throws, the copy is dropped, the user is warned, the
// session stays as it was and after is not called. Op may run on the worker, so it must work on
// the session it is given and leave widgets alone; after may use both.
void PhotoViewer::_run_edit(const QString& progress, std::function<void(EditSession&)> op,
                            std::function<void()> after) {
    // The copy shares its images with the session; operations never change
    // an image in place, so the worker may read them while this thread shows them.
    auto copy = std::make_shared<EditSession>(edit_session);
    _run(pixels_of(edit_session), progress,
         [copy, op = std::move(op), after = std::move(after), colours = _screen_colours]() -> Landing {
        // A QImage gets another cache key when its pixels are changed or another image takes its
        // place, so comparing keys tells whether op touched the picture without comparing pixels.
        const qint64 before = copy->preview().cacheKey();
        try {
            op(*copy);
        } catch (const std::exception& e) {
            const QString cause = QString::fromUtf8(e.what());
            return [cause](PhotoViewer& v) { v._warn_failure(v.edit_session.path(), cause); };
        }
        // The pixmap's form is made here too, so the interface thread only
        // hands the picture over; a save leaves the picture as it is.
        const bool changed = copy->preview().cacheKey() != before;
        // A null image here means there is nothing new to show; the landing then leaves the pixmap
        // on screen alone.
        auto display =
            std::make_shared<QImage>(changed ? viewer_decode::display_form(copy->preview(), colours.get()) : QImage());
        return [copy, display, after, changed](PhotoViewer& v) {
            // The copy is moved out, so a landing can run once. The session it replaces goes to
            // _retire, and the swap comes before after(), which reads the new session's state.
            v._retire(std::make_shared<const EditSession>(std::exchange(v.edit_session, std::move(*copy))));
            // A drag begun while this ran holds the image from before it,
            // which must not be committed over this result.
            if (changed) v._drags->drop_all();
            if (!display->isNull()) v._show_display(std::move(*display));
            if (after) after();
        };
    });
}

// Puts the session's picture on screen by one of two ways: a picture without edits that is still
// held as decoded is shown at once, while an edited one first has its display form made through
// _run. In the second case the picture may not be up yet when this returns, so fitting waits for
// the landing.
void PhotoViewer::_show_session_picture(bool fit) {
    const QImage preview = edit_session.preview();
    if (preview.isNull()) return;
    if (!edit_session.dirty() && !_qt_current_img.isNull()) {
        _update_preview_from_session();
        if (fit) fit_to_window();
        return;
    }
    _run(pixels_of(edit_session), QStringLiteral("Working…"), [preview, fit, colours = _screen_colours]() -> Landing {
        auto display = std::make_shared<QImage>(viewer_decode::display_form(preview, colours.get()));
        return [display, fit, key = preview.cacheKey()](PhotoViewer& v) {
            // The session may have moved on while the display form was being made. A picture whose
            // key no longer matches is dropped, fit included, or it would cover the newer one.
            if (v.edit_session.preview().cacheKey() != key) return;
            v._show_display(std::move(*display));
            if (fit) v.fit_to_window();
        };
    });
}

void PhotoViewer::_show_display(QImage display) {
    _set_pixmap(QPixmap::fromImage(std::move(display)));
    if (pix_item) view->centerOn(pix_item);
}

// For edits that run on the calling thread. Returns true when op came to its end and false after a
// warning, so the caller can skip its redisplay. Only exceptions derived from std::exception are
// caught; others pass through.
bool PhotoViewer::_guarded(const QString& what, const std::function<void()>& op) {
    try {
        op();
        return true;
    } catch (const std::exception& e) {
        _warn_failure(what, QString::fromUtf8(e.what()));
    }
    return false;
}

// Crop -------------------------------------------------------------------------------

CropAspect PhotoViewer::_preset_to_aspect(const QString& preset) {
    if (preset == u"1:1") return std::pair(1, 1);
    if (preset == u"4:3") return std::pair(4, 3);
    if (preset == u"16:9") return std::pair(16, 9);
    // "Free" ends here, as does a preset not listed above: no fixed ratio.
    return std::nullopt;
}

void PhotoViewer::_crop_set_preset(const QString& preset) {
    // The choice is kept even when no crop is running, because _crop_start reads it for the next
    // one.
    _crop_preset = preset.isEmpty() ? QStringLiteral("Free") : preset;
    if (_cropper->is_active()) _cropper->set_aspect(_preset_to_aspect(_crop_preset));
}

void PhotoViewer::_crop_start() {
    if (!edit_session.ready() || !pix_item) return;
    tools->set_crop_active(true);
    // With hand dragging left on, a mouse drag would scroll the picture instead of drawing the
    // rectangle. _crop_canceled_tail turns it on again.
    view->setDragMode(QGraphicsView::NoDrag);
    _cropper->start(_preset_to_aspect(_crop_preset));
}

void PhotoViewer::_crop_cancel() {
    // The tail below runs even when no crop is active, so this also serves as a plain reset, as in
    // _reset_edit_tools.
    if (_cropper->is_active()) _cropper->cancel();
    _crop_canceled_tail();
}

// Also the tail of a cancel the crop tool ran on its own (Escape on the
// viewport): buttons idle and hand dragging back, so Apply Crop never crops to
// a hidden rectangle.
void PhotoViewer::_crop_canceled_tail() {
    tools->set_crop_active(false);
    view->setDragMode(QGraphicsView::ScrollHandDrag);
    tools->clear_crop_size_text();
}

// Maps two corners of a viewport rectangle to the scene, sorts them and cuts them to the picture,
// taking scene units as pixels. With a 600 × 400 picture, corners at (-12.5, 30.2) and (640.9,
// 500) give left 0, top 30, right 600, bottom 400. Fractions are cut off, not rounded. The result
// is empty only when there is no picture item.
std::optional<CropBox> PhotoViewer::_map_rect_to_image(const QRect& rect_vp) const {
    if (!pix_item) return std::nullopt;
    const QPointF a = view->mapToScene(rect_vp.topLeft());
    const QPointF b = view->mapToScene(rect_vp.bottomRight());
    const QSizeF size = pix_item->pixmap().size();
    const double l = std::max(0.0, std::min(a.x(), b.x()));
    const double t = std::max(0.0, std::min(a.y(), b.y()));
    const double r = std::min(size.width(), std::max(a.x(), b.x()));
    const double bt = std::min(size.height(), std::max(a.y(), b.y()));
    return CropBox{static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(bt)};
}

void PhotoViewer::_update_crop_size_label(const QRect& rect_vp) {
    if (rect_vp.isNull() || !pix_item) {
        tools->clear_crop_size_text();
        return;
    }
    // The optional holds a value here because pix_item was tested above.
    const CropBox box = *_map_rect_to_image(rect_vp);
    // A rectangle wholly beside the picture gives crossed edges: left 700 and right cut to 600
    // make -100, which becomes 0, and the label shows a dash instead of a size.
    const int w = std::max(0, box.right - box.left);
    const int h = std::max(0, box.bottom - box.top);
    if (w < 1 || h < 1)
        tools->set_crop_size_text(QStringLiteral("Crop: —"));
    else
        tools->set_crop_size_text(QStringLiteral("Crop: %1 × %2 px").arg(w).arg(h));
}

void PhotoViewer::_crop_apply() {
    if (!edit_session.ready() || !pix_item) {
        // With no picture to cut, the crop mode is ended rather than left waiting for an Apply
        // that cannot work.
        _crop_cancel();
        return;
    }
    const std::optional<QRect> rect = _cropper->current_rect();
    // The limit of 5 is in viewport pixels, so it stops a stray click whatever the zoom. The crop
    // stays active and the user can draw again.
    if (!rect || rect->isNull() || rect->width() < 5 || rect->height() < 5) return;
    const CropBox box = *_map_rect_to_image(*rect);
    if (edit_session.preview().isNull() || busy() || _refuse_damaged()) return;
    const QImage base = edit_session.preview();
    // The cut is made on this thread, not through _run_edit. If it throws, the crop tool is still
    // up with its rectangle.
    if (!_guarded(edit_session.path(), [&] { edit_session.commit_crop(base, box); })) return;
    tools->clear_crop_size_text();
    // The crop mode ends before the redraw, as its rectangle belongs to the picture before the
    // cut. Fitting comes last because the picture's size has changed.
    _crop_cancel();
    _update_preview_from_session();
    _sync_edit_buttons();
    fit_to_window();
}

// Text, rotate-and-save, remove background ---------------------------------------------

void PhotoViewer::_text_apply(const QString& text) {
    // This must stand before the busy() test: during a slider commit the viewer is busy, and the
    // command would be dropped instead of queued.
    if (_behind_tune_commit([this, text] { _text_apply(text); })) return;
    if (!edit_session.ready() || busy() || _refuse_damaged()) return;
    bool changed = false;
    if (!_guarded(edit_session.path(), [&] { changed = edit_session.apply_text_watermark(text); })) return;
    // When the session reports no change, the screen and the buttons are already right.
    if (!changed) return;
    _update_preview_from_session();
    _sync_edit_buttons();
}

void PhotoViewer::_refuse_rotate(const QString& path) {
    QString cause = _landing.unreadable_reason();
    // The cause may begin with the path, which the message already shows. For "/a/b.jpg: bad
    // header" the path's 8 characters and the 2 of ": " are cut, leaving "bad header".
    if (cause.startsWith(path + QStringLiteral(": "))) cause = cause.mid(path.size() + 2);
    const QString why = cause.isEmpty() ? QString() : QStringLiteral(" (") + cause + QLatin1Char(')');
    ui_seam::ui().warning(this, QStringLiteral("Rotate"),
                           path + QStringLiteral("\n\nIt cannot be read as a picture") + why +
                               QStringLiteral(", so it was not rotated."));
}

void PhotoViewer::rotate_left_and_save() { _rotate_and_save(image_io::Turn::Left); }
void PhotoViewer::rotate_right_and_save() { _rotate_and_save(image_io::Turn::Right); }

void PhotoViewer::_rotate_and_save(image_io::Turn turn) {
    if (_landing.defer_rotation(turn)) return;
    if (!edit_session.ready()) return;
    // Only the entry on screen: after a failed decode the session still holds
    // the previous file, which must not be rotated in its stead.
    if (!pix_item || edit_session.path() != get_current_path() || busy()) return;
    if (_refuse_damaged()) return;
    const QString path = edit_session.path();
    // The turn is one more step, saved with any unsaved ones; with nothing
    // else unsaved the session turns the file itself, as a tile's Rotate does.
    _save_edit([turn](EditSession& s) { s.apply_turn(turn); }, true, [this, path] {
        Q_EMIT fileSaved(path);
        _show_current();
    });
}

// Backs up, edits and saves inside one _run_edit, then ends in one of three ways on landing: a
// question when no backup could be made, a warning when the save failed, or on_saved. An empty
// edit saves the session as it stands. With without_backup set the backup step is skipped, so the
// question comes up at most once for a save.
void PhotoViewer::_save_edit(const std::function<void(EditSession&)>& edit, bool silent,
                             const std::function<void()>& on_saved, bool without_backup) {
    const QString path = edit_session.path();
    // The operation returns nothing, so its outcome travels in these two shared values. The status
    // starts as an error, so a save that never ran cannot pass for a good one.
    auto saved = std::make_shared<platform::Status>(platform::Error());
    auto no_backup = std::make_shared<QString>();
    _run_edit(
        QStringLiteral("Saving ") + QFileInfo(path).fileName() + QStringLiteral("…"),
        [edit, silent, without_backup, saved, no_backup, path](EditSession& s) {
            // A file that may not be saved over is not backed up either.
            if (const QString refused = s.save_refusal(); !refused.isEmpty()) {
                *saved = platform::Error::worded(refused, path);
                return;
            }
            // The original goes first: a file whose backup cannot be made is
            // not rewritten unless the user says so. Where no file is (gone,
            // or a folder now), there is nothing to keep; the save tells.
            if (!without_backup && platform::is_regular_file(path)) {
                if (const platform::Status kept = s.backup_once(); !kept) {
                    *no_backup = kept.text().isEmpty() ? path + QStringLiteral(": could not back up the original")
                                                       : kept.text();
                    return;
                }
            }
            // The edit comes after the refusal and backup checks, so on either early return the
            // session lands without it and a second try applies it once. If the save itself fails,
            // the copy still lands, whatever the edit did to it included.
            if (edit) edit(s);
            *saved = s.save_overwrite(silent);
        },
        [this, edit, silent, on_saved, saved, no_backup, path] {
            // This is tested before the status, which still holds its starting error when the
            // backup failed.
            if (!no_backup->isEmpty()) {
                const auto answer = ui_seam::ui().question(
                    this, QStringLiteral("No backup"),
                    *no_backup + QStringLiteral("\n\nSave over the file without a backup? Revert cannot bring "
                                                "the original back afterwards."),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
                // The same edit and callbacks go round again, now on the session that has just
                // landed. No is the default answer, so closing the question keeps the file.
                if (answer == QMessageBox::Yes) _save_edit(edit, silent, on_saved, true);
                else _sync_edit_buttons();
                return;
            }
            if (!*saved) {
                _warn_save_failed(*saved, path);
                return;
            }
            on_saved();
        });
}

void PhotoViewer::rotate_left_90() { _rotate_left(); }
void PhotoViewer::rotate_right_90() { _rotate_right(); }

void PhotoViewer::_ai_remove_bg() {
    const QUrl url(QString::fromUtf8(version::WEBSITE_URL));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
        qWarning() << "Remove BG: the web site address is not an http(s) address with a host; not opened:"
                   << url.toString();
        return;
    }
    ui_seam::ui().open_url(url);
}

// Redisplay and quick fixes ---------------------------------------------------------------

void PhotoViewer::_update_preview_from_session(bool live) {
    if (edit_session.preview().isNull()) return;
    QPixmap px;
    // An unedited picture is shown from the image decoded from its file. A live call skips that
    // and takes the session's working image, converted for the screen's colours.
    if (!live && !edit_session.dirty() && !_qt_current_img.isNull())
        px = QPixmap::fromImage(_qt_current_img);
    else
        px = QPixmap::fromImage(colour::for_display(edit_session.preview(), _screen_colours.get()));
    _set_pixmap(px);
    if (pix_item) view->centerOn(pix_item);
}

// The common path of the one-click edits: queue behind a running slider commit, check, then run op
// through _run_edit. Op, fit and progress are captured by value because a queued call outlives
// this one. fit refits the view afterwards; an empty progress text becomes the general one.
void PhotoViewer::_quick_fix(const std::function<void(EditSession&)>& op, bool fit, const QString& progress) {
    if (_behind_tune_commit([this, op, fit, progress] { _quick_fix(op, fit, progress); })) return;
    if (!edit_session.ready() || busy()) return;
    if (_refuse_damaged()) return;
    _run_edit(progress.isEmpty() ? QStringLiteral("Working…") : progress, op, [this, fit] {
        _sync_edit_buttons();
        if (fit) fit_to_window();
    });
}

void PhotoViewer::_apply_auto_enhance() { _quick_fix([](EditSession& s) { s.apply_auto_enhance(); }); }
void PhotoViewer::_apply_auto_contrast() { _quick_fix([](EditSession& s) { s.apply_auto_contrast(); }); }
void PhotoViewer::_apply_auto_color() { _quick_fix([](EditSession& s) { s.apply_auto_color(); }); }
void PhotoViewer::_apply_sharpen_light() { _quick_fix([](EditSession& s) { s.apply_sharpen_light(); }); }
void PhotoViewer::_apply_auto_levels() { _quick_fix([](EditSession& s) { s.do_auto_levels(1.0); }); }
void PhotoViewer::_apply_auto_white_balance() { _quick_fix([](EditSession& s) { s.do_auto_white_balance(1.0); }); }

// Slider protocol -----------------------------------------------------------------------------

using Family = SliderDrags::Family;

// A drag goes from begin, which keeps the picture as its base, through set_effect for each slider
// move, to end, which hands the base back for the commit. The session's image is left alone until
// then.
void PhotoViewer::_fill_pressed() {
    if (!edit_session.ready() || edit_session.preview().isNull()) return;
    _drags->begin(Family::Fill, edit_session.preview(), _drag_preview_fit());
}

void PhotoViewer::_fill_changed_preview(int value) {
    // A change without a press is ignored here, unlike the highlight and tuning sliders, which
    // start their drag on the first change.
    if (!edit_session.ready() || !_drags->active(Family::Fill)) return;
    _drags->set_effect(Family::Fill, value);
}

void PhotoViewer::_fill_released_commit() {
    const QImage base = _drags->end(Family::Fill);
    // A null base leaves nothing to commit, as when an edit that landed in the meantime dropped
    // the drag. A preview still on screen must then give way to the session's picture.
    if (!edit_session.ready() || base.isNull()) {
        if (_drag_preview_on_screen) _show_session_picture(false);
        return;
    }
    // The slider is read here and carried by value, since the commit may run on the worker, where
    // widgets must not be touched.
    const int value = tools->current_fill_value();
    _commit_drag([base, value](EditSession& s) {
        s.set_live_preview(base);
        s.commit_fill_light(base, value);
    });
}

void PhotoViewer::_highlight_changed_preview(int value) {
    if (!edit_session.ready() || edit_session.preview().isNull()) return;
    // The first change opens the drag, so no press handler is needed. Later changes keep that
    // first base, and the effect does not build up from step to step.
    if (!_drags->active(Family::Highlight))
        _drags->begin(Family::Highlight, edit_session.preview(), _drag_preview_fit());
    _drags->set_highlight_value(value);
    // Slider hundredths become a share from 0 to 1: 35 gives 0.35, and 140 would be held at 1.0.
    _drags->set_effect(Family::Highlight, std::clamp(value / 100.0, 0.0, 1.0));
}

void PhotoViewer::_highlight_commit() {
    if (!edit_session.ready() || edit_session.preview().isNull()) return;
    // Without an active drag the current picture is the base. The amount comes from the value last
    // stored by _highlight_changed_preview, not from the slider.
    const QImage base =
        _drags->active(Family::Highlight) ? _drags->end(Family::Highlight) : edit_session.preview();
    const double amount = std::clamp(_drags->highlight_value() / 100.0, 0.0, 1.0);
    _commit_drag([base, amount](EditSession& s) {
        s.set_live_preview(base);
        s.commit_highlight_recovery(base, amount);
    });
}

void PhotoViewer::_straight_pressed() {
    if (!edit_session.ready() || edit_session.preview().isNull()) return;
    _drags->begin(Family::Straighten, edit_session.preview(), _drag_preview_fit());
    view->set_grid_enabled(true);
}

void PhotoViewer::_straight_changed_preview(int value) {
    if (!edit_session.ready() || !_drags->active(Family::Straighten)) return;
    // The slider's 100 stands for 5 degrees, so -40 gives -2.0. The commit uses the same formula;
    // the two must stay alike, or the saved angle would differ from the one previewed.
    _drags->set_effect(Family::Straighten, value / 100.0 * 5.0);
}

void PhotoViewer::_straight_released_commit() {
    // The drag is ended and the grid hidden before any early return, so neither is left behind
    // when there is nothing to commit.
    const QImage base = _drags->end(Family::Straighten);
    view->set_grid_enabled(false);
    if (!edit_session.ready() || base.isNull()) {
        if (_drag_preview_on_screen) _show_session_picture(false);
        return;
    }
    const double degrees = tools->current_straight_value() / 100.0 * 5.0;
    _commit_drag([base, degrees](EditSession& s) {
        s.set_live_preview(base);
        s.commit_rotate(base, degrees);
    });
}

void PhotoViewer::_straight_reset() { view->set_grid_enabled(false); }

QSize PhotoViewer::_drag_preview_fit() const {
    // The view's own pixels, what a fitted picture fills; never less than a
    // small screen's share (a view not laid out yet has next to none).
    const QSize pixels = view->viewport()->size() * view->viewport()->devicePixelRatioF();
    // Each side is raised on its own: 500 × 900 becomes 640 × 900. A 1200 × 800 viewport at a
    // pixel ratio of 1.5 gives 1800 × 1200.
    return pixels.expandedTo(QSize(640, 480));
}

void PhotoViewer::_begin_tuning() {
    // The drag starts with the whole set of tuning values from the panel; after that
    // set_tune_value changes one of them by name.
    _drags->begin_tuning(edit_session.preview(), tools->get_tuning_values(), _drag_preview_fit());
}

void PhotoViewer::_tune_pressed(const QString& /*name*/) {
    if (!edit_session.ready() || edit_session.preview().isNull()) return;
    _begin_tuning();
}

void PhotoViewer::_tune_changed_preview(const QString& name, int value) {
    if (!edit_session.ready() || edit_session.preview().isNull()) return;
    // A change without a press (the panel sends one before the wheel, keys
    // and clicks on the track; a value set by the program has none) starts
    // the drag here.
    if (!_drags->active(Family::Tuning)) _begin_tuning();
    _drags->set_tune_value(name, value);
}

void PhotoViewer::_show_drag_preview(SliderDrags::Family family, const QImage& display, quint64 serial) {
    const QImage base = _drags->base(family);
    // A null base means the drag is over, and a preview that arrives late is dropped so that it
    // cannot cover the committed picture.
    if (!edit_session.ready() || base.isNull()) return;
    // Only the screen changes: the working image stays the drag's base
    // until the commit makes the exact picture from it.
    _set_pixmap(QPixmap::fromImage(display));
    if (display.size() != base.size()) {
        // Drawn over the whole picture's place, so zoom and scroll stay.
        pix_item->setTransform(QTransform::fromScale(double(base.width()) / display.width(),
                                                     double(base.height()) / display.height()));
        scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(base.size())));
    }
    _drag_preview_on_screen = true;
    view->centerOn(pix_item);
    Q_EMIT dragPreviewShown(serial);
    if (family == Family::Tuning) Q_EMIT tunePreviewShown(serial);
}

void PhotoViewer::_tune_released_commit(const QString& /*name*/) {
    const TuningValues values = tools->get_tuning_values();
    const QImage base = _drags->end(Family::Tuning);
    if (!edit_session.ready() || base.isNull()) {
        if (_drag_preview_on_screen) _show_session_picture(false);
        return;
    }
    _commit_drag([base, values](EditSession& s) {
        s.set_live_preview(base);
        s.commit_tuning(base, values);
    });
}

// The last step of all the slider families, not just tuning. When the work is still running as
// this returns, _tune_commit_running is set and later commands wait in _behind_tune_commit's
// queue.
void PhotoViewer::_commit_drag(std::function<void(EditSession&)> commit) {
    // The commit is the whole picture's, made where edits of its size are.
    _run_edit(QStringLiteral("Working…"), std::move(commit), [this] {
        // _run_edit shows nothing when the commit left the picture unchanged, so the drag's
        // preview would stay up without the redisplay below.
        _sync_edit_buttons();
        // A picture without edits shows as decoded from its file.
        if (_drag_preview_on_screen || (!edit_session.dirty() && !_qt_current_img.isNull()))
            _show_session_picture(false);
    });
    // Still running: on the worker.
    _tune_commit_running = busy();
}

void PhotoViewer::_tune_reset_all() {}

// True means the command has been queued and the caller must return at once. Callers pass a call
// to themselves with the same arguments, so their own checks are made afresh when the command's
// turn comes.
bool PhotoViewer::_behind_tune_commit(std::function<void()> command) {
    if (!_tune_commit_running) return false;
    _waiting_for_tune_commit.push_back(std::move(command));
    return true;
}

void PhotoViewer::_run_behind_tune_commit() {
    // Waits until the commit's run is over; a call that comes too early changes nothing.
    if (!_tune_commit_running || busy()) return;
    // The flag is cleared first, or each command would queue itself again. The list is swapped for
    // an empty one before the loop, so a command added meanwhile does not disturb the iteration.
    _tune_commit_running = false;
    for (const std::function<void()>& command : std::exchange(_waiting_for_tune_commit, {})) command();
}

// Edit commands -----------------------------------------------------------------------------

void PhotoViewer::_sync_edit_buttons() {
    if (!edit_session.ready()) {
        tools->set_edit_buttons_enabled(false, false, false);
        if (btn_revert) btn_revert->setEnabled(false);
        return;
    }
    tools->set_edit_buttons_enabled(edit_session.dirty(), edit_session.dirty(), edit_session.can_undo());
    // The revert button may be absent. It follows can_revert() and not dirty(), so it does not
    // depend on unsaved edits.
    if (btn_revert) btn_revert->setEnabled(edit_session.can_revert());
}

void PhotoViewer::_apply_save() {
    if (_behind_tune_commit([this] { _apply_save(); })) return;
    if (!edit_session.ready() || busy()) return;
    if (_refuse_damaged()) return;
    // The path is taken now because the user may have moved to another picture by the time the
    // save lands; the info line is refreshed only if this one is still current.
    const QString path = edit_session.path();
    _save_edit({}, false, [this, path] {
        Q_EMIT fileSaved(path);
        // The saved session counts as unedited, and an unedited picture is shown from this image.
        // Kept, it would bring back the look from before the save.
        _retire(std::make_shared<const QImage>(std::exchange(_qt_current_img, QImage())));
        _reset_edit_tools();
        // The file's new size and dimensions, as the disk now has them.
        if (get_current_path() == path) _refresh_info_line();
    });
}

void PhotoViewer::_apply_cancel() {
    if (_behind_tune_commit([this] { _apply_cancel(); })) return;
    if (!edit_session.ready() || busy()) return;
    // cancel() works on the session in place, so a copy of its state is handed to _retire
    // beforehand.
    _retire(std::make_shared<const EditSession>(edit_session));
    edit_session.cancel();
    // A drag still open holds a base with the discarded edits in it, and its release would commit
    // them again.
    _drop_drag_state();
    _reset_edit_tools();
    _show_session_picture(true);
}

void PhotoViewer::_apply_undo() {
    if (_behind_tune_commit([this] { _apply_undo(); })) return;
    if (!edit_session.ready() || busy()) return;
    _retire(std::make_shared<const EditSession>(edit_session));
    // Undo takes back one step and leaves the sliders where they are, whereas cancel also resets
    // the tools.
    edit_session.undo();
    _drop_drag_state();
    _sync_edit_buttons();
    _show_session_picture(true);
}

void PhotoViewer::_apply_revert() {
    if (_behind_tune_commit([this] { _apply_revert(); })) return;
    if (!edit_session.ready() || busy()) return;
    ui_seam::UiSeam& ui = ui_seam::ui();
    if (!edit_session.can_revert()) {
        ui.information(this, QStringLiteral("Revert"), QStringLiteral("No original backup found for this image."));
        return;
    }
    const auto answer =
        ui.message(this, QMessageBox::Question, QStringLiteral("Revert to Original"),
                   QStringLiteral("This will overwrite the current edited image with the original.\n\nContinue?"),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    // This runs on the calling thread and writes the file. On failure the handler returns before
    // it drops drags or reloads, so the view stays as it was.
    const platform::Status result = edit_session.revert_overwrite();
    if (!result) {
        // The cause too: the file and why it was left as it is.
        ui.warning(this, QStringLiteral("Revert"),
                   result.text().isEmpty() ? QStringLiteral("Revert failed.")
                                           : QStringLiteral("Revert failed.\n\n") + result.text());
        return;
    }
    _drop_drag_state();
    Q_EMIT fileSaved(edit_session.path());
    // The picture is loaded anew from the restored file, after listeners have heard that the file
    // changed.
    _show_current();
}

// Turns ask for a refit because they swap the sides: 300 × 200 becomes 200 × 300 and would no
// longer fill the view the same way.
void PhotoViewer::_rotate_left() { _quick_fix([](EditSession& s) { s.apply_rotate_left(); }, true); }
void PhotoViewer::_rotate_right() { _quick_fix([](EditSession& s) { s.apply_rotate_right(); }, true); }
void PhotoViewer::_flip_h() { _quick_fix([](EditSession& s) { s.apply_flip_h(); }, true); }
void PhotoViewer::_flip_v() { _quick_fix([](EditSession& s) { s.apply_flip_v(); }, true); }
void PhotoViewer::_ai_upscale() {
    _quick_fix([](EditSession& s) { s.apply_upscale_2x(); }, true, QStringLiteral("Upscaling 2x…"));
}
void PhotoViewer::_deblur_light() { _quick_fix([](EditSession& s) { s.apply_deblur_light(); }); }
void PhotoViewer::_ai_denoise() {
    _quick_fix([](EditSession& s) { s.apply_denoise_light(); }, false, QStringLiteral("De-noising…"));
}
void PhotoViewer::_apply_black_and_white() { _quick_fix([](EditSession& s) { s.apply_black_and_white(); }); }
void PhotoViewer::_apply_sepia() { _quick_fix([](EditSession& s) { s.apply_sepia(); }); }

void PhotoViewer::_warn_save_failed(const platform::Status& saved, const QString& path) {
    ui_seam::ui().warning(this, QStringLiteral("Save failed"),
                           saved.text().isEmpty() ? path + QStringLiteral(": could not be saved") : saved.text());
    // The session was replaced when the failed save landed, so the buttons are set again from its
    // present state.
    _sync_edit_buttons();
}

void PhotoViewer::_reset_edit_tools() {
    tools->reset_fill_light();
    tools->reset_straighten();
    tools->reset_tuning();
    view->set_grid_enabled(false);
    // Besides ending a crop, this gives hand dragging back to the view. The buttons come last,
    // read from the session as it now stands.
    _crop_cancel();
    _sync_edit_buttons();
}
