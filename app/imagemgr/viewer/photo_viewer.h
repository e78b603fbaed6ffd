#pragma once
// The image manager's single-image page: a zoomable view of one image of a
// list with Prev/Next, Fit, Revert, a slideshow row and the viewer tools panel
// beside it. Panel intents become operations of `edit_session` on the image
// shown; nothing reaches the disk before Apply, rotate-and-save or Revert.
// Interface thread only. Failures of a save or an edit end the command and
// are shown as a warning naming the file and the cause; the edits stay.
// Decoding, saving and whole-picture edits of a large picture run on one
// worker thread, in the order asked, with the viewer busy (busy cursor, tools
// disabled, a progress line); their results land here in the same order and
// are dropped when another image has been shown since. A large JPEG is first
// painted from a reduced decode that covers the fitted size; edits and zoom
// above the fitted size wait for the whole picture. A file that is not
// regular, or whose header declares more than the pixel limit, is never
// decoded: it shows as unreadable with the reason. A damaged file may be
// shown, but nothing is ever saved over it.
#include "app/core/jobs.h"
#include "app/imagemgr/viewer/edit_session.h"
#include "image/viewer_decode.h"
#include "app/imagemgr/viewer/slider_drags.h"
#include "app/imagemgr/viewer/slideshow_control.h"
#include "app/imagemgr/viewer/tools/crop_interactor.h"
#include "app/imagemgr/viewer/truncating_label.h"
#include "app/imagemgr/viewer/viewer_decode_landing.h"
#include "app/imagemgr/viewer/zoom_view.h"
#include "app/ui/elided_label.h"
#include "app/ui/worker_lane.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGraphicsPixmapItem;
class QGraphicsTextItem;
class QGraphicsScene;
class QHBoxLayout;
class QPushButton;
class QSlider;
class QTimer;
class CropInteractor;
class ViewerToolsPanel;

class PhotoViewer : public QWidget, public SlideshowControl {
    Q_OBJECT
    friend class TestPhotoViewer;

public:
    explicit PhotoViewer(QWidget* parent = nullptr);
    ~PhotoViewer() override;

    // Display and navigation.
    void open_images(const QStringList& paths, int index = 0);
    void open_single(const QString& path);
    // The shown entry's path; empty when there is none.
    QString get_current_path() const;
    // Reads the current entry again from disk with a fresh edit session.
    void reload_current();
    // A file was renamed: the list and the edit session name it `to` from
    // now on; what is shown stays.
    void rename_path(const QString& from, const QString& to);
    void prev_image();
    void next_image();
    void fit_to_window();
    // The file whose image the edit session holds; empty when none.
    QString session_path() const { return edit_session.path(); }
    // True while work for the viewer runs on its worker.
    bool busy() const { return _jobs > 0; }
    // The number of the newest tuning preview asked for; tunePreviewShown
    // tells when one is on screen (for the benchmark).
    quint64 tune_preview_asked() const { return _drags->last_requested(); }
    // Why the entry on show could not be shown ("<file>: <cause>"); empty otherwise.
    QString unreadable_reason() const { return _landing.unreadable_reason(); }
    // True while the scene shows a reduced first look, not the whole picture.
    bool reduced_on_screen() const { return _landing.reduced_on_screen(); }
    // The list shown and the entry on show in it (-1 when there is none).
    const QStringList& paths() const { return _paths; }
    int current_index() const { return _index; }

    // Slideshow.
    void slideshow_play();
    void slideshow_pause();
    bool slideshow_active() const { return _slideshow_active; }

    // Quarter turn of the shown image saved over its file at once; only when
    // the edit session holds the entry on screen (else nothing is written).
    // Asked while that entry's whole picture is still being decoded, the turn
    // waits for it (and is dropped when the entry turns out unreadable).
    // The turn is one more edit step, saved at once with any unsaved ones:
    // when every step is a turn or a mirror the file itself is turned
    // (turn_file, as a tile's Rotate does); then it is shown again.
    void rotate_left_and_save();
    void rotate_right_and_save();
    void rotate_left_90();
    void rotate_right_90();

    // Exposed for the window and tests.
    EditSession edit_session;
    QGraphicsPixmapItem* pix_item = nullptr;

    QPushButton* btn_back = nullptr;
    QPushButton* btn_prev = nullptr;
    QPushButton* btn_next = nullptr;
    QPushButton* btn_fit = nullptr;
    QPushButton* btn_revert = nullptr;
    TruncatingLabel* lbl_info = nullptr;
    ElidedLabel* lbl_busy = nullptr;
    // A damaged picture's cause, in the slideshow row: the info line is cut
    // at its end in a window of the viewer's usual width.
    ElidedLabel* lbl_damaged = nullptr;
    QSlider* zoom_slider = nullptr;
    QLabel* lbl_zoom = nullptr;
    QGraphicsScene* scene = nullptr;
    ZoomView* view = nullptr;
    ViewerToolsPanel* tools = nullptr;
    QPushButton* btn_slideshow = nullptr;

Q_SIGNALS:
    void backRequested();
    // After a frame of the view was painted (for the benchmark).
    void viewportPainted();
    // A picture of the entry on show was put into the scene: the reduced
    // first look (`whole` false) or the whole picture.
    void pictureShown(bool whole);
    // The viewer's worker became busy or idle.
    void busyChanged(bool busy);
    // `path` was written (Apply, rotate-and-save, Revert).
    void fileSaved(const QString& path);
    // A tuning preview was put on screen: the one SliderDrags numbered `serial`.
    void tunePreviewShown(quint64 serial);
    // A preview of any slider drag was put on screen, numbered as above.
    void dragPreviewShown(quint64 serial);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    // Work for the worker: returns what to do with its result back here.
    using Landing = std::function<void(PhotoViewer&)>;
    using Work = std::function<Landing()>;

    static CropAspect _preset_to_aspect(const QString& preset);

    void _show_current();
    void _set_pixmap(const QPixmap& px);
    static QImage _qimage_to_pil_rgb(const QImage& img);
    QString _info_text(const QString& path) const;
    // " (2 of 8)" for the entry on show.
    QString _position_text() const;
    // The info line read again from the file on disk (after a save).
    void _refresh_info_line();
    void _show_unreadable(const QString& reason);
    // Wraps the message shown in place of a picture to the view and centres it.
    void _layout_message();
    void _land_picture(const QString& path, viewer_decode::Picture pic);
    QSize _fitted_size(QSize picture) const;
    // Runs `work` here when `pixels` is small, else on the worker with the
    // busy state and `progress` shown; the landing runs here unless another
    // entry was shown since.
    void _run(qint64 pixels, const QString& progress, Work work);
    void _sync_busy();
    // Runs `op` on a copy of the session; the copy replaces the session when
    // it succeeds, then `after` runs.
    void _run_edit(const QString& progress, std::function<void(EditSession&)> op, std::function<void()> after);
    // True (after a warning naming the file and the cause) when the session
    // holds a damaged picture, which is never edited or saved.
    bool _refuse_damaged();
    // Names the file and the cause of a save that failed on the worker.
    void _warn_save_failed(const platform::Status& saved, const QString& path);
    // After Apply or Cancel: sliders, grid and crop back to rest.
    void _reset_edit_tools();
    void _show_display(QImage display);
    // Clears the scene; the pixels of the picture it showed are freed on a
    // worker (giving back hundreds of megabytes takes longer than a frame).
    void _clear_scene();
    // Frees what `holder` alone still holds on a worker.
    void _retire(std::shared_ptr<const void> holder);
    // The session's working image on screen; a large one is made ready for
    // the screen on the worker.
    void _show_session_picture(bool fit);
    void _start_noise_estimate();
    void _sync_zoom_label(int pct);
    void _update_nav_buttons();
    void _drop_drag_state();
    // Runs `op` on the session; a failure is shown as a warning naming the
    // file and the cause, and false is returned.
    bool _guarded(const QString& what, const std::function<void()>& op);
    void _warn_failure(const QString& what, const QString& cause);

    // Slideshow and keys.
    void _slideshow_toggle() override;
    int _slideshow_interval_ms() const;
    void _slideshow_apply_speed();
    void _slideshow_tick();

    // Crop, text, rotate-and-save, remove background.
    void _crop_set_preset(const QString& preset);
    void _crop_start();
    void _crop_cancel();
    void _crop_canceled_tail();
    void _crop_apply();
    std::optional<CropBox> _map_rect_to_image(const QRect& rect_vp) const;
    void _update_crop_size_label(const QRect& rect_vp);
    void _text_apply(const QString& text);
    // The one rotate-and-save: `turn` recorded as an edit step and saved
    // with any unsaved ones (the session turns the file itself when every
    // step is a turn or a mirror), then the file is shown again.
    void _rotate_and_save(image_io::Turn turn);
    // The warning of a rotation refused because `path` cannot be read.
    void _refuse_rotate(const QString& path);
    // On the worker: backs the original up once, runs `edit` and saves over
    // the file, then `on_saved` here. A backup that cannot be made leaves the
    // file alone and asks whether to save without one.
    void _save_edit(const std::function<void(EditSession&)>& edit, bool silent,
                    const std::function<void()>& on_saved, bool without_backup = false);
    void _ai_remove_bg();

    // Quick fixes and sliders.
    void _update_preview_from_session(bool live = false);
    void _quick_fix(const std::function<void(EditSession&)>& op, bool fit = false,
                    const QString& progress = QString());
    void _apply_auto_enhance();
    void _apply_auto_contrast();
    void _apply_auto_color();
    void _apply_sharpen_light();
    void _apply_auto_levels();
    void _apply_auto_white_balance();
    void _fill_pressed();
    void _fill_changed_preview(int value);
    void _fill_released_commit();
    void _highlight_changed_preview(int value);
    void _highlight_commit();
    void _straight_pressed();
    void _straight_changed_preview(int value);
    void _straight_released_commit();
    void _straight_reset();
    void _tune_pressed(const QString& name);
    void _tune_changed_preview(const QString& name, int value);
    void _tune_released_commit(const QString& name);
    void _tune_reset_all();
    void _begin_tuning();
    // A slider drag's commit (`commit` run on the session, from the drag's
    // base), on the worker for a large picture, then the picture shown.
    void _commit_drag(std::function<void(EditSession&)> commit);
    // A command asked for while a slider commit runs on the worker (the
    // panel ends a move of the wheel or keys with its release just before a
    // button's command) waits for it: true when `command` was queued, to run
    // once the commit has landed. A new entry on show drops the queue.
    bool _behind_tune_commit(std::function<void()> command);
    void _run_behind_tune_commit();
    void _show_drag_preview(SliderDrags::Family family, const QImage& display, quint64 serial);
    // The size a drag's preview picture is fitted to: the view's.
    QSize _drag_preview_fit() const;

    // Edit commands.
    void _sync_edit_buttons();
    void _apply_save();
    void _apply_cancel();
    void _apply_undo();
    void _apply_revert();
    void _rotate_left();
    void _rotate_right();
    void _flip_h();
    void _flip_v();
    void _deblur_light();
    void _ai_denoise();
    void _ai_upscale();
    void _apply_black_and_white();
    void _apply_sepia();

    QStringList _paths;
    int _index = -1;
    QImage _qt_current_img;
    // The picture's own colours into sRGB, for everything made from the edit
    // session's pixels (the file's numbers); none when they are sRGB.
    std::shared_ptr<const colour::DisplayTransform> _screen_colours;
    QString _crop_preset = QStringLiteral("Free");
    CropInteractor* _cropper = nullptr;

    bool _slideshow_active = false;
    bool _slideshow_loop = true;
    QTimer* _slideshow_timer = nullptr;
    QComboBox* _cbo_slideshow_speed = nullptr;
    QCheckBox* _chk_slideshow_loop = nullptr;
    QHBoxLayout* _slideshow_row = nullptr;

    // The four slider families' drags (dropped on every show, reload,
    // Cancel, Undo, Revert).
    SliderDrags* _drags = nullptr;

    // The noise badge's worker; it also frees retired pictures off the
    // interface thread.
    jobs::Pool _noise_pool{QStringLiteral("viewer noise"), 1};
    jobs::Generation _noise_generation;

    // The worker (one thread, so results come back in order) and the entry
    // shown: every show counts up; the worker skips decodes of entries left.
    WorkerLane _work_lane;
    int _show_generation = 0;
    std::shared_ptr<std::atomic<int>> _live_show = std::make_shared<std::atomic<int>>(0);
    int _jobs = 0;
    bool _busy_shown = false;
    QString _progress_text;
    // The message in place of a picture; the scene owns it.
    QPointer<QGraphicsTextItem> _message_item;
    // A slider drag's preview is on screen, not the working image.
    bool _drag_preview_on_screen = false;
    bool _tune_commit_running = false;
    std::vector<std::function<void()>> _waiting_for_tune_commit;
    // The first look, the whole picture pending, a rotation waiting for it.
    ViewerDecodeLanding _landing;
};
