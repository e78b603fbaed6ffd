/*
 * Checks that an Error gives its text, path and cause consistently however it was built, and that
 * Result and Status carry either success or such an Error.
 */
#include "app/platform/error.h"

#include <QTest>

class TestError : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void text_names_the_file_data() {
        QTest::addColumn<QByteArray>("path");  // the system's bytes
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("/photos/a.jpg") << "not a regular file"
                               << "/photos/a.jpg: not a regular file";
        QTest::newRow("non-ASCII") << QByteArray("/fotos/M\xc3\xbcnze \xe6\x9d\xb1.jpg") << "Is a directory"
                                   << QString::fromUtf8("/fotos/M\xc3\xbcnze \xe6\x9d\xb1.jpg: Is a directory");
        // The byte 0xE9 followed by '.' is no valid UTF-8, so the text shows it as the four
        // characters \xe9 and the name stays recognisable.
        QTest::newRow("invalid UTF-8") << QByteArray("/fotos/caf\xe9.jpg") << "No space left on device"
                                       << "/fotos/caf\\xe9.jpg: No space left on device";
        QTest::newRow("colon in the name") << QByteArray("/a: b.png") << "damaged" << "/a: b.png: damaged";
        // Without a path the text is the bare cause, with no leading colon.
        QTest::newRow("no file") << QByteArray() << "out of memory" << "out of memory";
    }
    void text_names_the_file() {
        QFETCH(QByteArray, path);
        QFETCH(QString, cause);
        QFETCH(QString, text);
        const platform::Error native = platform::Error::of_native(path, cause);
        QCOMPARE(native.text(), text);
        QCOMPARE(native.cause(), cause);
        // path() decodes plainly, so an invalid byte becomes a replacement character here, whereas
        // text() escapes it. The round trip below therefore leaves out the invalid row.
        QCOMPARE(native.path(), QString::fromUtf8(path));
        // A path already decoded reads the same where it is valid text.
        if (QString::fromUtf8(path).toUtf8() == path) {
            const platform::Error decoded(QString::fromUtf8(path), cause);
            QCOMPARE(decoded.text(), text);
            QCOMPARE(decoded, native);
        }
    }

    void worded_text_is_kept() {
        // The given text is used as it stands and not rebuilt from path and cause; with the text
        // alone, the cause is that same text.
        const auto e = platform::Error::worded("No such file or directory: '/a.jpg'", "/a.jpg", "No such file");
        QCOMPARE(e.text(), QString("No such file or directory: '/a.jpg'"));
        QCOMPARE(e.path(), QString("/a.jpg"));
        QCOMPARE(e.cause(), QString("No such file"));
        QCOMPARE(platform::Error::worded("gone").cause(), QString("gone"));
    }

    void result_holds_a_value_or_an_error() {
        platform::Result<int> good = 7;
        QVERIFY(good.ok());
        QCOMPARE(good.value(), 7);
        platform::Result<int> bad = platform::Error("/x.jpg", "damaged");
        QVERIFY(!bad);
        QCOMPARE(bad.error().text(), QString("/x.jpg: damaged"));
        QCOMPARE(bad.value_or(3), 3);
        // A Status made without an argument means success and has an empty text.
        platform::Status done;
        QVERIFY(done.ok());
        QVERIFY(done.text().isEmpty());
        platform::Status failed = platform::Error("/x.jpg", "damaged");
        QCOMPARE(failed.text(), QString("/x.jpg: damaged"));
    }
};

QTEST_GUILESS_MAIN(TestError)
#include "test_error.moc"
