/*
 * Checks loading and saving of the project state as a JSON object in state.json, each test in its
 * own temporary folder. Loading gives a fresh object when the file is absent or unusable and
 * otherwise returns the stored object with its members and their order intact. Saving is compared
 * byte for byte, since layout, member order and escapes are all part of the format. The failure
 * tests expect an exception from saving and an unchanged disk.
 */
#include "app/core/state.h"
#include "support/test_env.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

using project_state::Json;
using project_state::load_state;
using project_state::save_state;

namespace {

// Lists the keys in the order in which the object holds them, so comparing two lists also checks
// the member order.
QStringList keys_of(const Json& object) {
    QStringList keys;
    for (const auto& item : object.items()) keys << QString::fromStdString(item.key());
    return keys;
}

// Checks for an object as made for a project without usable state. A failed check returns from
// this helper only, so the calling test goes on, though it is already marked as failed.
void check_fresh(const Json& state) {
    QVERIFY(state.is_object());
    // This has to come before the lookups below: they read a const object, where looking up a
    // missing key is undefined. On a mismatch QCOMPARE returns first.
    QCOMPARE(keys_of(state), (QStringList{"created", "files", "last_run"}));
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{6})?$"));
    const QString created = json_text::to_qstring(state["created"]);
    QVERIFY2(iso.match(created).hasMatch(), qPrintable(created));
    // The pattern alone would accept a fraction of six zeros. A time on a whole second must be
    // written without any fraction.
    QVERIFY(!created.endsWith(QStringLiteral(".000000")));
    QVERIFY(state["files"].is_object() && state["files"].empty());
    QVERIFY(state["last_run"].is_null());
}

}  // namespace

class TestState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missing_file_gives_fresh_object_and_writes_nothing() {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("state.json"));
        check_fresh(load_state(path));
        QVERIFY(!QFileInfo::exists(path));
        // A path whose folder is a plain file is "not there" too.
        testenv::write_file(tmp.filePath(QStringLiteral("plain")), "x");
        check_fresh(load_state(tmp.filePath(QStringLiteral("plain/state.json"))));
    }

    void unreadable_file_gives_fresh_object_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("corrupt") << QByteArray("{\"created\": ");
        QTest::newRow("empty") << QByteArray();
        // What follows the mark is a complete object, so the mark by itself has to be enough for
        // the file to count as unreadable.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"created\": \"x\"}");
        QTest::newRow("invalid UTF-8") << QByteArray("{\"created\": \"\xFF\"}");
        // This row and the two below hold valid JSON, so parsing succeeds and only the check for
        // an object at the top level can turn them down.
        QTest::newRow("array at top level") << QByteArray("[1, 2]");
        QTest::newRow("text at top level") << QByteArray("\"state\"");
        QTest::newRow("null at top level") << QByteArray("null");
    }
    void unreadable_file_gives_fresh_object() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("state.json"));
        testenv::write_file(path, bytes);
        // The capture has to start before the load, as the next check wants a bad file to be
        // replaced without a message on stderr.
        testenv::StderrCapture err;
        const Json state = load_state(path);
        QCOMPARE(err.text(), QString());
        check_fresh(state);
        QCOMPARE(testenv::read_file(path), bytes);  // loading never writes

        save_state(path, state);  // the next save replaces the bad file
        QCOMPARE(load_state(path), state);
    }

    void stored_object_is_kept_as_it_is_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("after_save");
        // The expected bytes fix the layout: two blanks per level, an empty object kept as {}, no
        // line end after the last brace, and zeta still first.
        QTest::newRow("further members keep their places")
            << QByteArray("{\"zeta\": 1, \"created\": \"2025-03-01T14:05:09\", \"files\": {}, \"extra\": [true], "
                          "\"last_run\": null}")
            << QByteArray("{\n  \"zeta\": 1,\n  \"created\": \"2025-03-01T14:05:09\",\n  \"files\": {},\n"
                          "  \"extra\": [\n    true\n  ],\n  \"last_run\": null,\n  \"run\": {\n"
                          "    \"status\": \"ok\",\n    \"stage\": \"done\",\n    \"error\": \"\"\n  }\n}");
        // Loading must not fill in files and last_run here. Only a wholly unusable file is
        // replaced by the fresh object.
        QTest::newRow("missing members stay missing")
            << QByteArray("{\"created\": \"2025-03-01T14:05:09.120034\"}")
            << QByteArray("{\n  \"created\": \"2025-03-01T14:05:09.120034\",\n  \"run\": {\n"
                          "    \"status\": \"ok\",\n    \"stage\": \"done\",\n    \"error\": \"\"\n  }\n}");
    }
    void stored_object_is_kept_as_it_is() {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, after_save);
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("state.json"));
        testenv::write_file(path, stored);
        Json state = load_state(path);
        QCOMPARE(state, Json::parse(stored.toStdString()));
        QCOMPARE(keys_of(state), keys_of(Json::parse(stored.toStdString())));
        // A new key goes to the end of the object, which is why run comes last in the expected
        // bytes of both rows.
        state["run"] = Json{{"status", "ok"}, {"stage", "done"}, {"error", ""}};
        save_state(path, state);
        QCOMPARE(testenv::read_file(path), after_save);
    }

    void layout_and_escapes() {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("state.json"));
        Json state = Json::object();
        state["created"] = "2025-03-01T14:05:09";
        state["files"] = Json::object();
        state["last_run"] = nullptr;
        const QString error = QStringLiteral("caf\u00e9 ") + QString::fromUcs4(U"\U0001F600");
        state["run"] = Json{{"status", "failed"}, {"stage", "crop"}, {"error", error.toStdString()}};
        save_state(path, state);
        const QByteArray expected =
            "{\n  \"created\": \"2025-03-01T14:05:09\",\n  \"files\": {},\n  \"last_run\": null,\n"
            "  \"run\": {\n    \"status\": \"failed\",\n    \"stage\": \"crop\",\n"
            "    \"error\": \"caf\\u00e9 \\ud83d\\ude00\"\n  }\n}";
        QCOMPARE(testenv::read_file(path), expected);
        QCOMPARE(json_text::to_qstring(load_state(path)["run"]["error"]), error);

        save_state(path, load_state(path));  // same object, same bytes
        QCOMPARE(testenv::read_file(path), expected);
        // Nothing but the state file is left in the folder.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("state.json")});
    }

    // Saving must not create the folder again, so a project deleted meanwhile stays deleted. The
    // exception is caught by hand because its text has to name the file too.
    void save_into_deleted_root_fails_and_creates_nothing() {
        QTemporaryDir tmp;
        const QString root = tmp.filePath(QStringLiteral("job"));
        bool threw = false;
        try {
            save_state(root + QStringLiteral("/state.json"), project_state::new_state());
        } catch (const std::exception& e) {
            threw = true;
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("state.json")), e.what());
        }
        QVERIFY(threw);
        QVERIFY(!QFileInfo::exists(root));
    }

    void failed_save_keeps_the_old_file_whole() {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("state.json"));
        save_state(path, project_state::new_state());
        const QByteArray before = testenv::read_file(path);
        Json bad = load_state(path);
        bad["run"] = Json{{"status", std::string("\xFF\xFE")}};  // not valid UTF-8: cannot be written
        // The JSON value accepts the bad bytes when they are assigned, and the error comes only
        // when it is turned into text. The old file must still be complete after that.
        QVERIFY_THROWS_EXCEPTION(std::exception, save_state(path, bad));
        QCOMPARE(testenv::read_file(path), before);
    }
};

MOREL_TEST_MAIN(TestState)
#include "test_state.moc"
