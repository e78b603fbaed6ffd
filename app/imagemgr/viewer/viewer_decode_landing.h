#pragma once
// What the decodes of the entry on show have landed so far: a reduced first
// look on screen, the whole picture still to come, a rotate-and-save that
// waits for it, or the reason the entry cannot be shown. The viewer owns one
// and resets it on every show. Interface thread only; the first-look gate
// is shared with the whole decode waiting on the worker.
#include "image/turn.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QSemaphore;

class ViewerDecodeLanding {
public:
    ViewerDecodeLanding() = default;
    ViewerDecodeLanding(const ViewerDecodeLanding&) = delete;
    ViewerDecodeLanding& operator=(const ViewerDecodeLanding&) = delete;
    // Opens the gate: a decode still waiting on it goes on.
    ~ViewerDecodeLanding();

    // Another entry is on show: nothing landed, nothing waiting, the gate open.
    void reset();
    // The whole picture has been asked for.
    void expect_whole() { _whole_pending = true; }
    // A new gate that the whole decode waits on until the first look has
    // been painted (or will not be).
    std::shared_ptr<QSemaphore> new_first_look_gate();
    void open_first_look_gate();
    // The reduced first look was put on screen.
    void first_look_landed() { _reduced_on_screen = true; }
    // The whole picture landed: true when a first look was on screen before it.
    bool whole_landed();
    // The entry cannot be shown for `reason` ("<file>: <cause>"): true when
    // a rotate-and-save was waiting for it (it is dropped).
    bool unreadable(const QString& reason);
    // A rotate-and-save asked for: true when it has to wait for the whole
    // picture, and then it is kept until it lands.
    bool defer_rotation(image_io::Turn turn);
    // The rotation that waited for the whole picture, taken.
    std::optional<image_io::Turn> take_waiting_rotation() { return std::exchange(_rotate_waiting, std::nullopt); }

    bool reduced_on_screen() const { return _reduced_on_screen; }
    bool whole_pending() const { return _whole_pending; }
    const QString& unreadable_reason() const { return _unreadable_reason; }

private:
    bool _reduced_on_screen = false;
    bool _whole_pending = false;
    std::optional<image_io::Turn> _rotate_waiting;
    QString _unreadable_reason;
    std::shared_ptr<QSemaphore> _first_look_gate;
};
