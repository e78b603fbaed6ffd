#pragma once
// Rubber-band crop selection on a viewport widget: a left drag on open ground
// draws a new rectangle, a drag inside moves it, a drag on a corner or edge
// handle resizes it; an optional aspect lock holds it to a width:height
// ratio. Everything is in viewport pixels; the interactor knows nothing of the
// image beneath. Interface thread only; signals are delivered directly.
//
// The viewport is not owned; the rubber band is its child. The interactor
// filters the viewport's events only while active (start .. cancel).
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>
#include <utility>

class QRubberBand;
class QWidget;

// Width part, height part.
using CropAspect = std::optional<std::pair<int, int>>;

// The interactor's geometry, pure on its arguments.
namespace crop_interactor::detail {
// The handle under `p` of `rect` with handles `handle` px from each side:
// "tl", "tr", "bl", "br", "l", "r", "t", "b", or empty for none.
QString hit_test(const QRect& rect, const QPoint& p, int handle);
// `base` with the sides that handle `hit` moves brought to `p`.
QRect resize_from_hit(const QRect& base, const QString& hit, const QPoint& p);
// `rect` held to `aspect` by changing whichever side changes least.
QRect apply_aspect(QRect rect, const CropAspect& aspect);
// `rect` moved (never resized) inside `area` where it fits.
QRect clamp_to_viewport(QRect rect, const QRect& area);
}  // namespace crop_interactor::detail

struct CropState {
    std::optional<QRect> rect_vp;  // the kept selection
    CropAspect aspect;             // none: free
};

class CropInteractor : public QObject {
    Q_OBJECT
public:
    explicit CropInteractor(QWidget* viewport, QObject* parent = nullptr);

    bool is_active() const { return _active; }
    // Installs the filter, sets a cross cursor and shows the kept rectangle,
    // if any; emits nothing and does not refit the kept rectangle.
    void start(CropAspect preset_aspect = std::nullopt);
    // Stores the aspect; with a kept rectangle refits it, shows it and emits
    // `changed`, active or not.
    void set_aspect(CropAspect aspect);
    // Ends the selection mode (the kept rectangle survives for the next
    // start) and always emits `canceled`.
    void cancel();
    std::optional<QRect> current_rect() const { return state.rect_vp; }

    bool eventFilter(QObject* obj, QEvent* event) override;

    QWidget* const viewport;
    CropState state;

Q_SIGNALS:
    void changed(const QRect& rect);
    // A left release found a kept rectangle of at least 5 x 5 px.
    void finished(const QRect& rect);
    void canceled();

private:
    // The geometry with this interactor's handle size and viewport.
    QString _hit_test(const QRect& rect, const QPoint& p) const;
    QRect _clamp_to_viewport(QRect rect) const;
    void _show_band(const QRect& rect);
    void _reset_drag();

    QRubberBand* _rubber = nullptr;
    bool _active = false;
    std::optional<QPoint> _origin;
    QString _drag_mode = QStringLiteral("new");
    QString _resize_hit;
    std::optional<QRect> _press_rect;
    int _handle = 10;
};
