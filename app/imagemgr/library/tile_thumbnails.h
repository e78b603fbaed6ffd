#pragma once
// The thumbnails of one page's tiles, for the folder view, the feed and the
// feed's sections alike: the page's requests on the shared thumbnail pool
// (a ThumbQueue), each result made an icon here, and the icons of files
// decoded again kept by path. Nothing is decoded on the interface thread: a
// file decoded again after it changed (a rotation, a viewer save) goes to the
// pool ahead of the waiting requests, and a result of an older request for
// that file still in flight is dropped, so the tile ends with the new
// picture. Interface thread only.
#include "app/imagemgr/library/thumb_worker.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace imagemgr {

class TileThumbnails : public QObject {
    Q_OBJECT
public:
    using Request = ThumbQueue::Request;

    // On `pool` (null: thumbs::pool()).
    explicit TileThumbnails(QObject* parent = nullptr, jobs::Pool* pool = nullptr);

    // A listing's requests, served front first, in place of those still
    // waiting (a decode already taken goes on); their results land with
    // `reloaded` false.
    void set_waiting(std::vector<Request> requests);
    std::vector<Request> take_waiting();
    // Forgets every waiting request (a new listing, a closing window); the
    // results of decodes in flight still land.
    void reset();

    // The icon of `path` as last decoded again, when there is one.
    std::optional<QIcon> cached(const QString& path) const;
    // `path` decoded again ahead of the waiting requests (its cached icon
    // forgotten now); lands with `reloaded` true and enters the cache, an
    // empty icon for a file that cannot be read.
    void reload(const QString& path, int size_px, int tag = 0);
    // Each of `requests` decoded again (the cache emptied first), in place of
    // the waiting requests, front first; each lands as reload() does.
    void reload_all(std::vector<Request> requests);
    // The cache: emptied, one entry forgotten, an entry moved to a new name.
    void clear_cache();
    void forget(const QString& path);
    void rename(const QString& from, const QString& to);
    const QHash<QString, QIcon>& cache() const { return _cache; }

    // Requests not yet reported (waiting or decoding), not yet taken, and
    // being decoded now.
    int outstanding() const { return _queue->outstanding(); }
    int waiting() const { return _queue->waiting(); }
    int decoding() const { return _queue->decoding(); }

Q_SIGNALS:
    // A result, in the order results arrive: the thumbnail as an icon (an
    // empty icon when none could be made) and, when none could, the error
    // naming the file and the cause (empty when it was made).
    void landed(const QString& path, const QIcon& icon, int tag, const QString& error, bool reloaded);

private:
    void _land(const QString& path, const QImage& image, int tag, const QString& error, bool reloaded);

    ThumbQueue* _queue = nullptr;
    QHash<QString, QIcon> _cache;
    // Paths decoded again: their next listing results are of the file before
    // it changed, until the reload has landed; and the reloads under way of
    // reload_all, which come back through the listing's requests.
    QHash<QString, int> _reloads_in_flight;
    QSet<QString> _reload_all;
};

// The tile icon of a thumbnail: an empty icon for a null image.
QIcon tile_icon(const QImage& image);

}  // namespace imagemgr
