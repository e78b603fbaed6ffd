// A file whose name is close to the file system's 255-byte limit goes through
// each batch operation like any other: the temporaries beside it and in its
// output folder keep short names.
#include "app/imagemgr/commands/ops/ops_compress.h"
#include "app/imagemgr/commands/ops/ops_convert.h"
#include "app/imagemgr/commands/ops/ops_resize.h"
#include "app/platform/safe_files.h"
#include "image_fixtures.h"

#include <QDir>
#include <QFileInfo>

using namespace imagemgr::ops;

// Runs one file with a 250-byte name through resize, compress and convert, one data row per
// operation. Qt calls init() before each row, so every operation starts from a fresh scratch
// folder. A row writes a 64x48 JPEG, runs its command, checks the result's place and width, then
// looks for leftover temporaries.
class TestLongNames : public QObject, fixtures::Scratch {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { image_io::init_untrusted_blocked(); }

    void init() { QVERIFY(reset("long_names")); }

    void every_operation_writes_a_250_byte_name_data() {
        QTest::addColumn<QString>("op");
        QTest::newRow("resize in place") << "resize";
        QTest::newRow("compress into a subfolder") << "compress";
        QTest::newRow("convert into a subfolder") << "convert";
    }

    void every_operation_writes_a_250_byte_name() {
        QFETCH(QString, op);
        // 246 one-byte letters plus the four bytes of ".jpg" give 250, only 5 short of the limit.
        // A temporary named by adding a longer suffix to this name could not be created.
        const QString stem = QString(246, QChar(u'p'));
        const QString name = stem + ".jpg";
        QCOMPARE(QFile::encodeName(name).size(), 250);
        const QString path = put(name, fixtures::jpeg(fixtures::gradient(64, 48, 3)));
        QString output;
        if (op == "resize") {
            ResizeSettings s;
            s.longest_side_px = 32;
            QCOMPARE(resize_images_to_subfolder({path}, s), (OkFail{1, 0, 0}));
            output = path;
            // Resize writes over the source path, so the untouched picture must turn up in the
            // originals folder under its full long name.
            QVERIFY(QFileInfo(dir + "/" + MOREL_ORIGINALS_DIRNAME + "/" + name).isFile());
        } else {
            const BatchOutcome r = op == "compress" ? compress_images({path}, CompressSettings{})
                                                    : convert_images({path}, "PNG");
            QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.value(0).second));
            QCOMPARE(r.ok, 1);
            QCOMPARE(r.output_folders.size(), 1);
            output = r.output_folders.first() + "/" + (op == "compress" ? name : stem + ".png");
        }
        QVERIFY2(QFileInfo(output).isFile(), qPrintable(output));
        const fixtures::VImage out = fixtures::load(output);
        QCOMPARE(out.width(), op == "resize" ? 32 : 64);
        // For resize both entries are the same folder. QDir::Hidden is needed because names
        // starting with a dot are otherwise left out of the listing.
        for (const QString& folder : {dir, QFileInfo(output).path()}) {
            for (const QString& e : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                QVERIFY2(!platform::is_pending_temporary_name(e), qPrintable(e));
        }
    }
};

MOREL_TEST_MAIN(TestLongNames)
#include "test_long_names.moc"
