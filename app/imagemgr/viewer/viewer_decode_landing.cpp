/*
 * Each outcome of a decode clears what it settles and tells the caller what had been outstanding.
 * whole_landed leaves a deferred turn in place for take_waiting_rotation, while unreadable drops
 * it. The gate is opened before it is replaced, reset or destroyed, so a decode waiting on it can
 * go on.
 */
#include "app/imagemgr/viewer/viewer_decode_landing.h"

#include <QSemaphore>

#include <utility>

ViewerDecodeLanding::~ViewerDecodeLanding() { open_first_look_gate(); }

void ViewerDecodeLanding::reset() {
    open_first_look_gate();
    _unreadable_reason.clear();
    _reduced_on_screen = false;
    _whole_pending = false;
    _rotate_waiting.reset();
}

std::shared_ptr<QSemaphore> ViewerDecodeLanding::new_first_look_gate() {
    open_first_look_gate();
    _first_look_gate = std::make_shared<QSemaphore>();
    return _first_look_gate;
}

void ViewerDecodeLanding::open_first_look_gate() {
    // The member is emptied first, so a second call finds null and does not release again.
    if (const std::shared_ptr<QSemaphore> gate = std::exchange(_first_look_gate, nullptr)) gate->release();
}

bool ViewerDecodeLanding::whole_landed() {
    const bool first_look_shown = _reduced_on_screen;
    _reduced_on_screen = false;
    _whole_pending = false;
    return first_look_shown;
}

bool ViewerDecodeLanding::unreadable(const QString& reason) {
    const bool rotation_waited = _rotate_waiting.has_value();
    _reduced_on_screen = false;
    _whole_pending = false;
    _rotate_waiting.reset();
    _unreadable_reason = reason;
    return rotation_waited;
}

bool ViewerDecodeLanding::defer_rotation(image_io::Turn turn) {
    if (!_whole_pending) return false;
    // A second turn asked for during the wait replaces the first; the two are not added up.
    _rotate_waiting = turn;
    return true;
}
