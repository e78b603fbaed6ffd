#include "app/ui/legals/legals.h"
#include "app/core/version.h"

namespace legals {

namespace {

const char* const TERMS_STYLE = R"(a { color: #00838f; }
.effective { font-size: 11px; color: #888; margin-bottom: 18px; }
.highlight { background: #f0fafa; border-left: 3px solid #00838f; padding: 8px 12px; margin: 10px 0 14px 0; border-radius: 0 5px 5px 0; }
.privacy-box { background: #e8f5e9; border-left: 3px solid #2e7d32; padding: 8px 12px; margin: 10px 0 14px 0; border-radius: 0 5px 5px 0; }
.section-num { color: #00838f; font-weight: bold; }
ul { margin: 6px 0 10px 0; padding-left: 22px; line-height: 1.7; }
)";

QString heading(int number, const char* text) {
    return QStringLiteral("<h2><span class=\"section-num\">%1.</span> ").arg(number) + QString::fromUtf8(text) +
           QStringLiteral("</h2>\n");
}

QString items(std::initializer_list<const char*> list) {
    QString out = QStringLiteral("<ul>\n");
    for (const char* item : list) out += QStringLiteral("<li>") + QString::fromUtf8(item) + QStringLiteral("</li>\n");
    return out + QStringLiteral("</ul>\n");
}

}  // namespace

QString get_terms_text() {
    const QString site = QString::fromUtf8(version::WEBSITE_URL);
    const QString mail = QString::fromUtf8(version::SUPPORT_EMAIL);
    QString p = QStringLiteral("\n<!DOCTYPE html>\n<html>\n<head>\n<style>\n") + base_style() +
                QString::fromUtf8(TERMS_STYLE) +
                QStringLiteral("</style>\n</head>\n<body>\n<h1>Terms of Use &amp; End User License Agreement</h1>\n"
                               "<p class=\"subtitle\">Morel Image Tool &mdash; Desktop Application (Linux)</p>\n"
                               "<p class=\"effective\">Effective Date: March 1, 2026&nbsp;|&nbsp;Version ") +
                QString::fromUtf8(version::APP_VERSION) +
                QStringLiteral("</p>\n<p>These terms govern your use of Morel Image Tool and all its tools (the "
                               "\"Software\"), made and maintained by <b>") +
                QString::fromUtf8(version::COMPANY_NAME) +
                QStringLiteral("</b>. By installing or using the Software you accept them in full. If you do not "
                               "agree, uninstall the Software and stop using it.</p>\n");
    p += heading(1, "License Grant") +
         QStringLiteral("<p>You receive a non-exclusive, non-transferable, royalty-free licence to download, install "
                        "and use the Software for personal or commercial purposes, including auction houses, "
                        "resellers, photographers and estate professionals. The core desktop features need no "
                        "registration and no payment.</p>\n");
    p += heading(2, "Permitted Use") +
         items({"Personal image processing and management", "Professional and commercial image workflows",
                "Auction and estate sale image preparation", "Product photography",
                "Any lawful image processing"});
    p += heading(3, "Restrictions") + QStringLiteral("<p>You may not:</p>\n") +
         items({"Sell, rent, lease or sublicense the Software",
                "Redistribute it through unauthorised channels", "Reverse engineer the Software",
                "Remove or alter its copyright or licence notices", "Use it to build a competing product",
                "Use automated scripts to evade the usage limits of the online service"});
    p += heading(4, "Online Background Removal Service") +
         QStringLiteral("<div class=\"highlight\">The online background removal service is available now at ") +
         self_link(site) + QStringLiteral(".</div>\n<p><b>Free Tier:</b></p>\n") +
         items({"Up to 10 images per day free of charge", "No account registration",
                "Usage is tracked by IP address", "No automated tools to evade the daily limit"}) +
         QStringLiteral("<p><b>Image Handling:</b></p>\n") +
         items({"Images are used only for the background removal you ask for",
                "Uploads are deleted from the servers within 24 hours", "Images are never used to train AI models",
                "Images are never shared"}) +
         QStringLiteral("<p><b>Service Availability:</b></p>\n") +
         items({"The service is offered on a best-effort basis", "There is no guarantee of 100% uptime",
                "The service may be changed or ended with reasonable notice"});
    p += heading(5, "Privacy &amp; Data Collection") +
         QStringLiteral("<div class=\"privacy-box\">&#128274; <b>Your data stays on your machine.</b> In desktop "
                        "use the Software sends none of your images, file names, folder structures or personal "
                        "data anywhere. It contacts the network only to check the product site for a newer version "
                        "and, in a packaged build configured with a reporting address, to report a program error "
                        "without personal data.</div>\n"
                        "<p>The Privacy Policy, including how the online service handles data, is at ") +
         self_link(site + QStringLiteral("/privacy")) + QStringLiteral(".</p>\n");
    p += heading(6, "Intellectual Property") +
         QStringLiteral("<p>The Software and all copies belong to its maker. All rights not expressly granted are "
                        "reserved; no title passes to you.</p>\n");
    p += heading(7, "Third Party Components") +
         QStringLiteral("<p>The Software uses open-source components under their own licences: ");
    bool first = true;
    for (const Component& c : components()) {
        if (!first) p += QStringLiteral("; ");
        first = false;
        p += QString::fromUtf8(c.name) + QStringLiteral(" (") + QString::fromUtf8(c.licence) + QStringLiteral(")");
    }
    p += QStringLiteral(". The full licence texts are at ") + self_link(site + QStringLiteral("/licenses")) +
         QStringLiteral(".</p>\n");
    p += heading(8, "Backups &amp; Data Responsibility") +
         QStringLiteral("<p>The Software backs up files automatically into a <b>.morel_originals/</b> subfolder "
                        "before a destructive operation. You remain responsible for your own backups; the maker "
                        "accepts no liability for files lost, damaged or deleted through the Software.</p>\n");
    p += heading(9, "Updates &amp; Changes") +
         QStringLiteral("<p>The maker may issue updates that add, change or remove features. Significant changes "
                        "are noted in the Release Notes. Using the Software after an update means you accept the "
                        "revised terms.</p>\n");
    p += heading(10, "Disclaimer of Warranties") +
         QStringLiteral("<p>THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS, IMPLIED OR "
                        "STATUTORY.</p>\n");
    p += heading(11, "Limitation of Liability") +
         QStringLiteral("<p>IN NO EVENT SHALL THE MAKER BE LIABLE FOR ANY INDIRECT, INCIDENTAL, CONSEQUENTIAL, "
                        "SPECIAL OR EXEMPLARY DAMAGES. THE TOTAL LIABILITY IS AT MOST THE AMOUNT YOU PAID FOR THE "
                        "SOFTWARE; FOR USERS OF THE FREE VERSION THIS IS ZERO DOLLARS ($0).</p>\n");
    p += heading(12, "Termination") +
         QStringLiteral("<p>This licence ends by itself if you violate these terms; you must then stop using the "
                        "Software and delete all copies. Access to the online service may be ended for users who "
                        "abuse the free tier.</p>\n");
    p += heading(13, "Governing Law") +
         QStringLiteral("<p>This agreement is governed by the laws of the State of Delaware, United States, whose "
                        "courts have exclusive jurisdiction over any dispute.</p>\n");
    p += heading(14, "Contact") + QStringLiteral("<p>For questions about these terms:<br>\n&#9993; <a href=\"mailto:") +
         mail + QStringLiteral("\">") + mail + QStringLiteral("</a><br>\n&#127760; ") + self_link(site) +
         QStringLiteral("</p>\n<hr class=\"divider\">\n");
    p += footer(QString::fromUtf8(version::COPYRIGHT));
    return p + QStringLiteral("</body>\n</html>\n");
}

}  // namespace legals
