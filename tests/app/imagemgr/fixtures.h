#pragma once
// Small image files made by the tests themselves.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

namespace imgfix {

// w × h, left half `left`, right half `right`; format by suffix (Qt writer).
inline bool write_split(const QString& path, int w, int h, QColor left = Qt::red, QColor right = Qt::blue,
                        const char* format = nullptr) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(right);
    QPainter(&img).fillRect(0, 0, w / 2, h, left);
    return img.save(path, format, 95);
}

}  // namespace imgfix
