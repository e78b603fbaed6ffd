/*
 * Builds the HTML help page that tells how to look for a newer version. The download address is
 * put together once from the site setting and becomes the link target, while the visible link text
 * uses the site's host name. The style block goes in front of the body, and the tip is added last
 * inside it.
 */
#include "app/ui/help/page_form.h"
#include "app/imagemgr/help/help_pages.h"
#include "app/ui/styles/file_styles.h"
#include "app/core/version.h"

namespace imagemgr_help {

QString get_check_updates_text() {
    // The Help menu command opens the same "/download" path, so change both together.
    const QString page = QString::fromUtf8(version::WEBSITE_URL) + QStringLiteral("/download");
    QString c = QStringLiteral(
                    "<h1>Check for Updates</h1>\n"
                    "<p>Morel Image Tool is updated regularly with improvements, fixes and new features.</p>\n"
                    "<h2>How to Check for Updates</h2>\n"
                    "<p><b>Help &rarr; Check for Updates</b> in the Image Manager's menu opens the download page, "
                    "<a href=\"") +
                page + QStringLiteral("\">") + help::site_host() +
                QStringLiteral("/download</a>, which shows the latest version for download.</p>\n"
                               "<h2>Checking Your Current Version</h2>\n"
                               "<p>The current version number is shown in the title bar of the main window of Morel "
                               "Image Tool.</p>\n");
    c += help::tip(QStringLiteral("Check for updates from time to time to get the newest features and fixes."));
    return file_styles::help_css() + QStringLiteral("<body>\n") + c + QStringLiteral("</body>\n");
}

}  // namespace imagemgr_help
