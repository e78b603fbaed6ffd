/*
 * Checks the search controller against real files in temporary folders: which files an index takes
 * in, when a kept index answers again, and what the scope and suffix settings change. A test
 * plants files, indexes a folder or library, then compares the returned info and the search
 * results with what was planted. The controller keeps one index at a time, tied to its scope and
 * normalised path, so a test that needs a new listing has to index another place or scope in
 * between. A function ending in _data supplies the rows for the test of the same name, which runs
 * once per row.
 */
#include "app/imagemgr/library/search/controller.h"
#include "support/hostile_files.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <stdexcept>

#include <sys/stat.h>

using namespace imagemgr::search;

namespace {

// The content is a single letter and no image, so the counts below can only come from names and
// kinds of file.
void touch(const QString& root, const QStringList& rels) {
    for (const QString& r : rels) testenv::write_file(root + "/" + r, "x");
}

// Cuts the root and its slash off each path, so expectations hold whatever the temporary folder is
// called. A path outside the root yields a one-entry list naming it, which makes the comparison
// fail and shows the stray path.
QStringList relative(const QString& root, const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) {
        if (!p.startsWith(root + "/")) return {"outside: " + p};
        out.append(p.mid(root.size() + 1));
    }
    return out;
}

}  // namespace

class TestSearchController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folder_listing() {
        QTemporaryDir dir;
        // Of these only a.JPG and b.jpeg count: the suffix is compared without regard to case,
        // .gif is not among the default suffixes, d.jpg.txt goes by its last suffix, .jpg is a
        // bare dot name, and e.jpg is a folder whose inner.png lies below a flat listing.
        touch(dir.path(), {"a.JPG", "b.jpeg", "c.gif", "d.jpg.txt", ".jpg", "f.", "e.jpg/inner.png"});
        QVERIFY(QFile::link(dir.filePath("a.JPG"), dir.filePath("link.png")));
        QVERIFY(QFile::link(dir.filePath("missing.jpg"), dir.filePath("dangling.jpg")));
        SearchController c;
        const SearchDatasetInfo info = c.ensure_index_folder(dir.path());
        QCOMPARE(info.scope, QString("folder"));
        QCOMPARE(info.key, dir.path());
        // A link to an image counts by its target; a dangling one does not.
        QCOMPARE(info.count, 3);
        QStringList all = relative(dir.path(), c.search("jpg") + c.search("jpeg") + c.search("png"));
        QCOMPARE(all, QStringList({"a.JPG", "b.jpeg", "link.png"}));
    }

    // The cached index is chosen by scope and normalised path, not by what the folder holds now:
    // two.jpg, written after the first call, stays unseen until indexing in library scope has
    // pushed the folder index out.
    void folder_cache_same_key() {
        QTemporaryDir dir;
        touch(dir.path(), {"Pics/one.jpg"});
        SearchController c;
        const auto first = c.ensure_index_folder(dir.filePath("Pics"));
        touch(dir.path(), {"Pics/two.jpg"});
        // Another spelling of the same folder: the cached index stands, nothing is listed.
        const auto second = c.ensure_index_folder(dir.path() + "/./Pics/");
        QCOMPARE(second.key, first.key);
        QCOMPARE(second.count, 1);
        QCOMPARE(c.search("two"), QStringList());
        // Another scope over the same place replaces it and lists again.
        c.ensure_index_library(dir.filePath("Pics"));
        QCOMPARE(c.ensure_index_folder(dir.filePath("Pics")).count, 2);
    }

    void folder_depth_data() {
        QTest::addColumn<QString>("library_root");  // relative to the temporary folder; "-" unset
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("count");
        QTest::newRow("no library root: flat") << "-" << "R/A" << 1;
        QTest::newRow("direct child of the root: recursive") << "R" << "R/A" << 3;
        QTest::newRow("the root itself: flat") << "R" << "R" << 1;
        QTest::newRow("deeper: flat") << "R" << "R/A/B" << 1;
    }
    void folder_depth() {
        QFETCH(QString, library_root);
        QFETCH(QString, folder);
        QFETCH(int, count);
        QTemporaryDir dir;
        // One file per folder, so the count tells how deep the listing went: R/A gives 1 when flat
        // and 3 when B and Skip are entered.
        touch(dir.path(), {"R/top.jpg", "R/A/a.jpg", "R/A/B/b.jpg", "R/A/Skip/c.jpg"});
        SearchController c;
        if (library_root != "-") c.library_root = dir.filePath(library_root);
        QCOMPARE(c.ensure_index_folder(dir.filePath(folder)).count, count);
    }

    // The depth is settled when the folder is listed and is not part of the cache key. Setting
    // library_root afterwards leaves the cached count at 1; only after R has taken the place of
    // the one index is R/A listed again, now with B, giving 2.
    void flat_index_cached_before_root_set() {
        QTemporaryDir dir;
        touch(dir.path(), {"R/A/a.jpg", "R/A/B/b.jpg"});
        SearchController c;
        QCOMPARE(c.ensure_index_folder(dir.filePath("R/A")).count, 1);
        c.library_root = dir.filePath("R");
        QCOMPARE(c.ensure_index_folder(dir.filePath("R/A")).count, 1);
        c.ensure_index_folder(dir.filePath("R"));
        QCOMPARE(c.ensure_index_folder(dir.filePath("R/A")).count, 2);
    }

    void library_pruning_data() {
        QTest::addColumn<QStringList>("noscan");  // relative to the temporary folder
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"R/root.jpg", "R/.hidden/h.jpg", "R/Trip/t.jpg", "R/Trip 2/t2.jpg", "R/Trip/Day1/d.jpg"};
        QTest::newRow("nothing pruned") << QStringList{} << all;
        // "Trip 2" begins with the same letters as Trip and must survive, so pruning has to
        // compare whole folder names and not the start of the path text.
        QTest::newRow("Trip and below") << QStringList{"R/Trip"}
                                        << QStringList{"R/root.jpg", "R/.hidden/h.jpg", "R/Trip 2/t2.jpg"};
        QTest::newRow("the root is never pruned") << QStringList{"R"} << all;
        QTest::newRow("outside the root") << QStringList{"Other"} << all;
        QTest::newRow("dot folder named") << QStringList{"R/.hidden"}
                                          << QStringList{"R/root.jpg", "R/Trip/t.jpg", "R/Trip 2/t2.jpg",
                                                         "R/Trip/Day1/d.jpg"};
    }
    void library_pruning() {
        QFETCH(QStringList, noscan);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        touch(dir.path(), {"R/root.jpg", "R/.hidden/h.jpg", "R/Trip/t.jpg", "R/Trip 2/t2.jpg", "R/Trip/Day1/d.jpg"});
        QSet<QString> norm;
        for (const QString& n : noscan) norm.insert(_norm_abs(dir.filePath(n)));
        QStringList got = relative(dir.path(), _iter_library_images(dir.filePath("R"), DEFAULT_IMAGE_EXTS(), norm));
        // Both sides are sorted because this test settles which files are found, not the order of
        // the walk.
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
    }

    void library_paths_and_links() {
        QTemporaryDir dir;
        touch(dir.path(), {"R/Trip/IMG_01.JPG", "Elsewhere/far.jpg"});
        // A link to a folder is neither entered nor taken for a file, even with an image suffix.
        QVERIFY(QFile::link(dir.filePath("Elsewhere"), dir.filePath("R/linked.jpg")));
        // A link back up to R. Following it would list IMG_01.JPG again through Trip/loop, so the
        // count of 1 also shows that the walk does not go round.
        QVERIFY(QFile::link(dir.filePath("R"), dir.filePath("R/Trip/loop")));
        SearchController c;
        const auto info = c.ensure_index_library(dir.path() + "/R/./", QSet<QString>{});
        QCOMPARE(info.scope, QString("library"));
        QCOMPARE(info.key, dir.filePath("R"));
        QCOMPARE(info.count, 1);
        // The root part in normalised form, the rest as listed.
        QCOMPARE(c.search("img"), QStringList({dir.filePath("R/Trip/IMG_01.JPG")}));
    }

    // A FIFO named like an image (or a link to one) is never listed, so no
    // result ever opens it; the folder's images still are.
    void only_regular_files_indexed_data() {
        QTest::addColumn<QString>("scope");
        QTest::newRow("folder") << "folder";
        QTest::newRow("library") << "library";
    }
    void only_regular_files_indexed() {
        QFETCH(QString, scope);
        QTemporaryDir dir;
        touch(dir.path(), {"R/Trip/pipe_ok.jpg"});
        // Opening a FIFO for reading normally waits until something opens it for writing, so a
        // listed one could hang whoever opens the result.
        QVERIFY(testenv::make_fifo(dir.filePath("R/Trip/pipe.jpg")));
        QVERIFY(QFile::link(dir.filePath("R/Trip/pipe.jpg"), dir.filePath("R/Trip/pipe_link.png")));
        SearchController c;
        if (scope == "folder") c.ensure_index_folder(dir.filePath("R/Trip"));
        else c.ensure_index_library(dir.filePath("R"), QSet<QString>{});
        // All three names begin with the word pipe, so either of the other two would turn up here
        // if it were in the index.
        QCOMPARE(c.search("pipe"), QStringList({dir.filePath("R/Trip/pipe_ok.jpg")}));
    }

    // An image whose name is not valid UTF-8 would open nothing (or another
    // file): it is not indexed but named, by its escaped path below the
    // indexed folder. Other kinds of file and whole folders with such names
    // are not named.
    void undecodable_names_left_out_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("library_root");  // relative; "" unset
        QTest::addColumn<QString>("indexed");       // relative
        QTest::addColumn<QStringList>("left_out");
        QTest::newRow("folder") << "folder" << "" << "R/Trip" << QStringList{"caf\\xe9.jpg"};
        // R/Trip is a direct child of the library root, so it is walked in depth and deep/ is
        // reached.
        QTest::newRow("folder with its sub-folders")
            << "folder" << "R" << "R/Trip" << QStringList{"caf\\xe9.jpg", "deep/x\\xff.png"};
        QTest::newRow("library") << "library" << "" << "R"
                                 << QStringList{"Trip/caf\\xe9.jpg", "Trip/deep/x\\xff.png"};
    }
    void undecodable_names_left_out() {
        QFETCH(QString, scope);
        QFETCH(QString, library_root);
        QFETCH(QString, indexed);
        QFETCH(QStringList, left_out);
        QTemporaryDir dir;
        touch(dir.path(), {"R/Trip/cafe.jpg", "R/Trip/deep/y.png"});
        // Raw bytes from here on: a QString holds UTF-16 and could not carry the invalid names to
        // the file system unchanged.
        const QByteArray trip = QFile::encodeName(dir.filePath("R/Trip"));
        QCOMPARE(::mkdir((trip + "/bad\xFE").constData(), 0700), 0);
        for (const char* raw : {"/caf\xE9.jpg", "/deep/x\xFF.png", "/notes\xE9.txt", "/bad\xFE/in.jpg"})
            std::ofstream((trip + raw).toStdString()) << "x";
        SearchController c;
        if (!library_root.isEmpty()) c.library_root = dir.filePath(library_root);
        const SearchDatasetInfo info = scope == "folder" ? c.ensure_index_folder(dir.filePath(indexed))
                                                         : c.ensure_index_library(dir.filePath(indexed));
        QCOMPARE(info.left_out, left_out);
        // The flat row leaves out one file and indexes cafe.jpg alone; the two deeper rows leave
        // out two files and also index deep/y.png, hence 2.
        QCOMPARE(info.count, left_out.size() == 1 ? 1 : 2);
        QCOMPARE(relative(dir.path(), c.search("caf")), QStringList{"R/Trip/cafe.jpg"});
        QCOMPARE(relative(dir.path(), c.search("in")), QStringList{});
        // The index kept for the same place names them again.
        QCOMPARE(scope == "folder" ? c.ensure_index_folder(dir.filePath(indexed)).left_out
                                   : c.ensure_index_library(dir.filePath(indexed)).left_out,
                 left_out);
        QCOMPARE(c.indexed_info()->left_out, left_out);
    }

    // The noscan set acts only while files are being listed. With R already indexed as a library,
    // pruning Trip changes nothing and t.jpg is still found; once the folder index has replaced
    // it, the library is listed afresh and the count falls to 0.
    void library_cache_ignores_noscan() {
        QTemporaryDir dir;
        touch(dir.path(), {"R/Trip/t.jpg"});
        SearchController c;
        QCOMPARE(c.ensure_index_library(dir.filePath("R")).count, 1);
        const QSet<QString> noscan{_norm_abs(dir.filePath("R/Trip"))};
        QCOMPARE(c.ensure_index_library(dir.filePath("R"), noscan).count, 1);
        QCOMPARE(c.search("t.jpg").size(), 1);
        c.ensure_index_folder(dir.filePath("R"));
        QCOMPARE(c.ensure_index_library(dir.filePath("R"), noscan).count, 0);
    }

    void sort_order() {
        QTemporaryDir dir;
        // Going by file name alone would put b/A.jpg first; the folder decides before the name.
        touch(dir.path(), {"b/A.jpg", "a/z.jpg", "a/B.jpg"});
        SearchController c;
        c.ensure_index_library(dir.path());
        QCOMPARE(relative(dir.path(), c.search("jpg")), QStringList({"a/B.jpg", "a/z.jpg", "b/A.jpg"}));
        QStringList paths{"/x/b/A.jpg", "/x/a/z.jpg", "/x/A/b.jpg", "/x/a/B.jpg"};
        sort_index_paths(paths);
        // Equal keys keep the order they came in.
        QCOMPARE(paths, QStringList({"/x/A/b.jpg", "/x/a/B.jpg", "/x/a/z.jpg", "/x/b/A.jpg"}));
    }

    // Nothing indexed yet and an indexed folder without images are different states: the first has
    // no info at all, the second has info with a count of 0.
    void empty_states() {
        SearchController c;
        QCOMPARE(c.search("anything"), QStringList());
        QVERIFY(!c.indexed_info());
        QTemporaryDir dir;
        c.ensure_index_folder(dir.path());
        const auto info = c.indexed_info();
        QVERIFY(info);
        QCOMPARE(info->count, 0);
        QCOMPARE(info->key, dir.path());
        QCOMPARE(info->scope, QString("folder"));
        // A folder that does not exist: count 0, and that key is cached.
        QCOMPARE(c.ensure_index_folder(dir.filePath("missing")).count, 0);
        QCOMPARE(c.indexed_info()->key, dir.filePath("missing"));
    }

    void strict_scope_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("ok");
        QTest::newRow("library") << "library" << true;
        QTest::newRow("folder") << "folder" << true;
        QTest::newRow("Library") << "Library" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank after") << "folder " << false;
    }
    void strict_scope() {
        QFETCH(QString, scope);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        touch(dir.path(), {"a.jpg"});
        SearchController c;
        c.ensure_index_folder(dir.path());
        // Starts from library, so that a refused name can be shown to leave the earlier scope in
        // place.
        c.set_scope("library");
        try {
            c.set_scope(scope);
            // Reached only when set_scope did not throw. A name wrongly accepted fails here, one
            // wrongly refused fails in the handler.
            QVERIFY(ok);
            QCOMPARE(c.current_scope(), scope);
        } catch (const std::invalid_argument& e) {
            QVERIFY(!ok);
            QCOMPARE(QString(e.what()), QString("scope must be 'folder' or 'library'"));
            QCOMPARE(c.current_scope(), QString("library"));
        }
        // The scope never touches the index.
        QCOMPARE(c.indexed_info()->scope, QString("folder"));
        QCOMPARE(c.search("jpg").size(), 1);
    }

    void suffix_sets_data() {
        QTest::addColumn<QStringList>("exts");  // {"-"}: none given
        QTest::addColumn<int>("count");
        QTest::newRow("none given") << QStringList{"-"} << 2;
        QTest::newRow("empty set") << QStringList{} << 2;
        // File suffixes are lowered before the lookup while the given set is used as it stands, so
        // even a.JPG does not match .JPG.
        QTest::newRow("capital suffix never matches") << QStringList{".JPG"} << 0;
        QTest::newRow("gif only") << QStringList{".gif"} << 1;
    }
    void suffix_sets() {
        QFETCH(QStringList, exts);
        QFETCH(int, count);
        QTemporaryDir dir;
        touch(dir.path(), {"a.JPG", "b.png", "c.gif", "d.heic"});
        // Keeps an absent set apart from an empty one; both fall back on the default suffixes,
        // which take a.JPG and b.png here.
        std::optional<QSet<QString>> given;
        if (exts != QStringList{"-"}) given = QSet<QString>(exts.begin(), exts.end());
        SearchController c(given);
        QCOMPARE(c.ensure_index_folder(dir.path()).count, count);
    }
};

MOREL_TEST_MAIN(TestSearchController)
#include "test_controller.moc"
