#include "app/ui/legals/legals.h"
#include "app/ui/help/page_form.h"
#include "app/core/version.h"

namespace legals {

namespace {

const char* const NOTES_STYLE = R"(body { font-family: 'Segoe UI', Arial, sans-serif; font-size: 13px; color: #1a1a1a; margin: 0; padding: 20px 28px; background: #ffffff; }
h1 { font-size: 20px; font-weight: 700; color: #00838f; margin: 0 0 4px 0; }
a { color: #00838f; }
.subtitle { color: #555; font-size: 12px; margin: 0 0 6px 0; }
.divider { border: none; border-top: 1px solid #e0e0e0; margin: 20px 0; }
.intro { color: #555; font-size: 12px; margin: 0 0 20px 0; line-height: 1.5; }
.release { margin-bottom: 28px; }
.rel-header { display: flex; align-items: center; gap: 12px; margin-bottom: 10px; }
.rel-title { font-size: 14px; font-weight: bold; color: #1a1a1a; }
.rel-date { font-size: 11px; color: #888; }
.badge { display: inline-block; background: #00838f; color: #ffffff; font-weight: bold; font-size: 12px; padding: 3px 12px; border-radius: 12px; }
.badge.old { background: #90a4ae; }
h3 { font-size: 12px; font-weight: bold; color: #005f6b; margin: 12px 0 4px 0; }
ul { margin: 0 0 8px 0; padding-left: 20px; line-height: 1.7; }
li { margin-bottom: 2px; }
.new, .fix { font-size: 10px; font-weight: bold; padding: 1px 6px; border-radius: 8px; margin-left: 4px; vertical-align: middle; }
.new { color: #1aaa55; background: #e8f5e9; }
.fix { color: #e65100; background: #fff3e0; }
.coming { background: #fff8e1; border: 1px solid #ffe082; border-radius: 6px; padding: 10px 14px; margin: 10px 0 0 0; font-size: 12px; color: #7a5c00; }
.known-issues { background: #fce4ec; border-left: 3px solid #c62828; padding: 8px 12px; border-radius: 0 5px 5px 0; font-size: 12px; margin-top: 6px; }
)";

QString group(const char* heading, std::initializer_list<QString> list) {
    QString out = QStringLiteral("<h3>") + QString::fromUtf8(heading) + QStringLiteral("</h3>\n<ul>\n");
    for (const QString& item : list) out += QStringLiteral("<li>") + item + QStringLiteral("</li>\n");
    return out + QStringLiteral("</ul>\n");
}

}  // namespace

QString get_release_notes_text() {
    const QString site = QString::fromUtf8(version::WEBSITE_URL);
    const QString mail = QString::fromUtf8(version::HELP_EMAIL);
    const QString shown = help::site_host();
    const QString site_link = QStringLiteral("<a href=\"") + site + QStringLiteral("\">") + shown + QStringLiteral("</a>");
    const QString mail_link = QStringLiteral("<a href=\"mailto:") + mail + QStringLiteral("\">");

    QString p = QStringLiteral("\n<!DOCTYPE html>\n<html>\n<head>\n<style>\n") + QString::fromUtf8(NOTES_STYLE) +
                QStringLiteral("</style>\n</head>\n<body>\n<h1>Release Notes</h1>\n"
                               "<p class=\"subtitle\">Morel Image Tool &mdash; Version History</p>\n"
                               "<p class=\"intro\">This page keeps you informed of new features, improvements and "
                               "fixes. Announcements, new online services among them, are posted on ") +
                site_link + QStringLiteral(" or come by mail to those who subscribed.</p>\n");
    p += QStringLiteral(
        "<div class=\"release\">\n<div class=\"rel-header\"><span class=\"badge\">Version 1.0</span> "
        "<span class=\"rel-date\">March 2026</span> <span class=\"rel-title\">Initial Release</span></div>\n");
    p += group("Main Pipeline",
               {QStringLiteral("Project-based workflow with a root folder and input and output stages"),
                QStringLiteral("Drag and drop of images and folders"),
                QStringLiteral("Batch rename with sequential numbering and prefix and suffix rules"),
                QStringLiteral("Resize by long edge, configurable from 800 px to 4000 px"),
                QStringLiteral("Rename and resize combined"),
                QStringLiteral("Crop with a configurable pad around the subject (Crop2, alpha-based)"),
                QStringLiteral("Run Full Pipeline, Run Selected Steps and Resume Previous Run"),
                QStringLiteral("Background removal (Remove BG) as a pipeline tool"),
                QStringLiteral("Skip existing outputs (resume)"),
                QStringLiteral("Per-run logs with View Last Log and Clear Logs")});
    p += group("Advanced Tools", {QStringLiteral("Advanced Rename &mdash; pattern-based renaming"),
                                  QStringLiteral("Directory Printer &mdash; listings of folders and files"),
                                  QStringLiteral("Visual Editor &mdash; basic image editing")});
    p += group("Image Manager / Editor",
               {QStringLiteral("Photo library browser with folder tree and feed"),
                QStringLiteral("Thumbnails loaded in the background, adjustable size 90&ndash;260 px"),
                QStringLiteral("Full-screen viewer with zoom 10&ndash;400 %, panning and keyboard navigation"),
                QStringLiteral("Slideshow with slow, normal and fast speeds and a loop switch"),
                QStringLiteral("Basic Fixes: auto enhance, auto contrast, auto color, auto levels, auto white "
                               "balance, sharpen, fill light, highlight recovery, straighten"),
                QStringLiteral("Tuning: exposure, highlights, shadows, contrast, saturation, temperature, tint, all "
                               "with live preview"),
                QStringLiteral("Tools tab: crop free or with the presets 1:1, 4:3 and 16:9, rotate, flip, de-blur, "
                               "BG cleanup, text and watermark"),
                QStringLiteral("AI Tools tab: de-noise, upscale 2&times; <span class=\"new\">NEW</span>"),
                QStringLiteral("Non-destructive editing with undo and an automatic backup of each file's first state "
                               "in .morel_originals/"),
                QStringLiteral("Batch resize, compress, resize and compress, convert (JPEG, PNG, WebP, BMP, TIFF, "
                               "GIF), move, copy and delete"),
                QStringLiteral("Inline and batch renaming; Tab moves on to the next file"),
                QStringLiteral("Library search by file name in this folder or the whole library, updated live after "
                               "a pause in typing"),
                QStringLiteral("No-Scan folder management"),
                QStringLiteral("Library root, No-Scan list and settings kept from one run to the next")});
    p += group("About &amp; Legal",
               {QStringLiteral("About, the licences, the Terms of Use and the Release Notes are reachable from the "
                               "help and legal panel"),
                QStringLiteral("Your images and files never leave your computer and every core feature works "
                               "offline; the program only checks the product site for updates and, in packaged "
                               "builds configured for it, reports program errors without personal data")});
    p += QStringLiteral(
             "<div class=\"coming\"><b>&#128336; Coming in a Future Release</b>\n<ul>\n"
             "<li>Background removal as an optional online service, with no model to install</li>\n"
             "<li>More export options</li>\n<li>Further batch tools in the Image Manager</li>\n</ul>\n"
             "Follow ") +
         site_link + QStringLiteral(" or ") + mail_link +
         QStringLiteral("subscribe for updates</a>.</div>\n</div>\n<hr class=\"divider\">\n");
    p += footer(QStringLiteral("&copy; 2026 Morel Software&nbsp;&mdash;&nbsp;") + site_link +
                QStringLiteral("&nbsp;&mdash;&nbsp;") + mail_link + mail + QStringLiteral("</a>"));
    return p + QStringLiteral("</body>\n</html>\n");
}

}  // namespace legals
