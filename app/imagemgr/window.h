#pragma once
// The image manager's main window. For now only its outer contract: title,
// icon and starting size; the caller shows it.
#include <QMainWindow>
#include <QRect>
#include <QSize>

class ImageManagerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ImageManagerWindow(QWidget* parent = nullptr);

    // The starting size for a screen's available area.
    static QSize initial_size(const QRect& available);
};
