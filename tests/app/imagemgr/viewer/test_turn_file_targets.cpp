// Rotate of a picture file on disk: through a symbolic link the picture it
// leads to is turned and backed up beside itself, and the link stays a link;
// a damaged file is refused and left as it is.
#include "app/imagemgr/viewer/turn_file.h"

#include "support/carried_pictures.h"
#include "support/test_env.h"
#include "image/image_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using imagemgr::Backup;
using imagemgr::turn_file;

// The folders are temporary and new for each row, so a backup found there comes from the turn just
// made.
class TestTurnFileTargets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }

    // The height is 48 throughout. 64 and 48 divide by 8 and by 16, the usual JPEG block sizes,
    // while 70 leaves 6 pixels over, so its last blocks are only partly picture.
    void a_link_stays_a_link_and_its_target_turns_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("w");
        QTest::newRow("JPEG, whole blocks") << "photo.jpg" << 64;
        QTest::newRow("JPEG, partial blocks") << "photo.jpg" << 70;
        QTest::newRow("PNG") << "photo.png" << 70;
    }
    void a_link_stays_a_link_and_its_target_turns() {
        QFETCH(QString, name);
        QFETCH(int, w);
        QTemporaryDir root;
        // Picture and link lie in different folders, which shows beside which of them the backup
        // is put.
        QVERIFY(QDir(root.path()).mkpath("pictures") && QDir(root.path()).mkpath("album"));
        const QString target = root.filePath("pictures/" + name);
        const QString link = root.filePath("album/" + name);
        QByteArray bytes = testenv::camera_jpeg(w, 48);
        if (name.endsWith(".png")) {
            const vips::VImage img = vips::VImage::new_from_buffer(bytes.constData(), size_t(bytes.size()), "");
            // libvips may read the pixels only when they are written out, so bytes has to stay as
            // it is until write_to_buffer is done. The new buffer belongs to the caller:
            // QByteArray copies it, then g_free releases it.
            void* data = nullptr;
            size_t len = 0;
            img.write_to_buffer(".png", &data, &len, nullptr);
            bytes = QByteArray(static_cast<const char*>(data), qsizetype(len));
            g_free(data);
        }
        testenv::write_file(target, bytes);
        QVERIFY(QFile::link(target, link));
        const platform::Status r = turn_file(link, image_io::Turn::Right, Backup::Once);
        QVERIFY2(r.ok(), qPrintable(r.text()));
        // Renaming a finished file over the link's own path would leave a plain file here and the
        // old picture at the target.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        const vips::VImage turned = vips::VImage::new_from_file(QFile::encodeName(target).constData());
        QCOMPARE(turned.width(), 48);
        QCOMPARE(turned.height(), w);
        // The first state beside the picture itself, none beside the link.
        QCOMPARE(testenv::read_file(root.filePath("pictures/.morel_originals/" + name)), bytes);
        QVERIFY(!QFileInfo::exists(root.filePath("album/.morel_originals")));
    }

    // End-of-scan damage: refused with the damaged-file message, the file untouched.
    void damaged_entropy_data_is_refused() {
        QTemporaryDir root;
        const QString path = root.filePath("photo.jpg");
        QByteArray bytes = testenv::camera_jpeg(70, 48);
        // A JPEG ends with the two-byte marker 0xFF 0xD9, so the 45 bytes land between the picture
        // data and that marker.
        bytes.insert(bytes.size() - 2, QByteArray(45, 'A'));
        testenv::write_file(path, bytes);
        const platform::Status r = turn_file(path, image_io::Turn::Left, Backup::Once);
        QVERIFY(!r.ok());
        // The text is checked on both sides of the byte count, which is left open.
        QVERIFY2(r.text().contains("It cannot be read as a picture (Corrupt JPEG data: ") &&
                     r.text().contains("extraneous bytes before marker 0xd9), so it was not rotated."),
                 qPrintable(r.text()));
        QCOMPARE(testenv::read_file(path), bytes);
        // The refusal comes before the backup, so not even the folder for it is made.
        QVERIFY(!QFileInfo::exists(root.filePath(".morel_originals")));
    }
};

MOREL_TEST_MAIN(TestTurnFileTargets)
#include "test_turn_file_targets.moc"
