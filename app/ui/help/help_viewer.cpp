#include "app/ui/help/help_viewer.h"

#include "app/core/error_reporting.h"
#include "app/ui/help/help_topics.h"
#include "app/ui/ui_seam.h"
#include "app/ui/startup.h"

#include <QDialog>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace help {

void run_help_dialog(QWidget* parent, const QString& page,
                     const std::function<void(QDialog&, const QUrl&)>& on_link) {
    // A followed link runs the next dialog inside on_link, so this exec()
    // returns only after that one has closed too.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Help"));
    dialog.resize(700, 520);
    auto* layout = new QVBoxLayout(&dialog);
    auto* browser = new QTextBrowser(&dialog);
    // Links are an allow-list handled by on_link; the browser never follows one itself.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(10);
    browser->setFont(font);
    browser->setHtml(page);
    QObject::connect(browser, &QTextBrowser::anchorClicked, &dialog, [&dialog, &on_link](const QUrl& url) {
        try {
            on_link(dialog, url);
        } catch (...) {
            // on_link is the caller's and opens further dialogs: whatever it
            // throws must not leave through Qt's signal delivery.
            startup::handle_uncaught(error_reporting::capture_current_exception(), startup::is_packaged_build());
        }
    });
    layout->addWidget(browser);
    auto* close = new QPushButton(QStringLiteral("Close"), &dialog);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(close);
    dialog.exec();
}

QString follow_link(const QUrl& url) {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("help")) return url.host();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        ui_seam::ui().open_url(url);
    return QString();
}

void show_help_topic(QWidget* parent, const QString& key) {
    run_help_dialog(parent, page_for_topic(key), [parent](QDialog& dialog, const QUrl& url) {
        const QString topic = follow_link(url);
        if (topic.isEmpty()) return;
        dialog.accept();
        show_help_topic(parent, topic);
    });
}

}  // namespace help
