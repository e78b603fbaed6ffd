#pragma once
// The photo viewer's slider drags, one family each: fill light, straighten,
// tuning and highlight recovery. A family is idle or holds the base of its
// drag (a copy of the working image taken when the drag began), which every
// change works on and the commit records; the tuning family also holds the
// seven working values, the highlight family the last value delivered.
//
// The tuning drag's live preview is made on a worker, never on the
// interface thread: the base is first scaled down to fit the view once per
// drag, and each change tunes that picture. The newest values win: while
// the worker is behind, values set meanwhile are skipped and only the
// newest is made next, and nothing made for a drag lands after it ended (a
// commit, a drop, another image). The exact picture is the commit's, made
// at the release (the panel ends a move of the wheel, keys or clicks on the
// track with a release once it settles).
//
// Interface thread only; owned by the viewer. Nothing here touches the edit
// session: the viewer decides what a preview does to it.
#include "app/imagemgr/viewer/edit_session.h"
#include "app/ui/worker_lane.h"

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

    // A drag of `family` begins on `base` (null: the family stays idle). A
    // tuning drag also takes the seven `values` and the size its preview
    // picture is fitted to.
    void begin(Family family, const QImage& base);
    void begin_tuning(const QImage& base, const TuningValues& values, QSize preview_fit);
    // True while `family` holds a base.
    bool active(Family family) const { return !_bases[index(family)].isNull(); }
    QImage base(Family family) const { return _bases[index(family)]; }
    // Ends the drag of `family` and returns its base (null when idle).
    QImage end(Family family);
    // Every family back to idle (another image, Undo, Cancel, Revert).
    void drop_all();

    // Sets `name` to `value` in the tuning drag's values and asks for a
    // preview of them (nothing while no tuning drag runs).
    void set_tune_value(const QString& name, int value);
    const TuningValues& tune_values() const { return _tune_values; }
    // The number of the newest preview asked for (counts up for ever).
    quint64 last_requested() const { return _requested; }

    int highlight_value = 0;

    // The worker's pool (tests hold it to make the worker late).
    QThreadPool* worker_pool() { return _lane.pool(); }

Q_SIGNALS:
    // A preview of request `serial` for the tuning drag under way, in the
    // form a pixmap takes as it is, fitted to the size begin_tuning gave.
    void tunePreviewReady(const QImage& display, quint64 serial);

private:
    struct Request {
        TuningValues values;
        quint64 serial = 0;
        // False: only the small picture is made.
        bool show = true;
    };
    static int index(Family f) { return static_cast<int>(f); }
    // Work made for an earlier tuning drag lands nowhere from now on.
    void forget_tuning();
    void launch(Request request);

    std::array<QImage, 4> _bases;
    TuningValues _tune_values;
    QSize _preview_fit;
    // The base scaled to fit the view, once made.
    QImage _small;
    bool _in_flight = false;
    std::optional<Request> _waiting;
    quint64 _requested = 0;
    WorkerLane _lane;
};
