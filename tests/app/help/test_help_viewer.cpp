// The help viewer: its dialog, and what a clicked link does by scheme.
#include "app/help/help_viewer.h"
#include "app/platform/ui_seam.h"
#include "support/test_env.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include <memory>

namespace {

// One viewer as the user saw it.
struct Viewer {
    QString title;
    QSize size;
    QString text;
    bool stayed_open_after_link = false;
};

// Runs show_help_topic and drives every viewer it puts up: the first gets a
// click on `link`, each viewer is then closed with its Close button. A poll
// finds each new modal viewer once its own event loop runs.
QList<Viewer> run_viewer(const QString& key, const QString& link) {
    QList<Viewer> seen;
    QList<QPointer<QDialog>> handled;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        for (const auto& done : handled)
            if (done == dialog) return;
        handled.append(dialog);
        auto* browser = dialog->findChild<QTextBrowser*>();
        Viewer v{dialog->windowTitle(), dialog->size(), browser ? browser->toPlainText() : QString()};
        if (browser && handled.size() == 1 && !link.isEmpty()) Q_EMIT browser->anchorClicked(QUrl(link));
        v.stayed_open_after_link = dialog->isVisible();
        seen.append(v);
        if (dialog->isVisible()) {
            for (auto* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Close")) button->click();
        }
        // Never hang: too many viewers means a link loop.
        if (handled.size() > 5) dialog->reject();
    });
    poll.start();
    help::show_help_topic(nullptr, key);
    return seen;
}

}  // namespace

class TestHelpViewer : public QObject {
    Q_OBJECT

    platform::RecordingUiSeam seam;
    std::unique_ptr<platform::ScopedUiSeam> scoped;

private Q_SLOTS:
    void init() {
        seam.calls.clear();
        scoped = std::make_unique<platform::ScopedUiSeam>(&seam);
    }
    void cleanup() { scoped.reset(); }

    void unknown_topic_shows_the_not_available_page() {
        const QList<Viewer> viewers = run_viewer(QStringLiteral("no_such_topic"), QString());
        QCOMPARE(viewers.size(), 1);
        QCOMPARE(viewers[0].title, QString("Help"));
        QCOMPARE(viewers[0].size, QSize(700, 520));
        QVERIFY(viewers[0].text.contains("This topic is not available yet."));
    }

    void links_by_scheme_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("viewers");     // viewers shown in all
        QTest::addColumn<QString>("opened");  // address handed to the desktop, or empty
        QTest::newRow("help link opens the topic in a new viewer") << "help://getting_started" << 2 << QString();
        QTest::newRow("help link without a key still opens a viewer") << "help://" << 2 << QString();
        QTest::newRow("https goes to the browser") << "https://example.com/page" << 1 << "https://example.com/page";
        QTest::newRow("http goes to the browser") << "http://example.com/" << 1 << "http://example.com/";
        QTest::newRow("mailto goes to the mail program") << "mailto:someone@example.com" << 1
                                                          << "mailto:someone@example.com";
        QTest::newRow("file link does nothing") << "file:///etc/passwd" << 1 << QString();
        QTest::newRow("unknown scheme does nothing") << "ftp://example.com/x" << 1 << QString();
    }
    void links_by_scheme() {
        QFETCH(QString, link);
        QFETCH(int, viewers);
        QFETCH(QString, opened);
        const QList<Viewer> seen = run_viewer(QStringLiteral("help_index"), link);
        QCOMPARE(seen.size(), viewers);
        // A help link closes the viewer it was clicked in; other links leave it open.
        QCOMPARE(seen[0].stayed_open_after_link, viewers == 1);
        for (const Viewer& v : seen) QCOMPARE(v.title, QString("Help"));
        QCOMPARE(seam.count("open_url"), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty()) QCOMPARE(seam.last("open_url")->args.value(0), opened);
    }
};

MOREL_TEST_MAIN(TestHelpViewer)
#include "test_help_viewer.moc"
