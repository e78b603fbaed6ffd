/*
 * Checks that a turn gives way when the file changes between encoding and writing, and goes
 * through when it does not. The tests place a hook that turn_file calls in that window, and there
 * the file is replaced in one of three ways, or the call is merely counted. The hook is global and
 * its lambdas refer to locals of the running test, so cleanup takes it away after each one. The
 * folder is emptied before each row, so a backup found there can only come from that row's turn.
 */
#include "app/imagemgr/viewer/turn_file.h"
#include "app/platform/safe_files.h"
#include "image/image_encode.h"
#include "image/image_io.h"
#include "support/test_env.h"
#include "support/vips_pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <thread>

using imagemgr::turn_file;

// A file turn reads, turns and encodes the picture before it writes: another
// program that saves the file in that window keeps its picture.
class TestTurnFile : public QObject {
    Q_OBJECT

    QString dir;

    QString put(const QString& name, const QByteArray& bytes) const {
        const QString p = dir + "/" + name;
        testenv::write_file(p, bytes);
        return p;
    }

private Q_SLOTS:
    // Runs once, before a test opens or encodes a picture.
    void initTestCase() { image_io::init_untrusted_blocked(); }

    void init() {
        dir = testenv::sandbox_root() + "/turn";
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
    }

    // Runs after a failed test too, so no later turn can call a lambda whose locals are gone.
    void cleanup() { imagemgr::testing::after_encode_hook() = nullptr; }

    void a_file_changed_after_the_encode_is_kept_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("saved anew through a temporary") << "commit";
        QTest::newRow("written over in place") << "in place";
        QTest::newRow("another file renamed over it by a second thread") << "rename";
    }

    void a_file_changed_after_the_encode_is_kept() {
        QFETCH(QString, how);
        const QByteArray first = image_io::encode_jpeg(testenv::photo_like(64, 48), 90, true);
        // Another size and quality, so the two files differ in their bytes and the one kept can be
        // told apart.
        const QByteArray theirs = image_io::encode_jpeg(testenv::photo_like(32, 24), 80, true);
        const QString p = put("IMG_1.jpg", first);
        const QString other = put("other.jpg", theirs);
        imagemgr::testing::after_encode_hook() = [&](const QString& path) {
            if (how == "commit") {
                QVERIFY(platform::commit_file(path, theirs, platform::CommitMode::Replace));
            } else if (how == "in place") {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                QCOMPARE(f.write(theirs), qint64(theirs.size()));
            } else {
                // QFile::rename does not replace an existing file, so the first try fails and the
                // second removes the picture first. The join ends the swap before turn_file goes
                // on.
                std::thread saver([&] { QVERIFY(QFile::rename(other, path) || (QFile::remove(path) && QFile::rename(other, path))); });
                saver.join();
            }
        };
        const platform::Status turned = turn_file(p, image_io::Turn::Right);
        QVERIFY(!turned);
        QVERIFY2(turned.text().contains("changed on disk"), qPrintable(turned.text()));
        QCOMPARE(testenv::read_file(p), theirs);
        // Nothing was backed up either: the picture there is not the one read.
        QVERIFY(!QFileInfo::exists(dir + "/.morel_originals/IMG_1.jpg"));
    }

    // Left alone, the same turn goes through, its first state backed up.
    void an_unchanged_file_is_turned() {
        const QByteArray first = image_io::encode_jpeg(testenv::photo_like(64, 48), 90, true);
        const QString p = put("IMG_2.jpg", first);
        int calls = 0;
        imagemgr::testing::after_encode_hook() = [&](const QString&) { ++calls; };
        QVERIFY(turn_file(p, image_io::Turn::Right));
        // One call proves that the hook is really reached during a turn.
        QCOMPARE(calls, 1);
        const vips::VImage out = image_io::open(p).pixels;
        QCOMPARE(out.width(), 48);
        QCOMPARE(testenv::read_file(dir + "/.morel_originals/IMG_2.jpg"), first);
    }
};

QTEST_GUILESS_MAIN(TestTurnFile)
#include "test_turn_file.moc"
