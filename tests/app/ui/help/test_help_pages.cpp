// The launcher's help pages: every page against the fallback, stable texts,
// the common form (style block, index back links and their margins, parent
// links) and every help:// target.
#include "app/ui/help/help_pages.h"
#include "app/ui/help/help_topics.h"
#include "app/ui/styles/file_styles.h"
#include "app/core/version.h"
#include "support/html_links.h"
#include "support/test_env.h"


namespace {

using testenv::help_targets;

// Holds no margin, so counting it finds the index back links whichever margin side they use.
const QString BACK_TEXT = QStringLiteral("&#8592; Back to Instructions &amp; Tutorials</a>");
// Stops inside the open style attribute, which back() completes. The pages are compared byte for
// byte, so a new font or colour there has to be repeated here.
const QString BACK_OPEN = QStringLiteral(
    "<a href=\"help://help_index\" style=\"display:inline-block; font-family:'Segoe UI', Arial, sans-serif; "
    "font-size:12px; color:#00838f; text-decoration:none; ");

// Completes the link with the margin side, the one thing that may differ between a page's opening
// and closing link: "margin-top" gives margin-top:16px.
QString back(const QString& margin) {
    return BACK_OPEN + margin + QStringLiteral(":16px;\">") + BACK_TEXT;
}

// The router's 22 keys, in its order.
const QStringList ROUTER_KEYS = {
    "getting_started", "morel_outline", "projects_explained", "advanced_tools", "advanced_rename",
    "dir_printer", "image_manager", "image_manager_view_edit", "image_manager_menu", "lot_renamer",
    "about_morel", "about_history_organizer", "about_history_manager", "about_history_drawing", "visual_editor",
    "shortcut_keys", "troubleshoot", "help_index", "about", "license", "terms", "release_notes"};


}  // namespace

class TestHelpPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The 18 rows are the router's 22 keys without about, license, terms and release_notes. The
    // form column chooses which group of checks pages() runs, and a new help page needs a row here
    // as well as an entry in ROUTER_KEYS.
    void pages_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("form");     // "common", "fragment" or "document"
        QTest::addColumn<QString>("closing");  // the bottom back link's margin side, or "none"
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("parent");   // "key|link text", or empty
        // The only row of the document form: the index brings its own head and style block and has
        // no back link to itself. index_rows_and_footer checks the rest of it.
        QTest::newRow("help_index") << "help_index" << "document" << "none"
                                    << "<h1>Instructions &amp; Tutorials</h1>" << QString();
        QTest::newRow("getting_started") << "getting_started" << "common" << "margin-top"
                                         << "<h1>Getting Started</h1>" << QString();
        QTest::newRow("advanced_tools") << "advanced_tools" << "common" << "margin-bottom"
                                        << "<h1>Using Advanced Tools</h1>" << QString();
        // The parent value is split at the bar into a help key and a link text. Its arrow is the
        // named entity while the index back link uses the numeric one; raw HTML is compared, so
        // the two cannot be swapped.
        QTest::newRow("advanced_rename") << "advanced_rename" << "common" << "margin-bottom"
                                         << "<h1>Advanced Rename</h1>"
                                         << "advanced_tools|&larr; Back to Advanced Tools";
        QTest::newRow("dir_printer") << "dir_printer" << "common" << "margin-bottom" << "<h1>Directory Printer</h1>"
                                     << "advanced_tools|&larr; Back to Advanced Tools";
        QTest::newRow("morel_outline") << "morel_outline" << "common" << "margin-bottom"
                                       << "<h1>Morel Image Tool &mdash; Outline</h1>"
                                       << "getting_started|&larr; Back to Getting Started";
        QTest::newRow("projects_explained") << "projects_explained" << "common" << "margin-bottom"
                                            << "<h1>How Projects Work</h1>"
                                            << "getting_started|&larr; Back to Getting Started";
        QTest::newRow("lot_renamer") << "lot_renamer" << "common" << "margin-bottom" << "<h1>Lot Renamer</h1>"
                                     << "advanced_tools|&larr; Back to Advanced Tools";
        QTest::newRow("visual_editor") << "visual_editor" << "common" << "margin-top" << "<h1>Visual Editor</h1>"
                                       << "advanced_tools|&larr; Back to Advanced Tools";
        QTest::newRow("shortcut_keys") << "shortcut_keys" << "common" << "margin-top"
                                       << "<h1>Keyboard Shortcuts</h1>" << QString();
        QTest::newRow("troubleshoot") << "troubleshoot" << "common" << "margin-top" << "<h1>Troubleshooting</h1>"
                                      << QString();
        QTest::newRow("image_manager") << "image_manager" << "common" << "margin-bottom" << "<h1>Image Manager</h1>"
                                       << "advanced_tools|&larr; Back to Advanced Tools";
        QTest::newRow("image_manager_view_edit")
            << "image_manager_view_edit" << "common" << "margin-bottom"
            << "<h1>Image Manager &mdash; View and Edit Images</h1>" << "image_manager|&larr; Back to Image Manager";
        QTest::newRow("image_manager_menu") << "image_manager_menu" << "common" << "margin-bottom"
                                            << "<h1>Image Manager &mdash; Menu Options</h1>"
                                            << "image_manager|&larr; Back to Image Manager";
        // Here "none" means no back link at all: pages() also checks that this page holds no link
        // of any kind.
        QTest::newRow("about_morel") << "about_morel" << "fragment" << "none"
                                     << "<h2>About Morel Image Tool</h2>" << QString();
        // Here "none" means only that nothing is repeated at the bottom; the back link under the
        // title is still required.
        QTest::newRow("about_history_organizer") << "about_history_organizer" << "fragment" << "none"
                                                 << "<h2>About the Classic Photo Organizer</h2>" << QString();
        QTest::newRow("about_history_manager") << "about_history_manager" << "fragment" << "margin-bottom"
                                               << "<h2>About the Bundled Picture Manager</h2>" << QString();
        QTest::newRow("about_history_drawing") << "about_history_drawing" << "fragment" << "margin-bottom"
                                               << "<h2>About the Built-in Drawing Program</h2>" << QString();
    }
    void pages() {
        QFETCH(QString, key);
        QFETCH(QString, form);
        QFETCH(QString, closing);
        QFETCH(QString, title);
        QFETCH(QString, parent);
        // Being listed is not enough: a listed key could still end at the fallback text, so the
        // page is compared with that as well.
        QVERIFY(help::topic_keys().contains(key));
        const QString page = help::page_for_topic(key);
        QVERIFY(page != QString::fromUtf8(help::FALLBACK_PAGE));
        // A second request must give the same text, so a page cannot hold a time, a counter or
        // anything else that changes between calls.
        QCOMPARE(help::page_for_topic(key), page);
        QVERIFY(page.contains(title));
        // A fragment's title is an h2, so it must have no h1; the other two forms have exactly
        // one.
        QCOMPARE(page.count(QStringLiteral("<h1>")), form == "fragment" ? 0 : 1);

        const QString css = file_styles::help_css();
        if (form == "common") {
            // Style block, then a body that opens and closes with the index back link.
            QVERIFY(page.startsWith(css + QStringLiteral("<body>\n") + back("margin-bottom")));
            // Nothing may follow the closing body tag. A common page is not a whole HTML document:
            // it begins with the shared style block and ends here.
            QVERIFY(page.endsWith(back(closing) + QStringLiteral("\n</body>\n")));
            // With both ends matched above, a count of 2 leaves no room for a further index link
            // in the middle.
            QCOMPARE(page.count(BACK_TEXT), 2);
        } else {
            // Reads as "only the document form may have one": a fragment with a style block fails,
            // while the index passes with or without it. The body check below works the same way.
            QVERIFY(!page.contains(QStringLiteral("<style>")) || form == "document");
            QVERIFY(!page.contains(QStringLiteral("<body")) || form == "document");
        }
        if (form == "fragment" && key.startsWith("about_history")) {
            // Directly under the title; repeated as the last line where the page has a closing link.
            QVERIFY(page.startsWith(title + QStringLiteral("\n") + back("margin-bottom")));
            // The link under the title counts as 1 and a closing link makes it 2, so the organizer
            // page expects 1 and the manager and drawing pages expect 2.
            QCOMPARE(page.count(BACK_TEXT), closing == "none" ? 1 : 2);
            if (closing != "none") QVERIFY(page.endsWith(back(closing) + QStringLiteral("\n")));
        }
        if (key == "about_morel") QVERIFY(!page.contains(QStringLiteral("<a ")));

        if (!parent.isEmpty()) {
            // For advanced_rename, p[0] is advanced_tools and p[1] is the link text, so neither
            // may contain a bar itself.
            const QStringList p = parent.split('|');
            const QString link = QStringLiteral("<p style=\"margin-top:18px;\"><a href=\"help://") + p[0] +
                                 QStringLiteral("\">") + p[1] + QStringLiteral("</a></p>\n");
            // The parent link stands directly above the bottom index link. Joining the two into
            // one string makes the test fail if anything comes between them.
            QVERIFY(page.contains(link + back(closing)));
            // The 18px margin belongs to the parent link matched above, so one hit rules out a
            // second parent link in the same form.
            QCOMPARE(page.count(QStringLiteral("margin-top:18px;")), 1);
        }
    }

    // Compares order as well as content, so a new topic has to go into ROUTER_KEYS at the same
    // place as in the router.
    void router_table() { QCOMPARE(help::topic_keys(), ROUTER_KEYS); }

    // No control opens the lot renamer: no page links to its help page, and
    // the page itself says so.
    void lot_renamer_page_is_honest_about_its_dialog() {
        // Walks the router's own keys and not a fixed list, so a new page is covered as soon as
        // the router knows it. On failure the key of the linking page is printed.
        for (const QString& key : help::topic_keys())
            QVERIFY2(!help_targets(help::page_for_topic(key)).contains(QStringLiteral("lot_renamer")), qPrintable(key));
        // If the program gains such a button, this sentence and the loop above have to change
        // together.
        QVERIFY(help::get_lot_renamer_text().contains(
            QStringLiteral("this build has no button that opens the Lot Renamer")));
    }

    void tool_links() {
        // The first and last help_index are the two back links, and advanced_tools before the last
        // one is the parent link. What lies between comes from the page's own text, which links to
        // image_manager_view_edit three times.
        QCOMPARE(help_targets(help::get_image_manager_text()),
                 QStringList({"help_index", "image_manager_view_edit", "image_manager_menu", "image_manager_view_edit",
                              "image_manager_view_edit", "image_manager_menu", "advanced_tools", "help_index"}));
        QCOMPARE(help_targets(help::get_visual_editor_text()),
                 QStringList({"help_index", "image_manager", "advanced_tools", "help_index"}));
        // Only the back link, the parent link and the back link again: the page's own text holds
        // no help link.
        QCOMPARE(help_targets(help::get_lot_renamer_text()), QStringList({"help_index", "advanced_tools", "help_index"}));
        // The only links leaving the viewer from the workflow and image manager pages: troubleshoot's two.
        for (const QString key : {"projects_explained", "lot_renamer", "visual_editor", "shortcut_keys",
                                  "image_manager", "image_manager_view_edit", "image_manager_menu"})
            QVERIFY2(help::page_for_topic(key).count("href=\"") == help_targets(help::page_for_topic(key)).size(),
                     qPrintable(key));
        const QString trouble = help::get_troubleshoot_text();
        const QString mail = QString::fromUtf8(version::HELP_EMAIL);
        // Target and shown text come from the same constant, so a changed address cannot leave one
        // of them behind.
        QVERIFY(trouble.contains("<a href=\"mailto:" + mail + "\">" + mail + "</a>"));
        // host() drops the scheme and any path, so the reader sees the bare host name while the
        // target keeps the full address.
        QVERIFY(trouble.contains(QStringLiteral("<a href=\"") + version::WEBSITE_URL + "\">" +
                                 QUrl(version::WEBSITE_URL).host() + "</a>"));
        // Two back links, one mail link and one site link make 4, so a fifth link of any kind
        // fails.
        QCOMPARE(trouble.count("href=\""), 4);
        QCOMPARE(help_targets(help::get_advanced_tools_text()),
                 QStringList({"help_index", "advanced_rename", "dir_printer", "image_manager", "help_index"}));
        QCOMPARE(help_targets(help::get_getting_started_text()),
                 QStringList({"help_index", "projects_explained", "morel_outline", "advanced_tools",
                              "background_removal", "troubleshoot", "help_index"}));
        QCOMPARE(help_targets(help::get_morel_outline_text()),
                 QStringList({"help_index", "advanced_rename", "dir_printer", "image_manager", "visual_editor",
                              "getting_started", "help_index"}));
    }

    void index_rows_and_footer() {
        const QString page = help::get_help_index_text();
        QVERIFY(page.startsWith(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<style>")));
        QVERIFY(!page.contains(QStringLiteral("<title>")));
        // 17 targets: the 16 topic rows in their order on the page, then the Release Notes link of
        // the footer. A new row changes this list and the count of 16 below.
        QCOMPARE(help_targets(page),
                 QStringList({"getting_started", "projects_explained", "morel_outline", "background_removal",
                              "advanced_tools", "advanced_rename", "dir_printer", "visual_editor", "image_manager",
                              "image_manager_view_edit", "image_manager_menu", "shortcut_keys", "troubleshoot",
                              "about_history_organizer", "about_history_manager", "about_history_drawing",
                              "release_notes"}));
        // The footer names only links the launcher has, and reaches the Release Notes itself.
        QVERIFY(page.contains(QStringLiteral("section of the right-hand panel: About, License and Terms of Use. ")));
        QVERIFY(page.contains(QStringLiteral("<a href=\"help://release_notes\">Release Notes</a>")));
        QCOMPARE(page.count(QStringLiteral("<h2>")), 5);
        QCOMPARE(page.count(QStringLiteral("class=\"topic-row\"")), 16);
        const QString mail = QString::fromUtf8(version::HELP_EMAIL);
        // The two addresses have to differ, or the next check could not tell which of them the
        // page uses.
        QVERIFY(mail != QString::fromUtf8(version::SUPPORT_EMAIL));
        QVERIFY(page.contains(QStringLiteral("Need help?&nbsp;<a href=\"mailto:") + mail + "\">" + mail +
                              QStringLiteral("</a>&nbsp;&mdash;&nbsp;<a href=\"") + version::WEBSITE_URL + "\">" +
                              QUrl(version::WEBSITE_URL).host() + QStringLiteral("</a>")));
    }
};

MOREL_TEST_MAIN(TestHelpPages)
#include "test_help_pages.moc"
