#pragma once
// A directory reader for tests: it serves an in-memory tree under one real
// root folder, in a listing order the test chooses, and can deny or fail one
// folder or entry (permission bits do not bite when tests run as root). It can
// also hold every call until released, to keep a scan running.
#include "app/platform/dir_reader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSemaphore>

#include <atomic>

namespace testenv {

class FakeDirReader : public platform::DirReader {
public:
    struct Node {
        bool is_dir = false;
        qint64 size = 0;
        qint64 mtime = 0;
        qint64 btime = 0;
        QList<QByteArray> children;  // names, in listing order
        platform::FsStatus list_status = platform::FsStatus::Ok;
        platform::FsStatus stat_status = platform::FsStatus::Ok;
        bool dangling = false;  // a link whose target is missing: only lstat reads it
        bool removed = false;   // still in its parent's listing, gone for every other call
    };

    explicit FakeDirReader(const QByteArray& root) : _root(root) { nodes[root].is_dir = true; }

    // Adds `rel` ("a/b.txt") under its parent, appending it to the parent's listing.
    Node& add(const QByteArray& rel, bool is_dir, qint64 size = 0, qint64 mtime = 0) {
        const qsizetype slash = rel.lastIndexOf('/');
        const QByteArray parent = slash < 0 ? _root : _root + '/' + rel.left(slash);
        nodes[parent].children << rel.mid(slash + 1);
        Node& n = nodes[_root + '/' + rel];
        n.is_dir = is_dir;
        n.size = size;
        n.mtime = mtime;
        n.btime = mtime;
        return n;
    }
    Node& node(const QByteArray& rel) { return nodes[rel.isEmpty() ? _root : _root + '/' + rel]; }
    // `rel` stays in its parent's listing but is gone for every other call.
    void remove_after_listing(const QByteArray& rel) { node(rel).removed = true; }

    // While held, every call waits until release() (or 30 s, so a broken test ends).
    void hold() { _held = true; }
    void release() {
        _held = false;
        _gate.release(1000);
    }
    mutable std::atomic<int> calls{0};

    platform::FsResult<std::vector<platform::DirListEntry>> list(const QByteArray& dir) const override {
        wait_if_held();
        const auto found = nodes.constFind(dir);
        if (found == nodes.constEnd() || found->removed)
            return {platform::FsStatus::Missing, failure("No such file or directory", dir)};
        const Node& n = *found;
        if (n.list_status != platform::FsStatus::Ok) return {n.list_status, failure("Input/output error", dir)};
        std::vector<platform::DirListEntry> out;
        for (const QByteArray& c : n.children) out.push_back({c, nodes.value(dir + '/' + c).is_dir});
        return out;
    }

    platform::FsResult<platform::EntryStat> stat(const QByteArray& path) const override { return read(path, true); }
    platform::FsResult<platform::EntryStat> lstat(const QByteArray& path) const override {
        return read(path, false);
    }

    QHash<QByteArray, Node> nodes;

private:
    // The real reader's wording: "<cause>: '<path>'".
    static platform::Error failure(const char* cause, const QByteArray& path) {
        return platform::Error::worded(QString::fromUtf8(cause) + QStringLiteral(": '") + QString::fromUtf8(path) +
                                           u'\'',
                                       QString::fromUtf8(path), QString::fromUtf8(cause));
    }

    platform::FsResult<platform::EntryStat> read(const QByteArray& path, bool follow) const {
        wait_if_held();
        const auto it = nodes.constFind(path);
        const bool missing = it == nodes.constEnd() || it->removed || (follow && it->dangling);
        if (missing || it->stat_status != platform::FsStatus::Ok)
            return {missing ? platform::FsStatus::Missing : it->stat_status, failure("No such file or directory", path)};
        platform::EntryStat out;
        out.size = it->size;
        out.modified = it->mtime;
        out.created = it->btime;
        return out;
    }

    void wait_if_held() const {
        ++calls;
        if (_held) _gate.tryAcquire(1, 30000);
    }

    QByteArray _root;
    std::atomic<bool> _held{false};
    mutable QSemaphore _gate;
};

}  // namespace testenv
