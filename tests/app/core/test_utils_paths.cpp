/*
 * Checks how image files are gathered from a mix of files, folders and links, and how a project's
 * folders are created. The gather tests share one tree that is built once and only read
 * afterwards, and each row turns its short names into absolute paths below it. The folder tests
 * change the disk, so each uses its own temporary folder and looks at the returned paths, the
 * folders made and the warnings on stderr.
 */
#include "app/core/utils_paths.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

using utils_paths::ensure_project_folders;
using utils_paths::gather_images;

class TestUtilsPaths : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so the shared tree stays in place for every gather row and
    // is removed at the end.
    QTemporaryDir _tmp;
    QString _base;  // canonical, so expected paths compare with resolved ones

    QString at(const QString& rel) const { return _base + QLatin1Char('/') + rel; }
    void touch(const QString& rel) { testenv::write_file(at(rel), "x"); }
    // A failed QVERIFY leaves only this helper, but it still marks initTestCase as failed, and Qt
    // Test then runs none of the tests.
    void link(const QString& target, const QString& rel) { QVERIFY(QFile::link(target, at(rel))); }

    static const QStringList OUTPUT_FOLDERS;

private Q_SLOTS:
    // Runs once before all tests. The path is made canonical because the temporary folder may
    // itself be reached through a link, and expected paths would then differ from the resolved
    // results.
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        _base = QDir(_tmp.path()).canonicalPath();
        for (const char* rel : {"tree/a.JPG", "tree/b.png", "tree/c.gif", "tree/notes.txt", "tree/.hidden/d.heic",
                                "tree/sub/e.tiff", "tree/.jpg", "tree/name.", "linked/f.webp", "f1/X.jpg",
                                "f2/x.jpg", "single/m.png", "zdir/z.png", "dupA/p.png", "dupB/p.png"}) {
            touch(QString::fromLatin1(rel));
        }
        link(at("linked"), QStringLiteral("tree/linkdir"));  // inside a tree: not walked
        link(at("linked"), QStringLiteral("linkroot"));      // given as an item: walked
        link(at("single/m.png"), QStringLiteral("alias.jpg"));
        // The target is not created anywhere, so this link stays broken although its own name
        // looks like an image.
        link(at("nowhere.png"), QStringLiteral("broken.jpg"));
    }

    void gather_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("expected");
        const auto L = [](std::initializer_list<const char*> xs) {
            QStringList out;
            for (const char* x : xs) out << QString::fromLatin1(x);
            return out;
        };
        QTest::newRow("empty") << QStringList() << QStringList();
        QTest::newRow("only missing paths") << L({"nope", "nope.jpg", "tree/none.png"}) << QStringList();
        // The order follows the file names and not the paths: a, b, d, e. Sorted by path, the file
        // in .hidden would come first.
        QTest::newRow("folder: image types only, hidden folder walked, linked folder not")
            << L({"tree"}) << L({"tree/a.JPG", "tree/b.png", "tree/.hidden/d.heic", "tree/sub/e.tiff"});
        QTest::newRow("folder item that is a link is walked") << L({"linkroot"}) << L({"linked/f.webp"});
        // The second dupA/p.png, found through the folder, is dropped. The two files left have the
        // same name, so the given order decides between them.
        QTest::newRow("same file as a file and in a folder, first occurrence keeps its place")
            << L({"dupA/p.png", "dupB", "dupA"}) << L({"dupA/p.png", "dupB/p.png"});
        QTest::newRow("same file spelled two ways") << L({"tree/./b.png", "tree/sub/../b.png"}) << L({"tree/b.png"});
        // The names are equal apart from case and keep the order of the items. The next row swaps
        // the items and expects the swapped result, so neither case sorts first.
        QTest::newRow("X.jpg and x.jpg are two files, given order kept")
            << L({"f1", "f2"}) << L({"f1/X.jpg", "f2/x.jpg"});
        QTest::newRow("x.jpg and X.jpg, other order") << L({"f2", "f1"}) << L({"f2/x.jpg", "f1/X.jpg"});
        // The list is sorted as a whole and not item by item: m.png comes before z.png although
        // its item was given second.
        QTest::newRow("folder files and file items interleave by name")
            << L({"zdir", "single/m.png"}) << L({"single/m.png", "zdir/z.png"});
        // The link is resolved before duplicates are removed, so both items become single/m.png
        // and one remains. The result carries the target's suffix, png, not the jpg of the link.
        QTest::newRow("link named as an image is stored as its target")
            << L({"alias.jpg", "single/m.png"}) << L({"single/m.png"});
        QTest::newRow("broken link is nothing") << L({"broken.jpg"}) << QStringList();
        QTest::newRow("name that is only a suffix") << L({"tree/.jpg", "tree/name."}) << QStringList();
        QTest::newRow("not an image type") << L({"tree/c.gif", "tree/notes.txt"}) << QStringList();
    }

    void gather() {
        QFETCH(QStringList, items);
        QFETCH(QStringList, expected);
        QStringList abs_items;
        for (const QString& item : items) abs_items << at(item);
        QStringList abs_expected;
        for (const QString& e : expected) abs_expected << at(e);
        QCOMPARE(gather_images(abs_items), abs_expected);
    }

    // Neither missing nor job exists yet, so the call has to create the parent folder as well as
    // the root.
    void new_root_two_levels_down() {
        QTemporaryDir tmp;
        const QString root = tmp.path() + QStringLiteral("/missing/job");
        const utils_paths::ProjectFolders f = ensure_project_folders(root);
        QCOMPARE(f.root, root);
        QCOMPARE(f.input, root + QStringLiteral("/input"));
        QCOMPARE(f.logs, root + QStringLiteral("/logs"));
        QCOMPARE(f.state, root + QStringLiteral("/state.json"));
        for (const QString& name : OUTPUT_FOLDERS) QVERIFY2(QFileInfo(root + '/' + name).isDir(), qPrintable(name));
        // The record only names the state file. Creating it is not part of making the folders, and
        // the count of 6 below confirms that nothing else was added.
        QVERIFY(!QFileInfo::exists(f.state));
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 6);

        // Again on the same root: nothing changes, equal record, no warning.
        testenv::StderrCapture err;
        // The capture above starts after the first call, so this covers the second one alone:
        // folders that already exist must not cause a warning.
        QCOMPARE(ensure_project_folders(root), f);
        QCOMPARE(err.text(), QString());
    }

    void refused_sub_folder_warns_and_goes_on() {
        QTemporaryDir tmp;
        const QString root = tmp.path() + QStringLiteral("/job");
        // A plain file holds the name logs, so that one folder cannot be made. The others must
        // still be created, with exactly one warning line.
        testenv::write_file(root + QStringLiteral("/logs"), "not a folder");
        testenv::StderrCapture err;
        const utils_paths::ProjectFolders f = ensure_project_folders(root);
        const QStringList lines = err.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("[utils_paths] WARNING: could not create ") + root +
                                          QStringLiteral("/logs: ")),
                 qPrintable(lines.first()));
        for (const QString& name : OUTPUT_FOLDERS) {
            if (name != QLatin1String("logs")) QVERIFY2(QFileInfo(root + '/' + name).isDir(), qPrintable(name));
        }
        // The record still gives the logs path even though it is not a folder, so a caller cannot
        // take the path as proof that the folder exists.
        QCOMPARE(f.logs, root + QStringLiteral("/logs"));
    }

    void plain_file_as_root_throws() {
        QTemporaryDir tmp;
        const QString root = tmp.path() + QStringLiteral("/job");
        testenv::write_file(root, "file");
        bool threw = false;
        try {
            // Unlike a refused sub folder, an unusable root is an error: there is no place for the
            // other folders. The message must name the root, and the file there must survive.
            ensure_project_folders(root);
        } catch (const std::runtime_error& e) {
            threw = true;
            QVERIFY2(QString::fromUtf8(e.what()).contains(root), e.what());
        }
        QVERIFY(threw);
        QVERIFY(QFileInfo(root).isFile());
    }
};

// The sub folders expected below a project root. The count of 6 in new_root_two_levels_down has to
// match the length of this list.
const QStringList TestUtilsPaths::OUTPUT_FOLDERS = {
    QStringLiteral("renamed_only"), QStringLiteral("resized"), QStringLiteral("renamed_resized"),
    QStringLiteral("cropped"),      QStringLiteral("input"),   QStringLiteral("logs")};

MOREL_TEST_MAIN(TestUtilsPaths)
#include "test_utils_paths.moc"
