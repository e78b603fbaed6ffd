/*
 * Builds the help page that tells the user how to report a problem, as one HTML string. The web
 * and mail addresses come from the version constants, so the page follows them when they change.
 */
#include "app/ui/help/page_form.h"
#include "app/imagemgr/help/help_pages.h"
#include "app/ui/styles/file_styles.h"
#include "app/core/version.h"

namespace imagemgr_help {

QString get_report_problem_text() {
    // The link's target is built from the site constant, while its visible text comes from
    // help::site_host(). Both add "/support" separately, so a change of that path must be made in
    // two places.
    const QString page = QString::fromUtf8(version::WEBSITE_URL) + QStringLiteral("/support");
    const QString mail = QString::fromUtf8(version::HELP_EMAIL);
    QString c = QStringLiteral(
                    "<h1>Report a Problem</h1>\n"
                    "<p>If you found a fault or have another problem, visit the support page at <a href=\"") +
                page + QStringLiteral("\">") + help::site_host() + QStringLiteral("/support</a> or write to <a href=\"mailto:") +
                mail + QStringLiteral("\">") + mail + QStringLiteral("</a>.</p>\n<h2>What to Include</h2>\n");
    c += help::list({QStringLiteral("What you were doing."), QStringLiteral("What you expected to happen."),
                     QStringLiteral("What happened instead."), QStringLiteral("Any error messages shown."),
                     QStringLiteral("A screenshot, if possible.")});
    c += QStringLiteral(
        "<h2>Attach a Log File</h2>\n"
        "<p>Logs help us find the cause. Use <b>Help &rarr; Open Logs Folder</b> to find them, and attach the most "
        "recent log file.</p>\n");
    c += help::tip(QStringLiteral("The more detail you give, the faster we can fix it. Thank you for helping improve "
                                  "Morel Image Tool."));
    return file_styles::help_css() + QStringLiteral("<body>\n") + c + QStringLiteral("</body>\n");
}

}  // namespace imagemgr_help
