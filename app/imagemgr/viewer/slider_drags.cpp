#include "app/imagemgr/viewer/slider_drags.h"

#include "image/viewer_decode.h"
#include "app/imagemgr/viewer/pixel_ops.h"

#include <exception>

namespace {

// The base scaled to fit `fit` (never enlarged), held as the session holds a
// picture (pixel_ops::stored).
QImage fitted(const QImage& base, QSize fit) {
    if (fit.isEmpty() || (base.width() <= fit.width() && base.height() <= fit.height()))
        return pixel_ops::stored(base);
    return pixel_ops::stored(base.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

SliderDrags::SliderDrags(QObject* parent) : QObject(parent) {}

void SliderDrags::begin(Family family, const QImage& base, QSize preview_fit) {
    forget(family);
    Drag& drag = _drags[index(family)];
    drag.base = base;
    drag.preview_fit = preview_fit;
    // The small picture is made at once, so the first change finds it.
    if (!base.isNull()) launch(family, Request{{}, 0, 0, false});
}

void SliderDrags::begin_tuning(const QImage& base, const TuningValues& values, QSize preview_fit) {
    begin(Family::Tuning, base, preview_fit);
    _tune_values = values;
}

QImage SliderDrags::end(Family family) {
    forget(family);
    if (family == Family::Tuning) _tune_values = TuningValues();
    return std::exchange(_drags[index(family)].base, QImage());
}

void SliderDrags::drop_all() {
    for (const Family f : {Family::Fill, Family::Straighten, Family::Tuning, Family::Highlight}) end(f);
    // Nothing of any family is waited for any more: what has not begun never runs.
    _lane.drop();
    _highlight_value = 0;
}

void SliderDrags::forget(Family family) {
    Drag& drag = _drags[index(family)];
    drag.generation.advance();
    drag.in_flight = false;
    drag.waiting.reset();
    drag.small = QImage();
}

void SliderDrags::set_effect(Family family, double parameter) {
    if (family == Family::Tuning || !active(family)) return;
    ask(family, Request{{}, parameter, ++_requested, true});
}

void SliderDrags::set_tune_value(const QString& name, int value) {
    if (!active(Family::Tuning)) return;
    _tune_values.set(name, value);
    ask(Family::Tuning, Request{_tune_values, 0, ++_requested, true});
}

void SliderDrags::ask(Family family, Request request) {
    Drag& drag = _drags[index(family)];
    // Behind: only the newest waits; what it replaces is never made.
    if (drag.in_flight) {
        drag.waiting = std::move(request);
        return;
    }
    launch(family, std::move(request));
}

void SliderDrags::launch(Family family, Request request) {
    Drag& drag = _drags[index(family)];
    drag.in_flight = true;
    const QImage base = drag.base;
    const QImage small = drag.small;
    const QSize fit = drag.preview_fit;
    const jobs::Generation generation = drag.generation;
    const jobs::Generation::Token token = generation.token();
    _lane.start([this, family, generation, token, request = std::move(request), base, small, fit,
                 colours = _screen_colours]() -> WorkerLane::Landing {
        // The drag ended before this began: nothing to make.
        if (!generation.current(token)) return {};
        QImage made_small = small;
        QImage display;
        try {
            if (made_small.isNull()) made_small = fitted(base, fit);
            if (request.show) {
                // The session's own previews, on the small picture.
                const EditSession effects;
                QImage made;
                switch (family) {
                case Family::Fill: made = effects.fill_light_on_image(made_small, request.parameter); break;
                case Family::Straighten: made = effects.rotate_on_image(made_small, request.parameter); break;
                case Family::Highlight: made = effects.highlight_recovery_on_image(made_small, request.parameter); break;
                case Family::Tuning: made = effects.apply_tuning_on_image(made_small, request.values); break;
                }
                display = viewer_decode::display_form(made, colours.get());
            }
        } catch (const std::exception&) {
            // Out of memory for a preview: nothing is shown, the commit
            // reports its own failure.
            display = QImage();
        }
        // Landed only while the same drag runs.
        return [this, family, generation, token, made_small, display, serial = request.serial] {
            Drag& d = _drags[index(family)];
            if (!generation.current(token)) return;
            d.in_flight = false;
            if (d.small.isNull()) d.small = made_small;
            if (!display.isNull()) Q_EMIT previewReady(family, display, serial);
            if (d.waiting && !d.in_flight && generation.current(token))
                launch(family, *std::exchange(d.waiting, std::nullopt));
        };
    });
}
