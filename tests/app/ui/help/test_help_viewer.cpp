// The help dialog for windows without a router of their own: launcher pages
// by key, help links followed nested, web links to the desktop.
#include "app/ui/help/help_viewer.h"
#include "app/ui/ui_seam.h"
#include "support/modal_driver.h"
#include "support/test_env.h"

#include <QDialog>
#include <QTextBrowser>

class TestHelpViewer : public QObject {
    Q_OBJECT

    ui_seam::RecordingUiSeam seam;

private Q_SLOTS:
    // Opens the index and fakes two clicks in it. The web address must reach the seam and open no
    // dialog, while the unknown help key must open a second dialog above the first: 2 dialogs and
    // 1 open_url call in all.
    void follows_links() {
        ui_seam::ScopedUiSeam scoped(&seam);
        QWidget parent;
        const auto seen = testenv::drive_modals([&] { help::show_help_topic(&parent, "help_index"); },
                                                [](int i, QDialog* d, QTextEdit*) {
                                                    auto* b = d->findChild<QTextBrowser*>();
                                                    // Only the first dialog is clicked. Without the test
                                                    // on i, the second dialog would open a third and the
                                                    // nesting would not end.
                                                    if (i == 0) Q_EMIT b->anchorClicked(QUrl("https://example.com/"));
                                                    if (i == 0) Q_EMIT b->anchorClicked(QUrl("help://no_such_page"));
                                                });
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].title, QString("Help"));
        QCOMPARE(seen[0].size, QSize(700, 520));
        QVERIFY(seen[0].text.startsWith("Instructions & Tutorials"));
        QVERIFY(!seen[0].open_after_action);
        QVERIFY(seen[1].earlier_dialogs_alive);
        QCOMPARE(seen[1].text, QString("Help\nThis topic is not available yet."));
        QCOMPARE(seam.count("open_url"), 1);
        // A dialog left behind would live on as a child of the parent window, so none may remain.
        QCOMPARE(parent.findChildren<QDialog*>().size(), 0);
    }
};

MOREL_TEST_MAIN(TestHelpViewer)
#include "test_help_viewer.moc"
