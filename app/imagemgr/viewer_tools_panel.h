#pragma once
// Stand-in for the photo viewer's edit-control panel until its own module
// lands: an empty panel whose presence the folder view checks before rotating.
#include <QWidget>

class ViewerToolsPanel : public QWidget {
    Q_OBJECT
public:
    explicit ViewerToolsPanel(QWidget* parent = nullptr);
};
