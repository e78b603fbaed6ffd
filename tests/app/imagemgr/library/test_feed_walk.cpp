#include "app/imagemgr/library/feed_walk.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>

#include <sys/stat.h>

namespace {

// A small file under `root` by raw bytes, so names that are not UTF-8 can be
// made; its folders are made first.
void make_raw(const QString& root, const QByteArray& rel) {
    const QByteArray base = QFile::encodeName(root) + '/';
    for (qsizetype slash = rel.indexOf('/'); slash >= 0; slash = rel.indexOf('/', slash + 1))
        ::mkdir((base + rel.left(slash)).constData(), 0755);
    std::ofstream out((base + rel).toStdString());
    out << "x";
    QVERIFY(out.good());
}

}  // namespace

class TestFeedWalk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A media file whose path is not valid UTF-8 (its name, or a folder's
    // above it) is never handed over as a name that would not open: it is
    // returned, escaped, below the root. Other files are not the feed's.
    void undecodable_media_are_returned_not_visited() {
        QTemporaryDir dir;
        const QString root = dir.path();
        for (const char* f : {"good.jpg", "caf\xE9.jpg", "notes\xE9.txt", "sub/\xC3\xA9t\xC3\xA9.png",
                              "bad\xFF/in.jpg", "bad\xFF/deeper/two.mp4"})
            make_raw(root, QByteArray(f));
        QHash<QString, QStringList> seen;
        const QStringList left_out = feed_walk::walk(root, {}, [&](const QString& folder, const QStringList& names) {
            seen.insert(folder, names);
            return true;
        });
        QCOMPARE(seen.value(root), QStringList{"good.jpg"});
        QCOMPARE(seen.value(root + "/sub"), QStringList{QString::fromUtf8("\xC3\xA9t\xC3\xA9.png")});
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            if (it.key() != root && it.key() != root + "/sub") QCOMPARE(it.value(), QStringList{});
        QStringList sorted = left_out;
        sorted.sort();
        QCOMPARE(sorted, (QStringList{"bad\\xff/deeper/two.mp4", "bad\\xff/in.jpg", "caf\\xe9.jpg"}));
        QCOMPARE(feed_walk::left_out_note(left_out.mid(0, 1)),
                 QString::fromUtf8(" — Not shown (name not valid UTF-8): ") + left_out.at(0));
        QCOMPARE(feed_walk::left_out_note({}), QString());
    }

    // A root given with its trailing "/" names them below it the same way.
    void root_with_trailing_slash() {
        QTemporaryDir dir;
        make_raw(dir.path(), "a/x\xE9.jpg");
        const QStringList left_out = feed_walk::walk(dir.path() + "/", {}, [](const QString&, const QStringList&) {
            return true;
        });
        QCOMPARE(left_out, QStringList{"a/x\\xe9.jpg"});
    }
};

MOREL_TEST_MAIN(TestFeedWalk)
#include "test_feed_walk.moc"
