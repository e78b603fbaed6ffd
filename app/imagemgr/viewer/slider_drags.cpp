#include "app/imagemgr/viewer/slider_drags.h"

#include "image/viewer_decode.h"
#include "app/imagemgr/viewer/pixel_ops.h"

#include <exception>

namespace {

// The base scaled to fit `fit` (never enlarged), as 8-bit RGB.
QImage fitted(const QImage& base, QSize fit) {
    if (fit.isEmpty() || (base.width() <= fit.width() && base.height() <= fit.height()))
        return pixel_ops::to_rgb(base);
    return pixel_ops::to_rgb(base.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

SliderDrags::SliderDrags(QObject* parent) : QObject(parent) {}

void SliderDrags::begin(Family family, const QImage& base) {
    if (family == Family::Tuning) forget_tuning();
    _bases[index(family)] = base;
}

void SliderDrags::begin_tuning(const QImage& base, const TuningValues& values, QSize preview_fit) {
    begin(Family::Tuning, base);
    _tune_values = values;
    _preview_fit = preview_fit;
    // The small picture is made at once, so the first change finds it.
    if (!base.isNull()) launch(Request{{}, 0, false});
}

QImage SliderDrags::end(Family family) {
    if (family == Family::Tuning) {
        forget_tuning();
        _tune_values = TuningValues();
    }
    return std::exchange(_bases[index(family)], QImage());
}

void SliderDrags::drop_all() {
    for (const Family f : {Family::Fill, Family::Straighten, Family::Tuning, Family::Highlight}) end(f);
    highlight_value = 0;
}

void SliderDrags::forget_tuning() {
    _lane.drop();
    _in_flight = false;
    _waiting.reset();
    _small = QImage();
}

void SliderDrags::set_tune_value(const QString& name, int value) {
    if (!active(Family::Tuning)) return;
    _tune_values.set(name, value);
    Request request{_tune_values, ++_requested, true};
    // Behind: only the newest waits; what it replaces is never made.
    if (_in_flight) {
        _waiting = std::move(request);
        return;
    }
    launch(std::move(request));
}

void SliderDrags::launch(Request request) {
    _in_flight = true;
    const QImage base = _bases[index(Family::Tuning)];
    const QImage small = _small;
    const QSize fit = _preview_fit;
    _lane.start([this, request = std::move(request), base, small, fit]() -> WorkerLane::Landing {
        QImage made_small = small;
        QImage display;
        try {
            if (made_small.isNull()) made_small = fitted(base, fit);
            if (request.show)
                display = viewer_decode::display_form(EditSession().apply_tuning_on_image(made_small, request.values));
        } catch (const std::exception&) {
            // Out of memory for a preview: nothing is shown, the commit
            // reports its own failure.
            display = QImage();
        }
        // Landed only while the same drag runs (the lane drops the rest).
        return [this, made_small, display, serial = request.serial] {
            _in_flight = false;
            if (_small.isNull()) _small = made_small;
            if (!display.isNull()) Q_EMIT tunePreviewReady(display, serial);
            if (_waiting && !_in_flight) launch(*std::exchange(_waiting, std::nullopt));
        };
    });
}
