/*
 * Turns the thumbnail queue's results into icons and decides, from the reload state of each path,
 * whether a result is cached, passed on or dropped. The queue's three signals meet in _land(),
 * which reports through landed. Two records steer that choice: a count per path for single
 * reloads, and a set of paths for a reload of the whole listing.
 */
#include "app/imagemgr/library/tile_thumbnails.h"

#include <QPixmap>

#include <utility>

namespace imagemgr {

QIcon tile_icon(const QImage& image) { return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)); }

TileThumbnails::TileThumbnails(QObject* parent, jobs::Pool* pool) : QObject(parent) {
    thumbs::init();
    _queue = new ThumbQueue(pool ? *pool : thumbs::pool(), this);
    connect(_queue, &ThumbQueue::done, this,
            [this](const QString& path, const QImage& image, int tag) { _land(path, image, tag, {}, false); });
    connect(_queue, &ThumbQueue::fail, this,
            [this](const QString& path, int tag, const QString& error) { _land(path, QImage(), tag, error, false); });
    connect(_queue, &ThumbQueue::refreshed, this,
            [this](const QString& path, const QImage& image, int tag, const QString& error) {
                _land(path, image, tag, error, true);
            });
}

void TileThumbnails::set_waiting(std::vector<Request> requests) { _queue->set_waiting(std::move(requests)); }

std::vector<TileThumbnails::Request> TileThumbnails::take_waiting() { return _queue->take_waiting(); }

void TileThumbnails::reset() {
    _queue->reset();
    // A path left here would make the next listing's result for it count as a reload and enter the
    // cache.
    _reload_all.clear();
    // Reloads already taken by a job still land (and still make older
    // results of their files stale), so _reloads_in_flight stays.
}

std::optional<QIcon> TileThumbnails::cached(const QString& path) const {
    const auto it = _cache.constFind(path);
    if (it == _cache.constEnd()) return std::nullopt;
    return *it;
}

// The count rises once per call and _land() takes one off per refreshed result, so after two calls
// ordinary results of the path are dropped until two refreshed ones have come.
void TileThumbnails::reload(const QString& path, int size_px, int tag) {
    _cache.remove(path);
    ++_reloads_in_flight[path];
    _queue->put_first({path, size_px, tag});
}

void TileThumbnails::reload_all(std::vector<Request> requests) {
    _cache.clear();
    _reload_all.clear();
    // The paths are noted first, because the requests are moved away below.
    for (const Request& r : requests) _reload_all.insert(r.path);
    _queue->set_waiting(std::move(requests));
}

void TileThumbnails::clear_cache() { _cache.clear(); }

void TileThumbnails::forget(const QString& path) { _cache.remove(path); }

void TileThumbnails::rename(const QString& from, const QString& to) {
    const auto it = _cache.constFind(from);
    if (it == _cache.constEnd()) return;
    // Copied out before remove(), which ends the iterator's validity.
    const QIcon icon = *it;
    _cache.remove(from);
    _cache.insert(to, icon);
}

void TileThumbnails::_land(const QString& path, const QImage& image, int tag, const QString& error, bool reloaded) {
    if (reloaded) {
        auto it = _reloads_in_flight.find(path);
        if (it != _reloads_in_flight.end() && --*it <= 0) _reloads_in_flight.erase(it);
    } else if (_reloads_in_flight.contains(path)) {
        // Decoded before the file changed: the reload under way brings the
        // picture as it is now.
        return;
    } else if (_reload_all.remove(path)) {
        reloaded = true;
    }
    const QIcon icon = tile_icon(image);
    // A failed reload is cached too, so cached() then gives an empty icon and not nullopt.
    if (reloaded) _cache.insert(path, icon);
    // The queue words a missing picture's cause.
    const QString why = image.isNull() ? error : QString();
    Q_EMIT landed(path, icon, tag, why, reloaded);
}

}  // namespace imagemgr
