#include "app/imagemgr/photo_viewer.h"

#include "app/platform/file_names.h"
#include "app/platform/safe_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

PhotoViewer::PhotoViewer(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    _label = new QLabel(this);
    _label->setAlignment(Qt::AlignCenter);
    _label->setTextFormat(Qt::PlainText);
    layout->addWidget(_label);
}

QString PhotoViewer::current_path() const {
    return index >= 0 && index < paths.size() ? paths[index] : QString();
}

void PhotoViewer::set_paths(const QStringList& list, int start) {
    paths = list;
    index = paths.isEmpty() ? 0 : std::clamp(start, 0, int(paths.size()) - 1);
    _show_current();
}

void PhotoViewer::open_single(const QString& path) { set_paths({path}, 0); }

void PhotoViewer::_show_current() {
    const QString path = current_path();
    if (path.isEmpty()) return;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage img = reader.read();
    if (img.isNull()) {
        _label->setText(QFileInfo(path).fileName());
        return;
    }
    _session_image = img;
    _session_path = path;
    _label->setPixmap(QPixmap::fromImage(img.scaled(800, 600, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void PhotoViewer::rotate_left_and_save() { _rotate_and_save(-90); }
void PhotoViewer::rotate_right_and_save() { _rotate_and_save(90); }

void PhotoViewer::_rotate_and_save(int degrees) {
    if (_session_image.isNull() || _session_path.isEmpty()) return;
    const QImage turned = _session_image.transformed(QTransform().rotate(degrees));
    const QFileInfo info(_session_path);
    const QString backup_dir = info.absolutePath() + QStringLiteral("/.morel_originals");
    const QString backup = backup_dir + QLatin1Char('/') + info.fileName();
    if (!QFileInfo::exists(backup)) {
        QFile source(_session_path);
        if (platform::make_dirs(backup_dir) && source.open(QIODevice::ReadOnly)) {
            QFile copy(backup);
            if (copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) copy.write(source.readAll());
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QByteArray format = platform::file_suffix_lower(info.fileName()).mid(1).toLatin1();
    if (format == "jpeg") format = "jpg";
    QString error;
    if (!QImageWriter(&buffer, format).write(turned) ||
        !platform::commit_file(_session_path, bytes, platform::CommitMode::Replace, &error)) {
        std::fprintf(stderr, "could not save %s: %s\n", qPrintable(_session_path), qPrintable(error));
        return;
    }
    _session_image = turned;
    _label->setPixmap(QPixmap::fromImage(turned.scaled(800, 600, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}
