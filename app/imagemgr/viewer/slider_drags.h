#pragma once
// The photo viewer's slider drags, one family each: fill light, straighten,
// tuning and highlight recovery. A family is idle or holds the base of its
// drag (a copy of the working image taken when the drag began), which every
// change works on and the commit records; the tuning family also holds the
// seven working values, the highlight family the last value delivered.
//
// A drag's live preview is made on a worker, never on the interface thread:
// the base is first scaled down to fit the view once per drag, and each
// change works on that picture. The newest value wins: while the worker is
// behind, values set meanwhile are skipped and only the newest is made next,
// and nothing made for a drag lands after it ended (a commit, a drop,
// another image). The exact picture is the commit's, made from the base at
// the release (the panel ends a move of the wheel, keys or clicks on the
// track with a release once it settles).
//
// Interface thread only; owned by the viewer. Nothing here touches the edit
// session: the viewer decides what a preview does to it.
#include "app/core/jobs.h"
#include "app/imagemgr/viewer/edit_session.h"
#include "app/ui/worker_lane.h"
#include "image/colour.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <array>
#include <optional>

class SliderDrags : public QObject {
    Q_OBJECT
public:
    enum class Family { Fill, Straighten, Tuning, Highlight };
    explicit SliderDrags(QObject* parent = nullptr);

    // A drag of `family` begins on `base` (null: the family stays idle); its
    // preview picture is fitted to `preview_fit`. A tuning drag also takes
    // the seven `values`.
    void begin(Family family, const QImage& base, QSize preview_fit);
    void begin_tuning(const QImage& base, const TuningValues& values, QSize preview_fit);
    // True while `family` holds a base.
    bool active(Family family) const { return !_drags[index(family)].base.isNull(); }
    QImage base(Family family) const { return _drags[index(family)].base; }
    // Ends the drag of `family` and returns its base (null when idle).
    QImage end(Family family);
    // Every family back to idle (another image, Undo, Cancel, Revert).
    void drop_all();

    // Asks for a preview of the fill-light, straighten or highlight drag
    // with its effect's parameter (fill light: the slider value; straighten:
    // degrees; highlight: the amount, 0..1). Nothing while that family is idle.
    void set_effect(Family family, double parameter);
    // Sets `name` to `value` in the tuning drag's values and asks for a
    // preview of them (nothing while no tuning drag runs).
    void set_tune_value(const QString& name, int value);
    const TuningValues& tune_values() const { return _tune_values; }
    // The number of the newest preview asked for, of any family (counts up
    // for ever).
    quint64 last_requested() const { return _requested; }

    // The last value the highlight-recovery slider delivered (0 after a drop).
    void set_highlight_value(int value) { _highlight_value = value; }
    int highlight_value() const { return _highlight_value; }

    // Work given to the worker that has neither landed nor been dropped.
    int pending() const { return _lane.pending(); }
    // The worker's pool (tests hold it to make the worker late).
    QThreadPool* worker_pool() { return _lane.pool(); }

    // What the previews are shown through: the picture's own colours into
    // sRGB (none: as they are). Set when a picture lands.
    void set_screen_colours(std::shared_ptr<const colour::DisplayTransform> colours) {
        _screen_colours = std::move(colours);
    }

Q_SIGNALS:
    // A preview of request `serial` for the drag of `family` under way, in
    // the form a pixmap takes as it is, fitted to the size its begin gave.
    void previewReady(SliderDrags::Family family, const QImage& display, quint64 serial);

private:
    std::shared_ptr<const colour::DisplayTransform> _screen_colours;
    struct Request {
        TuningValues values;
        double parameter = 0;
        quint64 serial = 0;
        // False: only the small picture is made.
        bool show = true;
    };
    struct Drag {
        QImage base;
        QSize preview_fit;
        // The base scaled to fit the view, once made.
        QImage small;
        bool in_flight = false;
        std::optional<Request> waiting;
        // Moves on at every begin and end: work made for an earlier drag of
        // the family lands nowhere, and what has not begun never runs.
        jobs::Generation generation;
    };
    static int index(Family f) { return static_cast<int>(f); }
    // Work made for the family's drag so far lands nowhere from now on.
    void forget(Family family);
    void ask(Family family, Request request);
    void launch(Family family, Request request);

    std::array<Drag, 4> _drags;
    TuningValues _tune_values;
    quint64 _requested = 0;
    int _highlight_value = 0;
    WorkerLane _lane;
};
