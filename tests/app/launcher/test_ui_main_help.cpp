// The launcher's help router: exact keys and the fallback page, the dialog,
// nesting of followed help links, and the link allow-list.
#include "app/ui/help/help_topics.h"
#include "app/core/paths.h"
#include "app/ui/ui_seam.h"
#include "app/core/prefs.h"
#include "app/launcher/ui_main.h"
#include "support/modal_driver.h"
#include "support/test_env.h"
#include "support/seam_calls.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using testenv::SeenDialog;

// Compared as a whole string, so a change of wording or line breaks in the fallback page fails the
// unknown-key rows, while the known rows only require that the text differs.
const QString FALLBACK_TEXT = QStringLiteral("Help\nThis topic is not available yet.");

}  // namespace

class TestUiMainHelp : public QObject {
    Q_OBJECT

    ui_seam::RecordingUiSeam seam;
    // Holds a pointer to `seam`, so it is declared after it: members are destroyed in reverse
    // order.
    std::unique_ptr<ui_seam::ScopedUiSeam> scoped;
    std::unique_ptr<MainWindow> window;

    // Blocks until the topic's dialog and those opened from it have closed, then returns one entry
    // per dialog in opening order. `act` gets the dialog's index and its text browser while that
    // dialog is open.
    QList<SeenDialog> show(const QString& key, const std::function<void(int, QTextBrowser*)>& act = {}) {
        return drive([&] { window->show_help_topic(key); }, act);
    }

    static QList<SeenDialog> drive(const std::function<void()>& start,
                                   const std::function<void(int, QTextBrowser*)>& act) {
        return testenv::drive_modals(start, [&](int i, QDialog* d, QTextEdit*) {
            // Calling an empty std::function throws, and `show` passes one by default.
            if (act) act(i, d->findChild<QTextBrowser*>());
        });
    }

private Q_SLOTS:
    // The welcome preference and the recording seam are both set before the window is constructed,
    // so its constructor already runs under them.
    void initTestCase() {
        paths::ensure_dirs();
        prefs().set_show_welcome(false);
        scoped = std::make_unique<ui_seam::ScopedUiSeam>(&seam);
        window = std::make_unique<MainWindow>();
    }
    // Reverse of the set-up: the window goes first, while the seam is still installed.
    void cleanupTestCase() {
        window.reset();
        scoped.reset();
    }
    // QtTest runs this before each data row too, so the call counts below start from zero in every
    // row.
    void init() { seam.reset(); }

    void keys_are_compared_exactly_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("known");
        // Rows come from the topic list itself, so a newly added key is covered without editing
        // the test.
        for (const QString& key : help::topic_keys()) QTest::newRow(qPrintable(key)) << key << true;
        QTest::newRow("empty key") << QString() << false;
        QTest::newRow("capital H") << "Help_index" << false;
        QTest::newRow("trailing blank") << "help_index " << false;
        QTest::newRow("page-less index row") << "background_removal" << false;
        QTest::newRow("old opener key") << "about_photo_program" << false;
    }
    void keys_are_compared_exactly() {
        QFETCH(QString, key);
        QFETCH(bool, known);
        const QList<SeenDialog> seen = show(key);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QString("Help"));
        QCOMPARE(seen[0].size, QSize(700, 520));
        QCOMPARE(seen[0].button, QString("Close"));
        // Both sides are booleans: "Help_index" has known = false, so its text must equal the
        // fallback (true == true); a listed key must give false == false.
        QCOMPARE(seen[0].text == FALLBACK_TEXT, !known);
        // Each dialog is freed when its call returns.
        QCOMPARE(window->findChildren<QDialog*>().size(), 0);
    }

    void index_button_opens_the_index() {
        const QList<SeenDialog> seen = drive([&] { window->btn_help_index->click(); }, [](int, QTextBrowser*) {});
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].text.startsWith("Instructions & Tutorials"));
    }

    // Index -> topic -> back link: each help link closes its dialog and runs
    // the next one nested, so the first call returns after the last closes.
    void help_links_nest() {
        QStringList order;
        const QList<SeenDialog> seen = drive(
            [&] {
                window->show_help_topic("help_index");
                order << "returned";
            },
            [&](int i, QTextBrowser* b) {
                order << QString("shown %1").arg(i);
                // Emitting the signal stands in for a mouse click. The next dialog runs inside
                // this emit, so "handled 0" is appended only after dialogs 1 and 2 are done. Index
                // 2 follows no link, which ends the chain.
                if (i == 0) Q_EMIT b->anchorClicked(QUrl("help://getting_started"));
                if (i == 1) Q_EMIT b->anchorClicked(QUrl("help://help_index"));
                order << QString("handled %1").arg(i);
            });
        QCOMPARE(seen.size(), 3);
        QVERIFY(seen[0].text.startsWith("Instructions & Tutorials"));
        QVERIFY(seen[1].text.contains("Getting Started"));
        QVERIFY(seen[2].text.startsWith("Instructions & Tutorials"));
        QVERIFY(!seen[0].open_after_action);
        QVERIFY(!seen[1].open_after_action);
        // Closed is not destroyed: the earlier dialogs' calls are still on the stack beneath this
        // one, so their objects must outlive the nested dialog.
        QVERIFY(seen[1].earlier_dialogs_alive);
        QVERIFY(seen[2].earlier_dialogs_alive);
        // A link's handler returns only when the dialog it opened has closed.
        QCOMPARE(order, QStringList({"shown 0", "shown 1", "shown 2", "handled 2", "handled 1", "handled 0",
                                     "returned"}));
        QCOMPARE(window->findChildren<QDialog*>().size(), 0);
        QCOMPARE(seam.count("open_url"), 0);
    }

    void help_link_to_a_page_less_key_shows_the_fallback() {
        const QList<SeenDialog> seen = show("help_index", [](int i, QTextBrowser* b) {
            // The action also runs for the dialog this link opens; without the index check that
            // one would follow the link again, and so on without end.
            if (i == 0) Q_EMIT b->anchorClicked(QUrl("help://background_removal"));
        });
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1].text, FALLBACK_TEXT);
    }

    void web_and_mail_links_go_to_the_desktop_data() {
        QTest::addColumn<QString>("link");
        QTest::newRow("https") << "https://example.com/page?a=1&b=2#frag";
        QTest::newRow("http") << "http://example.com/";
        QTest::newRow("mailto") << "mailto:someone@example.com?subject=Hi";
    }
    void web_and_mail_links_go_to_the_desktop() {
        QFETCH(QString, link);
        const QList<SeenDialog> seen = show("help_index", [&](int i, QTextBrowser* b) {
            if (i != 0) return;
            Q_EMIT b->anchorClicked(QUrl(link));
            // The second click shows that the first left the page open and usable, and that each
            // click is forwarded separately, hence the count of 2.
            Q_EMIT b->anchorClicked(QUrl(link));
        });
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].open_after_action);
        QCOMPARE(seam.count("open_url"), 2);
        // The expected value goes through QUrl as well, so any normalising by QUrl affects both
        // sides alike.
        QCOMPARE(SEAM_LAST(seam, "open_url").args.value(0), QUrl(link).toString());
    }

    void other_links_do_nothing_data() {
        QTest::addColumn<QString>("link");
        QTest::newRow("help link without a topic") << "help://";
        QTest::newRow("local file") << "file:///etc/passwd";
        QTest::newRow("in-page anchor") << "#top";
        QTest::newRow("ftp") << "ftp://example.com/x";
        QTest::newRow("script") << "javascript:alert(1)";
        QTest::newRow("relative page") << "getting_started.html";
    }
    void other_links_do_nothing() {
        QFETCH(QString, link);
        QString before;
        QString after;
        const QList<SeenDialog> seen = show("getting_started", [&](int i, QTextBrowser* b) {
            if (i != 0) return;
            // The HTML is captured around the click because a page swapped inside the same dialog
            // would not change the dialog count.
            before = b->toHtml();
            Q_EMIT b->anchorClicked(QUrl(link));
            after = b->toHtml();
        });
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].open_after_action);
        QCOMPARE(after, before);
        QCOMPARE(seam.count("open_url"), 0);
    }
};

MOREL_TEST_MAIN(TestUiMainHelp)
#include "test_ui_main_help.moc"
