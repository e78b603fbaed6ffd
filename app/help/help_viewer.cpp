/*
 * Shows a help page in a modal dialog and follows its links by hand. A click on a help link only
 * records the topic and closes the dialog; the next viewer is opened after the first is gone, so
 * one call shows one dialog at a time.
 */
#include "app/help/help_viewer.h"

#include "app/platform/ui_seam.h"

#include <QDialog>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

namespace help {

const QString NOT_AVAILABLE_PAGE = QStringLiteral("<h1>Help</h1><p>This topic is not available yet.</p>");

QString page_for_topic(const QString&) {
    return NOT_AVAILABLE_PAGE;
}

void show_help_topic(QWidget* parent, const QString& key) {
    // Set by a "help" link; an empty key still opens a viewer (the page for
    // an unknown topic).
    std::optional<QString> next_topic;
    {
        // The inner block destroys this dialog before the next topic opens. The layout gives it
        // ownership of the browser and the button.
        QDialog dlg(parent);
        dlg.setWindowTitle(QStringLiteral("Help"));
        dlg.resize(700, 520);
        auto* layout = new QVBoxLayout(&dlg);
        auto* browser = new QTextBrowser;
        QFont font(QStringLiteral("Segoe UI"));
        font.setPointSize(10);
        browser->setFont(font);
        // The browser then only reports clicks through anchorClicked and never navigates by
        // itself.
        browser->setOpenLinks(false);
        browser->setOpenExternalLinks(false);
        browser->setHtml(page_for_topic(key));
        layout->addWidget(browser);
        auto* close = new QPushButton(QStringLiteral("Close"));
        QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::accept);
        layout->addWidget(close);

        QObject::connect(browser, &QTextBrowser::anchorClicked, &dlg, [&](const QUrl& url) {
            const QString scheme = url.scheme().toLower();
            if (scheme == QStringLiteral("help")) {
                next_topic = url.host();
                dlg.accept();
            } else if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https") ||
                       scheme == QStringLiteral("mailto")) {
                platform::ui().open_url(url);
            }
        });
        dlg.exec();
    }
    if (next_topic) show_help_topic(parent, *next_topic);
}

}  // namespace help
