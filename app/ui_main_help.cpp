// MainWindow: the help router and the help dialog's link rules.
#include "app/ui_main.h"

#include "app/error_reporting.h"
#include "app/help/help_topics.h"
#include "app/platform/ui_seam.h"
#include "app/startup.h"

#include <QDialog>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

void MainWindow::show_help_topic(const QString& key) {
    const QString page = help::page_for_topic(key);

    // One dialog per request, freed when this call returns; a followed link
    // runs the next dialog inside on_link_clicked, so this exec() returns
    // only after that one has closed too.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Help"));
    dialog.resize(700, 520);
    auto* layout = new QVBoxLayout(&dialog);
    auto* browser = new QTextBrowser(&dialog);
    // Links are an allow-list handled below; the browser never follows one itself.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(10);
    browser->setFont(font);
    browser->setHtml(page);
    connect(browser, &QTextBrowser::anchorClicked, &dialog, [this, &dialog](const QUrl& url) {
        try {
            on_link_clicked(dialog, url);
        } catch (...) {
            startup::handle_uncaught(error_reporting::capture_current_exception(), startup::is_packaged_build());
        }
    });
    layout->addWidget(browser);
    auto* close = new QPushButton(QStringLiteral("Close"), &dialog);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(close);
    dialog.exec();
}

void MainWindow::on_link_clicked(QDialog& dialog, const QUrl& url) {
    const QString scheme = url.scheme();
    const QString topic = url.host();
    if (scheme == QLatin1String("help")) {
        if (topic.isEmpty()) return;
        dialog.accept();
        show_help_topic(topic);
    } else if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
               scheme == QLatin1String("mailto")) {
        platform::ui().open_url(url);
    }
}
