// The legal pages: whole documents with the version values in their places,
// no help links, no doubled slash after the site address, the right mail
// addresses, and the build's real components.
#include "app/ui/legals/legals.h"
#include "app/core/version.h"
#include "support/html_links.h"
#include "support/test_env.h"


namespace {

using testenv::hrefs;


// An unknown key falls through to the release notes, so a mistyped key in the table shows up as a
// wrong title.
QString page_of(const QString& key) {
    if (key == "about") return legals::get_about_text();
    if (key == "license") return legals::get_license_text();
    if (key == "terms") return legals::get_terms_text();
    return legals::get_release_notes_text();
}

}  // namespace

class TestLegals : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The two mail columns are exact numbers of links, so a page that uses the other address fails
    // on both: about and terms have one support link each, the release notes have two help links.
    void documents_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("support_mail_links");
        QTest::addColumn<int>("help_mail_links");
        QTest::newRow("about") << "about" << QString("<h1>") + version::APP_NAME + "</h1>" << 1 << 0;
        QTest::newRow("license") << "license" << "<h1>Third-Party Licenses &amp; Acknowledgments</h1>" << 0 << 0;
        QTest::newRow("terms") << "terms" << "<h1>Terms of Use &amp; End User License Agreement</h1>" << 1 << 0;
        QTest::newRow("release_notes") << "release_notes" << "<h1>Release Notes</h1>" << 0 << 2;
    }
    void documents() {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(int, support_mail_links);
        QFETCH(int, help_mail_links);
        const QString page = page_of(key);
        // Built twice and compared, so nothing on a page may change from call to call, such as the
        // current time.
        QCOMPARE(page_of(key), page);
        // The line break before the doctype is part of the expected text, so trimming a page would
        // fail here.
        QVERIFY(page.startsWith("\n<!DOCTYPE html>\n<html>\n<head>\n<style>\n"));
        QVERIFY(page.contains(title));
        QVERIFY(!page.contains("help://"));
        QVERIFY(!page.contains("<title>"));
        QVERIFY(page.contains("<p style=\"font-size:11px; color:#aaa; text-align:center;\">"));
        const QString site = QString::fromUtf8(version::WEBSITE_URL);
        // The pages join paths such as /licenses to this address, and a slash at its end would be
        // doubled. The constant is checked first, then the finished page.
        QVERIFY(!site.endsWith('/'));
        QVERIFY(!page.contains(site + "//"));
        const QStringList links = hrefs(page);
        // Counts whole list entries, so a mail link with a subject added to its target would not
        // be counted.
        QCOMPARE(links.count(QStringLiteral("mailto:") + version::SUPPORT_EMAIL), support_mail_links);
        QCOMPARE(links.count(QStringLiteral("mailto:") + version::HELP_EMAIL), help_mail_links);
        // Only web and mail targets may appear, which rules out relative links; an empty target is
        // accepted on the about page alone.
        for (const QString& l : links)
            QVERIFY2(l.startsWith("https://") || l.startsWith("http://") || l.startsWith("mailto:") ||
                         (l.isEmpty() && key == "about"),
                     qPrintable(l));
        // Wherever a link shows a site address, it is its own target.
        for (const QString path : {"/licenses", "/privacy"}) {
            // Applies only where the page has the link, so a page without it passes. The about
            // page is left out because it shows the privacy address under the words Privacy
            // Policy; its own test covers that.
            const QString a = site + path;
            if (page.contains("href=\"" + a + "\"") && key != "about")
                QVERIFY(page.contains("<a href=\"" + a + "\">" + a + "</a>"));
        }
    }

    void about_values_in_their_places() {
        const QString page = legals::get_about_text();
        const QString site = QString::fromUtf8(version::WEBSITE_URL);
        const QString mail = QString::fromUtf8(version::SUPPORT_EMAIL);
        QVERIFY(page.contains(QStringLiteral("<span class=\"version\">Version ") + version::APP_VERSION + "</span>"));
        QVERIFY(page.contains("<a href=\"mailto:" + mail + "\">" + mail + "</a>"));
        QVERIFY(page.contains("<a href=\"" + site + "/licenses\">" + site + "/licenses</a>"));
        // Links to a path below the site do not count here, since the closing quote has to follow
        // the bare address.
        QCOMPARE(page.count("<a href=\"" + site + "\">" + site + "</a>"), 2);
        QVERIFY(page.contains(QString::fromUtf8(version::COPYRIGHT) + "<br>\n<a href=\"" + site +
                              "/privacy\">Privacy Policy</a>&nbsp;&mdash;&nbsp;<a href=\"" + site +
                              "/terms\">Terms of Use</a>&nbsp;&mdash;&nbsp;<a href=\"" + site + "/dmca\">DMCA</a>"));
        QVERIFY(page.contains("<a href=\"" + site + "/donate\">"));
        QVERIFY(page.contains(QStringLiteral("<a href=\"") + version::DONATE_ALT_URL + "\">"));
    }

    void terms_sections_and_values() {
        const QString page = legals::get_terms_text();
        // The version follows APP_VERSION by itself, while the date is plain text: a new effective
        // date has to be set on the page and here.
        QVERIFY(page.contains(QStringLiteral("Effective Date: March 1, 2026&nbsp;|&nbsp;Version ") +
                              version::APP_VERSION + "</p>"));
        const char* headings[] = {"License Grant", "Permitted Use", "Restrictions",
                                  "Online Background Removal Service", "Privacy &amp; Data Collection",
                                  "Intellectual Property", "Third Party Components",
                                  "Backups &amp; Data Responsibility", "Updates &amp; Changes",
                                  "Disclaimer of Warranties", "Limitation of Liability", "Termination",
                                  "Governing Law", "Contact"};
        qsizetype at = 0;
        // The 14 has to match the length of the array, so a new section changes both.
        for (int i = 0; i < 14; ++i) {
            const QString h = QStringLiteral("<h2><span class=\"section-num\">%1.</span> ").arg(i + 1) + headings[i] +
                              "</h2>";
            const qsizetype found = page.indexOf(h);
            // Each heading must lie beyond the one before it, which proves the order as well as
            // the presence. A missing heading gives -1 and fails too; the first is never at 0, as
            // the page starts with its doctype.
            QVERIFY2(found > at, headings[i]);
            at = found;
        }
        QVERIFY(page.contains("<b>Your data stays on your machine.</b>"));
    }

    void release_notes_badge_is_fixed() {
        const QString page = legals::get_release_notes_text();
        QCOMPARE(page.count("class=\"badge\""), 1);
        QVERIFY(page.contains("<span class=\"badge\">Version 1.0</span>"));
        // This is a plain substring search, so it would fail if APP_VERSION were 1.0, the number
        // in the badge above.
        QVERIFY(!page.contains(QString::fromUtf8(version::APP_VERSION)));
        QVERIFY(page.contains(QStringLiteral("<a href=\"mailto:") + version::HELP_EMAIL +
                              "\">subscribe for updates</a>"));
    }

    // Qt first, then the libraries this build links, named the same on all three pages.
    void components_everywhere() {
        const QList<legals::Component> list = legals::components();
        // first() needs a list that is not empty.
        QCOMPARE(QString::fromUtf8(list.first().name), QString("Qt 6"));
        for (const auto& c : list) {
            const QString name = QString::fromUtf8(c.name);
            // Each page sets the name in its own markup: bold with a dash on about, a paragraph of
            // its own on the licences page, and with the licence in brackets on the terms page.
            // Together the three checks show that no page leaves a component out.
            QVERIFY2(legals::get_about_text().contains("<b>" + name + "</b> &mdash; "), c.name);
            QVERIFY2(legals::get_license_text().contains("<p class=\"comp-name\">" + name + "</p>"), c.name);
            QVERIFY2(legals::get_terms_text().contains(name + " (" + QString::fromUtf8(c.licence) + ")"), c.name);
            // The comparison works as an exclusive or: a component has either a licence text or an
            // address for it, and having both or neither fails.
            QVERIFY(bool(c.licence_text) != bool(c.licence_url));
        }
        // The loop above accepts whatever the list holds, so these ten names make sure that a
        // library has not dropped out of it. They must match exactly, case included.
        for (const char* used : {"libvips", "libzip", "ICU", "nlohmann-json", "libexif", "libjpeg-turbo", "libpng",
                                 "libwebp", "libtiff", "zlib"}) {
            bool found = false;
            for (const auto& c : list) found = found || QString::fromUtf8(c.name) == QLatin1String(used);
            QVERIFY2(found, used);
        }
    }
};

MOREL_TEST_MAIN(TestLegals)
#include "test_legals.moc"
