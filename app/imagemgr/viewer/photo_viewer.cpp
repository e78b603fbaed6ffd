/*
 * Shows one entry of a path list and wires up the viewer's buttons, tools, slideshow and keys.
 * Opening, stepping and reloading meet in _show_current, which raises the show generation, clears
 * the last picture's state and hands the decoding to _run. _run does small pictures at once and
 * queues larger ones on the work lane; either way the result is a callable that is applied only
 * while its generation is still current. _land_picture then shows a reduced first look or the
 * whole picture, and only the whole one fills the edit session.
 */
#include "app/imagemgr/viewer/photo_viewer.h"

#include "app/imagemgr/viewer/noise_detect.h"
#include "app/imagemgr/viewer/pixel_ops.h"
#include "app/imagemgr/viewer/tools/crop_interactor.h"
#include "app/ui/ui_fx.h"
#include "app/imagemgr/viewer/utils/file_info.h"
#include "app/imagemgr/viewer/viewer_tools_panel.h"
#include "app/platform/error.h"
#include "app/platform/file_kind.h"
#include "app/ui/styles/file_styles.h"
#include "app/ui/ui_main_helpers/tooltips.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QPushButton>
#include <QSlider>
#include <QPointer>
#include <QSemaphore>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

// Construction ---------------------------------------------------------------------

PhotoViewer::PhotoViewer(QWidget* parent) : QWidget(parent) {
    using tooltips::TOOLTIPS;
    // The widgets are made without a parent; they become children of the viewer once their layouts
    // are added to the root layout.
    btn_back = new QPushButton(QStringLiteral("← Back to Library"));
    btn_prev = new QPushButton(QStringLiteral("◀ Prev"));
    btn_next = new QPushButton(QStringLiteral("Next ▶"));
    btn_fit = new QPushButton(QStringLiteral("Fit"));
    btn_fit->setObjectName(QStringLiteral("FitBtn"));
    btn_revert = new QPushButton(QStringLiteral("Revert"));
    btn_revert->setToolTip(QStringLiteral("Revert to original (overwrite edited file)"));
    btn_back->setToolTip(TOOLTIPS.at(u"im_viewer_back"));
    btn_prev->setToolTip(TOOLTIPS.at(u"im_viewer_prev"));
    btn_next->setToolTip(TOOLTIPS.at(u"im_viewer_next"));
    btn_fit->setToolTip(TOOLTIPS.at(u"im_viewer_fit"));

    lbl_info = new TruncatingLabel(QString(), nullptr, 28);
    lbl_info->setObjectName(QStringLiteral("InfoLabel"));
    lbl_info->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    zoom_slider = new QSlider(Qt::Horizontal);
    // The same bounds are used by fit_to_window and _fitted_size, and 400 is also the normal zoom
    // ceiling; they have to change together.
    zoom_slider->setRange(10, 400);
    zoom_slider->setValue(100);
    zoom_slider->setFixedWidth(220);
    zoom_slider->setToolTip(QStringLiteral("Ctrl+Mousewheel to zoom"));
    lbl_zoom = new QLabel(QStringLiteral("100%"));
    lbl_zoom->setMinimumWidth(46);
    lbl_zoom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(8);
    top->addWidget(btn_back);
    top->addSpacing(6);
    top->addWidget(btn_prev);
    top->addWidget(btn_next);
    top->addSpacing(6);
    top->addWidget(btn_fit);
    top->addSpacing(6);
    top->addWidget(btn_revert);
    top->addSpacing(10);
    top->addSpacing(10);
    top->addWidget(lbl_info, 1);
    // Shown in the slideshow row, where it takes no room from the info line.
    lbl_busy = new ElidedLabel;
    lbl_busy->setObjectName(QStringLiteral("BusyLabel"));
    lbl_busy->setVisible(false);
    lbl_damaged = new ElidedLabel;
    lbl_damaged->setObjectName(QStringLiteral("DamagedLabel"));
    lbl_damaged->setStyleSheet(QStringLiteral("color: #b71c1c; background: #ffebee; padding: 1px 6px; border-radius: 4px;"));
    lbl_damaged->setVisible(false);
    top->addSpacing(10);
    top->addWidget(new QLabel(QStringLiteral("Zoom:")));
    top->addWidget(zoom_slider);
    top->addWidget(lbl_zoom);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    scene = new QGraphicsScene(this);
    view = new ZoomView(this);
    view->setScene(scene);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The viewport's filter catches its paints and resizes, the view's own filter the arrow keys.
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);

    _cropper = new CropInteractor(view->viewport(), this);
    connect(_cropper, &CropInteractor::changed, this, &PhotoViewer::_update_crop_size_label);
    connect(_cropper, &CropInteractor::finished, this, &PhotoViewer::_update_crop_size_label);
    connect(_cropper, &CropInteractor::canceled, this, &PhotoViewer::_crop_canceled_tail);

    tools = new ViewerToolsPanel(this);
    _drags = new SliderDrags(this);
    auto* main_row = new QHBoxLayout;
    main_row->setContentsMargins(0, 0, 0, 0);
    main_row->setSpacing(10);
    main_row->addWidget(view, 1);
    main_row->addWidget(tools, 0);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 10);
    root->setSpacing(8);
    root->addLayout(top);
    root->addWidget(divider);
    root->addLayout(main_row, 1);

    connect(btn_back, &QPushButton::clicked, this, [this] {
        flash_button(btn_back);
        Q_EMIT backRequested();
    });
    connect(btn_prev, &QPushButton::clicked, this, [this] {
        flash_button(btn_prev);
        // The zero timer lets the click handler return first, since the step may decode a small
        // picture on this thread.
        QTimer::singleShot(0, this, &PhotoViewer::prev_image);
    });
    connect(btn_next, &QPushButton::clicked, this, [this] {
        flash_button(btn_next);
        QTimer::singleShot(0, this, &PhotoViewer::next_image);
    });
    connect(btn_fit, &QPushButton::clicked, this, [this] {
        flash_button(btn_fit);
        fit_to_window();
    });
    connect(btn_revert, &QPushButton::clicked, this, [this] {
        flash_button(btn_revert);
        _apply_revert();
    });
    connect(zoom_slider, &QSlider::valueChanged, this, [this](int pct) {
        view->set_zoom_pct(pct);
        // Above the ceiling of a first look the view stays where it is, and
        // so does the slider.
        if (view->zoom_pct() != pct) _sync_zoom_label(view->zoom_pct());
    });
    // Zoom changes made in the view come back to the slider and its label this way.
    // _sync_zoom_label blocks the slider's signals, so the two do not call each other in a loop.
    connect(view, &ZoomView::zoomChanged, this, &PhotoViewer::_sync_zoom_label);
    // A message is drawn unzoomed, so its scene rect has to be worked out again at each new zoom.
    connect(view, &ZoomView::zoomChanged, this, &PhotoViewer::_layout_message);
    _sync_zoom_label(100);

    const ViewerToolsPanel* t = tools;
    connect(t, &ViewerToolsPanel::autoEnhance, this, &PhotoViewer::_apply_auto_enhance);
    connect(t, &ViewerToolsPanel::autoContrast, this, &PhotoViewer::_apply_auto_contrast);
    connect(t, &ViewerToolsPanel::autoColor, this, &PhotoViewer::_apply_auto_color);
    connect(t, &ViewerToolsPanel::sharpenLight, this, &PhotoViewer::_apply_sharpen_light);
    // Fill light, straighten and tuning report pressed, changed and released to separate slots;
    // highlight recovery has no pressed signal. The previews reach the screen through previewReady
    // of _drags.
    connect(t, &ViewerToolsPanel::fillLightPressed, this, &PhotoViewer::_fill_pressed);
    connect(t, &ViewerToolsPanel::fillLightChanged, this, &PhotoViewer::_fill_changed_preview);
    connect(t, &ViewerToolsPanel::fillLightReleased, this, &PhotoViewer::_fill_released_commit);
    connect(t, &ViewerToolsPanel::autoLevels, this, &PhotoViewer::_apply_auto_levels);
    connect(t, &ViewerToolsPanel::autoWhiteBalance, this, &PhotoViewer::_apply_auto_white_balance);
    connect(t, &ViewerToolsPanel::highlightRecoveryChanged, this, &PhotoViewer::_highlight_changed_preview);
    connect(t, &ViewerToolsPanel::highlightRecoveryReleased, this, &PhotoViewer::_highlight_commit);
    connect(t, &ViewerToolsPanel::straightenPressed, this, &PhotoViewer::_straight_pressed);
    connect(t, &ViewerToolsPanel::straightenChanged, this, &PhotoViewer::_straight_changed_preview);
    connect(t, &ViewerToolsPanel::straightenReleased, this, &PhotoViewer::_straight_released_commit);
    connect(t, &ViewerToolsPanel::straightenReset, this, &PhotoViewer::_straight_reset);
    connect(t, &ViewerToolsPanel::tunePressed, this, &PhotoViewer::_tune_pressed);
    connect(t, &ViewerToolsPanel::tuneChanged, this, &PhotoViewer::_tune_changed_preview);
    connect(t, &ViewerToolsPanel::tuneReleased, this, &PhotoViewer::_tune_released_commit);
    connect(t, &ViewerToolsPanel::tuneResetAll, this, &PhotoViewer::_tune_reset_all);
    connect(_drags, &SliderDrags::previewReady, this, &PhotoViewer::_show_drag_preview);
    connect(t, &ViewerToolsPanel::cropPresetChanged, this, &PhotoViewer::_crop_set_preset);
    connect(t, &ViewerToolsPanel::cropStart, this, &PhotoViewer::_crop_start);
    connect(t, &ViewerToolsPanel::cropApply, this, &PhotoViewer::_crop_apply);
    connect(t, &ViewerToolsPanel::cropCancel, this, &PhotoViewer::_crop_cancel);
    connect(t, &ViewerToolsPanel::textApply, this, &PhotoViewer::_text_apply);
    connect(t, &ViewerToolsPanel::rotateLeft, this, &PhotoViewer::_rotate_left);
    connect(t, &ViewerToolsPanel::rotateRight, this, &PhotoViewer::_rotate_right);
    connect(t, &ViewerToolsPanel::flipH, this, &PhotoViewer::_flip_h);
    connect(t, &ViewerToolsPanel::flipV, this, &PhotoViewer::_flip_v);
    connect(t, &ViewerToolsPanel::deblurLight, this, &PhotoViewer::_deblur_light);
    connect(t, &ViewerToolsPanel::removeBG, this, &PhotoViewer::_ai_remove_bg);
    connect(t, &ViewerToolsPanel::denoiseLight, this, &PhotoViewer::_ai_denoise);
    connect(t, &ViewerToolsPanel::upscale2x, this, &PhotoViewer::_ai_upscale);
    connect(t, &ViewerToolsPanel::applyClicked, this, &PhotoViewer::_apply_save);
    connect(t, &ViewerToolsPanel::cancelClicked, this, &PhotoViewer::_apply_cancel);
    connect(t, &ViewerToolsPanel::undoClicked, this, &PhotoViewer::_apply_undo);
    connect(t, &ViewerToolsPanel::toBlackAndWhite, this, &PhotoViewer::_apply_black_and_white);
    connect(t, &ViewerToolsPanel::toSepia, this, &PhotoViewer::_apply_sepia);

    // The path list is still empty, so this turns both step buttons off.
    _update_nav_buttons();
    _sync_edit_buttons();
    setStyleSheet(file_styles::TOOLS_PANEL_STYLES);

    _slideshow_active = false;
    _slideshow_loop = true;
    _slideshow_timer = new QTimer(this);
    connect(_slideshow_timer, &QTimer::timeout, this, &PhotoViewer::_slideshow_tick);
    btn_slideshow = new QPushButton(QStringLiteral("▶  Slideshow"));
    btn_slideshow->setCheckable(true);
    btn_slideshow->setToolTip(QStringLiteral("Start / pause slideshow  (F5)"));
    // Connected to clicked and not toggled: slideshow_play and slideshow_pause call setChecked
    // themselves, and toggled would then run the switch a second time.
    connect(btn_slideshow, &QPushButton::clicked, this, [this] { _slideshow_toggle(); });
    _cbo_slideshow_speed = new QComboBox;
    // The item data is the interval in milliseconds, read back by _slideshow_interval_ms.
    _cbo_slideshow_speed->addItem(QStringLiteral("Slow  (6 s)"), 6000);
    _cbo_slideshow_speed->addItem(QStringLiteral("Normal (3 s)"), 3000);
    _cbo_slideshow_speed->addItem(QStringLiteral("Fast  (1 s)"), 1000);
    // Chosen before the signal is connected, so setting the default runs no slot.
    _cbo_slideshow_speed->setCurrentIndex(1);
    _cbo_slideshow_speed->setFixedWidth(130);
    connect(_cbo_slideshow_speed, &QComboBox::currentIndexChanged, this, [this] { _slideshow_apply_speed(); });
    _chk_slideshow_loop = new QCheckBox(QStringLiteral("Loop"));
    _chk_slideshow_loop->setChecked(true);
    connect(_chk_slideshow_loop, &QCheckBox::toggled, this, [this](bool on) { _slideshow_loop = on; });
    _slideshow_row = new QHBoxLayout;
    _slideshow_row->setContentsMargins(0, 0, 0, 0);
    _slideshow_row->setSpacing(8);
    _slideshow_row->addWidget(btn_slideshow);
    _slideshow_row->addWidget(new QLabel(QStringLiteral("Speed:")));
    _slideshow_row->addWidget(_cbo_slideshow_speed);
    _slideshow_row->addWidget(_chk_slideshow_loop);
    _slideshow_row->addSpacing(20);
    _slideshow_row->addWidget(lbl_busy, 1);
    _slideshow_row->addWidget(lbl_damaged, 1);
    _slideshow_row->addStretch(1);
    // Index 2 puts the row after the top bar and the divider and before the picture area, which
    // moves down by one.
    root->insertLayout(2, _slideshow_row);
    // A clicked button keeps the focus and would take the arrows to move the
    // focus on; they step through the images as in the picture area.
    for (QWidget* w : {static_cast<QWidget*>(btn_back), static_cast<QWidget*>(btn_prev),
                       static_cast<QWidget*>(btn_next), static_cast<QWidget*>(btn_fit),
                       static_cast<QWidget*>(btn_revert), static_cast<QWidget*>(btn_slideshow),
                       static_cast<QWidget*>(_chk_slideshow_loop)})
        w->installEventFilter(this);
}

// Watches the view, its viewport and the focusable buttons. Only Left and Right are consumed; a
// viewport resize or paint triggers its extra work and is still passed on.
bool PhotoViewer::eventFilter(QObject* obj, QEvent* event) {
    if (event->type() == QEvent::KeyPress && obj != view->viewport()) {
        // The view scrolls on the arrow keys and swallows them even with
        // nothing to scroll; here Left and Right step through the images.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            keyPressEvent(key);
            // Returning true keeps the key from the watched widget, which would otherwise act on
            // it as well.
            return true;
        }
    }
    // The message is wrapped to the viewport's width, so a new size needs a new layout.
    if (obj == view->viewport() && event->type() == QEvent::Resize) _layout_message();
    if (obj == view->viewport() && event->type() == QEvent::Paint) {
        // After the view has painted: tell watchers once the frame is done.
        const bool handled = QWidget::eventFilter(obj, event);
        // A filter runs before its target handles the event, so the zero timer puts this after the
        // paint. Opening the gate frees the whole decode waiting on the worker from the rest of
        // its wait; paints from before the reduced picture is up do not count.
        QTimer::singleShot(0, this, [this] {
            if (_landing.reduced_on_screen()) _landing.open_first_look_gate();
            Q_EMIT viewportPainted();
        });
        return handled;
    }
    return QWidget::eventFilter(obj, event);
}

// Display and navigation ---------------------------------------------------------------

void PhotoViewer::open_images(const QStringList& paths, int index) {
    _paths = paths;
    // With 5 paths, 9 becomes 4 and -3 becomes 0; an empty list gives -1, which the other methods
    // take as no current entry.
    _index = _paths.isEmpty() ? -1 : std::max(0, std::min(int(_paths.size()) - 1, index));
    _show_current();
}

void PhotoViewer::open_single(const QString& path) { open_images(QStringList{path}, 0); }

QString PhotoViewer::get_current_path() const {
    if (_paths.isEmpty() || _index < 0 || _index >= _paths.size()) return {};
    return _paths.at(_index);
}

QImage PhotoViewer::_qimage_to_pil_rgb(const QImage& img) {
    // Only these two formats hold plain, unmultiplied colours that can be read as QRgb; all
    // others, a null image's included, go through to_rgb.
    if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32) return pixel_ops::to_rgb(img);
    // Row by row over the thread pool: the stored colour of every pixel is
    // kept and alpha dropped (no compositing onto a background).
    QImage out = pixel_ops::new_rgb(img.width(), img.height());
    const int w = img.width();
    pixel_ops::for_rows(img.height(), w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            uchar* d = out.scanLine(y);
            for (int x = 0; x < w; ++x, d += 3) {
                d[0] = uchar(qRed(s[x]));
                d[1] = uchar(qGreen(s[x]));
                d[2] = uchar(qBlue(s[x]));
            }
        }
    });
    return out;
}

void PhotoViewer::_drop_drag_state() { _drags->drop_all(); }

namespace {
// Pictures up to this size decode and edit here, on the interface thread,
// well inside the time a frame may take; larger ones go to the worker.
constexpr qint64 kInlinePixels = 1'000'000;
// The longest the whole decode waits for the first look to be painted.
constexpr int kFirstLookWaitMs = 250;
// The narrowest a message in place of a picture is wrapped to.
constexpr int kMessageMinWidth = 200;
}  // namespace

PhotoViewer::~PhotoViewer() {
    // Queued work for this viewer is dropped; what runs finishes on its own
    // (the pool waits for it) and lands nowhere.
    _live_show->store(-1);
    // A decode waiting at the gate goes on at once, then fails its generation check and ends
    // without decoding.
    _landing.open_first_look_gate();
    // The override cursor belongs to the whole application, so one set by _sync_busy would outlast
    // the viewer if it were not taken back here.
    if (_busy_shown) QApplication::restoreOverrideCursor();
}

QString PhotoViewer::_info_text(const QString& path) const {
    // This reads from the file, so callers check is_regular_file first.
    const imagemgr::utils::ImageFileInfo info = imagemgr::utils::read_image_file_info(path);
    return QFileInfo(path).fileName() + QStringLiteral("  |  ") + info.date_str + QStringLiteral("  |  ") +
           info.pixels_str + QStringLiteral("  |  ") + info.size_mb_str;
}

QString PhotoViewer::_position_text() const {
    // Index 0 of 12 entries reads "(1 of 12)".
    return QStringLiteral("    (") + QString::number(_index + 1) + QStringLiteral(" of ") +
           QString::number(_paths.size()) + QLatin1Char(')');
}

void PhotoViewer::_refresh_info_line() {
    const QString path = get_current_path();
    // If the file has gone in the meantime, the line keeps its last text.
    if (path.isEmpty() || !platform::is_regular_file(path)) return;
    lbl_info->setText(_info_text(path) + _position_text());
}

void PhotoViewer::_show_current() {
    // Workers compare against _live_show and landings against _show_generation. Both move before
    // anything else is touched, so work for the entry just left is recognised as stale.
    _live_show->store(++_show_generation);
    _landing.reset();
    _clear_scene();
    _qt_current_img = QImage();
    // Lifts the lower ceiling that fit_to_window sets for a reduced first look.
    view->set_zoom_ceiling(400);
    _drop_drag_state();
    // Commands waiting for a tuning commit of the entry left go with it.
    _tune_commit_running = false;
    _waiting_for_tune_commit.clear();
    _crop_cancel();
    lbl_damaged->setVisible(false);
    if (_paths.isEmpty() || _index < 0) {
        lbl_info->setText(QString());
        _update_nav_buttons();
        _sync_edit_buttons();
        return;
    }
    if (_index >= _paths.size()) return;
    // Stepping on works while the picture is still coming.
    _update_nav_buttons();
    const QString path = _paths.at(_index);
    const QString position = _position_text();
    // A FIFO or a device is never opened, not even for its file information:
    // an open could wait for ever.
    if (!platform::is_regular_file(path)) {
        const QString cause = platform::not_regular_cause(path);
        lbl_info->setText(QFileInfo(path).fileName() + QStringLiteral("  |  ") + cause + position);
        _show_unreadable(platform::Error(path, cause).text());
        return;
    }
    // The header alone settles whether the file can be opened at all, and gives the size that
    // decides between decoding here and on the worker.
    const viewer_decode::Header header = viewer_decode::read_header(path);
    if (!header.error.isEmpty()) {
        lbl_info->setText(_info_text(path) + position);
        _show_unreadable(header.error);
        return;
    }
    // A picture of unknown size counts as the largest possible, so it goes to the worker and
    // cannot hold up the interface.
    const qint64 pixels = header.size.isValid() ? qint64(header.size.width()) * header.size.height()
                                                : std::numeric_limits<qint64>::max();
    const QString progress = QStringLiteral("Opening ") + QFileInfo(path).fileName() + QStringLiteral("…");
    // A large JPEG is painted first from a decode at the largest DCT scale
    // that still covers the fitted size; the whole picture follows.
    // The fitted size in device pixels: a scaled screen shows the first look sharp.
    const double dpr = view->devicePixelRatioF();
    const QSize fitted = _fitted_size(header.size);
    // A fitted 1200 x 800 on a screen with ratio 1.5 asks for 1800 x 1200 device pixels.
    const QSize fitted_device(int(std::ceil(fitted.width() * dpr)), int(std::ceil(fitted.height() * dpr)));
    // A scale of 1 means no first look: only a JPEG above the inline limit can get one, and only
    // where reduced_scale finds a reduction that still covers the fitted size.
    const int scale =
        pixels > kInlinePixels && header.jpeg ? viewer_decode::reduced_scale(header.size, fitted_device) : 1;
    // Captured by value, so a worker can test it without touching the viewer, which may be gone by
    // then.
    const auto live = _live_show;
    const int generation = _show_generation;
    _landing.expect_whole();
    if (pixels <= kInlinePixels) {
        // Decoded and landed right here: the landing may add to the label.
        lbl_info->setText(_info_text(path) + position);
        _run(pixels, progress, [path]() -> Landing {
            // Held by a shared pointer so that copying the landing callable does not copy the
            // pixels; the landing moves the picture out.
            auto pic = std::make_shared<viewer_decode::Picture>(viewer_decode::decode(path));
            return [path, pic](PhotoViewer& v) { v._land_picture(path, std::move(*pic)); };
        });
        return;
    }
    // The whole decode waits (on the worker) until the first look has been
    // painted, so that it takes no memory bandwidth from it.
    std::shared_ptr<QSemaphore> gate;
    if (scale > 1) {
        // The gate is made before either decode is queued, because the whole decode captures it
        // and the painting of the first look opens it.
        gate = _landing.new_first_look_gate();
        const QSize full = header.size;
        _run(pixels, progress, [path, live, generation, scale, full]() -> Landing {
            // Stepped on before the worker came to it: nothing to decode.
            if (live->load() != generation) return {};
            auto pic = std::make_shared<viewer_decode::Picture>(viewer_decode::first_look(path, scale, full));
            return [path, pic](PhotoViewer& v) { v._land_picture(path, std::move(*pic)); };
        });
    }
    _run(pixels, progress, [path, live, generation, gate]() -> Landing {
        // The time limit keeps a first look that is never painted from holding up the whole decode
        // for long.
        if (gate) gate->tryAcquire(1, kFirstLookWaitMs);
        // Checked after the wait, since the user may have stepped on during it. _run ignores the
        // empty landing.
        if (live->load() != generation) return {};
        auto pic = std::make_shared<viewer_decode::Picture>(viewer_decode::decode(path));
        return [path, pic](PhotoViewer& v) { v._land_picture(path, std::move(*pic)); };
    });
    // Read while the worker decodes.
    lbl_info->setText(_info_text(path) + position);
}

void PhotoViewer::_layout_message() {
    if (!_message_item) return;
    // The 40 pixels are the same margin that fit_to_window leaves around a picture.
    _message_item->setTextWidth(std::max(kMessageMinWidth, view->viewport()->width() - 40));
    // The text is drawn unzoomed: a scene rect of its size at the current
    // zoom lets the view centre it.
    const double zoom = view->zoom_pct() / 100.0;
    const QRectF text = _message_item->boundingRect();
    // A text of 400 x 60 at 50 percent zoom gets a scene rect of 800 x 120, which covers 400 x 60
    // on screen.
    scene->setSceneRect(QRectF(0, 0, text.width() / zoom, text.height() / zoom));
}

// Gives the size fit_to_window will show the picture at, so margin, rounding and bounds must match
// there. For 6000 x 4000 in a 1240 x 840 viewport the scale is 0.2 and the result 1200 x 800; the
// limit of 1.0 means small pictures are not enlarged.
QSize PhotoViewer::_fitted_size(QSize picture) const {
    const QRect vp = view->viewport()->rect();
    const double avail_w = std::max(1, vp.width() - 40);
    const double avail_h = std::max(1, vp.height() - 40);
    const double scale = std::min({avail_w / picture.width(), avail_h / picture.height(), 1.0});
    const int pct = std::max(10, std::min(400, static_cast<int>(std::nearbyint(scale * 100.0))));
    return QSize(int(std::ceil(picture.width() * pct / 100.0)), int(std::ceil(picture.height() * pct / 100.0)));
}

void PhotoViewer::_show_unreadable(const QString& reason) {
    // A rotation asked for while the picture was still coming can no longer run. It is refused at
    // the end, when the message is up and the buttons match the empty session.
    const bool rotation_waited = _landing.unreadable(reason);
    // Nothing on screen to edit: a session left on the previous file would
    // let the edit buttons change, and Apply overwrite, a file not shown.
    _retire(std::make_shared<const EditSession>(std::exchange(edit_session, EditSession())));
    _clear_scene();
    _retire(std::make_shared<const QImage>(std::exchange(_qt_current_img, QImage())));
    // Wrapped to the view's width (a long path breaks anywhere), so the file
    // and the cause are read whole at any window size.
    _message_item = new QGraphicsTextItem;
    QTextOption wrap = _message_item->document()->defaultTextOption();
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    wrap.setAlignment(Qt::AlignHCenter);
    _message_item->document()->setDefaultTextOption(wrap);
    _message_item->setPlainText(reason);
    _message_item->setDefaultTextColor(QColor(220, 220, 220));
    // Keeps the text at its normal size at any zoom; _layout_message makes up for this in the
    // scene rect.
    _message_item->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    scene->addItem(_message_item);
    _layout_message();
    _update_nav_buttons();
    _sync_edit_buttons();
    if (rotation_waited) _refuse_rotate(get_current_path());
}

// Handles three outcomes: a failed decode, a reduced first look, and the whole picture. Only the
// last one loads the edit session, resets the tools and runs a waiting rotation.
void PhotoViewer::_land_picture(const QString& path, viewer_decode::Picture pic) {
    if (!pic.ok()) {
        // A reduced first look that failed: the whole decode follows and reports.
        if (pic.scale > 1) {
            // With no first look to paint, the gate is opened here so that the whole decode does
            // not sit out its wait.
            _landing.open_first_look_gate();
            return;
        }
        _show_unreadable(pic.error);
        return;
    }
    _screen_colours = pic.colours;
    _drags->set_screen_colours(pic.colours);
    if (pic.scale > 1) {
        // The first look: the scene keeps the whole picture's coordinates, so
        // the fit is the whole picture's; the zoom stops at the fitted size.
        _set_pixmap(QPixmap::fromImage(std::move(pic.display)));
        const QSizeF shown = pix_item->pixmap().size();
        // A 6000 x 4000 picture decoded at 1500 x 1000 is scaled by 4, so it covers the same scene
        // area as the whole picture that follows.
        pix_item->setTransform(QTransform::fromScale(pic.full_size.width() / shown.width(),
                                                     pic.full_size.height() / shown.height()));
        scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(pic.full_size)));
        // Must come before fit_to_window, which asks reduced_on_screen whether to limit the zoom.
        _landing.first_look_landed();
        fit_to_window();
        // Hidden, nothing will be painted: the whole decode need not wait.
        if (!view->viewport()->isVisible()) _landing.open_first_look_gate();
        // False marks a first look; the whole picture reports true.
        Q_EMIT pictureShown(false);
        return;
    }
    const bool first_look_shown = _landing.whole_landed();
    // The whole picture has detail beyond the fitted size, so the first look's zoom limit ends
    // here.
    view->set_zoom_ceiling(400);
    _retire(std::make_shared<const QImage>(std::exchange(_qt_current_img, pic.display)));
    _retire(std::make_shared<const EditSession>(edit_session));
    // When the session could not be loaded, the landing ends here: the scene, the badge and the
    // tool sliders are left as they are, and only the buttons are brought in line with the
    // session.
    if (!_guarded(path, [&] { edit_session.load(std::move(pic.rgb), path, pic.stamp, pic.damaged); })) {
        _update_nav_buttons();
        _sync_edit_buttons();
        return;
    }
    if (!pic.damaged.isEmpty()) {
        lbl_info->setText(lbl_info->full_text() + QStringLiteral("  |  damaged: ") + pic.damaged);
        lbl_damaged->setText(QStringLiteral("Damaged: ") + pic.damaged);
        lbl_damaged->setVisible(true);
    }
    _start_noise_estimate();
    // The slider positions belong to the previous picture and would not match the untouched pixels
    // now loaded.
    tools->reset_fill_light();
    tools->reset_straighten();
    tools->reset_tuning();
    view->set_grid_enabled(false);
    // Replaces a first look together with its scaling; the scene rect stays the same, so the zoom
    // and position on screen carry over.
    _set_pixmap(QPixmap::fromImage(pic.display));
    // After a first look the view is already fitted to the same scene.
    if (!first_look_shown) QTimer::singleShot(0, this, &PhotoViewer::fit_to_window);
    _update_nav_buttons();
    _sync_edit_buttons();
    Q_EMIT pictureShown(true);
    // A rotation asked for before the whole picture was there has been held back until now,
    // because it needs the loaded edit session.
    if (const std::optional<image_io::Turn> turn = _landing.take_waiting_rotation()) {
        // After this landing's own job has left the busy count.
        QTimer::singleShot(0, this, [this, turn, generation = _show_generation] {
            // The user may have stepped on before the timer fires; the turn must not reach another
            // file.
            if (_show_generation == generation) _rotate_and_save(*turn);
        });
    }
}

namespace {
// The work's landing; a failure the work did not handle lands as a warning.
std::function<void(PhotoViewer&)> perform(const std::function<std::function<void(PhotoViewer&)>()>& work,
                                          const std::function<void(PhotoViewer&, const QString&)>& warn) {
    // Exceptions are caught on the thread that runs the work, so they neither escape into the
    // worker nor lose their text.
    try {
        return work();
    } catch (const std::exception& e) {
        // The text is copied now because the exception no longer exists when the warning lands.
        const QString cause = QString::fromUtf8(e.what());
        return [cause, warn](PhotoViewer& v) { warn(v, cause); };
    }
}
}  // namespace

// Runs the work and then its landing. Up to and including 1,000,000 pixels (1000 x 1000) both are
// finished when this returns; above that it returns at once and the landing comes later, so
// callers may not count on the result being there.
void PhotoViewer::_run(qint64 pixels, const QString& progress, Work work) {
    const int generation = _show_generation;
    const auto land = [generation](PhotoViewer& v, const Landing& landing) {
        // Skips both an empty landing, from work that found itself outdated, and one made for an
        // entry no longer shown.
        if (landing && v._show_generation == generation) landing(v);
    };
    const auto warn = [](PhotoViewer& v, const QString& cause) { v._warn_failure(v.get_current_path(), cause); };
    if (pixels <= kInlinePixels) {
        land(*this, perform(work, warn));
        return;
    }
    // Counted before the job starts. The callable below takes it off again even when the landing
    // is stale, or the viewer would stay busy.
    ++_jobs;
    _progress_text = progress;
    _sync_busy();
    // The capture calls perform on the worker; the callable it returns carries the outcome and is
    // the part that touches the viewer.
    _work_lane.start([this, work = std::move(work), land, warn]() -> WorkerLane::Landing {
        // The lane lands nothing once the viewer is gone.
        return [this, land, landing = perform(work, warn)] {
            // The count drops before the landing but the display is updated after it, so a landing
            // that queues another job keeps the busy state on without a flicker.
            --_jobs;
            land(*this, landing);
            _sync_busy();
            _run_behind_tune_commit();
        };
    });
}

void PhotoViewer::_sync_busy() {
    const bool busy_now = _jobs > 0;
    lbl_busy->setText(busy_now ? _progress_text : QString());
    lbl_busy->setVisible(busy_now);
    // Only a real change goes on. Override cursors stack up, so each one set must be restored
    // exactly once; the label above is still refreshed for every job.
    if (busy_now == _busy_shown) return;
    _busy_shown = busy_now;
    tools->setEnabled(!busy_now);
    if (busy_now)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
    _sync_edit_buttons();
    Q_EMIT busyChanged(busy_now);
}

// The noise badge is estimated on a worker so that the picture shows first;
// a result for an image no longer shown is dropped.
void PhotoViewer::_start_noise_estimate() {
    _noise_generation.advance();
    // Shows the dash until the estimate arrives, so the previous picture's level does not stand
    // beside the new one.
    tools->set_noise_level(QStringLiteral("—"), 0.0);
    // QImage shares its pixels and copies them on write, so the worker's copy stays as it is if
    // the session is edited meanwhile.
    const QImage img = edit_session.preview();
    jobs::run(
        _noise_pool, this, _noise_generation,
        [img](const jobs::Control&) { return noise_detect::estimate_noise_level(img); },
        [this](const std::pair<QString, double>& noise) { tools->set_noise_level(noise.first, noise.second); });
}

void PhotoViewer::_clear_scene() {
    if (pix_item) _retire(std::make_shared<const QImage>(pix_item->pixmap().toImage()));
    scene->clear();
    // scene->clear() has deleted the item, and fit_to_window relies on a null pointer to know that
    // there is no picture.
    pix_item = nullptr;
}

void PhotoViewer::_retire(std::shared_ptr<const void> holder) {
    if (!holder) return;
    // The caller's reference is moved into the pool task, so if it is the last one a large buffer
    // is freed there and not on the interface thread. The shared_ptr<const void> still remembers
    // how to destroy the real type.
    _noise_pool.threads()->start([holder = std::move(holder)]() mutable { holder.reset(); });
}

void PhotoViewer::_set_pixmap(const QPixmap& px) {
    _clear_scene();
    _drag_preview_on_screen = false;
    pix_item = new QGraphicsPixmapItem(px);
    pix_item->setTransformationMode(Qt::SmoothTransformation);
    scene->addItem(pix_item);
    // The scene keeps the rect it was last given, which may be that of a message or of a picture
    // of another size.
    scene->setSceneRect(QRectF(px.rect()));
}

void PhotoViewer::fit_to_window() {
    if (!pix_item) return;
    // Scene bounds include the item's own scaling, so a reduced first look is measured at the
    // whole picture's size.
    const QRectF r = pix_item->sceneBoundingRect();
    if (r.isNull() || r.width() <= 0 || r.height() <= 0) return;
    const QRect vp = view->viewport()->rect();
    const double avail_w = std::max(1, vp.width() - 40);
    const double avail_h = std::max(1, vp.height() - 40);
    const double scale = std::min({avail_w / r.width(), avail_h / r.height(), 1.0});
    // A 3000 x 2000 picture in a 1240 x 840 viewport has 1200 x 800 to fill and gets 40 percent.
    // Very large pictures stop at 10, the slider's lowest value, and may then not fit entirely.
    const int pct = std::max(10, std::min(400, static_cast<int>(std::nearbyint(scale * 100.0))));
    // A reduced first look holds no detail beyond the fitted size. The
    // slider keeps its whole range, so it shows the fitted zoom where the
    // whole picture will show it.
    if (_landing.reduced_on_screen()) view->set_zoom_ceiling(pct);
    view->set_zoom_pct(pct);
    view->centerOn(pix_item);
    // Updates the label and slider here too, whether or not the view reports a change of zoom.
    _sync_zoom_label(pct);
}

void PhotoViewer::_sync_zoom_label(int pct) {
    lbl_zoom->setText(QString::number(pct) + QLatin1Char('%'));
    if (zoom_slider->value() != pct) {
        // Without the block, setValue would send the zoom back to the view through valueChanged.
        const QSignalBlocker block(zoom_slider);
        zoom_slider->setValue(pct);
    }
}

void PhotoViewer::_update_nav_buttons() {
    btn_prev->setEnabled(!_paths.isEmpty() && _index > 0);
    btn_next->setEnabled(!_paths.isEmpty() && _index < _paths.size() - 1);
}

void PhotoViewer::prev_image() {
    // Stops at the first entry; only the slideshow wraps round.
    if (_index > 0) {
        --_index;
        _show_current();
    }
}

void PhotoViewer::next_image() {
    // The size is tested as well as the index, so an empty list or the last entry leaves the
    // picture as it is.
    if (!_paths.isEmpty() && _index < _paths.size() - 1) {
        ++_index;
        _show_current();
    }
}

void PhotoViewer::rename_path(const QString& from, const QString& to) {
    // Every entry equal to the old path is changed, duplicates included. The picture on screen
    // stays and is not decoded again.
    for (QString& p : _paths)
        if (p == from) p = to;
    edit_session.rename_path(from, to);
}

void PhotoViewer::reload_current() {
    if (_paths.isEmpty() || _index < 0 || _index >= _paths.size()) return;
    _qt_current_img = QImage();
    // _show_current does not clear the session itself, so a reload does it here; edits not yet
    // saved are dropped.
    edit_session.clear();
    _show_current();
}

// Slideshow and keys ------------------------------------------------------------------

int PhotoViewer::_slideshow_interval_ms() const {
    const int ms = _cbo_slideshow_speed->currentData().toInt();
    // Missing item data converts to 0, which would make the timer fire without pause; 3000 is used
    // instead.
    return ms > 0 ? ms : 3000;
}

void PhotoViewer::slideshow_play() {
    if (_paths.isEmpty()) return;
    _slideshow_active = true;
    // The state is set here and not by the click, so the button also matches when F5 starts the
    // show.
    btn_slideshow->setChecked(true);
    btn_slideshow->setText(QStringLiteral("⏸  Pause"));
    _slideshow_timer->start(_slideshow_interval_ms());
}

void PhotoViewer::slideshow_pause() {
    _slideshow_active = false;
    _slideshow_timer->stop();
    btn_slideshow->setChecked(false);
    btn_slideshow->setText(QStringLiteral("▶  Slideshow"));
}

void PhotoViewer::_slideshow_toggle() {
    if (_slideshow_active)
        slideshow_pause();
    else
        slideshow_play();
}

void PhotoViewer::_slideshow_apply_speed() {
    // Starting a running timer again restarts it, so the new interval counts from now.
    if (_slideshow_active) _slideshow_timer->start(_slideshow_interval_ms());
}

void PhotoViewer::_slideshow_tick() {
    if (_paths.isEmpty()) {
        slideshow_pause();
        return;
    }
    // At the last entry the show either starts over or pauses. With a single path and Loop on,
    // each tick opens that path again.
    if (_index >= _paths.size() - 1) {
        if (_slideshow_loop) {
            // Set directly, because next_image stops at the end of the list.
            _index = 0;
            _show_current();
        } else {
            slideshow_pause();
        }
        return;
    }
    next_image();
}

void PhotoViewer::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Left || key == Qt::Key_A) {
        prev_image();
    } else if (key == Qt::Key_Right || key == Qt::Key_D) {
        next_image();
    } else if (key == Qt::Key_F5) {
        _slideshow_toggle();
    } else if (key == Qt::Key_Escape && _slideshow_active) {
        // Escape undoes one thing per press, in this order: a running slideshow, an active crop,
        // then unsaved edits.
        slideshow_pause();
    } else if (key == Qt::Key_Escape && _cropper && _cropper->is_active()) {
        _crop_cancel();
    } else if (key == Qt::Key_Escape && edit_session.ready() && edit_session.dirty()) {
        _apply_cancel();
    } else {
        // Keys not used here go to the base class and skip the accept below, so a parent widget
        // can still receive them.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
