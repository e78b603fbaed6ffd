#include "app/paths.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    paths::ensure_dirs();
    paths::clear_temp();
    paths::purge_old_logs();
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    return app.exec();
}
