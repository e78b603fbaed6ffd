// MainWindow, job runner: the step run, the script runs, Crop2 and the export.
#include "app/ui_main.h"

#include <QLabel>

void MainWindow::_run_with_steps(const QStringList&) {}
void MainWindow::on_script_progress(int, int, const QString&, const QString&) {}
void MainWindow::_run_script(const QStringList&, const QString&) {}
void MainWindow::_on_script_done(bool, const QString&) {}
QString MainWindow::_tools_dir() const { return QString(); }
void MainWindow::on_remove_bg_clicked() {}
void MainWindow::on_crop2_browse_clicked() {}
void MainWindow::on_crop2_clicked() {}
void MainWindow::_on_crop2_done(bool) {}
void MainWindow::on_crop_standalone_clicked() {}
void MainWindow::export_zip_clicked() {}
void MainWindow::export_zip_from(const QString&) {}
void MainWindow::run_pipeline() {}
// Passes the window itself on, so which steps run is decided by the crop tools' code and not here.
void MainWindow::run_selected_steps() { ui_crop_tools::run_selected_steps_with_crop_source(*this); }
void MainWindow::stop_pipeline() {}
void MainWindow::on_progress(int, int, const QString&, const QString&) {}
// The message reaches the status text unchanged.
void MainWindow::on_status(const QString& msg) { _set_status_text(msg); }
void MainWindow::on_finished() {}
void MainWindow::refresh_errors() {}
// A constant: no widget or setting is read, so each call gives the same value.
int MainWindow::_parse_max_side() const { return 1600; }
