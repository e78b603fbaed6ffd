// The launcher's help router: exact keys and the fallback page, the dialog,
// nesting of followed help links, and the link allow-list.
#include "app/help/help_topics.h"
#include "app/paths.h"
#include "app/platform/ui_seam.h"
#include "app/prefs.h"
#include "app/ui_main.h"
#include "support/test_env.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// One help dialog as the driver met it.
struct Seen {
    QString title;
    QSize size;
    QString text;
    QString button;
    bool open_after_action = false;
    bool earlier_dialogs_alive = false;  // every dialog met before still exists (nesting)
};

// Runs `start` and drives each help dialog it puts up: `act(index, browser)`
// acts on dialog `index`; a dialog still open afterwards is closed with its
// "Close" button. A modal dialog is found by a poll once its own loop runs.
QList<Seen> drive(const std::function<void()>& start, const std::function<void(int, QTextBrowser*)>& act) {
    QList<Seen> seen;
    QList<QPointer<QDialog>> met;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        for (const auto& d : met)
            if (d == dialog) return;
        bool alive = true;
        for (const auto& d : met) alive = alive && !d.isNull();
        met.append(dialog);
        auto* browser = dialog->findChild<QTextBrowser*>();
        auto* button = dialog->findChild<QPushButton*>();
        Seen s{dialog->windowTitle(), dialog->size(), browser ? browser->toPlainText() : QString(),
               button ? button->text() : QString()};
        s.earlier_dialogs_alive = alive;
        const int index = int(met.size()) - 1;
        seen.append(s);
        if (met.size() > 6) {  // a link loop: never hang
            dialog->reject();
            return;
        }
        // Act outside the poll's slot: a followed link runs the next dialog's
        // loop inside the action, and a timer never re-enters its own slot.
        QPointer<QDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [&, guard, index, browser, button] {
            act(index, browser);
            if (!guard) return;
            seen[index].open_after_action = guard->isVisible();
            if (guard->isVisible() && button) button->click();
        });
    });
    poll.start();
    start();
    return seen;
}

const QString FALLBACK_TEXT = QStringLiteral("Help\nThis topic is not available yet.");

}  // namespace

class TestUiMainHelp : public QObject {
    Q_OBJECT

    platform::RecordingUiSeam seam;
    std::unique_ptr<platform::ScopedUiSeam> scoped;
    std::unique_ptr<MainWindow> window;

    QList<Seen> show(const QString& key, const std::function<void(int, QTextBrowser*)>& act = {}) {
        return drive([&] { window->show_help_topic(key); },
                     [&](int i, QTextBrowser* b) {
                         if (act) act(i, b);
                     });
    }

private Q_SLOTS:
    void initTestCase() {
        paths::ensure_dirs();
        prefs().set("show_welcome", false);
        scoped = std::make_unique<platform::ScopedUiSeam>(&seam);
        window = std::make_unique<MainWindow>();
    }
    void cleanupTestCase() {
        window.reset();
        scoped.reset();
    }
    void init() { seam.reset(); }

    void keys_are_compared_exactly_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("known");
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
        const QList<Seen> seen = show(key);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QString("Help"));
        QCOMPARE(seen[0].size, QSize(700, 520));
        QCOMPARE(seen[0].button, QString("Close"));
        QCOMPARE(seen[0].text == FALLBACK_TEXT, !known);
        // Each dialog is freed when its call returns.
        QCOMPARE(window->findChildren<QDialog*>().size(), 0);
    }

    void index_button_opens_the_index() {
        const QList<Seen> seen = drive([&] { window->btn_help_index->click(); }, [](int, QTextBrowser*) {});
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].text.startsWith("Instructions & Tutorials"));
    }

    // Index -> topic -> back link: each help link closes its dialog and runs
    // the next one nested, so the first call returns after the last closes.
    void help_links_nest() {
        QStringList order;
        const QList<Seen> seen = drive(
            [&] {
                window->show_help_topic("help_index");
                order << "returned";
            },
            [&](int i, QTextBrowser* b) {
                order << QString("shown %1").arg(i);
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
        QVERIFY(seen[1].earlier_dialogs_alive);
        QVERIFY(seen[2].earlier_dialogs_alive);
        // A link's handler returns only when the dialog it opened has closed.
        QCOMPARE(order, QStringList({"shown 0", "shown 1", "shown 2", "handled 2", "handled 1", "handled 0",
                                     "returned"}));
        QCOMPARE(window->findChildren<QDialog*>().size(), 0);
        QCOMPARE(seam.count("open_url"), 0);
    }

    void help_link_to_a_page_less_key_shows_the_fallback() {
        const QList<Seen> seen = show("help_index", [](int i, QTextBrowser* b) {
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
        const QList<Seen> seen = show("help_index", [&](int i, QTextBrowser* b) {
            if (i != 0) return;
            Q_EMIT b->anchorClicked(QUrl(link));
            Q_EMIT b->anchorClicked(QUrl(link));
        });
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].open_after_action);
        QCOMPARE(seam.count("open_url"), 2);
        QCOMPARE(seam.last("open_url")->args.value(0), QUrl(link).toString());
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
        const QList<Seen> seen = show("getting_started", [&](int i, QTextBrowser* b) {
            if (i != 0) return;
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
