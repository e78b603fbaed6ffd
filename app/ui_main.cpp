/*
 * Sizes the main window from the screen's available area when it is built, and writes its geometry
 * to the preferences when it closes.
 */
#include "app/ui_main.h"

#include "app/prefs.h"
#include "app/version.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

#include <algorithm>

MainWindow::MainWindow() {
    setWindowTitle(QString::fromUtf8(version::APP_NAME) + QStringLiteral(" — Version ") +
                   QString::fromUtf8(version::APP_VERSION));
    setWindowIcon(QIcon(QStringLiteral("assets/morel.ico")));

    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1000, 880);
    if (const auto size = initial_size(available)) {
        resize(*size);
    } else {
        showMaximized();
    }
}

std::optional<QSize> MainWindow::initial_size(const QRect& available) {
    if (available.height() < 900) return std::nullopt;
    // From 900 up the height always comes out as 780; only the width varies: 1920 gives 900, 800
    // gives 700.
    return QSize(std::min(900, available.width() - 100), std::min(780, available.height() - 100));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (isMaximized()) {
        // The position and size keys stay untouched here, so they keep the last geometry saved
        // from a window that was not maximized.
        prefs().set(QStringLiteral("window_maximized"), true);
    } else {
        const QRect g = geometry();
        prefs().set_many({{QStringLiteral("window_x"), g.x()},
                          {QStringLiteral("window_y"), g.y()},
                          {QStringLiteral("window_width"), g.width()},
                          {QStringLiteral("window_height"), g.height()},
                          {QStringLiteral("window_maximized"), false}});
    }
    event->accept();
}
