#pragma once
// Qt's image readers for what the image library has no loader for (BMP,
// TGA, ICO, ICNS, XPM, the PPM family where libvips' loader is blocked, ...),
// with what those readers get wrong put right: a TGA's ID field is skipped
// and its 16-bit colours (five bits a channel) scaled to eight bits; an OS/2
// BMP's three-byte palette entries and BMP colour masks wider than eight bits
// are read as the file means them; an icon file shows its largest picture.
// A BMP whose pixel data the file does not hold whole is named damaged (Qt's
// reader fills the missing rows in). Safe on any thread; Qt types only.
#include <QImage>
#include <QSize>
#include <QString>

namespace qt_read {

struct Picture {
    QImage image;     // null when nothing could be read
    QString error;    // Qt's reader's words when `image` is null
    QString damaged;  // the cause, when the file is not whole (`image` may still be Qt's filled-in picture)
};

// Reads the regular file at `path` (the caller has checked that it is one
// and that its size is within the pixel limit) with its orientation applied,
// scaled smoothly to `scaled` when that is valid.
Picture read(const QString& path, QSize scaled = {});

// Why a BMP's pixel data is not all there, or empty when it is (or when
// `bytes` is no BMP): the stored rows (or the run-length codes up to their
// end-of-picture mark) must lie wholly inside the file.
QString bmp_damage(const QByteArray& bytes);

}  // namespace qt_read
