// The whole help set in one table: the launcher's 22 topics and the image
// manager's 5. Every page differs from the fallback and is stable across
// calls; every help:// target is a launcher key (background_removal only
// where the index and Getting Started place it); the legal pages hold no
// help link and no doubled slash after the site address; no page names
// Windows or Explorer.
#include "app/ui/help/help_topics.h"
#include "app/imagemgr/help/help_commands.h"
#include "app/imagemgr/help/morel_feature_reference.h"
#include "app/core/version.h"
#include "support/html_links.h"
#include "support/test_env.h"

#include <QRegularExpression>

namespace {

// What a reader sees: the page without its tags, style block and entities.
QString visible_text(const QString& page) {
    QString text = page;
    text.remove(QRegularExpression(QStringLiteral("<style[^>]*>.*</style>"),
                                   QRegularExpression::DotMatchesEverythingOption));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text;
}

}  // namespace

class TestHelpAudit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pages_data() {
        QTest::addColumn<QString>("process");
        QTest::addColumn<QString>("key");
        for (const QString& key : help::topic_keys()) QTest::newRow(qPrintable("launcher " + key)) << "launcher" << key;
        for (const char* key : {"overview", "view_edit", "open_logs", "report_problem", "check_updates"})
            QTest::newRow(qPrintable(QString("image manager ") + key)) << "imgmgr" << QString(key);
    }
    void pages() {
        QFETCH(QString, process);
        QFETCH(QString, key);
        auto page_of = [&] {
            return process == "launcher" ? help::page_for_topic(key) : HelpCommands::page_for_key(key);
        };
        const QString page = page_of();
        QVERIFY(!page.isEmpty());
        QVERIFY(page != QString::fromUtf8(help::FALLBACK_PAGE));
        QCOMPARE(page_of(), page);
        const bool legal = process == "launcher" && QStringList{"about", "license", "terms", "release_notes"}.contains(key);
        const QStringList targets = testenv::help_targets(page);
        if (legal) QVERIFY(targets.isEmpty());
        for (const QString& t : targets) {
            if (t == "background_removal")
                QVERIFY2(process == "launcher" && (key == "help_index" || key == "getting_started"), qPrintable(t));
            else
                QVERIFY2(help::topic_keys().contains(t), qPrintable(t));
        }
        QVERIFY(!page.contains(QString::fromUtf8(version::WEBSITE_URL) + "//"));
        // The pages speak of this build's desktop: the file manager, the default player.
        const QString text = visible_text(page);
        for (const char* word : {"Windows", "Explorer"})
            QVERIFY2(!text.contains(QLatin1String(word), Qt::CaseInsensitive), qPrintable(key + ": " + word));
        // Example paths are this system's: no drive letters, no backslash separators.
        static const QRegularExpression windows_path(QStringLiteral(R"([A-Za-z]:\\|\w\\\w)"));
        const auto hit = windows_path.match(text);
        QVERIFY2(!hit.hasMatch(), qPrintable(key + ": " + hit.captured(0)));
    }

    void feature_reference_names_no_other_system() {
        for (const feature_reference::Section& section : feature_reference::SECTIONS())
            for (const feature_reference::Row& row : section.second)
                for (const QString& text : {row.first, row.second})
                    for (const char* word : {"Windows", "Explorer"})
                        QVERIFY2(!text.contains(QLatin1String(word)), qPrintable(text));
    }
};

MOREL_TEST_MAIN(TestHelpAudit)
#include "test_help_audit.moc"
