#include "app/ui/legals/legals.h"
#include "app/core/version.h"

namespace legals {

namespace {

const char* const LICENSE_STYLE = R"(a { color: #00838f; }
.highlight { background: #f0fafa; border-left: 3px solid #00838f; padding: 8px 12px; margin: 10px 0 14px 0; border-radius: 0 5px 5px 0; font-size: 12px; }
.comp { margin-bottom: 20px; padding-bottom: 16px; border-bottom: 1px solid #f0f0f0; }
.comp:last-child { border-bottom: none; }
.comp-name { font-size: 14px; font-weight: bold; color: #005f6b; margin: 0 0 2px 0; }
.comp-meta { font-size: 11px; color: #888; margin: 0 0 6px 0; }
.comp-desc { font-size: 12px; color: #444; margin: 0 0 6px 0; line-height: 1.6; }
.license-text { font-size: 11px; color: #666; background: #fafafa; border: 1px solid #e8e8e8; border-radius: 4px; padding: 8px 12px; line-height: 1.6; white-space: pre-wrap; }
)";

QString meta(const Component& c) {
    return QStringLiteral("<p class=\"comp-meta\">License: ") + QString::fromUtf8(c.licence) +
           QStringLiteral("&nbsp;|&nbsp;") + QString::fromUtf8(c.holder) + QStringLiteral("</p>\n");
}

}  // namespace

QString get_license_text() {
    const QString site = QString::fromUtf8(version::WEBSITE_URL);
    const QList<Component> list = components();
    QString p = QStringLiteral("\n<!DOCTYPE html>\n<html>\n<head>\n<style>\n") + base_style() +
                QString::fromUtf8(LICENSE_STYLE) +
                QStringLiteral(
                    "</style>\n</head>\n<body>\n<h1>Third-Party Licenses &amp; Acknowledgments</h1>\n"
                    "<p class=\"subtitle\">Morel Image Tool is built on open-source software. We thank those "
                    "projects and their authors.</p>\n"
                    "<div class=\"highlight\">The maker owns all of the program's own code. The components listed "
                    "below are used under their own open-source licences, reproduced or linked on this page. Using "
                    "the program grants you no rights in them beyond those licences.</div>\n"
                    "<h2>GUI Framework</h2>\n");
    const Component& qt = list.first();
    p += QStringLiteral("<div class=\"comp\">\n<p class=\"comp-name\">") + QString::fromUtf8(qt.name) +
         QStringLiteral("</p>\n") + meta(qt) + QStringLiteral("<p class=\"comp-desc\">") +
         QString::fromUtf8(qt.description) +
         QStringLiteral("</p>\n<p class=\"comp-desc\">Under the LGPL v3 you may use the program without the LGPL's "
                        "terms applying to your own files. The Qt libraries are linked dynamically and can be "
                        "replaced by a compatible version.</p>\n<p class=\"comp-desc\">Full license text: ") +
         self_link(QString::fromUtf8(qt.licence_url)) + QStringLiteral("<br>\nQt source code: ") +
         self_link(QStringLiteral("https://code.qt.io/cgit/qt/")) + QStringLiteral("</p>\n</div>\n<h2>Libraries</h2>\n");
    for (qsizetype i = 1; i < list.size(); ++i) {
        const Component& c = list[i];
        p += QStringLiteral("<div class=\"comp\">\n<p class=\"comp-name\">") + QString::fromUtf8(c.name) +
             QStringLiteral("</p>\n") + meta(c) + QStringLiteral("<p class=\"comp-desc\">") +
             QString::fromUtf8(c.description) + QStringLiteral("</p>\n");
        if (c.licence_text)
            p += QStringLiteral("<div class=\"license-text\">") + QString::fromUtf8(c.licence_text) +
                 QStringLiteral("</div>\n");
        else
            p += QStringLiteral("<p class=\"comp-desc\">Full license text: ") + self_link(QString::fromUtf8(c.licence_url)) +
                 QStringLiteral("</p>\n");
        p += QStringLiteral("</div>\n");
    }
    p += QStringLiteral("<hr class=\"divider\">\n") +
         footer(QString::fromUtf8(version::COPYRIGHT) +
                QStringLiteral("<br>\nFull license texts also available at ") + self_link(site + QStringLiteral("/licenses")));
    return p + QStringLiteral("</body>\n</html>\n");
}

}  // namespace legals
