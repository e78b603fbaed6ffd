// The directory scan: walk order, the four sort keys with ties, hidden
// entries, extensions and their filter, links, unreadable folders, failures.
#include "support/fake_dir_reader.h"
#include "support/test_env.h"
#include "tools/dir_printer/dir_scan.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fstream>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

using dir_printer::DirEntryRow;
using dir_printer::scan_directory;
using testenv::FakeDirReader;

// Checks the directory scan from two sides: on real temporary folders where names, links and file
// details matter, and on a FakeDirReader where listing order, times and failures must be fixed.
// Many tests reduce the rows to relative paths and compare the whole list, so a missing, extra or
// misplaced row fails alike. A slot ending in _data fills a table, and Qt Test runs the slot it is
// named after once per table row. The declaration here lets an optional extension list travel as a
// column of such a table.
Q_DECLARE_METATYPE(std::optional<QStringList>)

namespace {

// Base time for fake entries. The sort tree adds 0 to 50 seconds to it, and only the resulting
// order matters.
constexpr qint64 T = 1700000000;

QStringList rel_paths(const std::vector<DirEntryRow>& rows) {
    QStringList out;
    for (const DirEntryRow& r : rows) out << r.rel_path;
    return out;
}

// A tree whose listing order is fixed: root lists q, a_b.txt, a.txt, a, Z.md, Q.
// "q" (file) and "Q" (folder) tie on every lower-cased key.
void fill_sort_tree(FakeDirReader& r) {
    // The values are chosen to collide: q and a.txt share a time, a.txt and Z.md share a size.
    // Changing one of them changes which rule the expected lists in sort_keys_data() exercise.
    r.add("q", false, 1, T + 10);
    r.add("a_b.txt", false, 0, T + 20);
    r.add("a.txt", false, 5, T + 10);
    r.add("a", true, 4096, T + 50);
    r.add("a/b.txt", false, 3, T + 30);
    r.add("Z.md", false, 5, T + 40);
    r.add("Q", true, 4096, T + 0);
}

// The real reader, but one folder may not be listed (tests run as root).
class DenyingReader : public platform::DirReader {
public:
    explicit DenyingReader(const QByteArray& denied) : _denied(denied) {}
    platform::FsResult<std::vector<platform::DirListEntry>> list(const QByteArray& dir) const override {
        // Compared byte for byte, so the denied folder must be spelled the way the scan asks for
        // it, below the canonical root. Only its listing is refused; its own details still come
        // from the real reader, which is why the folder keeps its row.
        if (dir == _denied)
            return {platform::FsStatus::PermissionDenied,
                    platform::Error::worded("Permission denied: '" + QString::fromUtf8(dir) + "'")};
        return DirReader::list(dir);
    }

private:
    QByteArray _denied;
};

void make_file(const QString& path, const QByteArray& bytes = "x") {
    testenv::write_file(path, bytes);
}

}  // namespace

class TestDirScan : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    // The fake readers are built on this path, and nothing is written below it. It is canonical
    // because the scan reports resolved paths, and the fake tree has to sit at the same place.
    QString root;  // canonical

private Q_SLOTS:
    void initTestCase() { root = QFileInfo(tmp.path()).canonicalFilePath(); }

    void sort_keys_data() {
        QTest::addColumn<QString>("sort_by");
        QTest::addColumn<bool>("desc");
        QTest::addColumn<QStringList>("expected");
        // Paths compare lower-cased, character by character: '.' comes before '/', and '/' before
        // '_', giving a.txt, a/b.txt, a_b.txt. A folder's contents therefore need not follow its
        // own row directly. Q precedes q because the type breaks the tie, although q is listed
        // first.
        QTest::newRow("rel_path asc: separator is a plain character, DIR before FILE")
            << "rel_path" << false << QStringList{"a", "a.txt", "a/b.txt", "a_b.txt", "Q", "q", "Z.md"};
        // An exact mirror of the ascending list. The type is part of this key, so q and Q are no
        // tie and swap as well.
        QTest::newRow("rel_path desc") << "rel_path" << true
                                       << QStringList{"Z.md", "q", "Q", "a_b.txt", "a/b.txt", "a.txt", "a"};
        // The entry a/b.txt sorts by its name b.txt, after a_b.txt. The type plays no part here,
        // so q stays ahead of Q as listed.
        QTest::newRow("name asc: tie keeps walk order")
            << "name" << false << QStringList{"a", "a.txt", "a_b.txt", "a/b.txt", "q", "Q", "Z.md"};
        // Everything turns round except q and Q: equal keys keep the walk order in both
        // directions.
        QTest::newRow("name desc: tie keeps walk order")
            << "name" << true << QStringList{"Z.md", "q", "Q", "a/b.txt", "a_b.txt", "a.txt", "a"};
        // Both a.txt and q carry T + 10. The lower-cased relative path settles it, so a.txt comes
        // first although q is listed before it.
        QTest::newRow("modified asc") << "modified" << false
                                      << QStringList{"Q", "a.txt", "q", "a_b.txt", "a/b.txt", "Z.md", "a"};
        // The second key reverses together with the time, so q now precedes a.txt.
        QTest::newRow("modified desc") << "modified" << true
                                       << QStringList{"a", "Z.md", "a/b.txt", "a_b.txt", "q", "a.txt", "Q"};
        // The 4096 given to the folders is ignored and they count as 0. That makes a, a_b.txt and
        // Q equal and sorted by path, followed by q with 1, a/b.txt with 3, and a.txt and Z.md
        // with 5 each.
        QTest::newRow("size asc: folders among empty files")
            << "size_bytes" << false << QStringList{"a", "a_b.txt", "Q", "q", "a/b.txt", "a.txt", "Z.md"};
        QTest::newRow("size desc") << "size_bytes" << true
                                   << QStringList{"Z.md", "a.txt", "a/b.txt", "q", "Q", "a_b.txt", "a"};
        // Key names are case-sensitive: "Name" is not "name" and falls back to rel_path instead of
        // failing. The order of Q and q shows which of the two sorts ran.
        QTest::newRow("unknown key sorts as rel_path")
            << "Name" << false << QStringList{"a", "a.txt", "a/b.txt", "a_b.txt", "Q", "q", "Z.md"};
    }
    void sort_keys() {
        QFETCH(QString, sort_by);
        QFETCH(bool, desc);
        QFETCH(QStringList, expected);
        FakeDirReader reader(QFile::encodeName(root));
        fill_sort_tree(reader);
        // The flags after the root are, in order: enter sub-folders, list folders, list files,
        // include hidden entries. The two sort arguments, the extension filter and the reader
        // follow.
        const auto rows = scan_directory(root, true, true, true, false, sort_by, desc, std::nullopt, reader);
        QCOMPARE(rel_paths(rows), expected);
    }

    void ties_follow_listing_order_data() {
        QTest::addColumn<bool>("desc");
        QTest::addColumn<bool>("upper_first");
        for (bool desc : {false, true})
            for (bool upper_first : {false, true})
                QTest::addRow("%s, %s listed first", desc ? "desc" : "asc", upper_first ? "A.txt" : "a.txt")
                    << desc << upper_first;
    }
    void ties_follow_listing_order() {
        QFETCH(bool, desc);
        QFETCH(bool, upper_first);
        FakeDirReader reader(QFile::encodeName(root));
        const QByteArray first = upper_first ? "A.txt" : "a.txt";
        const QByteArray second = upper_first ? "a.txt" : "A.txt";
        reader.add(first, false, 1, T);
        reader.add(second, false, 1, T);
        for (const char* key : {"rel_path", "name", "modified", "size_bytes"}) {
            const auto rows = scan_directory(root, true, true, true, false, key, desc, std::nullopt, reader);
            // Both names lower-case to a.txt and agree in type, size and time, so no part of any
            // key separates them. A descending sort made by reversing the finished ascending list
            // would swap them and fail here.
            QCOMPARE(rel_paths(rows), (QStringList{first, second}));
        }
    }

    void folder_and_file_tie_in_walk_order() {
        // Under size_bytes a folder counts as 0; D and d tie, so listing order decides.
        FakeDirReader reader(QFile::encodeName(root));
        reader.add("D", true);
        reader.add("D/x", false);
        reader.add("D/E", true);
        reader.add("D/E/y", false);
        reader.add("d", false);
        const auto rows = scan_directory(root, true, true, true, false, "size_bytes", false, std::nullopt, reader);
        // With every size at 0 the lower-cased relative path orders the rest: d, d, d/e, d/e/y,
        // d/x. The file d thus comes between the folder D and its contents.
        QCOMPARE(rel_paths(rows), (QStringList{"D", "d", "D/E", "D/E/y", "D/x"}));
    }

    void options_data() {
        QTest::addColumn<bool>("subfolders");
        QTest::addColumn<bool>("folders");
        QTest::addColumn<bool>("files");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<std::optional<QStringList>>("exts");
        QTest::addColumn<QStringList>("expected");
        // An optional without a value means no filter at all; the blank filter further down must
        // give the same rows.
        const auto none = std::optional<QStringList>();
        QTest::newRow("defaults hide dot entries")
            << true << true << true << false << none
            << QStringList{"archive.tar.gz", "photo.JPG", "README", "sub", "sub/deep.png", "sub/x.txt"};
        // Hidden folders are both listed and entered. Since '/' sorts before 'i', .git/config
        // comes ahead of .gitignore.
        QTest::newRow("hidden included, .git entered")
            << true << true << true << true << none
            << QStringList{".env", ".git", ".git/config", ".gitignore", "archive.tar.gz", "photo.JPG", "README",
                           "sub", "sub/deep.png", "sub/x.txt"};
        QTest::newRow("no sub-folders") << false << true << true << false << none
                                        << QStringList{"archive.tar.gz", "photo.JPG", "README", "sub"};
        // Leaving out folder rows does not stop the walk: sub is still entered and its files are
        // listed.
        QTest::newRow("files only at every depth")
            << true << false << true << false << none
            << QStringList{"archive.tar.gz", "photo.JPG", "README", "sub/deep.png", "sub/x.txt"};
        QTest::newRow("folders only") << true << true << false << false << none << QStringList{"sub"};
        // Spaces, the leading dot and letter case are dropped on the filter's side, and case on
        // the file's side. The filter applies to files only, so sub keeps its row.
        QTest::newRow("filter .JPG and ' png ', folders still listed")
            << true << true << true << false << std::optional<QStringList>(QStringList{".JPG", " png "})
            << QStringList{"photo.JPG", "sub", "sub/deep.png"};
        QTest::newRow("blank filter lists every file")
            << true << true << true << false << std::optional<QStringList>(QStringList{"", "  "})
            << QStringList{"archive.tar.gz", "photo.JPG", "README", "sub", "sub/deep.png", "sub/x.txt"};
        // A file's extension is only what follows its last dot, so archive.tar.gz counts as gz and
        // this filter matches no file. The folder still passes.
        QTest::newRow("tar.gz matches nothing")
            << true << true << true << false << std::optional<QStringList>(QStringList{"tar.gz"})
            << QStringList{"sub"};
    }
    void options() {
        QFETCH(bool, subfolders);
        QFETCH(bool, folders);
        QFETCH(bool, files);
        QFETCH(bool, hidden);
        QFETCH(std::optional<QStringList>, exts);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        for (const char* f : {"photo.JPG", "archive.tar.gz", "README", ".env", ".gitignore", ".git/config",
                              "sub/x.txt", "sub/deep.png"})
            make_file(dir.filePath(f));
        const auto rows = scan_directory(dir.path(), subfolders, folders, files, hidden, "rel_path", false, exts);
        QCOMPARE(rel_paths(rows), expected);
    }

    void row_fields() {
        QTemporaryDir dir;
        make_file(dir.filePath("sub/Photo.JPG"), "12345");
        make_file(dir.filePath("archive.tar.gz"));
        make_file(dir.filePath(".hidden"));
        make_file(dir.filePath("ends."));
        const QString canon = QFileInfo(dir.path()).canonicalFilePath();
        const auto rows = scan_directory(dir.path(), true, true, true, true);
        // The positions in this list are the indexes used below, so a new file in this tree shifts
        // them.
        QCOMPARE(rel_paths(rows), (QStringList{".hidden", "archive.tar.gz", "ends.", "sub", "sub/Photo.JPG"}));
        // The dot that starts a hidden name does not begin an extension.
        QCOMPARE(rows[0].extension, QString());
        QCOMPARE(rows[1].extension, QString("gz"));
        // A name ending in a dot has an empty extension.
        QCOMPARE(rows[2].extension, QString());
        const DirEntryRow& sub = rows[3];
        QCOMPARE(sub.type, QString("DIR"));
        // Folders report 0, whatever size the file system gives them.
        QCOMPARE(sub.size_bytes, 0);
        QCOMPARE(sub.extension, QString());
        const DirEntryRow& photo = rows[4];
        QCOMPARE(photo.type, QString("FILE"));
        QCOMPARE(photo.name, QString("Photo.JPG"));
        // The full path starts from the canonical root, not from the path handed to the scan.
        QCOMPARE(photo.full_path, canon + "/sub/Photo.JPG");
        QCOMPARE(photo.extension, QString("jpg"));
        QCOMPARE(photo.size_bytes, 5);
        const QDateTime mtime = QFileInfo(dir.filePath("sub/Photo.JPG")).lastModified();
        QCOMPARE(photo.modified, mtime.toString("yyyy-MM-dd HH:mm:ss"));
        // The creation time is not known to the test, so only the length of its text is checked:
        // 10 for the date, a space and 8 for the time make 19.
        QCOMPARE(photo.created.size(), 19);

        const auto maps = dir_printer::rows_to_dicts(rows);
        QCOMPARE(maps.size(), 5);
        // The keys must come in this column order, which is not alphabetical; a map that sorts its
        // keys would fail.
        QCOMPARE(maps[4].keys(), (QStringList{"type", "name", "rel_path", "full_path", "extension", "size_bytes",
                                              "created", "modified"}));
        // Sizes have to stay 64-bit integers in the map, so that large files are not cut short.
        QCOMPARE(maps[4].value(u"size_bytes").typeId(), QMetaType::LongLong);
        QCOMPARE(maps[4].value(u"size_bytes").toLongLong(), 5);
        QCOMPARE(maps[4].value(u"rel_path").toString(), QString("sub/Photo.JPG"));
    }

    // A name is listed by its codes where it holds bytes that are not UTF-8
    // or control characters, so every row stays one line in the table and
    // in each export; other names are listed as they are.
    void names_with_controls_or_bad_bytes_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("extension");
        // The single newline byte becomes four visible characters, a backslash followed by x0a.
        // The extension is still found behind the last dot.
        QTest::newRow("newline") << QByteArray("line\nbreak.jpg") << "line\\x0abreak.jpg" << "jpg";
        QTest::newRow("carriage_return") << QByteArray("a\rb.png") << "a\\x0db.png" << "png";
        QTest::newRow("tab") << QByteArray("a\tb.txt") << "a\\x09b.txt" << "txt";
        QTest::newRow("escape") << QByteArray("esc\x1b[2K.jpg") << "esc\\x1b[2K.jpg" << "jpg";
        // The byte e9 opens a longer UTF-8 sequence, but a dot follows it, so it is not valid and
        // is shown by its code.
        QTest::newRow("not_utf8") << QByteArray("caf\xe9.jpg") << "caf\\xe9.jpg" << "jpg";
        // Valid multi-byte characters stay as they are; only controls and undecodable bytes are
        // replaced.
        QTest::newRow("non_ascii_kept") << QByteArray("caf\xc3\xa9 \xe2\x98\x95.jpg") << QString::fromUtf8("caf\u00e9 \u2615.jpg")
                                        << "jpg";
    }
    void names_with_controls_or_bad_bytes() {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QFETCH(QString, extension);
        QTemporaryDir dir;
        const QString canon = QFileInfo(dir.path()).canonicalFilePath();
        QVERIFY(QDir(canon).mkdir("sub"));
        // The path is joined as bytes because a name such as caf\xe9.jpg would not survive a trip
        // through QString.
        const QByteArray path = QFile::encodeName(canon) + "/sub/" + name;
        // The stream is a temporary, closed at the end of this statement, so its one byte is on
        // disk before the scan reads the size.
        QVERIFY(std::ofstream(path.constData()).put('x'));
        const auto rows = scan_directory(canon);
        // Row 0 is the folder sub and row 1 the file under test.
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[1].name, shown);
        QCOMPARE(rows[1].rel_path, "sub/" + shown);
        QCOMPARE(rows[1].full_path, canon + "/sub/" + shown);
        QCOMPARE(rows[1].extension, extension);
        QCOMPARE(rows[1].size_bytes, 1);
    }

    void root_through_a_link_and_tilde() {
        QTemporaryDir dir;
        make_file(dir.filePath("real/f.txt"));
        QVERIFY(QFile::link(dir.filePath("real"), dir.filePath("alias")));
        const auto rows = scan_directory(dir.filePath("alias"));
        QCOMPARE(rows.size(), size_t(1));
        // A link given as the root is followed and the rows name its real folder, unlike links met
        // during the walk.
        QCOMPARE(rows[0].full_path, QFileInfo(dir.filePath("real")).canonicalFilePath() + "/f.txt");

        // HOME points into the sandbox that MOREL_TEST_MAIN sets up, so this does not write to the
        // user's own home.
        make_file(QDir::homePath() + "/tilde_root/t.txt");
        const auto home_rows = scan_directory("~/tilde_root");
        QCOMPARE(rel_paths(home_rows), QStringList{"t.txt"});
    }

    void links_are_files_never_entered() {
        QTemporaryDir dir;
        make_file(dir.filePath("target/inner.txt"), "abc");
        make_file(dir.filePath("data.bin"), "0123456789");
        QVERIFY(QFile::link(dir.filePath("target"), dir.filePath("to_dir")));
        QVERIFY(QFile::link(dir.filePath("data.bin"), dir.filePath("to_file.lnk")));
        const auto rows = scan_directory(dir.path());
        // The file inner.txt appears once, under target; to_dir leads to the same folder but has
        // no rows below it.
        QCOMPARE(rel_paths(rows), (QStringList{"data.bin", "target", "target/inner.txt", "to_dir", "to_file.lnk"}));
        QCOMPARE(rows[3].type, QString("FILE"));
        // While its target exists, a link reports the target's size; below, to_file.lnk likewise
        // shows the 10 bytes of data.bin.
        QCOMPARE(rows[3].size_bytes, QFileInfo(dir.filePath("target")).size());
        QCOMPARE(rows[4].type, QString("FILE"));
        QCOMPARE(rows[4].size_bytes, 10);
        // The extension comes from the link's own name, not from data.bin.
        QCOMPARE(rows[4].extension, QString("lnk"));
    }

    void failures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message_start");
        QTest::newRow("root is a file") << "file_root" << "Root is not a folder: ";
        QTest::newRow("root missing") << "missing_root" << "Root is not a folder: ";
    }
    void failures() {
        QFETCH(QString, kind);
        QFETCH(QString, message_start);
        QTemporaryDir dir;
        const QString canon = QFileInfo(dir.path()).canonicalFilePath();
        QString scan_root = dir.path();
        // The path the message has to contain, in its resolved form and not as it was passed in.
        QString named = canon;
        if (kind == "file_root") {
            make_file(dir.filePath("plain.txt"));
            scan_root = dir.filePath("plain.txt");
            named = canon + "/plain.txt";
        } else {
            // The folder "nothing" does not exist, so the message can show canon/missing only if
            // the ".." is removed from the text of the path.
            scan_root = dir.filePath("nothing/../missing");
            named = canon + "/missing";
        }
        try {
            scan_directory(scan_root);
            QFAIL("no error");
        } catch (const std::exception& e) {
            const QString msg = QString::fromUtf8(e.what());
            QVERIFY2(msg.startsWith(message_start), qPrintable(msg));
            QVERIFY2(msg.contains(named), qPrintable(msg));
            // The catch takes any standard exception so that the wording is checked first; the
            // type must still be invalid_argument, which sets a bad root apart from a failed
            // listing.
            QVERIFY(dynamic_cast<const std::invalid_argument*>(&e) != nullptr);
        }
    }

    void dangling_link_and_unreadable_folder_list_everything_else() {
        QTemporaryDir dir;
        const QString canon = QFileInfo(dir.path()).canonicalFilePath();
        make_file(dir.filePath("a.txt"), "abc");
        make_file(dir.filePath("locked/hidden_away.txt"));
        make_file(dir.filePath("sub/inner.txt"));
        // The target is relative and missing. Its text is 16 characters long, and that length is
        // the size expected for this row below.
        QVERIFY(QFile::link("nowhere/gone.ttf", dir.filePath("sub/broken.ttf")));
        // A link that points to itself: the system reports a loop, not a missing file.
        QVERIFY(::symlink("self.lnk", QFile::encodeName(dir.filePath("sub/self.lnk")).constData()) == 0);
        make_file(dir.filePath("z.txt"));
        // A reader that refuses is used instead of file permissions, since root can list a folder
        // whatever its mode. The row for locked remains while hidden_away.txt is absent.
        DenyingReader reader(QFile::encodeName(canon + "/locked"));
        const auto rows = scan_directory(canon, true, true, true, false, "rel_path", false, std::nullopt, reader);
        QCOMPARE(rel_paths(rows), (QStringList{"a.txt", "locked", "sub", "sub/broken.ttf", "sub/inner.txt",
                                               "sub/self.lnk", "z.txt"}));
        // A link that cannot be followed reports its own size, the length of its target text: 8
        // for self.lnk.
        QCOMPARE(rows[5].size_bytes, qint64(QByteArray("self.lnk").size()));
        const DirEntryRow& link = rows[3];
        QCOMPARE(link.type, QString("FILE"));
        QCOMPARE(link.extension, QString("ttf"));
        QCOMPARE(link.size_bytes, qint64(QByteArray("nowhere/gone.ttf").size()));
        struct stat st {};
        // Only lstat works here, as stat would follow the link and fail. The row must carry the
        // time of the link itself.
        QCOMPARE(::lstat(QFile::encodeName(dir.filePath("sub/broken.ttf")).constData(), &st), 0);
        QCOMPARE(link.modified, dir_printer::_fmt_dt(double(st.st_mtime)));
    }

    void entries_removed_during_the_walk_are_left_out() {
        FakeDirReader reader(QFile::encodeName(root));
        reader.add("a.txt", false);
        reader.add("gone.txt", false);
        reader.add("gone_dir", true);
        reader.add("gone_dir/inner.txt", false);
        // A dangling link still exists as an entry and keeps its row, unlike gone.txt, which has
        // disappeared itself.
        reader.add("link.lnk", false, 12).dangling = true;
        reader.add("z.txt", false);
        // The name still appears in its parent's listing but is gone when the scan asks for its
        // details. The scan must skip it quietly and go on to z.txt.
        reader.remove_after_listing("gone.txt");
        reader.remove_after_listing("gone_dir");
        QCOMPARE(rel_paths(scan_directory(root, true, true, true, false, "rel_path", false, std::nullopt, reader)),
                 (QStringList{"a.txt", "link.lnk", "z.txt"}));
        // Without folder rows the vanished folder is met only by its listing.
        QCOMPARE(rel_paths(scan_directory(root, true, false, true, false, "rel_path", false, std::nullopt, reader)),
                 (QStringList{"a.txt", "link.lnk", "z.txt"}));

        // The empty name addresses the root. A vanished sub-folder is skipped, but a vanished root
        // must raise an error, or the result would look like an empty folder.
        reader.node("").removed = true;
        try {
            scan_directory(root, true, true, true, false, "rel_path", false, std::nullopt, reader);
            QFAIL("a root that cannot be listed must fail the scan");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(root), e.what());
        }
    }

    void unreadable_folders() {
        FakeDirReader reader(QFile::encodeName(root));
        reader.add("a", true);
        reader.add("a/in_a.txt", false);
        // A refused listing costs only the folder's contents: locked keeps its row and the walk
        // continues with m.
        reader.add("locked", true).list_status = platform::FsStatus::PermissionDenied;
        reader.add("locked/never.txt", false);
        reader.add("m", true);
        reader.add("m/1.txt", false);
        // Refused details for one entry end the listing of its folder. Here m/1.txt was already
        // taken and stays, while m/2.txt, m/3.txt and m/sub with its contents are left out; the
        // walk then resumes at z.txt.
        reader.add("m/2.txt", false).stat_status = platform::FsStatus::PermissionDenied;
        reader.add("m/3.txt", false);
        reader.add("m/sub", true);
        reader.add("m/sub/4.txt", false);
        reader.add("z.txt", false);
        const auto rows = scan_directory(root, true, true, true, false, "rel_path", false, std::nullopt, reader);
        QCOMPARE(rel_paths(rows), (QStringList{"a", "a/in_a.txt", "locked", "m", "m/1.txt", "z.txt"}));

        // A root that may not be listed gives an empty result and no exception, in contrast to a
        // root that was removed.
        reader.node("").list_status = platform::FsStatus::PermissionDenied;
        QVERIFY(scan_directory(root, true, true, true, false, "rel_path", false, std::nullopt, reader).empty());
    }

    void other_listing_failure_ends_the_scan() {
        FakeDirReader reader(QFile::encodeName(root));
        reader.add("ok.txt", false);
        // Any listing failure other than refused access or a vanished folder is fatal, and the row
        // already found for ok.txt is not returned.
        reader.add("bad", true).list_status = platform::FsStatus::Failed;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 scan_directory(root, true, true, true, false, "rel_path", false, std::nullopt, reader));
    }

    void normalize_ext_set_data() {
        QTest::addColumn<std::optional<QStringList>>("items");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no value") << std::optional<QStringList>() << false << QStringList();
        QTest::newRow("empty list") << std::optional<QStringList>(QStringList()) << false << QStringList();
        // Items that are blank after trimming are dropped. If none remain there is no filter,
        // rather than one that matches nothing.
        QTest::newRow("blanks only") << std::optional<QStringList>(QStringList{" ", "", "\t"}) << false
                                     << QStringList();
        QTest::newRow("mixed") << std::optional<QStringList>(QStringList{"jpg", ".PNG", " jpeg "}) << true
                               << QStringList{"jpeg", "jpg", "png"};
        // Just one leading dot is removed, so "..png" becomes ".png". A lone "." is left empty and
        // dropped, and tar.gz is kept whole although it can match no file.
        QTest::newRow("one dot dropped") << std::optional<QStringList>(QStringList{"..png", "tar.gz", "."}) << true
                                         << QStringList{".png", "tar.gz"};
    }
    void normalize_ext_set() {
        QFETCH(std::optional<QStringList>, items);
        QFETCH(bool, filtered);
        QFETCH(QStringList, expected);
        const dir_printer::ExtFilter f = dir_printer::_normalize_ext_set(items);
        QCOMPARE(f.has_value(), filtered);
        // Without a filter there is no set to read, and the rows of that kind end here.
        if (!f) return;
        QStringList got(f->cbegin(), f->cend());
        // Sorted so that the comparison does not depend on the order in which the set yields its
        // items.
        got.sort();
        QCOMPARE(got, expected);
    }

    void fmt_dt_data() {
        QTest::addColumn<double>("ts");
        QTest::addColumn<qint64>("whole");
        QTest::newRow("fraction cut off") << 1700000000.999 << qint64(1700000000);
        // Rounding goes down, not toward zero: -0.5 becomes -1, where a plain cast to an integer
        // would give 0.
        QTest::newRow("before the epoch, toward the past") << -0.5 << qint64(-1);
        // This moment falls in July 2023, so where clocks change for summer the offset of that
        // date must be used, not today's.
        QTest::newRow("summer") << 1690000000.0 << qint64(1690000000);
    }
    void fmt_dt() {
        QFETCH(double, ts);
        QFETCH(qint64, whole);
        // The expected text is made in the local time zone as well, so the test holds wherever it
        // runs.
        QCOMPARE(dir_printer::_fmt_dt(ts), QDateTime::fromSecsSinceEpoch(whole).toString("yyyy-MM-dd HH:mm:ss"));
    }
};

// The macro redirects the user folders before the application object exists; the "~" test depends
// on that.
MOREL_TEST_MAIN(TestDirScan)
#include "test_dir_scan.moc"
