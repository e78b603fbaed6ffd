// The directory reader: what a listing holds, how types and links are told,
// names that are not UTF-8, and the failure kinds.
#include "app/platform/dir_reader.h"
#include "app/platform/file_names.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using platform::DirListEntry;
using platform::FsStatus;

class TestDirReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The listing tells a link from the folder it leads to, so is_dir is false for link_to_folder,
    // while stat follows the link and reports the folder's own size.
    void listing_kinds_and_raw_names() {
        QTemporaryDir dir;
        testenv::write_file(dir.filePath("file.txt"), "abc");
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QVERIFY(QFile::link(dir.filePath("folder"), dir.filePath("link_to_folder")));
        const QByteArray root = QFile::encodeName(dir.path());
        const platform::DirReader& reader = platform::system_dir_reader();
        const auto listed = reader.list(root);
        QCOMPARE(listed.status(), FsStatus::Ok);
        std::vector<DirListEntry> entries = listed.value();
        // A listing comes in whatever order the file system gives, so it is sorted before entries
        // are checked by index.
        std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
        QCOMPARE(entries.size(), size_t(3));
        QCOMPARE(entries[0].name, QByteArray("file.txt"));
        QVERIFY(!entries[0].is_dir);
        QCOMPARE(entries[1].name, QByteArray("folder"));
        QVERIFY(entries[1].is_dir);
        QCOMPARE(entries[2].name, QByteArray("link_to_folder"));
        QVERIFY(!entries[2].is_dir);

        platform::EntryStat st = reader.stat(root + "/file.txt").value();
        QCOMPARE(st.size, 3);
        // Compared in whole seconds, the unit of EntryStat's time.
        QCOMPARE(st.modified, QFileInfo(dir.filePath("file.txt")).lastModified().toSecsSinceEpoch());
        QVERIFY(st.created > 0);
        st = reader.stat(root + "/link_to_folder").value();
        QCOMPARE(st.size, QFileInfo(dir.filePath("folder")).size());
    }

    // The sizes 1, 3 and 2 show which file each stat really read. A reader that kept hold of the
    // folder it listed before would still find the removed "1", or fail, after the folder is made
    // again under the same path.
    void stat_after_folder_replaced() {
        QTemporaryDir dir;
        const QString a = dir.filePath("a");
        testenv::write_file(a + "/f", "1");
        testenv::write_file(dir.filePath("b/g"), "22");
        const platform::DirReader& reader = platform::system_dir_reader();
        QVERIFY(reader.list(QFile::encodeName(a)).ok());
        QCOMPARE(reader.stat(QFile::encodeName(a + "/f")).value().size, 1);
        // The folder is replaced; listing the new one reads the new entries.
        QVERIFY(QDir(a).removeRecursively());
        // Same path, but a new folder and a new file: only a reader that looks the path up again
        // sees 3 bytes.
        testenv::write_file(a + "/f", "333");
        QVERIFY(reader.list(QFile::encodeName(a)).ok());
        QCOMPARE(reader.stat(QFile::encodeName(a + "/f")).value().size, 3);
        // An entry of a folder other than the one listed last.
        QCOMPARE(reader.stat(QFile::encodeName(dir.filePath("b/g"))).value().size, 2);
    }

    void failures_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("cause");
        // The causes are the system's own English error texts, so these rows depend on the
        // platform's wording.
        QTest::newRow("list a missing folder") << "list_missing" << "No such file or directory";
        QTest::newRow("list a file") << "list_file" << "Not a directory";
        QTest::newRow("stat a dangling link") << "stat_dangling" << "No such file or directory";
    }
    void failures() {
        QFETCH(QString, what);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        testenv::write_file(dir.filePath("plain"), "x");
        QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
        const QByteArray root = QFile::encodeName(dir.path());
        const platform::DirReader& reader = platform::system_dir_reader();
        QByteArray path;
        FsStatus status = FsStatus::Ok;
        platform::Error error;
        // Generic because list and stat return different result types. A failed QVERIFY leaves
        // only the lambda; status then keeps its initial Ok, and the comparison with Missing below
        // fails as well.
        const auto take = [&](const auto& result) {
            QVERIFY(!result.ok());
            status = result.status();
            error = result.error();
        };
        if (what == "list_missing") {
            path = root + "/missing";
            take(reader.list(path));
        } else if (what == "list_file") {
            path = root + "/plain";
            take(reader.list(path));
        } else {
            // stat follows the link, so the missing target is the failure although the link itself
            // exists.
            path = root + "/dangling";
            take(reader.stat(path));
        }
        // All three rows share this status, even the file listed as a folder; only the cause text
        // tells them apart.
        QCOMPARE(status, FsStatus::Missing);
        // The reader words its errors with the cause first and the path in quotes, unlike the
        // "path: cause" form an Error builds by itself. The cause and path checks below show that
        // both parts can still be had singly.
        QCOMPARE(error.text(), cause + ": '" + QString::fromUtf8(path) + "'");
        QCOMPARE(error.cause(), cause);
        QCOMPARE(error.path(), QString::fromUtf8(path));
    }

    void lstat_reads_the_link_itself() {
        QTemporaryDir dir;
        testenv::write_file(dir.filePath("data"), "0123456789");
        QVERIFY(QFile::link("nowhere", dir.filePath("dangling")));
        // Linked by a relative name on purpose: a link's size is the length of the text it stores,
        // so "data" gives 4, while stat follows it to the 10 digits.
        QVERIFY(QFile::link("data", dir.filePath("good")));
        const platform::DirReader& reader = platform::system_dir_reader();
        QCOMPARE(reader.lstat(QFile::encodeName(dir.filePath("dangling"))).value().size,
                 qint64(7));  // the link's own text, "nowhere"
        QCOMPARE(reader.lstat(QFile::encodeName(dir.filePath("good"))).value().size, qint64(4));
        QCOMPARE(reader.stat(QFile::encodeName(dir.filePath("good"))).value().size, qint64(10));
        // Unlike the dangling link above, nothing has this name, so lstat fails too.
        QCOMPARE(reader.lstat(QFile::encodeName(dir.filePath("gone"))).status(), FsStatus::Missing);
    }

    void non_utf8_name_is_listed_and_readable() {
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        const QByteArray odd = "caf\xe9.txt";
        // Made through the reader's own byte paths: Qt's file names are UTF-8 text.
        QFile f;
        // AutoCloseHandle hands the FILE over to the QFile, so the close below also closes it and
        // writes out the two bytes; without that the size read back could still be 0.
        QVERIFY(f.open(fopen((root + '/' + odd).constData(), "w"), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        f.write("12");
        f.close();
        const std::vector<DirListEntry> entries = platform::system_dir_reader().list(root).value();
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(entries[0].name, odd);
        // The raw name is joined to the raw folder path. Going through a QString would replace the
        // byte 0xE9 and name a file that does not exist.
        QCOMPARE(platform::system_dir_reader().stat(root + '/' + entries[0].name).value().size, 2);
        QCOMPARE(platform::escaped_file_name(entries[0].name), QString("caf\\xe9.txt"));
    }
};

MOREL_TEST_MAIN(TestDirReader)
#include "test_dir_reader.moc"
