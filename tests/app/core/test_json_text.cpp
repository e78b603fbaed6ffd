/*
 * Checks how JSON text is written and read: the exact bytes dump produces, and which inputs parse
 * accepts or refuses with an error text. The table-driven tests take their rows from the function
 * of the same name ending in _data, which Qt Test runs first. Two plain tests cover the message
 * for deep nesting and invalid UTF-8 on output. The tests share no state, so their order does not
 * matter.
 */
#include "app/core/json_text.h"
#include "support/test_env.h"

using json_text::Json;

class TestJsonText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dump_layout() {
        QFETCH(QString, json);
        QFETCH(bool, ascii);
        QFETCH(QByteArray, expected);
        // The value comes from the library's own parser, so these rows test dump alone, without
        // the depth and top-level checks of json_text::parse.
        const Json value = Json::parse(json.toStdString());
        QCOMPARE(json_text::dump(value, ascii), expected);
    }
    void dump_layout_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ascii");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty array") << "[]" << false << QByteArray("[]");
        QTest::newRow("empty object") << "{}" << true << QByteArray("{}");
        QTest::newRow("key order kept") << "{\"b\":1,\"a\":[true,null,{}]}" << false
                                        << QByteArray("{\n  \"b\": 1,\n  \"a\": [\n    true,\n    null,\n    {}\n  ]\n}");
        // The characters are U+00E9 and U+1F600. The second lies above U+FFFF, so its escape takes
        // a surrogate pair, d83d and de00.
        QTest::newRow("non-ascii escaped lower hex") << QString::fromUtf8("[\"\xC3\xA9\xF0\x9F\x98\x80\"]") << true
                                                     << QByteArray("[\n  \"\\u00e9\\ud83d\\ude00\"\n]");
        QTest::newRow("non-ascii kept") << QString::fromUtf8("[\"\xC3\xA9\"]") << false
                                        << QByteArray("[\n  \"\xC3\xA9\"\n]");
        QTest::newRow("backslash and quote") << "[\"C:\\\\a\\\"b\"]" << false << QByteArray("[\n  \"C:\\\\a\\\"b\"\n]");
    }

    void parse_rejects_unreadable_text() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expect);
        QFETCH(bool, ok);
        const auto value = json_text::parse(bytes, static_cast<json_text::Expect>(expect));
        QCOMPARE(value.ok(), ok);
        if (!ok) QVERIFY(!value.error().text().isEmpty());
    }
    void parse_rejects_unreadable_text_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expect");
        QTest::addColumn<bool>("ok");
        const int any = int(json_text::Expect::Any), obj = int(json_text::Expect::Object),
                  arr = int(json_text::Expect::Array);
        QTest::newRow("object ok") << QByteArray("{\"a\": 1}") << obj << true;
        QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF{}") << any << false;
        // 0xC3 opens a two-byte sequence, but 0x28 is a plain bracket and not a continuation byte.
        QTest::newRow("invalid utf-8 in string") << QByteArray("[\"\xC3\x28\"]") << any << false;
        QTest::newRow("wrong top level object") << QByteArray("[]") << obj << false;
        QTest::newRow("wrong top level array") << QByteArray("{}") << arr << false;
        QTest::newRow("empty") << QByteArray() << any << false;
        QTest::newRow("trailing garbage") << QByteArray("{} x") << any << false;
        // The outer object counts as the first level and the arrays add levels - 1, so nested(3)
        // gives {"pairs": [[]]}, three levels deep.
        const auto nested = [](int levels) {
            return QByteArray("{\"pairs\": ") + QByteArray(levels - 1, '[') + QByteArray(levels - 1, ']') + '}';
        };
        QTest::newRow("nested as deep as allowed") << nested(json_text::kMaxDepth) << obj << true;
        QTest::newRow("nested one level too deep") << nested(json_text::kMaxDepth + 1) << obj << false;
        QTest::newRow("nested 100,000 levels") << nested(100'000) << obj << false;
        // The 1000 brackets are far over the limit, so the row passes only if string contents are
        // left out of the depth. The escaped quote does not end the string, so the braces after it
        // are contents too.
        QTest::newRow("brackets inside strings do not nest")
            << QByteArray("{\"a\": \"") + QByteArray(1000, '[') + QByteArray("\\\"{{\"}") << obj << true;
    }

    // A document nested past the limit is refused for its depth, before
    // anything deep is built (copying one recurses once per level).
    void parse_names_the_depth() {
        const QByteArray deep = QByteArray(200'000, '[') + QByteArray(200'000, ']');
        const auto value = json_text::parse(deep, json_text::Expect::Any);
        QVERIFY(!value.ok());
        QCOMPARE(value.error().text(), QStringLiteral("nested deeper than 64 levels"));
    }

    void dump_refuses_invalid_utf8() {
        // The byte 0xff occurs nowhere in valid UTF-8. Building the value is accepted; the
        // exception comes from dump.
        Json bad = std::string("\xff");
        QVERIFY_THROWS_EXCEPTION(Json::exception, json_text::dump(bad, false));
    }
};

MOREL_TEST_MAIN(TestJsonText)
#include "test_json_text.moc"
