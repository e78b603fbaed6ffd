#pragma once
// The visual editor's main window (title and starting size for now).
#include <QMainWindow>

class VisualEditorWindow : public QMainWindow {
    Q_OBJECT
public:
    VisualEditorWindow();
};
