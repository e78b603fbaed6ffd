/*
 * Tests the update check from its parts up to the whole: version comparison, the judgement of a
 * fetched JSON document, the message box, and the request that joins them. The parts are called
 * directly with table rows, where each data method fills the columns that its test fetches by
 * name. The whole check runs against a loopback server and ends with a `finished` signal that
 * carries the box, or null when there is nothing to offer. The signal arrives through the event
 * loop, so those tests attach a spy after starting the check and then wait.
 */
#include "support/loopback_http.h"
#include "app/ui/ui_seam.h"
#include "app/launcher/updater.h"
#include "support/test_env.h"
#include "support/seam_calls.h"

#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {

// Expected wherever a version document names no download address. It is passed in explicitly, so
// the rows do not depend on the built-in address.
const QString kDefaultDownload = QStringLiteral("https://site.example/download");

// JSON written with single quotes for readability.
QByteArray doc(const char* text) {
    // Every apostrophe becomes a double quote, so the texts inside a document cannot contain one
    // themselves.
    return QByteArray(text).replace('\'', '"');
}

}  // namespace

class TestUpdater : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addresses() {
        QVERIFY(updater::VERSION_URL().toString().endsWith("/version.json"));
        QCOMPARE(updater::VERSION_URL().scheme(), QString("https"));
        QVERIFY(updater::DEFAULT_DOWNLOAD_URL().endsWith("/download"));
        // Other tests here lean on this number: check_for_updates takes no current version, and
        // the box text below spells out 1.0.1. Raising the version means revisiting them; at
        // 1.1.0, for instance, the loopback document would no longer be newer.
        QCOMPARE(updater::CURRENT_VERSION(), QString("1.0.1"));
    }

    void version_order_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");  // -1, 0, 1; 9 = invalid
        QTest::newRow("equal") << "1.0.1" << "1.0.1" << 0;
        QTest::newRow("missing trailing zero") << "1.1" << "1.1.0" << 0;
        // Parts compare as numbers: 10 is above 9, although as text "10" sorts before "9".
        QTest::newRow("numeric not textual") << "1.0.10" << "1.0.9" << 1;
        QTest::newRow("older minor") << "1.0.9" << "1.1" << -1;
        QTest::newRow("leading v") << "v1.2.0" << "1.0.1" << 1;
        // Together these rows fix the order for one release number: dev, a, b, rc, the release
        // itself, then post. The stage outranks its counter, so 1.0a2 stays below 1.0b1.
        QTest::newRow("pre-release below release") << "1.0.1rc1" << "1.0.1" << -1;
        QTest::newRow("alpha below beta") << "1.0a2" << "1.0b1" << -1;
        QTest::newRow("beta below rc") << "1.0b9" << "1.0rc1" << -1;
        QTest::newRow("dev below pre-release") << "1.0.dev3" << "1.0a1" << -1;
        QTest::newRow("post above release") << "1.0.1.post1" << "1.0.1" << 1;
        QTest::newRow("post below next release") << "1.0.1.post5" << "1.0.2" << -1;
        QTest::newRow("newer pre-release of next") << "1.0.2rc1" << "1.0.1" << 1;
        QTest::newRow("leading zeros") << "01.00.02" << "1.0.2" << 0;
        // Invalid text gives no result at all instead of counting as lowest, so a caller can tell
        // "older" from "unreadable".
        QTest::newRow("empty is invalid") << "" << "1.0.1" << 9;
        QTest::newRow("words are invalid") << "latest" << "1.0.1" << 9;
        QTest::newRow("trailing dot invalid") << "1.0." << "1.0.1" << 9;
        QTest::newRow("two v invalid") << "vv1.0" << "1.0.1" << 9;
    }
    void version_order() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const auto got = updater::compare_versions(a, b);
        // Invalid rows leave here, before the result is dereferenced.
        if (order == 9) {
            QVERIFY(!got);
            return;
        }
        QVERIFY(got);
        QCOMPARE(*got, order);
        // Swapping the arguments must flip the sign, so each valid row also covers its mirror
        // image: 1.0.9 against 1.1 gives -1, and 1.1 against 1.0.9 gives 1.
        QCOMPARE(*updater::compare_versions(b, a), -order);
    }

    void version_document_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("download");
        QTest::addColumn<QString>("notes");
        // Only the first changelog entry supplies the notes, so "old" does not appear.
        QTest::newRow("newer with everything")
            << doc("{'current_version':'1.2.0','download_url':'https://d.example/x','changelog':[{'notes':'Faster.'},{'notes':'old'}]}")
            << true << "1.2.0" << "https://d.example/x" << "Faster.";
        // The leading v is ignored when comparing but kept in the text handed on for display.
        QTest::newRow("newer with v kept as written") << doc("{'current_version':'v1.0.2'}") << true
                                                      << "v1.0.2" << kDefaultDownload << "";
        QTest::newRow("empty changelog") << doc("{'current_version':'2.0','changelog':[]}") << true
                                         << "2.0" << kDefaultDownload << "";
        QTest::newRow("first entry without notes")
            << doc("{'current_version':'2.0','changelog':[{'date':'x'}]}") << true << "2.0"
            << kDefaultDownload << "";
        QTest::newRow("extra members ignored") << doc("{'current_version':'1.0.2','other':[1,2]}") << true
                                               << "1.0.2" << kDefaultDownload << "";
        QTest::newRow("equal") << doc("{'current_version':'1.0.1'}") << false << "" << "" << "";
        QTest::newRow("equal with trailing zero") << doc("{'current_version':'1.0.1.0'}") << false << ""
                                                  << "" << "";
        QTest::newRow("older") << doc("{'current_version':'1.0.0'}") << false << "" << "" << "";
        // 1.0.1rc2 ranks below the running 1.0.1, so it counts as older.
        QTest::newRow("pre-release") << doc("{'current_version':'1.0.1rc2'}") << false << "" << "" << "";
        QTest::newRow("missing version") << doc("{'download_url':'https://d.example/x'}") << false << ""
                                         << "" << "";
        QTest::newRow("malformed version") << doc("{'current_version':'soon'}") << false << "" << "" << "";
        QTest::newRow("version not text") << doc("{'current_version':2}") << false << "" << "" << "";
        // A missing member falls back to a default, but one of the wrong type voids the whole
        // offer, even though 2.0 is newer. The changelog rows below follow the same rule.
        QTest::newRow("download not text") << doc("{'current_version':'2.0','download_url':5}") << false
                                           << "" << "" << "";
        QTest::newRow("changelog not a list") << doc("{'current_version':'2.0','changelog':{}}") << false
                                              << "" << "" << "";
        QTest::newRow("first entry not an object")
            << doc("{'current_version':'2.0','changelog':['x']}") << false << "" << "" << "";
        QTest::newRow("notes not text")
            << doc("{'current_version':'2.0','changelog':[{'notes':[1]}]}") << false << "" << "" << "";
        // Error pages and other unreadable bodies end as "no offer", the same outcome as an
        // up-to-date version.
        QTest::newRow("not json") << QByteArray("<html>502 Bad Gateway</html>") << false << "" << "" << "";
        QTest::newRow("json list") << doc("['1.2.0']") << false << "" << "" << "";
        QTest::newRow("empty body") << QByteArray() << false << "" << "" << "";
    }
    void version_document() {
        QFETCH(QByteArray, body);
        QFETCH(bool, offered);
        QFETCH(QString, latest);
        QFETCH(QString, download);
        QFETCH(QString, notes);
        // The current version is an argument here, so these rows stay valid when the application's
        // own version changes.
        const auto offer = updater::evaluate_version_document(body, "1.0.1", kDefaultDownload);
        QCOMPARE(bool(offer), offered);
        // Rows without an offer stop here, which is why their remaining columns are empty.
        if (!offer) return;
        QCOMPARE(offer->latest, latest);
        QCOMPARE(offer->download_url, download);
        QCOMPARE(offer->notes, notes);
    }

    // A newer version served over loopback: the box with its exact texts.
    void newer_version_shows_the_box() {
        // The notes contain markup on purpose, to check further down that it is shown literally.
        LoopbackHttp server(doc("{'current_version':'1.1.0','changelog':[{'notes':'<b>Bold</b> fixes'}]}"));
        QMainWindow window;
        auto* check = updater::check_for_updates(&window, server.url("/version.json"), kDefaultDownload);
        QVERIFY(check);
        // Attached after the check has begun, so a result emitted inside check_for_updates itself
        // would be missed.
        QSignalSpy finished(check, &updater::UpdateCheck::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.first().method, QByteArray("GET"));
        QCOMPARE(server.requests.first().path, QByteArray("/version.json"));

        // The signal's single argument is the box, already on screen by the time the signal
        // arrives.
        auto* box = finished.first().first().value<QMessageBox*>();
        QVERIFY(box);
        QCOMPARE(box->parentWidget(), &window);
        QCOMPARE(box->windowTitle(), QString("Update Available"));
        QCOMPARE(box->text(), QString("Morel Image Tool 1.1.0 is available.\nYou have 1.0.1."));
        QCOMPARE(box->informativeText(), QString("<b>Bold</b> fixes"));
        QCOMPARE(box->icon(), QMessageBox::Information);
        QCOMPARE(box->button(QMessageBox::Ok)->text(), QString("Download Update"));
        QCOMPARE(box->button(QMessageBox::Cancel)->text(), QString("Later"));
        // The buttons keep their standard identities under the new labels, so code can still find
        // them as Ok and Cancel.
        QCOMPARE(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
        QVERIFY(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(box->isVisible());
        for (QLabel* label : box->findChildren<QLabel*>()) {
            // The notes come from the server, so their label must use plain text; automatic
            // detection would render the tags as bold.
            if (label->text().contains("Bold")) QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        box->close();
    }

    // The answer: Download Update opens an https address only; Later nothing.
    void answer_data() {
        QTest::addColumn<bool>("download");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("opened");
        // Only the https row expects an open. The "later" row uses an equally valid address, so
        // there the button alone decides.
        QTest::newRow("download https") << true << "https://d.example/get" << "https://d.example/get";
        QTest::newRow("download plain http refused") << true << "http://d.example/get" << "";
        QTest::newRow("download file address refused") << true << "file:///etc/passwd" << "";
        QTest::newRow("later") << false << "https://d.example/get" << "";
    }
    void answer() {
        QFETCH(bool, download);
        QFETCH(QString, url);
        QFETCH(QString, opened);
        ui_seam::RecordingUiSeam seam;
        // Installed for this scope only and declared after `seam`, so it is removed before the
        // recorder it points to is destroyed.
        ui_seam::ScopedUiSeam scoped(&seam);
        // The guarded pointer turns null when the box is deleted, which lets the test observe the
        // deletion without touching freed memory.
        QPointer<QMessageBox> box = updater::show_update_dialog("1.2", url, QString(), nullptr);
        QVERIFY(box->informativeText().isEmpty());
        box->button(download ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        // The deletion happens later in the event loop, not inside click(), hence the retry.
        QTRY_VERIFY(box.isNull());  // deleted once closed
        if (opened.isEmpty()) {
            QCOMPARE(seam.count("open_url"), 0);
        } else {
            QCOMPARE(seam.count("open_url"), 1);
            QCOMPARE(SEAM_LAST(seam, "open_url").args.value(0), opened);
        }
    }

    // Equal, older, pre-release, malformed, error pages: the check ends with no box.
    void no_box_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("equal") << doc("{'current_version':'1.0.1'}") << 200;
        QTest::newRow("older") << doc("{'current_version':'0.9'}") << 200;
        QTest::newRow("pre-release") << doc("{'current_version':'1.0.1b1'}") << 200;
        QTest::newRow("malformed") << doc("{'current_version':'one'}") << 200;
        // This body is neither a success status nor JSON, and the check must still end normally.
        QTest::newRow("error page") << QByteArray("Not Found") << 404;
    }
    void no_box() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        LoopbackHttp server(body, status);
        // A null parent is allowed; the check then runs without a window.
        auto* check = updater::check_for_updates(nullptr, server.url("/version.json"), kDefaultDownload);
        QSignalSpy finished(check, &updater::UpdateCheck::finished);
        QVERIFY(finished.wait(10000));
        // `finished` is emitted even when there is nothing to show, so callers can rely on it as
        // the end of the check.
        QCOMPARE(finished.first().first().value<QMessageBox*>(), nullptr);
        QCOMPARE(server.requests.size(), 1);
    }

    // A server that accepts but never answers: the interface keeps running and
    // the check gives up on its own at its time limit.
    void silent_server_leaves_launcher_usable() {
        LoopbackHttp server(QByteArray(), 200, false);
        // The last argument shortens the time limit, so the check gives up well within the 10
        // second wait below.
        auto* check = updater::check_for_updates(nullptr, server.url("/version.json"), kDefaultDownload, 300);
        QSignalSpy finished(check, &updater::UpdateCheck::finished);
        bool interface_ran = false;
        // A zero timer fires only when the event loop turns, so the flag shows that starting the
        // check did not block this thread.
        QTimer::singleShot(0, [&interface_ran] { interface_ran = true; });
        QTRY_VERIFY(interface_ran);
        // Still pending at this point, which shows that the loop ran during the check and not
        // after it.
        QCOMPARE(finished.size(), 0);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().value<QMessageBox*>(), nullptr);
    }

    void refused_addresses_start_nothing() {
        // A refused address returns null instead of a check that fails later. No `finished` signal
        // follows, so callers must test the pointer before connecting to it.
        QVERIFY(!updater::check_for_updates(nullptr, QUrl("http://site.example/version.json"), kDefaultDownload));
        QVERIFY(!updater::check_for_updates(nullptr, QUrl("file:///tmp/version.json"), kDefaultDownload));
    }
};

MOREL_TEST_MAIN(TestUpdater)
#include "test_updater.moc"
