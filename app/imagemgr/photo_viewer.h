#pragma once
// The image manager's single-image page: a zoomable view of one image of a
// list with Prev/Next, Fit, Revert, a slideshow row and the viewer tools panel
// beside it. Panel intents become operations of `edit_session` on the image
// shown; nothing reaches the disk before Apply, rotate-and-save or Revert.
// Interface thread only. Failures of a save or an edit end the command and
// are shown as a warning naming the file and the cause; the edits stay.
#include "app/imagemgr/edit_session.h"
#include "app/imagemgr/tools/crop_interactor.h"
#include "app/ui/elided_label.h"

#include <QGraphicsView>
#include <QImage>
#include <QLine>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QHBoxLayout;
class QPushButton;
class QSlider;
class QThreadPool;
class QTimer;
class CropInteractor;
class ViewerToolsPanel;

// The view the picture is shown in: a uniform zoom of 10..400 percent,
// Ctrl+wheel in steps of 10, and an optional rule-of-thirds grid drawn in
// viewport pixels.
class ZoomView : public QGraphicsView {
    Q_OBJECT
public:
    explicit ZoomView(QWidget* parent = nullptr);

    // Clamps to 10..400; a repeated value changes nothing and emits nothing.
    void set_zoom_pct(int pct);
    int zoom_pct() const { return _zoom_pct; }
    void set_grid_enabled(bool enabled);
    bool grid_enabled() const { return _grid_enabled; }
    void _apply_pixmap_transform_mode();
    // The four grid lines (two vertical, two horizontal) for a viewport of `size`.
    static std::array<QLine, 4> grid_lines(const QSize& size);

Q_SIGNALS:
    void zoomChanged(int pct);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    int _zoom_pct = 100;
    bool _grid_enabled = false;
};

// A label that shortens only the part before its first " | " (the file name)
// when it is longer than `max_filename_chars` code points; the tooltip shows
// that part in full. The line as a whole elides in the middle when the
// window is narrower, and never widens it.
class TruncatingLabel : public ElidedLabel {
    Q_OBJECT
public:
    explicit TruncatingLabel(const QString& text = {}, QWidget* parent = nullptr, int max_filename_chars = 40);

    void setText(const QString& text);
    QString _truncate_filename_only(const QString& s) const;
    QString full_text() const { return _full_text; }

    int max_filename_chars;

private:
    QString _full_text;
};

class PhotoViewer : public QWidget {
    Q_OBJECT
    friend class TestPhotoViewer;

public:
    explicit PhotoViewer(QWidget* parent = nullptr);

    // Display and navigation.
    void open_images(const QStringList& paths, int index = 0);
    void open_single(const QString& path);
    // The shown entry's path; empty when there is none.
    QString get_current_path() const;
    // Reads the current entry again from disk with a fresh edit session.
    void reload_current();
    void prev_image();
    void next_image();
    void fit_to_window();
    // The file whose image the edit session holds; empty when none.
    QString session_path() const { return edit_session.path; }

    // Slideshow.
    void slideshow_play();
    void slideshow_pause();
    void _slideshow_toggle();
    bool slideshow_active() const { return _slideshow_active; }

    // Quarter turn of the shown image saved over its file at once; only when
    // the edit session holds the entry on screen (else nothing is written).
    void rotate_left_and_save();
    void rotate_right_and_save();
    void rotate_left_90();
    void rotate_right_90();

    static CropAspect _preset_to_aspect(const QString& preset);

    // Exposed for the window and tests.
    QStringList _paths;
    int _index = -1;
    EditSession edit_session;
    QImage _qt_current_img;
    QGraphicsPixmapItem* pix_item = nullptr;
    QString _crop_preset = QStringLiteral("Free");
    bool _slideshow_loop = true;

    QPushButton* btn_back = nullptr;
    QPushButton* btn_prev = nullptr;
    QPushButton* btn_next = nullptr;
    QPushButton* btn_fit = nullptr;
    QPushButton* btn_revert = nullptr;
    TruncatingLabel* lbl_info = nullptr;
    QSlider* zoom_slider = nullptr;
    QLabel* lbl_zoom = nullptr;
    QGraphicsScene* scene = nullptr;
    ZoomView* view = nullptr;
    CropInteractor* _cropper = nullptr;
    ViewerToolsPanel* tools = nullptr;
    QTimer* _slideshow_timer = nullptr;
    QPushButton* btn_slideshow = nullptr;
    QComboBox* _cbo_slideshow_speed = nullptr;
    QCheckBox* _chk_slideshow_loop = nullptr;
    QHBoxLayout* _slideshow_row = nullptr;

    // Slider drag state (dropped on every show, reload, Cancel, Undo, Revert).
    bool _fill_dragging = false;
    QImage _fill_base;
    bool _straight_dragging = false;
    QImage _straight_base;
    bool _tune_dragging = false;
    QImage _tune_base;
    TuningValues _tune_working;
    QImage _highlight_base;
    int _highlight_value = 0;

Q_SIGNALS:
    void backRequested();
    // After a frame of the view was painted (for the benchmark).
    void viewportPainted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    void _show_current();
    void _set_pixmap(const QPixmap& px);
    static QImage _qimage_to_pil_rgb(const QImage& img);
    static QImage _decode(const QString& path);
    void _load_session(const QImage& rgb, const QString& path);
    void _start_noise_estimate();
    void _sync_zoom_label(int pct);
    void _update_nav_buttons();
    void _drop_drag_state();
    // Runs `op` on the session; a failure is shown as a warning naming the
    // file and the cause, and false is returned.
    bool _guarded(const QString& what, const std::function<void()>& op);
    void _warn_failure(const QString& what, const QString& cause);

    // Slideshow and keys.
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
    void _rotate_and_save(bool left);
    void _ai_remove_bg();

    // Quick fixes and sliders.
    void _update_preview_from_session(bool live = false);
    void _quick_fix(const std::function<void()>& op, bool fit = false);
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

    bool _slideshow_active = false;
    QThreadPool* _noise_pool = nullptr;
    int _noise_generation = 0;
};
