/*
 * Fills a folder through raw system calls with valid and invalid UTF-8 names, lists it with
 * list_entry_kinds and compares the sorted entries with a table.
 */
#include "app/platform/dir_kinds.h"
#include "support/test_env.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestDirKinds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Entries are classified by their bytes, so a name that is not UTF-8
    // keeps its kind; its text is the escaped name and it is marked as one
    // no text path opens.
    void kinds_by_bytes() {
        QTemporaryDir dir;
        const QByteArray base = QFile::encodeName(dir.path());
        // The byte 0xFF never occurs in UTF-8, so this name cannot be made from a QString; the
        // plain system call takes the bytes as they are.
        QCOMPARE(::mkdir((base + "/caf\xFF").constData(), 0755), 0);
        QCOMPARE(::mkdir((base + "/plain").constData(), 0755), 0);
        const int fd = ::open((base + "/bad\xE9.jpg").constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // The target is relative to the link's own folder, so both links lead to the folder made
        // above. That gives kind Dir together with is_link true. The second link has a plain name,
        // which shows that decodable depends on the entry's own name and not on its target's.
        QCOMPARE(::symlink("caf\xFF", (base + "/ln\xFE").constData()), 0);
        QCOMPARE(::symlink("caf\xFF", (base + "/ln_ok").constData()), 0);

        std::vector<platform::KindEntry> entries;
        QVERIFY(platform::list_entry_kinds(dir.path(), entries));
        // The system returns entries in no fixed order; the table below is in the order of the
        // escaped names.
        std::sort(entries.begin(), entries.end(),
                  [](const platform::KindEntry& a, const platform::KindEntry& b) { return a.name < b.name; });
        struct Want {
            QString name;
            platform::EntryKind kind;
            bool is_link;
            bool decodable;
        };
        const std::vector<Want> want{
            {"bad\\xe9.jpg", platform::EntryKind::File, false, false},
            {"caf\\xff", platform::EntryKind::Dir, false, false},
            {"ln\\xfe", platform::EntryKind::Dir, true, false},
            {"ln_ok", platform::EntryKind::Dir, true, true},
            {"plain", platform::EntryKind::Dir, false, true},
        };
        // Has to come before the loop, which indexes entries by the table's length.
        QCOMPARE(entries.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            QCOMPARE(entries[i].name, want[i].name);
            QCOMPARE(entries[i].kind, want[i].kind);
            QCOMPARE(entries[i].is_link, want[i].is_link);
            QCOMPARE(entries[i].decodable, want[i].decodable);
        }
    }
};

MOREL_TEST_MAIN(TestDirKinds)
#include "test_dir_kinds.moc"
