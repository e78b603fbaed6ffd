// MainWindow: the help router and the help dialog's link rules.
#include "app/launcher/ui_main.h"

#include "app/ui/help/help_topics.h"
#include "app/ui/help/help_viewer.h"

#include <QDialog>
#include <QUrl>

void MainWindow::show_help_topic(const QString& key) {
    // One dialog per request, a local of the call that shows it.
    help::run_help_dialog(this, help::page_for_topic(key),
                          [this](QDialog& dialog, const QUrl& url) { on_link_clicked(dialog, url); });
}

void MainWindow::on_link_clicked(QDialog& dialog, const QUrl& url) {
    const QString topic = help::follow_link(url);
    if (topic.isEmpty()) return;
    dialog.accept();
    show_help_topic(topic);
}
