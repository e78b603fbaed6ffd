/*
 * Walks a library folder tree and turns it into a list of folders, each paired with the paths of
 * its media files, sorted by folder name. run() checks that the root exists, has _scan() do the
 * walk, and hands the list over through the signals object. Progress goes out through the same
 * object during the walk, and exceptions caught in run() become an error signal.
 */
#include "app/imagemgr/library/feed_scan_worker.h"

#include "app/imagemgr/library/constants.h"
#include "app/imagemgr/library/feed_walk.h"
#include "app/imagemgr/library/state.h"
#include "app/platform/file_kind.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#endif

namespace feed_scan {

bool _is_media_name(const QString& name) { return imagemgr::is_media_file(name); }

}  // namespace feed_scan

namespace {

// Without a slash lastIndexOf gives -1, so mid(0) keeps the whole string; "/a/Cats" gives "cats".
QString last_component_lower(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toLower();
}

// The failure's type as a reader would write it ("std::bad_alloc").
QString kind_name(const std::exception& e) {
    // The reference is to a polymorphic type, so typeid names the class actually thrown, not
    // std::exception.
    const char* raw = typeid(e).name();
#if defined(__GNUG__)
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter.
    const std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    if (status == 0 && name) return QString::fromUtf8(name.get());
#endif
    return QString::fromUtf8(raw);
}

}  // namespace

// An interval below 10 is raised to 10, which also keeps the modulo in _scan() from dividing by
// zero.
FeedScanWorker::FeedScanWorker(const QString& root, const QSet<QString>& noscan, std::optional<int> max_f,
                               int max_images, int every)
    : signals(new FeedScanSignals),
      library_root(root),
      noscan_norm(noscan),
      max_folders(max_f),
      max_images_per_folder(max_images),
      progress_every(std::max(10, every)) {
    // A queued signal can carry the list to another thread only once its type is registered.
    qRegisterMetaType<FeedFolderList>();
}

FeedScanWorker::~FeedScanWorker() {
    // After run() (or when a pool drops the job unstarted): nothing is emitted
    // any more, and reports already queued are delivered before this.
    signals->deleteLater();
}

FeedFolderList FeedScanWorker::_scan() {
    const QString root = imagemgr::platform_form(library_root);
    FeedFolderList result;
    int count = 0;
    const int cap = max_images_per_folder;
    feed_walk::walk(
        root, noscan_norm,
        [&](const QString& folder, const QStringList& names) {
            // Counts folders without media too: with an interval of 10, reports come at folders
            // 10, 20 and so on.
            ++count;
            if (count % progress_every == 0) Q_EMIT signals->progress(count, folder);
            QStringList media;
            for (const QString& name : names) {
                if (!feed_scan::_is_media_name(name)) continue;
                const QString path = feed_walk::join(folder, name);
                // Only regular files: a tile never opens a FIFO or a device.
                if (!platform::is_regular_file(path)) continue;
                media.append(path);
                if (media.size() >= cap) break;
            }
            // A folder without media is left out and does not use up the folder limit.
            if (media.isEmpty()) return true;
            result.append({folder, media});
            // False ends the walk: with a limit of 3, right after the third folder is kept. None
            // or 0 means no limit.
            return !(max_folders && *max_folders != 0 && result.size() >= *max_folders);
        },
        _reader ? *_reader : platform::system_dir_reader());
    // Sorting comes after the limit, so walk order decides which folders are kept. Equal names,
    // such as "/a/Cats" and "/b/cats", stay in walk order.
    std::stable_sort(result.begin(), result.end(), [](const FeedFolder& a, const FeedFolder& b) {
        return last_component_lower(a.first) < last_component_lower(b.first);
    });
    return result;
}

// A missing root gives error without started; a failure during the scan gives error after started,
// in place of finished.
void FeedScanWorker::run() {
    try {
        const QString root = imagemgr::platform_form(library_root);
        const QFileInfo info(root);
        if (!info.exists()) {
            Q_EMIT signals->error(QStringLiteral("Library root not found: ") + root);
            return;
        }
        Q_EMIT signals->started();
        const FeedFolderList result = _scan();
        Q_EMIT signals->finished(result);
    } catch (const std::exception& e) {
        Q_EMIT signals->error(QStringLiteral("Scan failed: ") + kind_name(e) +
                              QStringLiteral(": ") + QString::fromUtf8(e.what()));
    } catch (...) {
        Q_EMIT signals->error(QStringLiteral("Scan failed: unknown error"));
    }
}
