/*
 * Checks how file names are split into stem and suffix, how raw name bytes become readable text,
 * and how a folder is searched for names that do not decode. The methods ending in _data fill
 * tables, and Qt Test runs the method of the same name without that ending once per row. Only the
 * last test touches the disk, and it needs a file system that accepts arbitrary bytes in names.
 */
#include "app/platform/file_names.h"
#include "support/test_env.h"

#include <QDir>

#include <fstream>

class TestFileNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void split_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("plain") << "photo.JPG" << "photo" << ".JPG";
        QTest::newRow("two dots") << "a.b.jpg" << "a.b" << ".jpg";
        // A dot in first place starts no suffix, and neither does a dot with nothing behind it.
        // The whole name is then the stem, so stem plus suffix gives the name back in every row.
        QTest::newRow("only an extension") << ".jpg" << ".jpg" << "";
        QTest::newRow("trailing dot") << "name." << "name." << "";
        QTest::newRow("none") << "README" << "README" << "";
    }
    void split() {
        QFETCH(QString, name);
        QFETCH(QString, stem);
        QFETCH(QString, suffix);
        QCOMPARE(platform::file_stem(name), stem);
        QCOMPARE(platform::file_suffix(name), suffix);
        QCOMPARE(platform::file_suffix_lower(name), suffix.toLower());
    }

    void escaped_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("latin-1 byte") << QByteArray("caf\xE9.jpg") << "caf\\xe9.jpg";
        QTest::newRow("valid UTF-8 kept") << QByteArray("caf\xC3\xA9.jpg") << QString::fromUtf8("caf\xC3\xA9.jpg");
        QTest::newRow("four-byte character kept") << QByteArray("\xF0\x9F\x98\x80") << QString::fromUcs4(U"\U0001F600");
        // Read loosely, C0 AF would decode to a slash (0x2F), but UTF-8 forbids longer spellings
        // than needed, so both bytes are escaped. The literal is split because "b" would otherwise
        // count as a hex digit.
        QTest::newRow("over-long slash") << QByteArray("a\xC0\xAF" "b") << "a\\xc0\\xafb";
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << "\\xed\\xa0\\x80";
        QTest::newRow("cut sequence at the end") << QByteArray("x\xE2\x82") << "x\\xe2\\x82";
        QTest::newRow("small hex padded") << QByteArray("\x80") << "\\x80";
        QTest::newRow("ascii") << QByteArray("plain.txt") << "plain.txt";
        // EF BF BD is a valid U+FFFD, the character decoders also put in for bad input, so finding
        // it in decoded text does not prove a name broken.
        QTest::newRow("replacement character kept") << QByteArray("a\xEF\xBF\xBD") << QString::fromUtf8("a\xEF\xBF\xBD");
        QTest::newRow("stray byte inside") << QByteArray("a\xFF" "b") << "a\\xffb";
        // E9 expects a continuation byte and C3 is none, so only E9 is escaped and decoding starts
        // again at C3.
        QTest::newRow("good after bad") << QByteArray("\xE9\xC3\xA9") << QString::fromUtf8("\\xe9\xC3\xA9");
        QTest::newRow("control byte kept as it is") << QByteArray("a\nb") << "a\nb";
    }
    void escaped() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(platform::escaped_file_name(bytes), text);
    }

    // Control characters escaped in the same spelling; other text untouched.
    void escaped_controls_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "a b.jpg" << "a b.jpg";
        QTest::newRow("line feed") << "b\nline.jpg" << "b\\x0aline.jpg";
        QTest::newRow("first and last C0") << QString(QChar(0)) + QChar(0x1F) << "\\x00\\x1f";
        QTest::newRow("delete and C1") << QString("x") + QChar(0x7F) + QChar(0x9F) << "x\\x7f\\x9f";
        QTest::newRow("non-ASCII kept") << QString::fromUtf8("caf\xC3\xA9\xC2\xA0.jpg") << QString::fromUtf8("caf\xC3\xA9\xC2\xA0.jpg");
    }
    void escaped_controls() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(platform::escaped_controls(text), shown);
    }

    void undecodable_names_are_found() {
        const QString dir = testenv::sandbox_root() + "/names";
        QDir(dir).removeRecursively();
        testenv::write_file(dir + "/good.jpg", "x");
        testenv::write_file(dir + "/sub/also_good.jpg", "x");
        // The stream opens raw bytes that a QString could not carry, and it creates no folders, so
        // "sub" must already exist from the write above.
        for (const char* raw : {"/bad\xE9.jpg", "/sub/deep\xFF.png"}) {
            std::ofstream out((QFile::encodeName(dir) + raw).toStdString());
            out << "x";
        }
        QCOMPARE(platform::undecodable_names(dir, false), QStringList{"bad\\xe9.jpg"});
        QCOMPARE(platform::undecodable_names(dir, true), (QStringList{"bad\\xe9.jpg", "sub/deep\\xff.png"}));
        QCOMPARE(platform::undecodable_names(dir + "/missing", true), QStringList{});
    }
};

MOREL_TEST_MAIN(TestFileNames)
#include "test_file_names.moc"
