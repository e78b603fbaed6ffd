#pragma once
// The launcher's main window. For now it carries only its outer contract:
// title, icon, starting size and saving its geometry when closed.
#include <QMainWindow>
#include <QRect>
#include <QSize>

#include <optional>

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();

    // The starting size for a screen's available area, or nothing when the
    // area is under 900 px high (the window then starts maximized).
    static std::optional<QSize> initial_size(const QRect& available);

protected:
    void closeEvent(QCloseEvent* event) override;
};
