#pragma once
// An image file as 8-bit grey by the editors' luma rule (alpha ignored), at
// its stored size: no orientation applied, first frame only.
#include <QByteArray>
#include <QString>

namespace imagemgr::ai {

struct GreyImage {
    QByteArray levels;  // width * height, row by row
    int width = 0;
    int height = 0;
};

// Throws image_io::Error naming the file when it cannot be read or decoded.
GreyImage load_grey(const QString& path);

}  // namespace imagemgr::ai
