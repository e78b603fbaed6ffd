/*
 * Packs small files with write_zip and checks both what ends up in the archive and what is left on
 * disk. init() empties one sandbox folder before each test, so the sources in resized/ and the
 * archive beside it are fresh. A successful run is read back through libzip itself in read_zip,
 * not through the code under test. The failing runs (missing sources, a cancel, a fault before the
 * rename) must throw a runtime_error and leave no archive, and leftovers() looks for hidden files
 * that stayed behind.
 */
#include "app/core/zip_export.h"
#include "app/platform/safe_files.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

#include <zip.h>

namespace {

// Name -> contents of every entry of the archive at `path`.
QMap<QString, QByteArray> read_zip(const QString& path) {
    // An archive that can't be opened gives an empty map, so the caller's comparison fails rather
    // than the helper. The map also sorts by name and keeps one value per name, so two entries of
    // the same name would count once.
    QMap<QString, QByteArray> entries;
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive) return entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        QByteArray data(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        entries.insert(QString::fromUtf8(st.name), data);
    }
    zip_close(archive);
    return entries;
}

}  // namespace

class TestZipExport : public QObject {
    Q_OBJECT

    QString dir;

    // Looks only at dot-files directly in dir, where the archives are written; resized/ is not
    // searched.
    QStringList leftovers() const { return QDir(dir).entryList({".*"}, QDir::Files | QDir::Hidden); }

private Q_SLOTS:
    void init() {
        dir = testenv::sandbox_root() + "/zip";
        QDir(dir).removeRecursively();
        QDir().mkpath(dir + "/resized");
    }

    void packs_the_files_flat_under_their_names() {
        const QByteArray big(300000, 'x');  // deflated, and more than one write
        testenv::write_file(dir + "/resized/a.jpg", "AAA");
        testenv::write_file(dir + "/resized/caf\u00e9 b.png", big);
        const QString archive = zip_export::archive_path(dir, "resized", "20240131_235959");
        QCOMPARE(archive, dir + "/export_resized_20240131_235959.zip");
        zip_export::write_zip(archive, {dir + "/resized/a.jpg", dir + "/resized/caf\u00e9 b.png"});
        const auto entries = read_zip(archive);
        // keys() comes back sorted, so this checks the set of names and the absence of a folder
        // part, not the order in the archive.
        QCOMPARE(entries.keys(), QStringList({"a.jpg", "caf\u00e9 b.png"}));
        QCOMPARE(entries["a.jpg"], QByteArray("AAA"));
        QCOMPARE(entries["caf\u00e9 b.png"], big);
        // 300000 equal bytes shrink greatly when deflated; a stored entry alone would already make
        // the archive larger than big.
        QVERIFY(QFile(archive).size() < big.size());
        QCOMPARE(leftovers(), QStringList());
    }

    void a_missing_file_names_it_and_leaves_nothing() {
        testenv::write_file(dir + "/resized/a.jpg", "AAA");
        const QString archive = dir + "/export.zip";
        try {
            zip_export::write_zip(archive, {dir + "/resized/a.jpg", dir + "/resized/gone.jpg"});
            // QFAIL returns from the test instead of throwing, so the catch below can't swallow
            // it.
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("gone.jpg"), e.what());
        }
        QVERIFY(!QFile::exists(archive));
        QCOMPARE(leftovers(), QStringList());
    }

    // Every file that cannot be opened is named, one per line.
    void every_unreadable_file_is_named() {
        testenv::write_file(dir + "/resized/a.jpg", "AAA");
        const QString archive = dir + "/export.zip";
        try {
            zip_export::write_zip(archive, {dir + "/resized/gone1.jpg", dir + "/resized/a.jpg", dir + "/resized/gone2.jpg"});
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            const QStringList lines = QString::fromUtf8(e.what()).split('\n');
            QCOMPARE(lines.size(), 2);
            QVERIFY2(lines[0].startsWith(dir + "/resized/gone1.jpg: "), e.what());
            QVERIFY2(lines[1].startsWith(dir + "/resized/gone2.jpg: "), e.what());
        }
        QVERIFY(!QFile::exists(archive));
    }

    void progress_reaches_the_end_and_cancel_leaves_nothing_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("whole export") << false;
        QTest::newRow("cancelled") << true;
    }
    void progress_reaches_the_end_and_cancel_leaves_nothing() {
        QFETCH(bool, cancel);
        QStringList files;
        for (int i = 0; i < 5; ++i) {
            const QString file = dir + QString("/resized/%1.jpg").arg(i);
            testenv::write_file(file, QByteArray(200000, char('a' + i)));
            files << file;
        }
        const QString archive = dir + "/export.zip";
        QList<double> shares;
        bool thrown = false;
        try {
            // The cancel query turns true only after a first share has been reported, so the
            // cancelled row stops a run already under way rather than one that never began.
            zip_export::write_zip(
                archive, files, [&](double share) { shares << share; }, [&] { return cancel && !shares.isEmpty(); });
        } catch (const std::runtime_error& e) {
            thrown = true;
            QVERIFY2(QString::fromUtf8(e.what()).contains("cancelled"), e.what());
        }
        QCOMPARE(thrown, cancel);
        QCOMPARE(QFile::exists(archive), !cancel);
        QVERIFY(!shares.isEmpty());
        if (!cancel) {
            QCOMPARE(shares.last(), 1.0);
            QCOMPARE(read_zip(archive).size(), 5);
        }
        QCOMPARE(leftovers(), QStringList());
    }

    void a_fault_before_the_rename_leaves_no_archive() {
        testenv::write_file(dir + "/resized/a.jpg", "AAA");
        const QString archive = dir + "/export.zip";
        platform::testing::fail_before_rename(true);
        bool thrown = false;
        try {
            zip_export::write_zip(archive, {dir + "/resized/a.jpg"});
        } catch (const std::runtime_error& e) {
            thrown = true;
            QVERIFY2(QString::fromUtf8(e.what()).contains("export.zip"), e.what());
        }
        // The fault switch outlives this test, so it is turned off before the checks: a failing
        // QVERIFY returns at once and would leave it on for whatever runs next.
        platform::testing::fail_before_rename(false);
        QVERIFY(thrown);
        QVERIFY(!QFile::exists(archive));
        QCOMPARE(leftovers(), QStringList());
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in this source file.
MOREL_TEST_MAIN(TestZipExport)
#include "test_zip_export.moc"
