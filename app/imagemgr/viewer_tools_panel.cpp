/*
 * Passes the parent on to QWidget and adds no children.
 */
#include "app/imagemgr/viewer_tools_panel.h"

ViewerToolsPanel::ViewerToolsPanel(QWidget* parent) : QWidget(parent) {}
