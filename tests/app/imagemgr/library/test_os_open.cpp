/*
 * Checks the functions that open a file, show its properties, offer a choice of program or show it
 * in the file manager, with the desktop replaced by recorders. FakeBus takes the bus requests, and
 * the shared seam takes URL openings, reveals and messages. A request runs as a chain: a refusal
 * by the bus leads to a reveal or a plain open, and a refusal there leads to a message for the
 * user. Cases choose the answers beforehand and compare the recorded calls in order, so both a
 * skipped and a surplus step fail.
 */
#include "app/imagemgr/library/desktop_texts.h"
#include "app/imagemgr/library/os_open.h"
#include "app/ui/ui_seam.h"
#include "support/test_env.h"
#include "support/seam_calls.h"

#include <QDir>
#include <QFile>
#include <QUrl>

using namespace imagemgr;

namespace {

// Answers at once, or, with `late`, keeps each answer until the test gives it.
class FakeBus : public DesktopBus {
public:
    // False means refused, which is what sends an opener on to its fallback.
    bool answer = false;
    bool late = false;
    QStringList calls;  // "properties <uri>" / "chooser <uri>"
    // Callbacks still without an answer, oldest first; filled only while `late` is set.
    QList<Done> waiting;

    void show_item_properties(const QString& uri, Done done) override {
        calls << "properties " + uri;
        reply(std::move(done));
    }
    void open_uri_with_chooser(const QString& uri, Done done) override {
        calls << "chooser " + uri;
        reply(std::move(done));
    }
    // Without `late` the callback runs before the bus method returns, so the opener meets the
    // answer in the middle of its own call. Both timings have to work.
    void reply(Done done) {
        if (late) waiting << std::move(done);
        else done(answer);
    }
};

// Fully encoded, as it goes over the bus: the blank in "sub folder" becomes %20.
QString uri(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

}  // namespace

class TestOsOpen : public QObject {
    Q_OBJECT

    QString dir;
    QString file;    // a name with blanks and a comma, which must travel whole
    QString folder;
    ui_seam::RecordingUiSeam seam;

private Q_SLOTS:
    void initTestCase() {
        dir = testenv::sandbox_root() + "/open";
        file = dir + "/holiday, day 1.jpg";
        folder = dir + "/sub folder";
        testenv::write_file(file, "x");
        QVERIFY(QDir().mkpath(folder));
    }

    // Runs before each case and each data row. The seam is a member shared by them all, so calls
    // left over from one row would otherwise appear in the next.
    void init() { seam.reset(); }

    void openers_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("target");   // "file", "folder", "missing"
        QTest::addColumn<bool>("bus_answer");
        QTest::addColumn<QString>("bus_call");   // "" when the bus is not asked
        QTest::addColumn<QString>("seam_call");  // "kind arg" entries joined by ";", or ""
        QTest::addColumn<bool>("desktop_answer");

        QTest::newRow("default file") << "default" << "file" << false << "" << "open_url file" << true;
        QTest::newRow("default folder") << "default" << "folder" << false << "" << "open_url folder" << true;
        // A missing target is noticed first: the user gets the message although the desktop would
        // have said yes, and nothing is asked of it.
        QTest::newRow("default missing") << "default" << "missing" << false << "" << "message Open" << true;
        QTest::newRow("default without a program")
            << "default" << "file" << false << "" << "open_url file;message Open" << false;
        QTest::newRow("properties by bus") << "properties" << "file" << true << "properties file" << "" << true;
        // The bus refuses, so the file is revealed in the file manager instead. The next row
        // refuses that as well, and only then is a message shown.
        QTest::newRow("properties falls back to reveal")
            << "properties" << "file" << false << "properties file" << "reveal_in_file_manager file" << true;
        QTest::newRow("properties without a file manager")
            << "properties" << "file" << false << "properties file"
            << "reveal_in_file_manager file;message Properties" << false;
        QTest::newRow("properties of a folder") << "properties" << "folder" << true << "properties folder" << ""
                                                << true;
        QTest::newRow("properties missing") << "properties" << "missing" << true << "" << "message Properties"
                                            << true;
        QTest::newRow("chooser by portal") << "with" << "file" << true << "chooser file" << "" << true;
        QTest::newRow("chooser falls back to default") << "with" << "file" << false << "chooser file"
                                                       << "open_url file" << true;
        QTest::newRow("chooser missing") << "with" << "missing" << true << "" << "message Open With" << true;
    }

    void openers() {
        QFETCH(QString, opener);
        QFETCH(QString, target);
        QFETCH(bool, bus_answer);
        QFETCH(QString, bus_call);
        QFETCH(QString, seam_call);
        QFETCH(bool, desktop_answer);

        const QString path = target == "file" ? file : target == "folder" ? folder : dir + "/gone.jpg";
        // The bus gets encoded URIs; the seam records URLs in their display form.
        auto expand = [&](QString text, bool as_uri) {
            if (text.isEmpty()) return text;
            const QString p = text.endsWith("folder") ? folder : file;
            const QString kind = text.section(' ', 0, 0);
            // What follows "message" is a title and not a target, so it is kept as it is. For the
            // others the last word stands for a path: "properties folder" becomes "properties "
            // and the encoded URI of the folder.
            if (kind == "message") return text;
            if (kind == "open_url") return kind + ' ' + QUrl::fromLocalFile(p).toString();
            return kind + ' ' + (as_uri ? uri(p) : p);
        };

        FakeBus bus;
        bus.answer = bus_answer;
        ui_seam::ScopedUiSeam scoped(&seam);
        // Set before the opener runs, because the seam gives its answer during that call.
        seam.desktop_answer = desktop_answer;
        if (opener == "default") open_default(path);
        else if (opener == "properties") open_properties(path, bus);
        else open_with_dialog(path, bus);

        // An empty expectation is a check too: the bus must not have been called at all.
        QCOMPARE(bus.calls, bus_call.isEmpty() ? QStringList{} : QStringList{expand(bus_call, true)});
        QStringList seen;
        for (const auto& c : seam.calls) seen << c.kind + ' ' + c.args.value(0);
        QStringList want;
        for (const QString& call : seam_call.split(';', Qt::SkipEmptyParts)) want << expand(call, false);
        QCOMPARE(seen, want);
    }

    // The desktop's answer may come seconds later: every opener returns before
    // it, nothing is shown meanwhile, and a refusal then still reaches the user.
    void late_answers_do_not_hold_the_caller_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("after");  // the seam calls once every answer came
        QTest::newRow("properties taken late") << "properties" << true << "";
        // Each refusal starts the next step: properties over the bus, then the reveal, then the
        // message.
        QTest::newRow("properties refused late, reveal refused late")
            << "properties" << false << "reveal_in_file_manager;message Properties";
        // The title is "Open" and not "Open With", because the fallback is the ordinary opening of
        // the file, which reports its own failure.
        QTest::newRow("chooser refused late") << "with" << false << "open_url;message Open";
        QTest::newRow("show in file manager refused late")
            << "show" << false << "reveal_in_file_manager;open_url;message " + imagemgr::show_in_file_manager_text();
    }
    void late_answers_do_not_hold_the_caller() {
        QFETCH(QString, opener);
        QFETCH(bool, answer);
        QFETCH(QString, after);
        FakeBus bus;
        bus.late = true;
        ui_seam::ScopedUiSeam scoped(&seam);
        // Reveals are held back like the bus answers, while open_url is not held and takes its
        // refusal from desktop_answer at once.
        seam.hold_reveals = true;
        seam.desktop_answer = false;
        bool sent = false;
        if (opener == "properties") sent = open_properties(file, bus);
        else if (opener == "with") sent = open_with_dialog(file, bus);
        else sent = show_in_file_manager(file);
        // True says that the request went out. It cannot tell whether the desktop will accept it,
        // as no answer has been given yet.
        QVERIFY(sent);
        // Back before any answer: nothing shown, nothing asked of the user yet.
        QCOMPARE(seam.count("message"), 0);
        QCOMPARE(seam.count("open_url"), 0);

        // An answer can create new work: refusing the properties request starts a reveal, which
        // then waits in the other queue. So both are looked at again after every answer, until
        // nothing is left.
        while (!bus.waiting.isEmpty() || !seam.held_reveals.isEmpty()) {
            if (!bus.waiting.isEmpty()) bus.waiting.takeFirst()(answer);
            else seam.answer_reveal(answer);
        }
        QStringList seen;
        // Only messages keep their first argument, the title; for the rest the order of the kinds
        // is what matters here.
        for (const auto& c : seam.calls) seen << (c.kind == "message" ? c.kind + ' ' + c.args.value(0) : c.kind);
        QCOMPARE(seen.join(';'), after);
        // The message text has to begin with the full path and a blank line, so the user can tell
        // which file a late refusal is about.
        if (seam.count("message")) QVERIFY(SEAM_LAST(seam, "message").args.value(1).startsWith(file + "\n\n"));
    }

    // Without a session bus the real desktop calls answer at once, and false.
    void no_session_bus_answers_false_at_once() {
        const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName("unix:path=" + dir + "/no-bus-here"));
        int answers = 0;
        // Starts as true, so the false checked below can only have come from the callback. The
        // counter beside it would show a missing or a second answer.
        bool taken = true;
        session_desktop().show_item_properties(uri(file), [&](bool t) { ++answers; taken = t; });
        QCOMPARE(answers, 1);
        QVERIFY(!taken);
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    }

    void relative_path_is_made_absolute() {
        const QString before = QDir::currentPath();
        // The current directory belongs to the whole process. It is set back before the
        // comparisons, since a failed one leaves the function at once.
        QVERIFY(QDir::setCurrent(dir));
        FakeBus bus;
        bus.answer = false;
        ui_seam::ScopedUiSeam scoped(&seam);
        open_properties("holiday, day 1.jpg", bus);
        open_with_dialog("holiday, day 1.jpg", bus);
        open_properties("not here.jpg", bus);
        QDir::setCurrent(before);
        // Two entries for three calls: "not here.jpg" does not exist and never gets to the bus.
        // The others arrive as absolute URIs although bare names were passed.
        QCOMPARE(bus.calls, (QStringList{"properties " + uri(file), "chooser " + uri(file)}));
        // The refused properties request falls back to a reveal and the refused chooser to
        // open_url, so there is one reveal, with the absolute path.
        QCOMPARE(seam.count("reveal_in_file_manager"), 1);
        QCOMPARE(SEAM_LAST(seam, "reveal_in_file_manager").args.value(0), file);
        QCOMPARE(SEAM_LAST(seam, "open_url").args.value(0), QUrl::fromLocalFile(file).toString());
    }
};

MOREL_TEST_MAIN(TestOsOpen)
#include "test_os_open.moc"
