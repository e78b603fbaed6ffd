/*
 * Shows two panels and saves what they draw as PNG files in /tmp: the first at tab indices 0 to 3,
 * the second after a rebuild with an empty list and a load call.
 */
#include "app/imagemgr/right_stack_panel.h"
#include "app/imagemgr/viewer_tools_panel.h"
#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ViewerToolsPanel p;
    p.resize(360, 900);
    p.show();
    p.set_noise_level("Medium", 412.5);
    for (int i = 0; i < 4; ++i) {
        p.tabs->setCurrentIndex(i);
        // Lets events queued by the tab switch run before the grab.
        app.processEvents();
        p.grab().save(QString("/tmp/shot_panel_%1.png").arg(i));
    }
    RightStackPanel r([](int s) { QPixmap x(s, s); x.fill(Qt::lightGray); return x; });
    r.resize(1200, 700);
    r.show();
    r.stage_feed_rebuild("/tmp", {});
    r._on_load_clicked();
    app.processEvents();
    r.grab().save("/tmp/shot_stack.png");
}
