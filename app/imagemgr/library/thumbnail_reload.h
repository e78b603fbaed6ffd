#pragma once
// One tile's icon made again from its file (after a rotation, say): what the
// content stack asks of the feed and of the folder view, and what the window
// and its commands ask of the content stack. Each page implements it with a
// private override. Interface thread only.
#include <QString>

namespace imagemgr {

class ThumbnailReload {
public:
    virtual ~ThumbnailReload() = default;
    virtual void _refresh_thumbnail_for_path(const QString& path) = 0;
};

}  // namespace imagemgr
