// The image manager's help pages: stable texts, the page form without back
// links, their links, and the two copies of the launcher's pages.
#include "app/ui/help/help_pages.h"
#include "app/ui/help/help_topics.h"
#include "app/imagemgr/help/help_pages.h"
#include "app/ui/styles/file_styles.h"
#include "app/core/version.h"
#include "support/html_links.h"
#include "support/test_env.h"


namespace {

using testenv::hrefs;


using Provider = QString (*)();

}  // namespace

// Lets a function pointer travel through QVariant, as addColumn and QFETCH require. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Provider)

class TestImagemgrHelpPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The links column lists every href in page order with repeats, so the overview names the
    // view_edit page three times and the menu page twice. Adding, removing or moving a link in a
    // page means changing its row. The Provider cast makes each value match the column's type
    // exactly.
    void pages_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("links");
        const QString site = QString::fromUtf8(version::WEBSITE_URL);
        QTest::newRow("overview") << Provider(imagemgr_help::get_overview_text) << "<h1>Image Manager</h1>"
                                  << QStringList{"help://image_manager_view_edit", "help://image_manager_menu",
                                                 "help://image_manager_view_edit", "help://image_manager_view_edit",
                                                 "help://image_manager_menu"};
        QTest::newRow("view_edit") << Provider(imagemgr_help::get_view_edit_text)
                                   << "<h1>Image Manager &mdash; View and Edit Images</h1>" << QStringList();
        QTest::newRow("open_logs") << Provider(imagemgr_help::get_open_logs_text) << "<h1>Open Logs Folder</h1>"
                                   << QStringList();
        QTest::newRow("report_problem") << Provider(imagemgr_help::get_report_problem_text)
                                        << "<h1>Report a Problem</h1>"
                                        << QStringList{site + "/support",
                                                       QStringLiteral("mailto:") + version::HELP_EMAIL};
        QTest::newRow("check_updates") << Provider(imagemgr_help::get_check_updates_text)
                                       << "<h1>Check for Updates</h1>" << QStringList{site + "/download"};
    }
    void pages() {
        QFETCH(Provider, provider);
        QFETCH(QString, title);
        QFETCH(QStringList, links);
        const QString page = provider();
        // A second call must give the same text.
        QCOMPARE(provider(), page);
        QVERIFY(page != QString::fromUtf8(help::FALLBACK_PAGE));
        // The title has to follow the body tag directly, which leaves no room for a back link
        // above it.
        QVERIFY(page.startsWith(file_styles::help_css() + QStringLiteral("<body>\n") + title));
        QVERIFY(page.endsWith(QStringLiteral("</body>\n")));
        QCOMPARE(page.count(QStringLiteral("<h1>")), 1);
        QVERIFY(!page.contains(QStringLiteral("help://help_index")));
        QCOMPARE(hrefs(page), links);
        for (const QString& l : links)
            if (l.startsWith("help://")) QVERIFY(help::topic_keys().contains(l.mid(7)));
    }

    // The copies must match character for character, so an edit to either side has to be made in
    // both.
    void launcher_copies() {
        QCOMPARE(imagemgr_help::get_image_manager_text(), help::get_image_manager_text());
        QCOMPARE(imagemgr_help::get_image_manager_view_edit_text(), help::get_image_manager_view_edit_text());
    }

    // The image manager's own versions leave out phrases that make sense only in the launcher,
    // such as links back to its other pages.
    void differences_from_the_launcher_pages() {
        const QString overview = imagemgr_help::get_overview_text();
        QVERIFY(!overview.contains("Back to Advanced Tools"));
        // The Folders menu has no item that opens a folder elsewhere: neither page names one.
        QVERIFY(!overview.contains("Open Folder in"));
        QVERIFY(!help::get_image_manager_text().contains("Open Folder in"));
        const QString view_edit = imagemgr_help::get_view_edit_text();
        QVERIFY(!view_edit.contains("Back to Image Manager"));
        QVERIFY(!view_edit.contains("<b>Remove BG</b> button of the main screen"));
        // Finding the phrase in the launcher's page shows that the search text is still current.
        // Without this, rewording that page would let the absence check above pass for no reason.
        QVERIFY(help::get_image_manager_view_edit_text().contains("<b>Remove BG</b> button of the main screen"));
    }
};

MOREL_TEST_MAIN(TestImagemgrHelpPages)
#include "test_help_pages.moc"
