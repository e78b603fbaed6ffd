/*
 * Shows one picture at a time from a list of paths, saves quarter turns over its file and can step
 * through the list on a timer. set_paths stores the list and picks the index; _show_current then
 * decodes that entry, hands the full image to edit_session and puts a scaled copy in the label.
 * Rotation works on what edit_session holds, so a picture has to be loaded before it can be
 * turned.
 */
#include "app/imagemgr/photo_viewer.h"


#include <QFileInfo>
#include <QImageReader>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

PhotoViewer::PhotoViewer(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    btn_back = new QPushButton(QStringLiteral("← Back to Library"), this);
    btn_slideshow = new QPushButton(QStringLiteral("▶  Slideshow"), this);
    btn_slideshow->setCheckable(true);
    bar->addWidget(btn_back);
    bar->addStretch(1);
    bar->addWidget(btn_slideshow);
    layout->addLayout(bar);
    connect(btn_back, &QPushButton::clicked, this, &PhotoViewer::backRequested);
    connect(btn_slideshow, &QPushButton::clicked, this, &PhotoViewer::_slideshow_toggle);
    _slideshow_timer.setInterval(3000);
    connect(&_slideshow_timer, &QTimer::timeout, this, [this] {
        if (paths.isEmpty()) return;
        // Wraps to the start of the list: with three paths, index 2 becomes 0.
        index = (index + 1) % int(paths.size());
        _show_current();
    });
    _label = new QLabel(this);
    _label->setAlignment(Qt::AlignCenter);
    // Plain text keeps a file name that contains markup from being rendered as rich text.
    _label->setTextFormat(Qt::PlainText);
    layout->addWidget(_label);
}

QString PhotoViewer::current_path() const {
    return index >= 0 && index < paths.size() ? paths[index] : QString();
}

void PhotoViewer::set_paths(const QStringList& list, int start) {
    paths = list;
    // The empty list is handled first because std::clamp needs an upper bound that is not below
    // the lower one. With three paths a start of 7 becomes 2.
    index = paths.isEmpty() ? -1 : std::clamp(start, 0, int(paths.size()) - 1);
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
    edit_session.load_from_pil(img, path);
    // Only the label gets the scaled copy; the session was given the unscaled image. A 4000 × 2000
    // picture is shown at 800 × 400.
    _label->setPixmap(QPixmap::fromImage(img.scaled(800, 600, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void PhotoViewer::rotate_left_and_save() { _rotate_and_save(-90); }
void PhotoViewer::rotate_right_and_save() { _rotate_and_save(90); }

void PhotoViewer::_rotate_and_save(int degrees) {
    if (edit_session.preview.isNull() || edit_session.path.isEmpty()) return;
    if (degrees < 0)
        edit_session.apply_rotate_left();
    else
        edit_session.apply_rotate_right();
    const FileResult saved = edit_session.save_overwrite(true);
    if (!saved) {
        std::fprintf(stderr, "%s\n", qPrintable(saved.error));
        return;
    }
    _label->setPixmap(QPixmap::fromImage(
        edit_session.preview.scaled(800, 600, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void PhotoViewer::slideshow_play() {
    if (paths.isEmpty()) return;
    _slideshow_active = true;
    // setChecked does not emit clicked, so this does not run _slideshow_toggle again.
    btn_slideshow->setChecked(true);
    btn_slideshow->setText(QStringLiteral("⏸  Pause"));
    _slideshow_timer.start();
}

void PhotoViewer::slideshow_pause() {
    _slideshow_active = false;
    _slideshow_timer.stop();
    btn_slideshow->setChecked(false);
    btn_slideshow->setText(QStringLiteral("▶  Slideshow"));
}

void PhotoViewer::_slideshow_toggle() {
    if (_slideshow_active)
        slideshow_pause();
    else
        slideshow_play();
}
