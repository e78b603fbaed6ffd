#pragma once
// The feed's library walk as a worker-pool job with progress reports. Nothing
// in the image manager starts it yet; a caller makes it on the interface
// thread, connects to `signals` and hands it to a QThreadPool. One of these
// sequences follows: `error` alone; `started`, `progress`…, `finished`; or
// `started`, `progress`…, `error`. The pool deletes the worker after run();
// the signal holder then deletes itself on its own thread once the queued
// reports ahead of it were delivered.
#include "app/platform/dir_reader.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QRunnable>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// One folder with media: its path and its media paths in listing order.
using FeedFolder = QPair<QString, QStringList>;
using FeedFolderList = QList<FeedFolder>;

class FeedScanSignals : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void started();
    void progress(int folders_reached, const QString& folder);
    void finished(const FeedFolderList& folders_with_media);
    void error(const QString& message);
};

class FeedScanWorker : public QRunnable {
public:
    FeedScanWorker(const QString& library_root, const QSet<QString>& noscan_norm,
                   std::optional<int> max_folders = std::nullopt, int max_images_per_folder = 80,
                   int progress_every = 75);
    ~FeedScanWorker() override;
    FeedScanWorker(const FeedScanWorker&) = delete;
    FeedScanWorker& operator=(const FeedScanWorker&) = delete;

    void run() override;

    // Tests list through a reader of their own (one that fails on a folder).
    void set_dir_reader(const platform::DirReader* reader) { _reader = reader; }

    FeedScanSignals* const signals;
    const QString library_root;
    const QSet<QString> noscan_norm;
    const std::optional<int> max_folders;
    const int max_images_per_folder;
    const int progress_every;

private:
    FeedFolderList _scan();
    const platform::DirReader* _reader = nullptr;
};

namespace feed_scan {
// True when the bare file name's last suffix, lower-cased, is a media suffix;
// a dot that is the name's first or last character starts no suffix.
bool _is_media_name(const QString& name);
}  // namespace feed_scan

Q_DECLARE_METATYPE(FeedFolderList)
