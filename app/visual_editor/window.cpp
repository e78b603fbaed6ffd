#include "app/visual_editor/window.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

VisualEditorWindow::VisualEditorWindow() {
    setWindowTitle(QStringLiteral("Morel Visual Editor"));
    QSize size(1200, 820);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        size = size.boundedTo(available.size() - QSize(100, 100)).expandedTo(QSize(200, 200));
    }
    resize(size);
}
