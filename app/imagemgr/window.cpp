#include "app/imagemgr/window.h"

#include "app/version.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

#include <algorithm>

ImageManagerWindow::ImageManagerWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowIcon(QIcon(QStringLiteral("assets/morel.ico")));
    setWindowTitle(QString::fromUtf8(version::APP_NAME) + QStringLiteral(" — Image Manager"));
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1300, 900);
    resize(initial_size(available));
}

QSize ImageManagerWindow::initial_size(const QRect& available) {
    return QSize(std::min(1200, available.width() - 100), std::min(800, available.height() - 100));
}
