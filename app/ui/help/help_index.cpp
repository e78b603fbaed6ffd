/*
 * Builds the start page of the help, a complete HTML document with its own style block that does
 * not go through topic_page. Groups of topic rows are turned into markup by one helper, which
 * makes the row's key the target of a help link. When the user clicks such a link, the viewer
 * takes the key from the URL, closes the dialog and opens the topic's page. The footer adds
 * contact links from the version settings, which are handed to the system instead.
 */
#include "app/ui/help/help_pages.h"
#include "app/ui/help/page_form.h"
#include "app/core/version.h"

namespace help {

namespace {

// The class names here are the ones written by section and by the page header and footer, so
// renaming one means changing both sides. QTextBrowser applies only the part of CSS that Qt's rich
// text supports, so a new property has to lie within it to show. In this raw string a closing
// parenthesis followed directly by a double quote would end the text.
const char* const INDEX_STYLE = R"(<style>
body { font-family: 'Segoe UI', Arial, sans-serif; font-size: 13px; color: #1a1a1a; margin: 0; padding: 20px 28px; background: #ffffff; }
h1 { font-size: 20px; font-weight: 700; color: #00838f; margin: 0 0 4px 0; }
.subtitle { color: #555; font-size: 12px; margin: 0 0 20px 0; }
h2 { font-size: 12px; font-weight: 700; color: #005f6b; margin: 20px 0 6px 0; border-bottom: 1px solid #d0eaec; padding-bottom: 4px; text-transform: uppercase; letter-spacing: 0.04em; }
.section { margin-bottom: 4px; }
.topic-row { display: flex; align-items: baseline; gap: 10px; padding: 4px 0; border-bottom: 1px solid #f0f0f0; }
.topic-row:last-child { border-bottom: none; }
.topic-link { font-size: 13px; font-weight: 600; color: #00838f; text-decoration: none; min-width: 220px; }
.topic-link:hover { text-decoration: underline; color: #005f6b; }
.topic-desc { font-size: 12px; color: #666; line-height: 1.5; }
.divider { border: none; border-top: 1px solid #e8e8e8; margin: 18px 0; }
.footer-note { font-size: 11px; color: #aaa; margin-top: 18px; line-height: 1.6; }
.footer-note a { color: #00838f; }
</style>)";

// The label is a QString because some labels are put together at run time from "About" and a
// program name. The two pointers are not owned; the rows built below give them string literals,
// which outlive the call.
struct Row {
    const char* key;
    QString label;
    const char* desc;
};

// Nothing is escaped: heading, label and description go in as HTML, so an ampersand has to arrive
// as an entity. The key becomes the host part of the link, and for dir_printer the viewer reads
// back exactly that word. QUrl turns hosts into lower case and the topic lookup respects case, so
// keys must be lower case.
QString section(const char* heading, std::initializer_list<Row> rows) {
    QString out = QStringLiteral("<h2>") + QString::fromUtf8(heading) + QStringLiteral("</h2>\n<div class=\"section\">\n");
    for (const Row& r : rows)
        out += QStringLiteral("<div class=\"topic-row\"><a class=\"topic-link\" href=\"help://") +
               QString::fromUtf8(r.key) + QStringLiteral("\">") + r.label +
               QStringLiteral("</a> <span class=\"topic-desc\">") + QString::fromUtf8(r.desc) +
               QStringLiteral("</span></div>\n");
    return out + QStringLiteral("</div>\n");
}

// QStringLiteral accepts only a literal, so text reached through a pointer, such as the style
// block or the program names, is decoded as UTF-8 at run time.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

QString get_help_index_text() {
    // The full address serves as the link target and the host as its visible text. The viewer
    // opens only http, https and mailto links outside the help, so the configured address needs
    // one of the web schemes. It and the mail address are inserted unescaped and must be valid
    // inside a quoted attribute.
    const QString site = QString::fromUtf8(version::WEBSITE_URL);
    const QString mail = QString::fromUtf8(version::HELP_EMAIL);
    const QString host = site_host();

    // Opens the html and body elements that the footer block closes; the sections have to be
    // appended between the two. The page tells readers how to return here and carries no back link
    // itself.
    QString page = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n") + s(INDEX_STYLE) +
                   QStringLiteral("\n</head>\n<body>\n<h1>Instructions &amp; Tutorials</h1>\n"
                                  "<p class=\"subtitle\">Click any topic below to open it. Use the "
                                  "<b>&#8592; Back</b> link at the top of each page to return here.</p>\n");
    page += section("Getting Started",
                    {{"getting_started", s("Getting Started"),
                      "First steps: set up a job folder, add images and run your first pipeline. "
                      "Start here if you are new to Morel Image Tool."},
                     {"projects_explained", s("How Projects Work"),
                      "The job folder structure: what input, renamed_resized, cropped, bg_white, bg_png, Final "
                      "and logs are for, and how the pipeline moves through them."},
                     {"morel_outline", s("Morel Image Tool Overview"),
                      "A complete outline of the application: every function, every folder and how the parts "
                      "fit together."}});
    page += section("Core Pipeline",
                    {{"background_removal", s("Background Removal"),
                      "Step-by-step guide to removing backgrounds and running Crop2: the BG Source choice, the "
                      "output folders and tips for good results."}});
    page += section("Advanced Tools",
                    {{"advanced_tools", s("Advanced Tools Overview"),
                      "A summary of every tool in the Advanced Tools panel on the right."},
                     {"advanced_rename", s("Advanced Rename"),
                      "Rename by pattern rules: prefix and suffix, replace text, change case, numbering, clean "
                      "file names and more."},
                     {"dir_printer", s("Directory Printer"),
                      "Make folder and file listings and export them as CSV, TXT or HTML for records and "
                      "reports."},
                     {"visual_editor", s("Visual Editor"),
                      "A direct image editor for quick jobs: annotate, draw, add text, crop to size and touch up "
                      "single images without another application."}});
    // The heading already contains its ampersand as an entity because section does not convert it.
    page += section("Image Manager &amp; Editor",
                    {{"image_manager", s("Image Manager Overview"),
                      "Introduction to the photo-library browser: set the library root, browse folders and use "
                      "the feed view."},
                     {"image_manager_view_edit", s("Viewing &amp; Editing Photos"),
                      "The full-screen viewer, Basic Fixes, the Tuning sliders, crop, rotate, flip, the AI tools "
                      "and the edit, undo and apply workflow."},
                     {"image_manager_menu", s("Menus &amp; Batch Operations"),
                      "The complete menu reference: resize, compress, convert format, move, copy, delete and "
                      "rename, for one image or many."}});
    // The program names come from shared constants, so these labels follow whatever the background
    // pages call those programs.
    page += section("Reference &amp; Background",
                    {{"shortcut_keys", s("Keyboard Shortcuts"),
                      "Every keyboard shortcut of the main window, the Image Manager and the Visual Editor."},
                     {"troubleshoot", s("Troubleshooting"),
                      "Solutions to common problems: empty output folders, renaming trouble, background-removal "
                      "results, slow processing and more."},
                     {"about_history_organizer", QStringLiteral("About ") + s(HISTORY_ORGANIZER_NAME),
                      "Background on an earlier free photo organiser and editor."},
                     {"about_history_manager", QStringLiteral("About ") + s(HISTORY_MANAGER_NAME),
                      "Background on an earlier picture viewer and editor that came with an office suite."},
                     {"about_history_drawing", QStringLiteral("About ") + s(HISTORY_DRAWING_NAME),
                      "Background on the simple drawing program that has come with the operating system for "
                      "decades."}});
    // About, License and Terms of Use are only named here, while the release notes get a real help
    // link. The mail address appears twice, as target and as visible text. Following it or the
    // website link yields an empty topic in the viewer, so the index stays open.
    page += QStringLiteral(
                "<hr class=\"divider\">\n<p class=\"footer-note\">For legal information, use the "
                "<b>About &amp; Legal</b> section of the right-hand panel: About, License and Terms of Use. The "
                "<a href=\"help://release_notes\">Release Notes</a> open from this link.<br><br>Need "
                "help?&nbsp;<a href=\"mailto:") +
            mail + QStringLiteral("\">") + mail + QStringLiteral("</a>&nbsp;&mdash;&nbsp;<a href=\"") + site +
            QStringLiteral("\">") + host + QStringLiteral("</a></p>\n</body>\n</html>\n");
    return page;
}

}  // namespace help
